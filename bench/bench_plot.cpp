// The plots at the sizes they must handle: the grid plot of a 1,000-landmark
// spline with 100 grid lines on 2,000 x 2,000 pixels, the vector plot of
// 1,000 landmarks, and a 4,000 x 3,000 picture warped through a
// 100-landmark spline on 1 and 2 threads, and the score scatter of 1,000
// specimens, labelled and not, on a 1,000 x 800 picture.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "analysis/Spline.h"
#include "analysis/WarpImage.h"
#include "linalg/Threads.h"
#include "plot/PlotOptionsFile.h"
#include "plot/RecordingCanvas.h"
#include "plot/ScatterPlot.h"
#include "plot/SplinePlot.h"
#include "plot/qt/QtCanvas.h"

namespace {

using namespace vek;

// A wavy closed outline of n points scaled to w x h, and a gently bent copy.
void Forms(int n, double w, double h, std::unique_ptr<TSpecimen>& first, std::unique_ptr<TSpecimen>& second) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    first = std::make_unique<TSpecimen>(n, 2);
    second = std::make_unique<TSpecimen>(n, 2);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double r = 0.8 + 0.1 * std::sin(5 * t) + 0.05 * std::cos(3 * t) + 0.01 * u(gen);
        const double x = w / 2 * (1 + r * std::cos(t)), y = h / 2 * (1 + r * std::sin(t));
        first->PutXY(i + 1, {x, y});
        second->PutXY(i + 1, {x + 0.05 * w * std::sin(y / h * 3), y + 0.04 * h * std::cos(x / w * 2)});
    }
    first->MinMax();
    second->MinMax();
}

struct SplineCase {
    std::unique_ptr<TSpecimen> first, second;
    std::unique_ptr<Txy> W;
    explicit SplineCase(int n) {
        Forms(n, 30.0, 20.0, first, second);
        W = SplineCoefsFor(*first, *second, vek::NoProgress());
    }
    SplinePlotInput Input() const {
        SplinePlotInput in;
        in.first = first.get();
        in.target = second.get();
        in.coefs = W.get();
        return in;
    }
};

TOptionsGrid GridOptions() {
    TOptionsGrid op;
    op.nX = 100;
    op.PointFill = true;
    return op;
}

// A plot of the 1,000-landmark spline drawn on a 2,000 x 2,000 picture.
template <class Draw>
void OnPicture(benchmark::State& state, Draw draw) {
    const SplineCase s(1000);
    const SplinePlotInput in = s.Input();
    TOptionsGrid op = GridOptions();
    QImage image(2000, 2000, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        benchmark::DoNotOptimize(draw(canvas, in, op, 2000, 2000));
    }
}

void BM_GridPlot1000Landmarks(benchmark::State& state) { OnPicture(state, DrawSplineGrid); }
BENCHMARK(BM_GridPlot1000Landmarks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without a painter: framing, mapping the 100 x 67 grid nodes.
void BM_GridPlot1000LandmarksRecorded(benchmark::State& state) {
    const SplineCase s(1000);
    const SplinePlotInput in = s.Input();
    TOptionsGrid op = GridOptions();
    for (auto _ : state) {
        RecordingCanvas canvas;
        benchmark::DoNotOptimize(DrawSplineGrid(canvas, in, op, 2000, 2000));
    }
}
BENCHMARK(BM_GridPlot1000LandmarksRecorded)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VectorPlot1000Landmarks(benchmark::State& state) { OnPicture(state, DrawSplineVectors); }
BENCHMARK(BM_VectorPlot1000Landmarks)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 4,000 x 3,000 picture warped into a 4,000 x 3,000 plot rectangle
// through the inverse of a 100-landmark spline; the argument is the number
// of threads.
void BM_WarpPicture4000x3000(benchmark::State& state) {
    std::unique_ptr<TSpecimen> first, second;
    Forms(100, 4000.0, 3000.0, first, second);
    const std::unique_ptr<Txy> inverse = SplineCoefsFor(*second, *first, vek::NoProgress());
    RgbImage picture(4000, 3000);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            picture.at(x, y) = static_cast<std::uint32_t>((x / 40 + y / 40) % 2 ? 0xC0C0C0 : 0x404040);
    RgbImage dest(4000, 3000);
    const WarpFrame frame{0, 0, 1, 1, 0, 2999};
    SetThreadCount(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WarpImage(*second, picture, *inverse, frame, dest, {0, 0, 3999, 2999}, 0, NoProgress());
        benchmark::DoNotOptimize(dest.pixels.data());
    }
    SetThreadCount(0);
}
BENCHMARK(BM_WarpPicture4000x3000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A 20 MB plot options file read and checked: the four sections again and
// again (every repeat a warning), or one section under 20 MB of comments.
// The reader goes over the file once, so the time grows with its size only.
void BM_PlotOptionsFile20MB(benchmark::State& state) {
    const bool repeated = state.range(0) == 1;
    const auto file =
        std::filesystem::temp_directory_path() / (repeated ? "vek_bench_repeated.ini" : "vek_bench_comments.ini");
    {
        std::ofstream out(file, std::ios::binary);
        std::string block;
        if (repeated) {
            for (const char* section : vek::PlotOptionSections) {
                block += std::string("[") + section + "]\n";
                for (const vek::PlotOptionKey* k : vek::PlotOptionKeysOf(section))
                    block += std::string(k->name) + "=" + vek::PlotKeyValueText(*k, k->def) + "\n";
            }
        } else {
            block = "; a comment line that says nothing at all, only to make the file large\n";
            out << "[PlotSplineOp]\nnX=20\n";
        }
        for (std::size_t written = 0; written < (20u << 20); written += block.size()) out << block;
    }
    for (auto _ : state) {
        vek::PlotOptionsSet set;
        std::vector<std::string> warnings;
        const std::string error = vek::ReadPlotOptionsFile(file.string(), set, warnings);
        if (!error.empty()) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(set);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(20u << 20));
    std::filesystem::remove(file);
}
BENCHMARK(BM_PlotOptionsFile20MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The relative-warp scatter of 1,000 specimens on a window-sized picture;
// the argument turns the specimens' labels on.
void BM_Scatter1000Specimens(benchmark::State& state) {
    std::mt19937 gen(5);
    std::normal_distribution<double> g(0.0, 1.0);
    ScatterPlotInput in;
    for (int i = 0; i < 1000; ++i) {
        in.points.push_back({0.03 * g(gen), 0.01 * g(gen)});
        in.labels.push_back("specimen" + std::to_string(i + 1));
    }
    in.xTitle = "RW1 (43.2 %)";
    in.yTitle = "RW2 (12.0 %)";
    TOptions op;
    op.LabelPoints = state.range(0) != 0;
    QImage image(1000, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        benchmark::DoNotOptimize(DrawScatter(canvas, in, op, 1000, 800));
    }
}
BENCHMARK(BM_Scatter1000Specimens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
