#include <QString>

#include "MainWindow.h"
#include "app/ui/Messages.h"

int main(int argc, char** argv) {
    vek::ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("vekWarp");
    QApplication::setApplicationVersion(VEK_VERSION);
    vek::ui::InstallUiHooks();
    vek::ui::MainWindow window(vek::ui::MainWindow::SettingsInProgramFolder(QApplication::arguments()));
    window.show();
    return app.exec();
}
