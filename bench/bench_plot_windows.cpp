// The windows as the user drives them, offscreen: stepping the spline
// window's second form through a 200-landmark data set (recompute and
// repaint), repainting a 1,000-landmark deformation grid after a resize, and
// how the main window keeps up while a 2,000-landmark reference is processed,
// and the relative warps window's repaint and slider on 1,000 specimens.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>

#include "app/desktop/MainWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/RelativeWarpsWindow.h"
#include "app/plots/SplineWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"

namespace {

// A wobbly outline of n landmarks; specimens are random displacements of it.
void writeShapes(const std::string& ref, const std::string& data, int n, int specimens) {
    // The seed is fixed, so equal arguments write the same files on every run. One generator
    // serves both files: the reference draws its noise too, so the specimens continue the sequence
    // from there.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1.5);
    // Writes one LM= block, then one "x y" line per landmark. The term 0.37 * (i % 7) adds a small
    // sawtooth of 0 to 2.22 to the radius. Without jitter, landmark 0 has t = 0 and r = 100, which
    // gives the line "460 300".
    auto shape = [&](std::ostream& out, double jitter) {
        out << "LM=" << n << "\n";
        for (int i = 0; i < n; ++i) {
            const double t = 2 * M_PI * i / n;
            const double r = 100 + 15 * std::sin(5 * t) + 0.37 * (i % 7);
            out << 300 + 1.6 * r * std::cos(t) + jitter * noise(rng) << " "
                << 300 + r * std::sin(t) + jitter * noise(rng) << "\n";
        }
    };
    std::ofstream r(ref);
    // A jitter of 0 multiplies the noise away, so the reference is the exact outline.
    shape(r, 0.0);
    std::ofstream d(data);
    for (int k = 0; k < specimens; ++k) shape(d, 1.0);
}

// Loads a reference and a data set into a main window and leaves its spline window painted once,
// so the timed loops start from a drawn plot. The window is declared after the temporary folder
// and so is destroyed before the folder is removed; spline is a plain pointer that this struct
// does not delete.
struct Session {
    QTemporaryDir dir;
    std::unique_ptr<vek::ui::MainWindow> window;
    vek::ui::SplineWindow* spline = nullptr;

