// vekwarp --digitize FILES-OR-FOLDERS [--tps FILE] [--landmarks N].
#include <gtest/gtest.h>

#include "app/desktop/CommandLine.h"
#include "core/ManPage.h"

namespace {

using Outcome = vek::ui::DesktopCommandLine::Outcome;

// Feeds the parser one table row at a time and compares the result with what the row expects. The
// rows cover the order of options, the "--tps=x.tps" form next to "--tps x.tps", a run with no
// pictures named, "--" letting "-odd.png" through as a picture, and the refusals.
TEST(DigitizeCommandLine, TakesPicturesALandmarkFileAndACount) {
    // In a Run row an empty landmarkFile and a count of 0 stand for options not given; 0 cannot be
    // typed, since the accepted range is 1 to 9999.
    const struct {
        QStringList args;
        Outcome outcome;
        std::vector<std::string> pictures;
        std::string landmarkFile;
        int landmarks;
        std::string error;  // part of the usage error
    } cases[] = {
        {{"vekwarp", "--digitize", "photos"}, Outcome::Run, {"photos"}, "", 0, ""},
        {{"vekwarp", "--digitize", "a.jpg", "b dir", "--tps", "out file.tps", "--landmarks", "12"},
         Outcome::Run,
         {"a.jpg", "b dir"},
         "out file.tps",
         12,
         ""},
        {{"vekwarp", "--tps=x.tps", "--digitize", "--landmarks=3"}, Outcome::Run, {}, "x.tps", 3, ""},
        {{"vekwarp", "--digitize", "1.png", "2.png", "3.png", "4.png"},
         Outcome::Run,
         {"1.png", "2.png", "3.png", "4.png"},
         "",
         0,
         ""},
        {{"vekwarp", "--digitize", "--", "-odd.png"}, Outcome::Run, {"-odd.png"}, "", 0, ""},
        {{"vekwarp", "--tps", "x.tps"}, Outcome::UsageError, {}, "", 0, "--tps goes with --digitize"},
        {{"vekwarp", "--landmarks", "4", "data.vek"},
         Outcome::UsageError,
         {},
         "",
         0,
         "--landmarks goes with --digitize"},
        {{"vekwarp", "--digitize", "--landmarks", "0"}, Outcome::UsageError, {}, "", 0, "from 1 to 9999"},
        {{"vekwarp", "--digitize", "--landmarks", "many"}, Outcome::UsageError, {}, "", 0, "from 1 to 9999"},
        {{"vekwarp", "--digitize", "--landmarks"}, Outcome::UsageError, {}, "", 0, "--landmarks N"},
        {{"vekwarp", "--digitize", "--tps"}, Outcome::UsageError, {}, "", 0, "--tps needs a file name"},
        {{"vekwarp", "--digitize", "--tps", "a.tps", "--tps", "b.tps"}, Outcome::UsageError, {}, "", 0, "twice"},
        {{"vekwarp", "--digitize", "--bogus"}, Outcome::UsageError, {}, "", 0, "Unknown option --bogus"},
    };
    for (const auto& c : cases) {
        // Names the failing row by its joined arguments, as the rows carry no number.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const vek::ui::DesktopCommandLine parsed = vek::ui::ParseDesktopCommandLine(c.args);
        EXPECT_EQ(parsed.outcome, c.outcome);
        // A refused line is checked for its message and for digitizing staying off. The row's
        // other fields are fillers, so the loop moves on before comparing them.
        if (c.outcome == Outcome::UsageError) {
            EXPECT_NE(parsed.text.find(c.error), std::string::npos) << parsed.text;
            EXPECT_FALSE(parsed.digitize.on);
            continue;
        }
        EXPECT_TRUE(parsed.digitize.on);
        EXPECT_EQ(parsed.digitize.pictures, c.pictures);
        EXPECT_EQ(parsed.digitize.landmarkFile, c.landmarkFile);
        EXPECT_EQ(parsed.digitize.landmarks, c.landmarks);
        // Pictures belong to digitize.pictures and must not also turn up as data files.
        EXPECT_TRUE(parsed.files.empty());
    }
    // The program's usual lines stay as they were.
    const vek::ui::DesktopCommandLine plain =
        vek::ui::ParseDesktopCommandLine({"vekwarp", "-E", "ref.vek", "data.vek"});
    EXPECT_FALSE(plain.digitize.on);
    // "-E" is taken as an option and stays out of the files, which keep their typed order.
    EXPECT_EQ(plain.files, (std::vector<std::string>{"ref.vek", "data.vek"}));
    EXPECT_TRUE(plain.settingsInProgramFolder);
}

TEST(DigitizeCommandLine, HelpAndManualPageDescribeIt) {
    const std::string help = vek::ui::DesktopHelp();
    const std::string page = vek::ui::DesktopManPage();
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(help.rfind("Usage: vekwarp [-E] [DATA | REFERENCE DATA | SESSION.vekwarp]\n       vekwarp [-E] --digitize ", 0), 0u)
        << help;
    // The search begins at "Options:", because the usage lines above it already mention --digitize
    // and would satisfy a search of the whole text. Without that heading the start is npos and the
    // check fails.
    for (const char* option : {"--digitize", "--tps FILE.tps", "--landmarks N"})
        EXPECT_NE(help.find(option, help.find("Options:")), std::string::npos) << option;
    // The expected name goes through RoffEscape too, so the test does not depend on how hyphens
    // are escaped. \fB and \fR switch to bold and back to roman.
    for (const char* option : {"--digitize", "--tps", "--landmarks"})
        EXPECT_NE(page.find("\\fB" + vek::RoffEscape(option) + "\\fR"), std::string::npos) << option;
    EXPECT_NE(page.find(vek::RoffEscape("vekwarp --digitize photos/ --tps fish.tps --landmarks 12")),
              std::string::npos);
}

}  // namespace
