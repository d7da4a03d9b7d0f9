#pragma once
// The desktop program's command line: "-E" first, then at most a reference
// and a data file, or --digitize with pictures. --help, --version and --man
// answer without a window.
#include <string>
#include <vector>

#include <QStringList>

namespace vek::ui {

struct DesktopCommandLine {
    enum class Outcome { Run, Help, Version, Man, UsageError } outcome = Outcome::Run;
    bool settingsInProgramFolder = false;
    // One file: the data; two: the reference, then the data.
    std::vector<std::string> files;
    std::string text;  // the usage error
    // --digitize FILES-OR-FOLDERS [--tps FILE] [--landmarks N]: the
    // digitizing window on those pictures (then files is empty).
    struct Digitize {
        bool on = false;
        std::vector<std::string> pictures;
        std::string landmarkFile;
        int landmarks = 0;
    } digitize;
};

// arguments[0] is the program. Qt's own options (-style, -platform ...) must
// be gone already, as from QApplication::arguments(); the answers that need
// no window can be parsed before the application exists.
DesktopCommandLine ParseDesktopCommandLine(const QStringList& arguments);

std::string DesktopHelp();
std::string DesktopManPage();

}  // namespace vek::ui
