/*
 * Checks the text of CliManPage() against two sources that must agree with it, the option table
 * and what --help prints, and then against the output of --man. The searches share optionHeading,
 * which writes a name the way the page does, bold and with roff escapes. The program itself is run
 * in this process through run(), so its exit code and its text come back as plain values.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "CliRun.h"
#include "cli/CliManPage.h"
#include "cli/CliOptions.h"
#include "core/ManPage.h"

namespace {

// One dash for a one-letter name, two for a longer one. The dashes are escaped together with the
// name, so "list" is sought as \fB\-\-list\fR.
std::string optionHeading(const QString& name) {
    return "\\fB" + vek::RoffEscape((name.size() == 1 ? "-" : "--") + name.toStdString()) + "\\fR";
}

TEST(CliManPage, ListsEveryOptionOfTheTableWithItsHelp) {
    const std::string page = vek::CliManPage();
    int listed = 0;
    for (const QCommandLineOption& o : vek::CliCommandLineOptions()) {
        const bool hidden = o.flags() & QCommandLineOption::HiddenFromHelp;
        // Hidden options are looked up too: their names must be absent from the page.
        for (const QString& name : o.names())
            EXPECT_EQ(page.find(optionHeading(name)) != std::string::npos, !hidden) << name.toStdString();
        if (hidden) continue;
        EXPECT_NE(page.find(vek::RoffEscape(o.description().toStdString())), std::string::npos)
            << o.names().join(',').toStdString();
        if (!o.valueName().isEmpty()) {
            EXPECT_NE(page.find(optionHeading(o.names().last()) + " \\fI" + o.valueName().toStdString() + "\\fR"),
                      std::string::npos)
                << o.valueName().toStdString();
        }
        ++listed;
    }
    // Guards the loop: with a short or empty table every check above would pass without testing
    // anything.
    EXPECT_GT(listed, 40);
}

// What --help shows and the page can never part: every option the help
// lists is in the page.
TEST(CliManPage, HasEveryOptionThatHelpShows) {
    const CliRun help = run({"--help"});
    ASSERT_EQ(help.code, 0);
    const std::string page = vek::CliManPage();
    // Capture 1 is the optional one-letter name, capture 2 the long one. MultilineOption lets ^
    // match at each line of the help.
    const QRegularExpression heading(QStringLiteral("^\\s+(?:-(\\w), )?--([a-z][a-z-]*)"),
                                     QRegularExpression::MultilineOption);
    int seen = 0;
    for (auto it = heading.globalMatch(QString::fromStdString(help.out)); it.hasNext(); ++seen) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_NE(page.find(optionHeading(m.captured(2))), std::string::npos) << m.captured(2).toStdString();
        if (!m.captured(1).isEmpty()) {
            EXPECT_NE(page.find(optionHeading(m.captured(1))), std::string::npos);
        }
    }
    EXPECT_GT(seen, 40);
    EXPECT_EQ(help.out.find("--man"), std::string::npos) << "--man is for the build, not the help";
}

TEST(CliManPage, HasTheExitStatusesExamplesFilesAndVersion) {
    const CliRun man = run({"--man"});
    ASSERT_EQ(man.code, 0) << man.err;
    EXPECT_EQ(man.out, vek::CliManPage());
    const vek::CliHelpText help = vek::CliHelp();
    const struct {
        const char* section;
        std::string text;
    } parts[] = {
        {".SH EXIT STATUS\n", vek::RoffEscape(std::string(help.exitStatus).substr(0, 40))},
        {".SH EXAMPLES\n", vek::RoffEscape("vekwarp-cli --data examples/fish.vek --list")},
        {".SH FILES\n", vek::RoffEscape("share/doc/vekwarp/examples/")},
    };
    for (const auto& p : parts) {
        const std::size_t section = man.out.find(p.section);
        ASSERT_NE(section, std::string::npos) << p.section;
        // Starting at section + 1 skips the heading just found. For the last section next is npos,
        // and substr then runs to the end of the page.
        const std::size_t next = man.out.find(".SH ", section + 1);
        EXPECT_NE(man.out.substr(section, next - section).find(p.text), std::string::npos) << p.section << p.text;
    }
    EXPECT_NE(man.out.find(std::string("\"vekWarp ") + VEK_VERSION + "\""), std::string::npos);
}

}  // namespace
