// Reading and writing large landmark and matrix files: 10,000 specimens of
// 500 landmarks. Writing uses the program's own fixed 8-decimal layout, so
// its files are larger than the inputs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "session/TidyTables.h"
#include "core/Matrix.h"
#include "core/TextReader.h"
#include "io/LandmarkReader.h"
#include "io/MatrixReader.h"
#include "io/MatrixWriter.h"
#include "io/PointsWriter.h"
#include "io/TpsFormat.h"

namespace {

// 10,000 specimens of 500 landmarks are 5 million points, or 10 million doubles: about 80 MB for
// the coordinates alone, in the list and again in the matrix made from it.
constexpr int kSpecimens = 10000;
constexpr int kLandmarks = 500;

// The folder is made on the first call and outlives the run, since no code here removes it.
// curvesFile depends on that to find its files again.
std::filesystem::path dir() {
    static std::filesystem::path d = [] {
        auto p = std::filesystem::temp_directory_path() / "vek_bench_io";
        std::filesystem::create_directories(p);
        return p;
    }();
    return d;
}

const vek::TdataList& sampleData() {
    // Built on the first call and then kept until the process ends, so a filtered run pays only
    // for the data it uses. The benchmarks ask for it before their timed loops, directly or
    // through the file makers, which keeps the building out of the measured time. The fixed seed
    // gives the same random sequence in each run.
    static std::unique_ptr<vek::TdataList> list = [] {
        auto l = std::make_unique<vek::TdataList>();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, 2000.0);
        for (int s = 0; s < kSpecimens; ++s) {
            auto sp = std::make_unique<vek::TSpecimen>(kLandmarks, 2);
            // Inside braces the two draws are made from left to right, so x takes the first number
            // and y the second.
            for (int i = 0; i < kLandmarks; ++i) sp->xy()->data()[i] = {u(rng), u(rng)};
            sp->setID("specimen" + std::to_string(s + 1));
            l->Add(std::move(sp));
        }
        return l;
    }();
    return *list;
}

const vek::Tmatrix& sampleMatrix() {
    static std::unique_ptr<vek::Tmatrix> m = [] {
        const vek::TdataList& data = sampleData();
        auto mx = std::make_unique<vek::Tmatrix>("specimens", vek::Tkind::Rectangular, kSpecimens, 2 * kLandmarks);
        for (int s = 0; s < kSpecimens; ++s)
            for (int i = 0; i < kLandmarks; ++i) {
                // Row-major, one row of 1,000 columns per specimen, x and y side by side. For s =
                // 2 and i = 3 the x goes to 2 * 1000 + 6 = 2006 and the y to 2007. Everything here
                // counts from 0.
                mx->data()[static_cast<std::size_t>(s) * 2 * kLandmarks + 2 * i] = data[s].xy()->data()[i].x;
                mx->data()[static_cast<std::size_t>(s) * 2 * kLandmarks + 2 * i + 1] = data[s].xy()->data()[i].y;
            }
        return mx;
    }();
    return *m;
}

// The input files hold coordinates as digitising programs write them, with
// three decimals: about 50 MB each.
std::string vekFile() {
    static std::string f = [] {
        // Unlike curvesFile, this writes the file anew once in each process that needs it, so a
        // change to the sample data takes effect at the next run.
        std::string name = (dir() / "big.vek").string();
        FILE* out = std::fopen(name.c_str(), "w");
        const vek::TdataList& data = sampleData();
        for (int s = 0; s < data.Count(); ++s) {
            std::fprintf(out, "LM=%d\n", kLandmarks);
            for (int i = 0; i < kLandmarks; ++i)
                std::fprintf(out, "%.3f %.3f\n", data[s].xy()->data()[i].x, data[s].xy()->data()[i].y);
            std::fprintf(out, "ID=%s\n", data[s].ID().c_str());
        }
        std::fclose(out);
        return name;
    }();
    return f;
}

std::string dxmFile() {
    static std::string f = [] {
        std::string name = (dir() / "big.dxm").string();
        FILE* out = std::fopen(name.c_str(), "w");
        const vek::TdataList& data = sampleData();
        // The second header line comes out as "1 10000B 1000 0": 1,000 columns because each
        // landmark takes two. Each row then starts with the specimen's ID, which holds no blank,
        // followed by its 1,000 numbers.
        std::fprintf(out, "\" specimens\n1 %dB %d 0\n", kSpecimens, 2 * kLandmarks);
        for (int s = 0; s < data.Count(); ++s) {
            std::fprintf(out, "%s", data[s].ID().c_str());
            for (int i = 0; i < kLandmarks; ++i)
                std::fprintf(out, " %.3f %.3f", data[s].xy()->data()[i].x, data[s].xy()->data()[i].y);
            std::fprintf(out, "\n");
        }
        std::fclose(out);
        return name;
    }();
    return f;
}

// 100,000 specimens of 50 landmarks and a curve of 20 points each, the same
// content as TPS (as a digitizer writes it) and as VEK: reading the TPS
// grammar (blanks around "=", NA) may cost at most a fifth more.
constexpr int kManySpecimens = 100000;
constexpr int kFewLandmarks = 50;
constexpr int kCurvePoints = 20;

