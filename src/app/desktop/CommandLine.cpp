/*
 * Turns the desktop program's arguments into a DesktopCommandLine and produces the help text and
 * the manual page from the same tables. The parser walks the arguments once from left to right,
 * leaves at the first help, version or manual request or at the first error, and checks
 * combinations of options only after the walk. Its result carries an outcome, so nothing is
 * printed or opened here. The option, usage, description and file tables feed both text builders:
 * the plain help wraps them itself, while the manual page hands them unwrapped to RenderManPage.
 */
#include "CommandLine.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/ManPage.h"
#include "session/SessionFile.h"

namespace vek::ui {

namespace {

// names holds one or two spellings; the second is null when there is only one, so each loop over
// names has to test for null.
struct DesktopOption {
    const char* names[2];
    const char* help;
    const char* value = nullptr;  // the value's name, for options that take one
};

// The parser refers to the help and version entries by position, as kOptions[1] and kOptions[2],
// so a new entry inserted before them breaks that matching. The other rows serve only the help and
// manual texts: a new option also needs its own branch in ParseDesktopCommandLine.
const DesktopOption kOptions[] = {
    {{"-E", nullptr},
     "Keep the settings (vekWarp.ini) in the program's folder instead of the user's: for a copy run from a "
     "USB stick or a shared folder. Only as the first argument; the folder must be writable."},
    {{"-h", "--help"}, "Show this help and end."},
    {{"--version", nullptr}, "Show the version and end."},
    {{"--digitize", nullptr},
     "Open the digitizing window on the pictures that follow (files, or folders: every picture in them), to "
     "place landmarks and curves on them and write a TPS file."},
    {{"--tps", nullptr},
     "With --digitize: the landmark file to write (saved at every change of picture and on closing). One that "
     "exists is resumed: its pictures, landmarks and curves, and where the work was left.",
     "FILE.tps"},
    {{"--landmarks", nullptr}, "With --digitize: the number of landmarks of each picture, for a new file.", "N"},
};

const char* kUsage[] = {"vekwarp [-E] [DATA | REFERENCE DATA | SESSION.vekwarp]",
                        "vekwarp [-E] --digitize FILES-OR-FOLDERS [--tps FILE.tps] [--landmarks N]"};

// A newline in this text is a forced break for wrapped, and two in a row leave a blank line
// between paragraphs; single spaces are the places where a line may be broken.
const char* kAbout =
    "The desktop program of vekWarp: thin-plate splines, principal warps, partial warps, the GPA consensus "
    "and Procrustes distances of 2-D landmark data, with plot windows and a report.\n"
    "\n"
    "A file of forms (.vek, .tps, .nts, .dxm, .txt, .csv or .tsv) on the command line is loaded when the window opens, as Load data... of "
    "the File menu loads it. One file is the data, and Options > Compute reference is switched on so that "
    "the reference is their GPA consensus. Two files are the reference and then the data, and Compute "
    "reference is switched off. The switch is kept in the settings, as when it is made in the Options menu. "
    "A file that cannot be read is reported in the program's usual message box and the window stays open "
    "with nothing loaded in its place. A session file (.vekwarp, written by File > Save session...) is "
    "opened as File > Open session... opens it: its files are loaded again, its plot windows come back and "
    "its report is restored. More than two files, a session with another file, or an unknown option, are "
    "refused with a message on standard error and exit status 2, and no window opens.\n"
    "\n"
    "Without files, work that a vekWarp which crashed or was killed had saved aside is offered back.\n"
    "\n"
    "With --digitize the digitizing window opens on the pictures given (JPEG, PNG, TIFF, BMP), beside the main "
    "window: landmarks are placed with the mouse, curves drawn through a few points and resampled, a scale taken "
    "from a ruler in the picture; the work goes to the TPS file of --tps (asked for when not given), and File > "
    "Use as data loads it into the main window.";

const std::pair<std::string, std::string> kFiles[] = {
    {"~/.config/vek/vekWarp.ini",
     "The settings: window places, the window style, the plot options, the Options menu, the folder of the "
     "last file opened and the recent files and sessions ($XDG_CONFIG_HOME/vek/vekWarp.ini when XDG_CONFIG_HOME "
     "is set). With -E, vekWarp.ini in the program's folder instead."},
    {"~/.config/vek/vekWarp-autosave-PID.vekwarp",
     "The work saved aside every few minutes and after each command, beside the settings; removed when the "
     "program closes."},
    {"share/doc/vekwarp/examples/",
     "The example data under the installation prefix (/usr/share/doc/vekwarp/examples from the Debian "
     "package): fish.vek (thirty fish, twelve landmarks and eight semilandmarks), fish-reference.vek, "
     "fish-links.dxm, fish-sliders.dxm and fish.tps (the same fish with the head profile as a curve, for "
     "Options > Curves as semilandmarks)."},
    {"share/doc/vekwarp/README.md", "The file formats and the command-line tool."},
};

const char* kExitStatus =
    "0 after the window is closed, 2 for bad usage, 130 or 143 after Ctrl-C or SIGTERM (a file being "
    "saved is then left as it was).";

// Goes to the manual page only. Passing it through wrapped would lose the four leading spaces of
// the command lines, because spaces at the start of a line are dropped there.
const char* kExamples =
    "The consensus of the fish and its plots:\n"
    "    vekwarp /usr/share/doc/vekwarp/examples/fish.vek\n"
    "A reference from a file and the fish as data:\n"
    "    vekwarp /usr/share/doc/vekwarp/examples/fish-reference.vek /usr/share/doc/vekwarp/examples/fish.vek\n"
    "Work saved with File > Save session...:\n"
    "    vekwarp fish.vekwarp\n"
    "Digitize the photographs of a folder, 12 landmarks each, into fish.tps:\n"
    "    vekwarp --digitize photos/ --tps fish.tps --landmarks 12";

// Words of text in lines of at most width characters, each after indent.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width = 79) {
    std::string out, line;
    std::size_t pos = 0;
    // The first line gets no indent, since the caller has already written up to that column; each
    // later line begins with a newline and the indent.
    const auto flush = [&] {
        out += (out.empty() ? "" : "\n" + std::string(indent, ' ')) + line;
        line.clear();
    };
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            flush();
            ++pos;
            continue;
        }
        std::size_t end = text.find_first_of(" \n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(pos, end - pos);
        // The indent counts towards the width: with indent 18 and width 79 a line holds at most 61
        // characters of text. A word longer than that is not split but stands on a line of its
        // own.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) flush();
        line += (line.empty() ? "" : " ") + word;
        // A space is consumed with its word, but a newline is left in place so that the next turn
        // of the loop sees it and flushes the line.
        pos = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    if (!line.empty()) flush();
    return out;
}

bool isOption(const QString& a, const DesktopOption& o) {
    for (const char* n : o.names)
        if (n && a == QLatin1String(n)) return true;
    return false;
}

}  // namespace

