#include <signal.h>
#include <unistd.h>

#include <iostream>

#include <QString>

#include "CommandLine.h"
#include "MainWindow.h"
#include "app/ui/Messages.h"
#include "core/MemoryCheck.h"
#include "core/TestStage.h"
#include "io/FileWriter.h"

namespace {

// Ctrl-C in the terminal, SIGTERM or SIGHUP (the terminal closed) ends the
// program as before, but never leaves the temporary file of a save in
// progress behind.
extern "C" void onEndSignal(int signal) {
    vek::RemoveTemporaryFilesNow();
    ::_exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    vek::KeepWithinAddressLimit();
    // Answers that need no window come before the application, which would
    // want a display.
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    using Outcome = vek::ui::DesktopCommandLine::Outcome;
    switch (vek::ui::ParseDesktopCommandLine(raw).outcome) {
        case Outcome::Help: std::cout << vek::ui::DesktopHelp(); return 0;
        case Outcome::Version: std::cout << "vekwarp " << VEK_VERSION << "\n"; return 0;
        case Outcome::Man: std::cout << vek::ui::DesktopManPage(); return 0;
        case Outcome::UsageError:
        case Outcome::Run: break;
    }
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    // A save that meets a closed pipe or the file size limit fails with its
    // message, and the session lives on.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
    vek::ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("vekWarp");
    QApplication::setApplicationVersion(VEK_VERSION);
    vek::ui::InstallUiHooks();
    // Qt's own options (-style, -platform ...) are gone from these.
    const vek::ui::DesktopCommandLine commandLine = vek::ui::ParseDesktopCommandLine(QApplication::arguments());
    if (commandLine.outcome == Outcome::UsageError) {
        std::cerr << commandLine.text << "\nTry --help.\n";
        return 2;
    }
    vek::ui::MainWindow window(commandLine.settingsInProgramFolder);
    window.show();
    if (commandLine.digitize.on)
        window.openDigitizer(commandLine.digitize.pictures, commandLine.digitize.landmarkFile,
                             commandLine.digitize.landmarks);
    // Work a crashed or killed program saved aside is offered back, unless files were asked for.
    else if (commandLine.files.empty())
        window.offerRecovery();
    else
        window.openFiles(commandLine.files);
    vek::ReachStage("shown");
    return app.exec();
}
