#include <signal.h>
#include <unistd.h>

#include <QString>

#include "MainWindow.h"
#include "app/ui/Messages.h"
#include "io/FileWriter.h"

namespace {

// Ctrl-C in the terminal or SIGTERM ends the program as before, but never
// leaves the temporary file of a save in progress behind.
extern "C" void onEndSignal(int signal) {
    vek::RemoveTemporaryFilesNow();
    ::_exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    vek::ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("vekWarp");
    QApplication::setApplicationVersion(VEK_VERSION);
    vek::ui::InstallUiHooks();
    vek::ui::MainWindow window(vek::ui::MainWindow::SettingsInProgramFolder(QApplication::arguments()));
    window.show();
    return app.exec();
}