DesktopCommandLine ParseDesktopCommandLine(const QStringList& arguments) {
    DesktopCommandLine result;
    // Files and digitizing choices gathered so far are emptied, so a refused command line leaves
    // nothing to act on by mistake; settingsInProgramFolder keeps what was parsed.
    const auto refuse = [&](const std::string& text) {
        result.outcome = DesktopCommandLine::Outcome::UsageError;
        result.files.clear();
        result.digitize = {};
        result.text = text;
        return result;
    };
    bool optionsEnd = false;
    bool tpsGiven = false, landmarksGiven = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // "--tps FILE" or "--tps=FILE".
        const auto valueOf = [&](const char* name, QString& value) {
            const QString option = QLatin1String(name);
            if (a == option) {
                if (i + 1 >= arguments.size()) return -1;
                // Advancing i makes the loop skip the value. The next argument is taken whatever
                // it looks like, so "--tps --help" names a file called --help. The return is 1 for
                // a value found, -1 for a missing one and 0 when the argument is another option.
                value = arguments[++i];
                return 1;
            }
            if (a.startsWith(option + "=")) {
                value = a.mid(option.size() + 1);
                return 1;
            }
            return 0;
        };
        QString value;
        // Case is ignored, so -e counts too. In a later position the argument falls through to the
        // unknown-option branch, which adds the hint about the first place.
        if (!optionsEnd && i == 1 && a.compare("-E", Qt::CaseInsensitive) == 0) {
            result.settingsInProgramFolder = true;
        } else if (!optionsEnd && a == "--") {
            // Everything after "--" is a file name, even when it begins with a dash; this is why
            // the other branches test optionsEnd.
            optionsEnd = true;
        } else if (!optionsEnd && isOption(a, kOptions[1])) {
            // Returns at once, so later arguments are not checked: "--help --foo" gives the help,
            // while "--foo --help" is refused.
            result.outcome = DesktopCommandLine::Outcome::Help;
            return result;
        } else if (!optionsEnd && isOption(a, kOptions[2])) {
            result.outcome = DesktopCommandLine::Outcome::Version;
            return result;
        } else if (!optionsEnd && a == "--man") {
            result.outcome = DesktopCommandLine::Outcome::Man;
            return result;
        } else if (!optionsEnd && a == "--digitize") {
            result.digitize.on = true;
        } else if (const int tps = optionsEnd ? 0 : valueOf("--tps", value); tps != 0) {
            if (tps < 0 || value.isEmpty()) return refuse("--tps needs a file name: --tps FILE.tps");
            if (tpsGiven) return refuse("--tps given twice");
            tpsGiven = true;
            result.digitize.landmarkFile = value.toStdString();
        } else if (const int n = optionsEnd ? 0 : valueOf("--landmarks", value); n != 0) {
            bool ok = false;
            const int count = value.toInt(&ok);
            // ok is false for text that is not a whole number, such as "12x", and for one too
            // large for an int, so count is trusted only after that test.
            if (n < 0 || !ok || count < 1 || count > 9999)
                return refuse("--landmarks needs a number of landmarks from 1 to 9999: --landmarks N");
            if (landmarksGiven) return refuse("--landmarks given twice");
            landmarksGiven = true;
            result.digitize.landmarks = count;
        } else if (!optionsEnd && a.startsWith('-') && a.size() > 1) {
            return refuse("Unknown option " + a.toStdString() +
                          (a.compare("-E", Qt::CaseInsensitive) == 0 ? " (-E counts as the first argument only)" : ""));
        } else {
            result.files.push_back(a.toStdString());
        }
    }
    // Tested after the loop so that --tps and --landmarks may stand before --digitize. When both
    // were given, the message names --tps.
    if (!result.digitize.on && (tpsGiven || landmarksGiven))
        return refuse(std::string(tpsGiven ? "--tps" : "--landmarks") + " goes with --digitize");
    // Plain arguments are pictures in this mode, so the limit of two files and the session rule
    // below do not apply. An empty list of pictures is accepted here.
    if (result.digitize.on) {
        result.digitize.pictures = std::move(result.files);
        result.files.clear();
        return result;
    }
    const bool session = std::any_of(result.files.begin(), result.files.end(),
                                     [](const std::string& f) { return IsSessionFile(f); });
    // Comes before the count, so a session given with two data files gets the message about
    // sessions rather than the one about too many files.
    if (session && result.files.size() > 1)
        return refuse("A session file comes alone: it names its own reference and data.");
    if (result.files.size() > 2)
        return refuse("Too many files (" + std::to_string(result.files.size()) +
                      "): give the data, or a reference and then the data.");
    return result;
}

