// The analyses at the sizes they must handle: the consensus of 10,000
// specimens, a reference of 1,000 landmarks and jittered grids of 500 to
// 4,000 (against the same work in Eigen; and with one core kept busy by
// another process), all pairs of 2,000 specimens, sliding 900 of 1,000
// landmarks, and the relative warps of 1,000 specimens of 200 landmarks and
// of 10,000 of 60.
#include <benchmark/benchmark.h>

#include <chrono>

#include <Eigen/Dense>
#include <cmath>
#include <memory>
#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/BendingEnergy.h"
#include "analysis/Comparisons.h"
#include "analysis/Consensus.h"
#include "analysis/RelativeWarps.h"
#include "analysis/Sliding.h"
#include "linalg/Threads.h"

namespace {

using namespace vek;

// A wavy closed outline of n points, each moved by up to noise.
std::unique_ptr<TSpecimen> Outline(int n, double noise, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-noise, noise);
    auto s = std::make_unique<TSpecimen>(n, 2);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double r = 10.0 + std::sin(5 * t) + 0.5 * std::cos(3 * t);
        s->PutXY(i + 1, {1.5 * r * std::cos(t) + u(gen), r * std::sin(t) + u(gen)});
    }
    s->Centroids();
    s->MinMax();
    return s;
}

// A square grid of n points, each moved by up to a quarter of the spacing:
// a reference in general position.
std::unique_ptr<TSpecimen> JitteredGrid(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-2.5, 2.5);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    auto s = std::make_unique<TSpecimen>(n, 2);
    for (int k = 0; k < n; ++k) s->PutXY(k + 1, {10.0 * (k % side) + u(gen), 10.0 * (k / side) + u(gen)});
    s->Centroids();
    s->MinMax();
    return s;
}

// Noisy copies of one outline, each turned, scaled and moved.
void FillData(TdataList& data, int nSpec, int n) {
    const auto base = Outline(n, 0.0, 1);
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int s = 0; s < nSpec; ++s) {
        auto sp = Outline(n, 0.3, 100 + s);
        const double a = u(gen), k = 1.0 + 0.5 * u(gen), tx = 50 * u(gen), ty = 50 * u(gen);
        for (int i = 1; i <= n; ++i) {
            const Tcoords p = sp->GetXY(i);
            sp->PutXY(i, {k * (std::cos(a) * p.x - std::sin(a) * p.y) + tx,
                          k * (std::sin(a) * p.x + std::cos(a) * p.y) + ty});
        }
        sp->Centroids();
        sp->MinMax();
        data.Add(std::move(sp));
    }
}

// Unrelated random configurations: a consensus that converges slowly.
void FillRandom(TdataList& data, int nSpec, int n) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int s = 0; s < nSpec; ++s) {
        auto sp = std::make_unique<TSpecimen>(n, 2);
        for (int i = 1; i <= n; ++i) sp->PutXY(i, {u(gen), u(gen)});
        sp->Centroids();
        data.Add(std::move(sp));
    }
}