    Session(int landmarks, int specimens) {
        const std::string ref = (dir.path() + "/ref.vek").toStdString();
        const std::string data = (dir.path() + "/data.vek").toStdString();
        writeShapes(ref, data, landmarks, specimens);
        window = std::make_unique<vek::ui::MainWindow>(false, (dir.path() + "/vekWarp.ini").toStdString());
        // Answers file prompts in place of a dialog. The lambda holds ref by reference, so it must
        // not outlive this constructor.
        vek::ui::SetFileAnswerer([&](const vek::ui::FilePrompt&) {
            return vek::ui::FileAnswer{QString::fromStdString(ref), {}};
        });
        window->referenceCommand();
        // Wait before the answerer is exchanged below, so that the reference command is finished
        // while prompts still lead to ref.
        window->waitUntilIdle();
        vek::ui::SetFileAnswerer([&](const vek::ui::FilePrompt&) {
            return vek::ui::FileAnswer{QString::fromStdString(data), {}};
        });
        window->dataCommand();
        window->waitUntilIdle();
        // Both lambdas refer to local strings that end with the constructor, so the answerer is
        // cleared here.
        vek::ui::SetFileAnswerer({});
        window->plotWindows().thinPlateSplines();  // the comparisons run here, once
        window->waitUntilIdle();
        spline = window->plotWindows().spline();
        spline->resize(800, 640);
        spline->show();
        spline->plotArea()->repaint();
    }
};

void BM_StepSplineTarget200Landmarks(benchmark::State& state) {
    Session s(200, 20);
    QSpinBox* target = s.spline->secondSpin();
    int next = 1;
    for (auto _ : state) {
        // Cycles through the 20 specimens of the session: 1 gives 2, 19 gives 20, and 20 gives 1.
        // Consecutive values always differ, which matters because a spin box signals no change
        // when it is set to the value it has.
        next = next % 20 + 1;
        target->setValue(next);  // recomputes the spline on the worker
        // Without this wait the repaint could run before the new spline is ready, and the time
        // would leave out the computation.
        s.window->waitUntilIdle();
        s.spline->plotArea()->repaint();
        if (!s.spline->hasContent() || s.window->state().TargetNo != next) state.SkipWithError("step not shown");
    }
}
BENCHMARK(BM_StepSplineTarget200Landmarks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeRepaintGrid1000Landmarks(benchmark::State& state) {
    Session s(1000, 2);
    bool wide = false;
    for (auto _ : state) {
        // The session leaves the window 800 wide, so the first pass goes to 820 and each later one
        // switches back or forth. Every resize is therefore a real change of size.
        wide = !wide;
        s.spline->resize(wide ? 820 : 800, 640);
        s.spline->plotArea()->repaint();
    }
}
BENCHMARK(BM_ResizeRepaintGrid1000Landmarks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The relative warps window on 1,000 specimens of 100 landmarks: a repaint
// of the scatter and its grid, and one step of the slider (a new shape, its
// spline and a repaint).
struct RelativeWarpsSession {
    QTemporaryDir dir;
    std::unique_ptr<vek::ui::MainWindow> window;
    vek::ui::RelativeWarpsWindow* relative = nullptr;

    RelativeWarpsSession(int landmarks, int specimens) {
        const std::string ref = (dir.path() + "/ref.vek").toStdString();
        const std::string data = (dir.path() + "/data.vek").toStdString();
        writeShapes(ref, data, landmarks, specimens);
        window = std::make_unique<vek::ui::MainWindow>(false, (dir.path() + "/vekWarp.ini").toStdString());
        // Both commands below get the data file for any prompt, so the reference comes from the
        // specimens themselves.
        vek::ui::SetFileAnswerer([&](const vek::ui::FilePrompt&) {
            return vek::ui::FileAnswer{QString::fromStdString(data), {}};
        });
        window->computeReferenceCommand();
        window->waitUntilIdle();
        window->dataCommand();
        window->waitUntilIdle();
        vek::ui::SetFileAnswerer({});
        window->plotWindows().relativeWarps();
        window->waitUntilIdle();
        relative = window->plotWindows().relative();
        relative->resize(1000, 560);
        relative->show();
        relative->plotArea()->repaint();
    }
};

void BM_RelativeWarpsRepaint(benchmark::State& state) {
    RelativeWarpsSession s(100, 1000);
    for (auto _ : state) s.relative->plotArea()->repaint();
    // A missing result shows as 0 specimens in the report, which tells an empty plot from a fast
    // one.
    state.counters["specimens"] = s.relative->result() ? s.relative->result()->specimens : 0;
}
BENCHMARK(BM_RelativeWarpsRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RelativeWarpsSliderStep(benchmark::State& state) {
    RelativeWarpsSession s(100, 1000);
    int pos = 0;
    for (auto _ : state) {
        // Climbs by 7 and wraps once it has reached 300: 0, 7, ..., 294, 301, then -300, -293,
        // ..., 295, 302, and -300 again.
        pos = pos >= 300 ? -300 : pos + 7;
        s.relative->slider()->setValue(pos);
        s.relative->plotArea()->repaint();
    }
    state.counters["specimens"] = s.relative->result() ? s.relative->result()->specimens : 0;
}
BENCHMARK(BM_RelativeWarpsSliderStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// While the reference command runs on the worker: the longest and mean time
// from asking the message line to repaint until it paints (asked every 50 ms),
// and the longest time the progress bar stood still (from the command's start
// to its end, counter max_progress_gap_ms, and the percent it stood at).
void BM_ReferenceCommandRepaintAndProgress(benchmark::State& state) {
    const int landmarks = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string ref = (dir.path() + "/ref.vek").toStdString();
    writeShapes(ref, (dir.path() + "/data.vek").toStdString(), landmarks, 1);
    vek::ui::MainWindow window(false, (dir.path() + "/vekWarp.ini").toStdString());
    vek::ui::SetFileAnswerer([&](const vek::ui::FilePrompt&) {
        return vek::ui::FileAnswer{QString::fromStdString(ref), {}};
    });
    // Clears the answerer on every way out of the function. Being declared after ref and window,
    // it is destroyed before them, so no prompt can reach a dead string.
    struct Unset {
        ~Unset() { vek::ui::SetFileAnswerer({}); }
    } unset;
    window.show();
    auto* line = window.findChild<QLabel*>("MsgLabel");
    auto* gauge = window.findChild<QProgressBar*>("Gauge");

    // Collects the measurements in nanoseconds of one clock, reported in milliseconds. An asked of
    // -1 means that no repaint request is pending.
    struct Watch : QObject {
        QElapsedTimer clock;
        qint64 asked = -1, lastMove = 0;
        double longestPaint = 0, paintSum = 0, longestStill = 0;
        int paints = 0, moves = 0, value = 0, stillFrom = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // The first paint after a request closes it, whatever caused that paint; paints
            // without a pending request are not counted. Returning false lets the label go on to
            // draw itself.
            if (e->type() == QEvent::Paint && asked >= 0) {
                const double ms = (clock.nsecsElapsed() - asked) / 1e6;
                longestPaint = std::max(longestPaint, ms);
                paintSum += ms;
                ++paints;
                asked = -1;
            }
            return false;
        }
        // Compares before it updates, so stillFrom gets the value the bar stood at during the gap.
        // With the last move to 40 at 200 ms and the next at 650 ms, the gap is 450 ms from 40
        // percent.
        void moved(int to) {
            const qint64 now = clock.nsecsElapsed();
            if ((now - lastMove) / 1e6 > longestStill) {
                longestStill = (now - lastMove) / 1e6;
                stillFrom = value;
            }
            lastMove = now;
            value = to;
            ++moves;
        }
    } watch;
    line->installEventFilter(&watch);
    QObject::connect(gauge, &QProgressBar::valueChanged, &watch, [&](int v) { watch.moved(v); });
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        // A pending request keeps its first time stamp; stamping again on each tick would hide a
        // stall longer than 50 ms.
        if (watch.asked >= 0) return;
        watch.asked = watch.clock.nsecsElapsed();
        // update() only queues the paint, so the wait for the event loop is measured; repaint()
        // would paint at once.
        line->update();
    });
    double seconds = 0;
    for (auto _ : state) {
        // lastMove is still 0 here, so the first gap runs from the start of the command.
        watch.clock.start();
        ask.start(50);
        window.referenceCommand();
        window.waitUntilIdle();
        ask.stop();
        watch.moved(100);  // the end of the command closes the last still stretch
        seconds = watch.clock.nsecsElapsed() / 1e9;
    }
    // The note must name the full landmark count, such as "2000 landmarks", or the figures are
    // reported as an error.
    if (window.state().status.referenceNote != std::to_string(landmarks) + " landmarks")
        state.SkipWithError("the reference was not processed");
    state.counters["command_s"] = seconds;
    state.counters["max_repaint_ms"] = watch.longestPaint;
    state.counters["mean_repaint_ms"] = watch.paints ? watch.paintSum / watch.paints : 0.0;
    state.counters["repaints"] = watch.paints;
    state.counters["max_progress_gap_ms"] = watch.longestStill;
    // Leaves out the closing call to moved(100), which is no move of the bar.
    state.counters["progress_moves"] = watch.moves - 1;
    state.counters["gap_from_percent"] = watch.stillFrom;
}
// One iteration only, since the totals and lastMove in watch are not reset between passes.
BENCHMARK(BM_ReferenceCommandRepaintAndProgress)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, because Qt picks its platform plugin while
    // constructing it. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vek::ui::GuardedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
