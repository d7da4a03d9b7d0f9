#include <QLocale>
#include <QString>

#include "MainWindow.h"
#include "app/ui/Messages.h"
#include "core/Format.h"

int main(int argc, char** argv) {
    vek::ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("vekWarp");
    QApplication::setApplicationVersion(VEK_VERSION);
    vek::SetDecimalSeparator(QLocale().decimalPoint().at(0).toLatin1());
    vek::ui::InstallUiHooks();
    vek::ui::MainWindow window(vek::ui::MainWindow::SettingsInProgramFolder(QApplication::arguments()));
    window.show();
    return app.exec();
}