// range(2): 0 noisy copies of one outline, 1 unrelated random shapes.
void BM_ComputeConsensus(benchmark::State& state) {
    const int nSpec = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    TdataList input;
    if (state.range(2) == 0)
        FillData(input, nSpec, n);
    else
        FillRandom(input, nSpec, n);
    ConsensusResult r;
    std::unique_ptr<TdataList> data;
    for (auto _ : state) {
        // The copy of the input and the release of the last results are not timed.
        state.PauseTiming();
        r = ConsensusResult();
        data.reset();
        input.CopyTo(data);
        state.ResumeTiming();
        r = ComputeConsensus(*data, NoProgress());
        benchmark::DoNotOptimize(r.consensus.get());
    }
    state.counters["iterations"] = static_cast<double>(r.changes.size());
}
BENCHMARK(BM_ComputeConsensus)
    ->Args({10000, 100, 0})
    ->Args({10000, 100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The reference: an outline, or (second argument set) a jittered grid whose
// third argument is the thread count (0: every core; Eigen has one thread
// unless it was built with OpenMP).
std::unique_ptr<TSpecimen> BenchReference(const benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (state.range(1) == 0) return Outline(n, 0.2, 3);
    SetThreadCount(static_cast<int>(state.range(2)));
    Eigen::setNbThreads(ThreadCount());
    return JitteredGrid(n, 14);
}

void BM_Vek_ProcessNewReference(benchmark::State& state) {
    const auto ref = BenchReference(state);
    for (auto _ : state) {
        const ReferenceAnalysis r = ProcessNewReference(*ref, NoProgress());
        benchmark::DoNotOptimize(r.RefPrinValues->data());
    }
}

// The same steps with Eigen: L, its LU factorisation, the inverse from it,
// and the symmetric eigen-decomposition of the bending-energy block.
void BM_Eigen_ProcessNewReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto ref = BenchReference(state);
    for (auto _ : state) {
        Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n + 3, n + 3);
        for (int i = 0; i < n; ++i) {
            const Tcoords p = ref->GetXY(i + 1);
            for (int j = i + 1; j < n; ++j) {
                const Tcoords q = ref->GetXY(j + 1);
                const double r2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
                L(i, j) = L(j, i) = r2 * std::log(r2);
            }
            L(i, n) = L(n, i) = 1.0;
            L(i, n + 1) = L(n + 1, i) = p.x;
            L(i, n + 2) = L(n + 2, i) = p.y;
        }
        Eigen::PartialPivLU<Eigen::MatrixXd> lu(L);
        const Eigen::MatrixXd Linv = lu.inverse();
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(Linv.topLeftCorner(n, n));
        benchmark::DoNotOptimize(es.eigenvalues().data());
    }
}
BENCHMARK(BM_Vek_ProcessNewReference)->Args({1000, 0, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
// Large references on a grid, one thread and every core.
void GridSizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    for (int threads : {1, 0})
        for (int n : {500, 1000, 2000, 4000}) b->Args({n, 1, threads});
}
BENCHMARK(BM_Vek_ProcessNewReference)->Name("Vek_GridReference")->Apply(GridSizes);
BENCHMARK(BM_Eigen_ProcessNewReference)->Name("Eigen_GridReference")->Apply(GridSizes);

// A child process that keeps one core busy, as a second program does on a
// user's machine, for as long as it lives.
class BusyCore {
public:
    BusyCore() : pid_(fork()) {
        if (pid_ == 0) {
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
    }
    ~BusyCore() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    pid_t pid_;
};

// The large references with one core kept busy: one thread and every
// thread side by side; the second must not be slower.
void BM_Vek_GridReferenceBusyCore(benchmark::State& state) {
    const auto ref = BenchReference(state);
    const BusyCore busy;
    for (auto _ : state) {
        const ReferenceAnalysis r = ProcessNewReference(*ref, NoProgress());
        benchmark::DoNotOptimize(r.RefPrinValues->data());
    }
    state.counters["threads"] = ThreadCount();
}
BENCHMARK(BM_Vek_GridReferenceBusyCore)
    ->Name("Vek_GridReferenceBusyCore")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Args({2000, 1, 1})
    ->Args({2000, 1, 0})
    ->Args({4000, 1, 1})
    ->Args({4000, 1, 0});

// The longest time between two progress reports of a reference's processing
// (counter max_gap_ms), and how many there were: the progress bar must move
// at least every half second.
void BM_ProcessNewReferenceProgressGaps(benchmark::State& state) {
    struct Gaps : ProgressCallback {
        using Clock = std::chrono::steady_clock;
        void Start() override { last = Clock::now(); }
        void Update(int) override {
            const auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            ++updates;
        }
        void Stop() override { Update(100); }
        Clock::time_point last;
        double longest = 0.0;
        int updates = 0;
    };
    const auto ref = Outline(static_cast<int>(state.range(0)), 0.2, 3);
    Gaps gaps;
    for (auto _ : state) {
        const ReferenceAnalysis r = ProcessNewReference(*ref, &gaps);
        benchmark::DoNotOptimize(r.RefPrinValues->data());
    }
    state.counters["max_gap_ms"] = gaps.longest;
    state.counters["updates"] = gaps.updates;
}
BENCHMARK(BM_ProcessNewReferenceProgressGaps)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Eigen_ProcessNewReference)->Args({1000, 0, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompareSpecimens(benchmark::State& state) {
    const int nSpec = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const auto ref = Outline(n, 0.0, 1);
    const ReferenceAnalysis r = ProcessNewReference(*ref, NoProgress());
    TdataList data;
    FillData(data, nSpec, n);
    for (auto _ : state) {
        ComparisonResult results;
        CompareSpecimens(*ref, data, *r.RefLinvMx, true, results, NoProgress());
        benchmark::DoNotOptimize(results.ProcDistMx->packed());
    }
    state.counters["pairs"] = static_cast<double>(nSpec) * (nSpec - 1) / 2;
}
BENCHMARK(BM_CompareSpecimens)->Args({2000, 100})->Unit(benchmark::kMillisecond)->Iterations(2);

// 1,000 landmarks on an outline; every tenth is fixed, the 900 others slide
// between their neighbours.
struct SlideCase {
    std::unique_ptr<TSpecimen> R, T;
    Tmatrix sliders{"Sliders matrix", Tkind::Rectangular, 0, 3};
    TSetOfByte set;
    explicit SlideCase(int n) : R(Outline(n, 0.0, 1)), T(Outline(n, 0.3, 5)) {
        int m = 0;
        for (int i = 1; i <= n; ++i) m += i % 10 != 1;
        sliders = Tmatrix("Sliders matrix", Tkind::Rectangular, m, 3);
        int k = 0;
        for (int i = 1; i <= n; ++i) {
            if (i % 10 == 1) continue;
            ++k;
            sliders.Putij(k, 1, i == 1 ? n : i - 1);
            sliders.Putij(k, 2, i);
            sliders.Putij(k, 3, i == n ? 1 : i + 1);
            if (i <= 255) set.set(static_cast<std::size_t>(i));
        }
    }
};

void BM_BuildBigL(benchmark::State& state) {
    SlideCase c(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Tmatrix big = BuildBigL(*c.R, vek::NoProgress());
        benchmark::DoNotOptimize(big.data());
    }
}
BENCHMARK(BM_BuildBigL)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sliding step of a spline computation: BigL of the reference, then
// one pass of the method on working copies.
void BM_SlideSemilandmarks(benchmark::State& state) {
    const unsigned method = static_cast<unsigned>(state.range(0));
    SlideCase c(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TSpecimen> R, T;
        c.R->CopyTo(R);
        c.T->CopyTo(T);
        state.ResumeTiming();
        const Tmatrix big = BuildBigL(*R, vek::NoProgress());
        SlideSemilandmarks(method, *R, *T, c.sliders, &big, c.set, vek::NoProgress());
        benchmark::DoNotOptimize(T->xy()->data());
    }
    state.counters["sliders"] = c.sliders.nRows();
}
BENCHMARK(BM_SlideSemilandmarks)->Args({2, 1000})->Args({4, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Relative warps (args: specimens, landmarks, alpha x 10) of aligned
// specimens: the analysis alone, the consensus and the principal warps of
// the consensus made beforehand.
void BM_RelativeWarps(benchmark::State& state) {
    const int nSpec = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const double alpha = state.range(2) / 10.0;
    TdataList data;
    FillData(data, nSpec, n);
    const ConsensusResult gpa = ComputeConsensus(data, NoProgress());
    const ReferenceAnalysis ref = ProcessNewReference(*gpa.consensus, NoProgress());
    for (auto _ : state) {
        RelativeWarpsResult r = ComputeRelativeWarps(*gpa.aligned, *gpa.consensus, alpha,
                                                     {ref.RefPrinWarps.get(), ref.RefPrinValues.get()}, NoProgress());
        benchmark::DoNotOptimize(r.scores.data());
    }
}
BENCHMARK(BM_RelativeWarps)
    ->Args({1000, 200, 10})
    ->Args({1000, 200, 0})
    ->Args({10000, 60, 10})
    ->Args({10000, 60, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
