// A batch run of the command-line tool that draws: the consensus of 100
// specimens of 30 landmarks and the spline from it to every specimen, each
// written as a 1000 x 800 PNG figure (100 figures in one run).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/CliApp.h"

namespace {

namespace fs = std::filesystem;

// 100 noisy copies of a wavy outline of 30 points, each turned and moved.
std::string writeData(const fs::path& dir) {
    const fs::path file = dir / "data.vek";
    std::ofstream out(file);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int s = 1; s <= 100; ++s) {
        out << "LM=30\n";
        const double a = 0.3 * u(gen), tx = 20 * u(gen), ty = 20 * u(gen);
        for (int i = 0; i < 30; ++i) {
            const double t = 2 * M_PI * i / 30;
            const double r = 10.0 + std::sin(5 * t) + 0.5 * std::cos(3 * t);
            const double x = 1.5 * r * std::cos(t) + 0.3 * u(gen), y = r * std::sin(t) + 0.3 * u(gen);
            out << std::cos(a) * x - std::sin(a) * y + tx << " " << std::sin(a) * x + std::cos(a) * y + ty << "\n";
        }
        out << "ID=s" << s << "\n";
    }
    return file.string();
}

void BM_CliHundredPngFigures(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "vek_bench_figures";
    fs::create_directories(dir);
    const std::string data = writeData(dir);
    QStringList args = {"vekwarp-cli", "--data", QString::fromStdString(data), "--compute-reference"};
    for (int s = 1; s <= 100; ++s)
        args << "--plot" << QString("spline:0:%1").arg(s) << "--figure"
             << QString::fromStdString((dir / ("grid-" + std::to_string(s) + ".png")).string());
    for (auto _ : state) {
        std::ostringstream out, err;
        if (vek::RunCli(args, out, err) != 0) state.SkipWithError(err.str().c_str());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_CliHundredPngFigures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