// The flag changes only the file's name. Both files get the same bytes from the same seed, so a
// difference in time comes from the reader and not from the data.
std::string curvesFile(bool tps) {
    const std::string name = (dir() / (tps ? "many.tps" : "many.vek")).string();
    // A file left by an earlier run is used as it is. After changing the counts, the seed or the
    // layout below, delete many.tps and many.vek, or the old content will still be measured.
    if (std::filesystem::exists(name)) return name;
    FILE* out = std::fopen(name.c_str(), "w");
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 2000.0);
    for (int s = 0; s < kManySpecimens; ++s) {
        std::fprintf(out, "LM=%d\n", kFewLandmarks);
        for (int i = 0; i < kFewLandmarks; ++i) std::fprintf(out, "%.3f %.3f\n", u(rng), u(rng));
        std::fprintf(out, "CURVES=1\nPOINTS=%d\n", kCurvePoints);
        for (int i = 0; i < kCurvePoints; ++i) std::fprintf(out, "%.3f %.3f\n", u(rng), u(rng));
        std::fprintf(out, "IMAGE=specimen%d.jpg\nID=specimen%d\nSCALE=0.01\n", s + 1, s + 1);
    }
    std::fclose(out);
    return name;
}

// Argument 0: the file as VEK; 1: the same as TPS.
void BM_ReadCurves(benchmark::State& state) {
    const bool tps = state.range(0) == 1;
    const std::string name = curvesFile(tps);
    for (auto _ : state) {
        vek::TextReader f = vek::TextReader::FromFile(name);
        // The list belongs to one pass, so releasing its 100,000 specimens is timed along with
        // opening and reading the file.
        std::unique_ptr<vek::TdataList> list;
        tps ? vek::ReadTpsFile(f, list, vek::NoProgress()) : vek::ReadLandmarkFile(f, list, vek::NoProgress());
        benchmark::DoNotOptimize(list.get());
    }
    state.SetLabel(tps ? "TPS" : "VEK");
    // Passes times file size, from which the library reports bytes per second: 5 passes over a 100
    // MB file count as 500 MB.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(name)));
}

void BM_ReadLandmarkFile(benchmark::State& state) {
    const std::string name = vekFile();
    for (auto _ : state) {
        vek::TextReader f = vek::TextReader::FromFile(name);
        std::unique_ptr<vek::TdataList> list;
        vek::ReadLandmarkFile(f, list, vek::NoProgress());
        benchmark::DoNotOptimize(list.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(name)));
}

void BM_WriteLandmarkFile(benchmark::State& state) {
    const vek::TdataList& data = sampleData();
    const std::string name = (dir() / "out.vek").string();
    for (auto _ : state) vek::WriteLandmarkFile(data, name);
    // The size is that of the output, so it can be asked for only after the loop has written the
    // file.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(name)));
}

void BM_ReadMatrixCoordinates(benchmark::State& state) {
    const std::string name = dxmFile();
    for (auto _ : state) {
        vek::TextReader f = vek::TextReader::FromFile(name);
        std::unique_ptr<vek::TdataList> list;
        vek::ReadMatrixCoordinates(f, list, vek::NoProgress());
        benchmark::DoNotOptimize(list.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(name)));
}

void BM_WriteMatrix(benchmark::State& state) {
    const vek::Tmatrix& m = sampleMatrix();
    const std::string name = (dir() / "out.dxm").string();
    for (auto _ : state) vek::WriteMatrixFile(m, name);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(name)));
}

// The pairwise distance table of 5,000 specimens, saved in each layout. The
// text goes out row by row, so the process's peak memory stays near the
// matrix itself (100 MB packed); peak_rss_mb reports it.
const vek::Tmatrix& distanceMatrix() {
    static std::unique_ptr<vek::Tmatrix> m = [] {
        constexpr int n = 5000;
        auto mx = std::make_unique<vek::Tmatrix>("Procrustes distances between all pairs:", vek::Tkind::HalfdSymmetric, n, n);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0.0, 0.3);
        // One draw for each stored element, about 12.5 million for n = 5000; at 8 bytes each that
        // makes the 100 MB. The values are random and belong to no real specimens.
        for (int k = 0; k < mx->nn(); ++k) mx->packed()[k] = u(rng);
        return mx;
    }();
    return *m;
}

void BM_SaveDistanceMatrix(benchmark::State& state) {
    // The benchmark's argument is an index into this array, so the DenseRange at its registration
    // must end at the last entry. The writer is given only the matrix and the name, so the
    // extension is what selects the layout.
    const char* const extensions[] = {".dxm", ".csv", ".m"};
    const vek::Tmatrix& m = distanceMatrix();
    const std::string name = (dir() / (std::string("distances") + extensions[state.range(0)])).string();
    for (auto _ : state) vek::WriteMatrixFile(m, name);
    state.SetLabel(extensions[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(name)));
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200. It is the highest value since the
    // process started and never falls: sample data built by earlier benchmarks counts too, and a
    // later layout cannot show less than an earlier one. For a figure of its own, run one layout
    // alone with a filter.
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Must stay after the file_size call above, which needs the file.
    std::filesystem::remove(name);
}

// The same table as a tidy CSV for R and Python, specimens named.
void BM_ExportDistanceTable(benchmark::State& state) {
    const vek::Tmatrix& m = distanceMatrix();
    vek::TdataList list;
    // The specimens are here for their IDs, one for each matrix row and in row order: row 1 is
    // specimen1. Their coordinates are not set.
    for (int k = 1; k <= m.nRows(); ++k) {
        auto s = std::make_unique<vek::TSpecimen>(3, 2);
        s->setID("specimen" + std::to_string(k));
        list.Add(std::move(s));
    }
    const std::string name = (dir() / "distances-table.csv").string();
    for (auto _ : state) vek::ExportPairTable(m, list, name);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(name)));
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::filesystem::remove(name);
}

// Benchmarks run in the order registered here. In a full run the large sample data is therefore
// already in memory when the two distance benchmarks report their peak.
BENCHMARK(BM_ReadLandmarkFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteLandmarkFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadMatrixCoordinates)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteMatrix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveDistanceMatrix)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportDistanceTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
