// Opens one plot window (or its options dialog) on the fish for screenshots
// and manual checks:
//   vek-plots-preview --window specimen|data|spline|partial|principal|relative
//       [--vectors] [--labels] [--links] [--item N] [--warp N] [--factor F]
//       [--alpha A] [--sd S] [--point N]
//       [--dialog] [--window-style NAME] [--data FILE] [--out FILE.png]
// With --out the window (or the dialog) is grabbed and the program ends.
#include <QAction>
#include <QCommandLineParser>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSlider>
#include <cmath>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "MainWindow.h"
#include "app/plots/PartialWarpsWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/PrincipalWarpsWindow.h"
#include "app/plots/RelativeWarpsWindow.h"
#include "app/plots/SpecimenWindow.h"
#include "app/plots/SplineWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"
#include "app/ui/Styles.h"

using namespace vek::ui;

namespace {
// Compares the whole text, so a mnemonic ampersand or other wording in the action counts as a
// difference. The first match in child order wins. With no match it returns null, which the caller
// has to test for.
QAction* item(QWidget* w, const QString& text) {
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"window", "Plot window to show.", "NAME", "specimen"},
                       {"vectors", "Vector mode."},
                       {"labels", "Label the landmarks."},
                       {"links", "Show links."},
                       {"item", "Partial warps: item number (1 affine).", "N", "1"},
                       {"warp", "Principal warps: warp number.", "N", "1"},
                       {"factor", "Spline: scale factor.", "F", "1"},
                       {"alpha", "Relative warps: alpha.", "A", "1"},
                       {"sd", "Relative warps: the slider, in standard deviations.", "S", "0"},
                       {"point", "Relative warps: point at specimen N (1-based).", "N", "0"},
                       {"dialog", "Grab the options dialog instead."},
                       {"window-style", "Window style to show it in.", "NAME"},
                       {"examples", "Folder of the example data.", "DIR", VEK_EXAMPLES},
                       {"data", "Another data file (any format), its GPA consensus the reference.", "FILE"},
                       {"out", "Grab into this PNG file and quit.", "FILE"}});
    // Ends the program by itself with a message on an unknown option, so nothing below runs on a
    // half-understood command line.
    parser.process(app);
    InstallUiHooks();
    // Declared before the window so that it is destroyed after it: the folder with the settings
    // file must exist for as long as w may use it.
    QTemporaryDir settings;
    MainWindow w(false, (settings.path() + "/vekWarp.ini").toStdString());
    if (parser.isSet("window-style")) ApplyStyle(parser.value("window-style"));
    const std::string ex = parser.value("examples").toStdString();
    std::string next;
    // Commands run on the worker: let each finish before the next step.
    const auto settle = [&w] {
        while (w.isRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // The lambda holds next by reference and reads it at the moment a command asks for a file.
    // Each step below must therefore set next before its command, and settle before next changes
    // again.
    SetFileAnswerer([&next](const FilePrompt&) { return FileAnswer{QString::fromStdString(next), {}}; });
    const QString name = parser.value("window");
    const bool otherData = parser.isSet("data");
    // The reference comes before the data in both branches. A file given with --data need not
    // match the landmarks of the fish reference, so it takes the computed one, whichever window is
    // asked for.
    if (name == "relative" || otherData) {
        w.computeReferenceCommand();  // relative warps are about the GPA consensus
        settle();
    } else {
        next = ex + "/fish-reference.vek";
        w.referenceCommand();
        settle();
    }
    next = otherData ? parser.value("data").toStdString() : ex + "/fish.vek";
    w.dataCommand();
    settle();
    // The fish's links name its semilandmarks, which another file may not have.
    if (!otherData) {
        next = ex + "/fish-links.dxm";
        w.linksCommand();
        settle();
    }
    // The options are set before any plot window is opened, so the windows start out with them and
    // need no second drawing.
    w.plotOptions().PlotSpecimensOp.LabelPoints = parser.isSet("labels");
    w.plotOptions().PlotSplineOp.LabelPoints = parser.isSet("labels");
    w.plotOptions().PlotPartialWarpsOp.LabelPoints = parser.isSet("labels");
    w.plotOptions().PlotPrinWarpsOp.LabelPoints = parser.isSet("labels");
    w.plotOptions().PlotPartialWarpsOp.Vectors = parser.isSet("vectors");
    w.plotOptions().PlotPrinWarpsOp.Vectors = parser.isSet("vectors");

    PlotWindows& plots = w.plotWindows();
    PlotWindow* target = nullptr;
    if (name == "specimen" || name == "data") {
        name == "data" ? plots.plotData() : plots.plotReference();
        target = plots.specimen();
    } else if (name == "spline" || name == "partial") {
        // The partial warps build on the spline, so both names take this path. The spline gets its
        // scale factor and mode first, and the partial window is opened from that state.
        plots.thinPlateSplines();
        settle();
        SplineWindow* s = plots.spline();
        s->setScaleFactor(parser.value("factor").toDouble());
        settle();
        if (parser.isSet("vectors")) s->setVectorMode(true);
        target = s;
        if (name == "partial") {
            plots.partialWarps();
            settle();
            PartialWarpsWindow* p = plots.partial();
            // Counting starts at the first item, so --item 3 steps twice and --item 1 not at all.
            // Text that is no number converts to 0 and also leaves the first item. Settling inside
            // the loop lets one step finish before the next.
            for (int i = 1; i < parser.value("item").toInt(); ++i) {
                p->stepItem(+1);
                settle();
            }
            target = p;
        }
    } else if (name == "relative") {
        plots.relativeWarps();
        settle();
        RelativeWarpsWindow* r = plots.relative();
        r->alphaBox()->setCurrentText(parser.value("alpha"));
        r->compute();
        settle();
        // The slider counts hundredths of a standard deviation: --sd 1.5 sets 150 and --sd -0.25
        // sets -25. Rounding keeps a product such as 28.999999 from being cut down to 28.
        r->slider()->setValue(static_cast<int>(std::lround(parser.value("sd").toDouble() * 100)));
        r->show();
        r->grab();  // lays the points out
        // The option counts specimens from 1 and the window from 0, so --point 5 asks for index 4.
        // The default 0 asks for index -1. The pointer is moved just when a pixel comes back.
        if (const auto p = r->specimenPixel(parser.value("point").toInt() - 1)) {
            // A made-up move with no button pressed stands for the user's hovering. sendEvent
            // delivers it before returning, so the event can live on the stack.
            QMouseEvent move(QEvent::MouseMove, QPointF(*p), r->plotArea()->mapToGlobal(QPointF(*p)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(r->plotArea(), &move);
        }
        target = r;
    } else {
        plots.principalWarps();
        settle();
        PrincipalWarpsWindow* p = plots.principal();
        p->warpSpin()->setValue(parser.value("warp").toInt());
        settle();
        target = p;
    }
    if (parser.isSet("links")) {
        // A plot window without this menu entry gives null here, and --links then has no effect on
        // it.
        if (QAction* a = item(target, "Show links")) a->setChecked(true);
    }
    target->show();
    QWidget* grabbed = target;
    if (parser.isSet("dialog")) {
        // The dialog is fetched after openOptions, and grabbed is switched to it while target
        // stays the plot window.
        target->openOptions();
        grabbed = target->optionsDialog();
    }
    if (parser.isSet("out")) {
        // The timer fires inside app.exec(), which gives the window 400 ms to be laid out and
        // painted before the grab. Capturing by reference works because main's locals outlive the
        // event loop.
        QTimer::singleShot(400, [&] {
            grabbed->grab().save(parser.value("out"));
            app.quit();
        });
    }
    return app.exec();
}
