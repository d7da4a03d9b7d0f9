/*
 * Builds the text of the manual page from the same help text and option table that the command
 * line itself uses, so an option added to the table appears in both. The page's fixed parts are
 * set first, then each visible option is copied from its Qt form into a ManOption, and
 * RenderManPage turns the filled page into the result.
 */
#include "CliManPage.h"

#include "CliOptions.h"
#include "core/ManPage.h"

namespace vek {

std::string CliManPage() {
    const CliHelpText help = CliHelp();
    ManPage page;
    page.name = "vekwarp-cli";
    page.source = "vekWarp " VEK_VERSION;
    page.manual = "User Commands";
    page.summary = "thin-plate-spline morphometrics of 2-D landmark data, without windows";
    page.synopsis =
        "vekwarp-cli --data FILE [--reference FILE | --compute-reference] [OPTION]...\n\n"
        "vekwarp-cli --reference FILE [OPTION]...";
    std::string about = help.about;
    // The first line of the help repeats the NAME line.
    if (const std::size_t line = about.find('\n'); line != std::string::npos) about.erase(0, line + 1);
    // Two characters are replaced, so the space after "It" stays: "It runs the desktop" becomes
    // "vekwarp-cli runs the desktop".
    if (about.rfind("It ", 0) == 0) about.replace(0, 2, "vekwarp-cli");
    page.description = about;
    for (const QCommandLineOption& o : CliCommandLineOptions()) {
        // The --man option is marked hidden in CliCommandLineOptions and is left out here by that
        // flag.
        if (o.flags() & QCommandLineOption::HiddenFromHelp) continue;
        ManOption m;
        // One-letter names take one dash and longer ones two: "h" and "help" become -h and --help.
        for (const QString& n : o.names()) m.names.push_back((n.size() == 1 ? "-" : "--") + n.toStdString());
        m.valueName = o.valueName().toStdString();
        m.help = o.description().toStdString();
        page.options.push_back(m);
    }
    page.sections = {
        {"Exit status", help.exitStatus},
        {"Examples", std::string("The paths are those of the source tree; the example data are installed in "
                                 "share/doc/vekwarp/examples under the installation prefix "
                                 "(/usr/share/doc/vekwarp/examples from the Debian package). "
                                 "Output folders are created when missing.\n\n") +
                         help.examples},
        {"Files",
         "vekwarp-cli reads no settings file: a run depends on its options alone.",
         {{"share/doc/vekwarp/examples/",
           "The example data under the installation prefix: fish.vek (thirty fish, twelve landmarks and eight "
           "semilandmarks), fish-reference.vek, fish-links.dxm, fish-sliders.dxm, fish-points.txt and paper.ini "
           "(the paper style as a plot options file)."},
          {"share/doc/vekwarp/README.md", "The file formats, the plot options file and the tables for R and Python."}}},
        {"See also", "vekwarp(1)"},
    };
    return RenderManPage(page);
}

}  // namespace vek
