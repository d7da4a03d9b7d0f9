// Shows the main window in one loading stage for screenshots and manual checks:
//   vek-main-preview --stage R0|R1|R2|C0|C1 [--report] [--theme NAME] [--out FILE.png]
//   vek-main-preview --running SPECIMENS [--theme NAME]
// The stages are reached through the window's own commands on the example
// data; with --out the window (or the report window) is grabbed and the
// program ends. --running starts the consensus of that many generated
// specimens, prints "running" once its progress bar has moved, and leaves
// the command running for a screenshot of the screen.
#include <QCommandLineParser>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "MainWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/Styles.h"

int main(int argc, char** argv) {
    vek::ui::GuardedApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"stage", "Loading stage to show.", "STAGE", "R0"},
                       {"report", "Grab the report window instead."},
                       {"examples", "Folder of the example data.", "DIR", VEK_EXAMPLES},
                       {"out", "Grab into this PNG file and quit.", "FILE"},
                       {"theme", "Window style to apply.", "NAME"},
                       {"running", "Leave the consensus of this many specimens running.", "SPECIMENS"}});
    parser.process(app);
    vek::ui::InstallUiHooks();
    QTemporaryDir settings;
    vek::ui::MainWindow w(false, (settings.path() + "/vekWarp.ini").toStdString());
    const std::string ex = parser.value("examples").toStdString();
    std::string next;
    vek::ui::SetFileAnswerer([&next](const vek::ui::FilePrompt&) {
        return vek::ui::FileAnswer{QString::fromStdString(next), {}};
    });
    if (parser.isSet("theme")) vek::ui::ApplyStyle(parser.value("theme"));
    if (parser.isSet("running")) {
        // Quadrilaterals with 60 landmarks, a little different each.
        next = (settings.path() + "/many-specimens.vek").toStdString();
        std::ofstream out(next);
        const int count = parser.value("running").toInt();
        for (int s = 0; s < count; ++s) {
            out << "LM=60\n";
            for (int i = 0; i < 60; ++i)
                out << std::cos(0.1047 * i) * (1 + s % 7 * 0.01) << " " << std::sin(0.1047 * i) * (1 + s % 5 * 0.01)
                    << "\n";
        }
        out.close();
        w.computeReferenceCommand();
        w.show();
        w.dataCommand();
        auto* gauge = w.findChild<QProgressBar*>("Gauge");
        auto* poll = new QTimer(&w);
        QObject::connect(poll, &QTimer::timeout, [&w, gauge, poll] {
            if (gauge->value() < 5 && w.isRunning()) return;
            poll->stop();
            std::puts(w.isRunning() ? "running" : "ended");
            std::fflush(stdout);
        });
        poll->start(50);
        return app.exec();
    }
    const QString stage = parser.value("stage");
    if (stage.startsWith('C')) w.computeReferenceCommand();
    if (stage == "R1" || stage == "R2") {
        next = ex + "/fish-reference.vek";
        w.referenceCommand();
        w.waitUntilIdle();
    }
    if (stage == "R2" || stage == "C1") {
        next = ex + "/fish.vek";
        w.dataCommand();
        w.waitUntilIdle();
        next = ex + "/fish-links.dxm";
        w.linksCommand();
        w.waitUntilIdle();
        next = ex + "/fish-sliders.dxm";
        w.slidersCommand();
        w.waitUntilIdle();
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
