// The digitizing window on a photograph of 24 megapixels (6000 x 4000, a
// synthetic JPEG): opening it (reading, the halved copies, the first paint),
// and one frame of panning and of zooming, each a key or wheel event and the
// repaint it asks for, below 1:1 (drawn from the copy at the current zoom)
// and above it (the picture's own pixels). Counter copies_per_frame: how
// often a frame had to make the copy at the current zoom.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

#include "app/digitize/DigitizeWindow.h"
#include "app/ui/Messages.h"

namespace {

using vek::digitize::DigitizeWindow;

// A photograph-like picture: smooth shading, a pattern and grain, so that
// the JPEG is as large as a camera's.
const std::string& photograph() {
    static QTemporaryDir dir;
    static const std::string file = [] {
        const int w = 6000, h = 4000;
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int v = static_cast<int>(120 + 60 * std::sin(x * 0.004) + 40 * std::sin(y * 0.006 + x * 0.001));
                const int grain = ((x * 7919 + y * 104729) >> 3) & 15;
                row[x] = qRgb((v + grain) & 255, (v / 2 + 3 * grain) & 255, (200 - v / 3 + grain) & 255);
            }
        }
        const std::string name = (dir.path() + "/photo 24mp.jpg").toStdString();
        image.save(QString::fromStdString(name), "JPEG", 90);
        return name;
    }();
    return file;
}

struct Window {
    std::unique_ptr<DigitizeWindow> w = std::make_unique<DigitizeWindow>(nullptr, DigitizeWindow::Services{});
    Window() {
        w->show();
        w->resize(1600, 1000);
        QCoreApplication::processEvents();
        w->open({photograph()}, {}, 10);
        w->view()->repaint();
    }
};

void BM_DigitizeOpen24Megapixels(benchmark::State& state) {
    photograph();
    DigitizeWindow w(nullptr, DigitizeWindow::Services{});
    w.show();
    w.resize(1600, 1000);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w.open({photograph()}, {}, 10);
        w.view()->repaint();
    }
    if (w.view()->pictureSize() != QSize(6000, 4000)) state.SkipWithError("the picture was not read");
    state.counters["view_w"] = w.view()->width();
    state.counters["view_h"] = w.view()->height();
}
BENCHMARK(BM_DigitizeOpen24Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pan frame: an arrow key (an eighth of the view) and the repaint, at zoom z.
void panFrames(benchmark::State& state, double zoom) {
    Window s;
    vek::digitize::ImageView* view = s.w->view();
    view->setView(zoom, {1500, 1000});
    view->repaint();
    const int before = view->scaledCopiesMade();
    int k = 0;
    for (auto _ : state) {
        // Right and down, then back: the view wanders over the picture.
        const int phase = (k++ / 8) % 4;
        const Qt::Key key = phase == 0   ? Qt::Key_Right
                            : phase == 1 ? Qt::Key_Down
                            : phase == 2 ? Qt::Key_Left
                                         : Qt::Key_Up;
        QTest::keyClick(view, key);
        view->repaint();
    }
    state.counters["copies_per_frame"] =
        benchmark::Counter(view->scaledCopiesMade() - before, benchmark::Counter::kAvgIterations);
    state.counters["zoom"] = view->zoom();
}

void BM_DigitizePanFrameAt30Percent(benchmark::State& state) { panFrames(state, 0.3); }
BENCHMARK(BM_DigitizePanFrameAt30Percent)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DigitizePanFrameAt70Percent(benchmark::State& state) { panFrames(state, 0.7); }
BENCHMARK(BM_DigitizePanFrameAt70Percent)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DigitizePanFrameAt400Percent(benchmark::State& state) { panFrames(state, 4.0); }
BENCHMARK(BM_DigitizePanFrameAt400Percent)->Unit(benchmark::kMillisecond)->UseRealTime();

// A zoom frame: a wheel notch about a point of the view and the repaint,
// in and out between the fitted view and 8:1 and back.
void BM_DigitizeZoomFrame(benchmark::State& state) {
    Window s;
    vek::digitize::ImageView* view = s.w->view();
    const QPointF at(view->width() * 0.4, view->height() * 0.6);
    const double fitted = view->zoom();
    int direction = 1;
    for (auto _ : state) {
        if (view->zoom() >= 8.0) direction = -1;
        if (view->zoom() <= fitted * 1.0001) direction = 1;
        QWheelEvent wheel(at, view->mapToGlobal(at), {}, QPoint(0, 120 * direction), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        view->repaint();
    }
    state.counters["fitted_zoom"] = fitted;
}
BENCHMARK(BM_DigitizeZoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vek::ui::GuardedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