std::string DesktopHelp() {
    std::string text = std::string("Usage: ") + kUsage[0] + "\n       " + kUsage[1] + "\n\n" + wrapped(kAbout, 0) +
                       "\n\nOptions:\n";
    for (const DesktopOption& o : kOptions) {
        std::string names = o.names[0];
        if (o.names[1]) names += std::string(", ") + o.names[1];
        if (o.value) names += std::string(" ") + o.value;
        // Two spaces and a name column of 16 make the 18 passed as indent, so wrapped lines align
        // with the first: "-h, --help" is 10 characters and gets 6 spaces. Names of 16 or more
        // would get a single space.
        text += "  " + names + std::string(names.size() < 16 ? 16 - names.size() : 1, ' ') + wrapped(o.help, 18) + "\n";
    }
    text += "\nFiles:\n";
    for (const auto& [file, about] : kFiles) text += "  " + file + "\n    " + wrapped(about, 4) + "\n";
    text += "\n" + wrapped(std::string("Exit status: ") + kExitStatus, 0) + "\n";
    return text;
}

std::string DesktopManPage() {
    ManPage page;
    page.name = "vekwarp";
    // Joined by literal concatenation, so VEK_VERSION must expand to a string literal.
    page.source = "vekWarp " VEK_VERSION;
    page.manual = "User Commands";
    page.summary = "thin-plate-spline morphometrics of 2-D landmark data";
    page.synopsis = std::string(kUsage[0]) + "\n\n" + kUsage[1];
    page.description = kAbout;
    for (const DesktopOption& o : kOptions) {
        ManOption m;
        for (const char* n : o.names)
            if (n) m.names.push_back(n);
        m.help = o.help;
        if (o.value) m.valueName = o.value;
        page.options.push_back(m);
    }
    page.sections = {{"Exit status", kExitStatus},
                     {"Examples", kExamples},
                     {"Files", "", {std::begin(kFiles), std::end(kFiles)}},
                     {"See also", "vekwarp-cli(1)"}};
    return RenderManPage(page);
}

}  // namespace vek::ui
