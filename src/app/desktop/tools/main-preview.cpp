// Shows the main window in one loading stage for screenshots and manual checks:
//   vek-main-preview --stage R0|R1|R2|C0|C1 [--report] [--out FILE.png]
// The stages are reached through the window's own commands on the example
// data; with --out the window (or the report window) is grabbed and the
// program ends.
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QTimer>

#include "MainWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/ReportWindow.h"

int main(int argc, char** argv) {
    vek::ui::GuardedApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"stage", "Loading stage to show.", "STAGE", "R0"},
                       {"report", "Grab the report window instead."},
                       {"examples", "Folder of the example data.", "DIR", VEK_EXAMPLES},
                       {"out", "Grab into this PNG file and quit.", "FILE"}});
    parser.process(app);
    vek::ui::InstallUiHooks();
    QTemporaryDir settings;
    vek::ui::MainWindow w(false, (settings.path() + "/vekWarp.ini").toStdString());
    const std::string ex = parser.value("examples").toStdString();
    std::string next;
    w.setFileChooser([&next](const QString&, const QString&) -> std::optional<std::string> { return next; });
    const QString stage = parser.value("stage");
    if (stage.startsWith('C')) w.computeReferenceCommand();
    if (stage == "R1" || stage == "R2") {
        next = ex + "/fish-reference.vek";
        w.referenceCommand();
    }
    if (stage == "R2" || stage == "C1") {
        next = ex + "/fish.vek";
        w.dataCommand();
        next = ex + "/fish-links.dxm";
        w.linksCommand();
        next = ex + "/fish-sliders.dxm";
        w.slidersCommand();
    }
    w.show();
    QWidget* target = &w;
    if (parser.isSet("report")) {
        w.reportWindow()->resize(760, 560);
        w.reportWindow()->show();
        target = w.reportWindow();
    }
    if (parser.isSet("out")) {
        QTimer::singleShot(300, [&] {
            target->grab().save(parser.value("out"));
            app.quit();
        });
    }
    return app.exec();
}
