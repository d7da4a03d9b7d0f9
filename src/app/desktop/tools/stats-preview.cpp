// Opens the grouped fish with their groups for screenshots and manual
// checks of the statistics:
//   vek-stats-preview --window statistics|relative|groups|spline
//       [--model 'shape ~ ...'] [--pairwise] [--factor F] [--alpha A] [--point N]
//       [--first K] [--second K] [--save FILE] [--out FILE.png]
// The spline window's forms: 0 the consensus, 1..40 the fish, 41 and 42
// the means of lakeA and lakeB.
// With --out the window is grabbed and the program ends; --save writes the
// spline window's plot as its File menu saves it (PNG, SVG or PDF).
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "MainWindow.h"
#include "app/plots/GroupsDialog.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/RelativeWarpsWindow.h"
#include "app/plots/SplineWindow.h"
#include "app/plots/StatisticsWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"

using namespace vek::ui;

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    QCommandLineParser parser;
    // The spline defaults, 42 and 41, are the two group means, so they depend on the groups being
    // accepted further down. The factor serves two windows: the spline's scale and the
    // exaggeration in the statistics.
    parser.addOptions({{"window", "Window to show.", "NAME", "statistics"},
                       {"model", "Statistics: the model.", "FORMULA", "shape ~ log(size) * lake"},
                       {"pairwise", "Statistics: pairwise tests."},
                       {"factor", "Statistics: the group-mean grid's exaggeration.", "F", "3"},
                       {"alpha", "Relative warps: alpha.", "A", "0"},
                       {"point", "Relative warps: point at specimen N (1-based).", "N", "0"},
                       {"first", "Spline: the first form.", "K", "42"},
                       {"second", "Spline: the second form.", "K", "41"},
                       {"examples", "Folder of the example data.", "DIR", VEK_EXAMPLES},
                       {"save", "Spline: save the plot into this file.", "FILE"},
                       {"out", "Grab into this PNG file and quit.", "FILE"}});
    parser.process(app);
    InstallUiHooks();
    QTemporaryDir settings;
    // The settings go to a temporary folder, so a run neither reads nor changes the user's own.
    // The folder object stands before the window and so outlives it.
    MainWindow w(false, (settings.path() + "/vekWarp.ini").toStdString());
    const std::string ex = parser.value("examples").toStdString();
    std::string next;
    // Commands hand their work to a worker and return early. This handles events in turns of at
    // most 20 ms until the window is idle, so the following step finds the results in place.
    const auto settle = [&w] {
        while (w.isRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    SetFileAnswerer([&next](const FilePrompt&) { return FileAnswer{QString::fromStdString(next), {}}; });
    // The choice of a computed reference is made before the data are loaded. The file answerer is
    // already set, so the data command gets its file name from next without a dialog.
    w.computeReferenceCommand();
    settle();
    next = ex + "/fish-lakes.vek";
    w.dataCommand();
    settle();
    w.show();
    PlotWindows& plots = w.plotWindows();
    auto* groups = new GroupsDialog(plots, &w);
    // The dialog is filled in the order a user would follow: table, preview, then factor. A combo
    // box that is not editable can select just the entries it already has, so the factor is chosen
    // after the table has been previewed.
    groups->tableEdit()->setText(QString::fromStdString(ex + "/fish-lakes-groups.csv"));
    groups->preview();
    groups->factorBox()->setCurrentText("lake");
    QWidget* target = groups;
    const QString name = parser.value("window");
    if (name == "groups") {
        groups->show();
    } else {
        // Accepting applies the groups without the dialog having been shown. The windows below are
        // opened after that has settled, since their models and mean forms rest on the groups.
        groups->accept();
        settle();
        if (name == "spline") {
            plots.thinPlateSplines();
            settle();
            SplineWindow* s = plots.spline();
            s->setScaleFactor(parser.value("factor").toDouble());
            s->plotSpline(parser.value("first").toInt(), parser.value("second").toInt());
            settle();
            // Saved after settling, so that the file holds the finished plot of the two chosen
            // forms. This is independent of --out, and both can be given in one run.
            if (parser.isSet("save")) s->savePicture(parser.value("save").toStdString());
            target = s;
        } else if (name == "relative") {
            plots.relativeWarps();
            settle();
            RelativeWarpsWindow* r = plots.relative();
            r->alphaBox()->setCurrentText(parser.value("alpha"));
            r->compute();
            settle();
            r->show();
            // The picture is thrown away: grabbing forces a layout and a paint, and the pixel
            // position of a specimen is asked for right after it.
            r->grab();
            // With --point 3 the specimen at index 2 is looked up. If it has no pixel, no mouse
            // event is sent and the window stays as computed.
            if (const auto p = r->specimenPixel(parser.value("point").toInt() - 1)) {
                QMouseEvent move(QEvent::MouseMove, QPointF(*p), r->plotArea()->mapToGlobal(QPointF(*p)), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(r->plotArea(), &move);
            }
            target = r;
        } else {
            plots.statistics();
            StatisticsWindow* s = plots.statisticsWindow();
            s->modelEdit()->setText(parser.value("model"));
            s->pairwiseCheck()->setChecked(parser.isSet("pairwise"));
            // This box takes the exaggeration as text, unlike the factor box of the groups dialog
            // above, which takes the name of a grouping column. All three inputs are set before
            // the model runs.
            s->factorBox()->setCurrentText(parser.value("factor"));
            s->runModel();
            settle();
            target = s;
        }
    }
    target->show();
    target->raise();
    if (parser.isSet("out")) {
        // The delay leaves time for painting after show and raise. Quitting from inside the timer
        // ends app.exec() below, and without --out the program runs until its windows are closed.
        QTimer::singleShot(400, [&] {
            target->grab().save(parser.value("out"));
            app.quit();
        });
    }
    return app.exec();
}
