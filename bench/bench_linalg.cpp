// Linear algebra of vek_linalg against the same work done by Eigen, at the
// sizes of L matrices (n+3) and sliding matrices (2n). The second argument is
// the thread count (0: all cores): the large sizes run at 1, 2, 4, 8 and all
// threads. Eigen is given the same count, though it only uses more than one
// when built with OpenMP, so it runs at one thread and at all.
// bench/numpy_kernels.py times the OpenBLAS/LAPACK counterparts.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <chrono>
#include <random>
#include <vector>

#include "linalg/LU.h"
#include "linalg/Products.h"
#include "linalg/SymmetricEigen.h"
#include "linalg/Threads.h"

namespace {

using vek::Tkind;
using vek::Tmatrix;

// The same seed always gives the same matrix, so the two benchmarks of a pair work on equal
// numbers.
Eigen::MatrixXd RandomEigen(int n, unsigned seed, bool symmetric) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m(i, j) = u(gen);
    // eval() builds the sum in a temporary first. Without it, m would be overwritten while its
    // transpose is still being read. Entries 0.3 and -0.1 across the diagonal both become 0.2.
    if (symmetric) m = (m + m.transpose()).eval();
    return m;
}

// Copies element by element because Eigen stores columns one after another by default, while the
// target is filled row by row. In a 4 x 4 matrix, element (1, 2) goes to 1 * 4 + 2 = 6.
Tmatrix ToVek(const Eigen::MatrixXd& m) {
    Tmatrix t("bench", Tkind::Rectangular, static_cast<int>(m.rows()), static_cast<int>(m.cols()));
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j) t.data()[i * m.cols() + j] = m(i, j);
    return t;
}

// Sets the thread count of both libraries for one benchmark run.
void UseThreads(const benchmark::State& state) {
    const int threads = static_cast<int>(state.range(1));
    vek::SetThreadCount(threads);
    // Eigen gets the count read back from ThreadCount(), not the raw argument, so the argument 0
    // gives both libraries the same number.
    Eigen::setNbThreads(vek::ThreadCount());
}

// Runs the work untimed for at least 50 ms first: the pool starts its
// threads and weighs its helpers on the first jobs, which would otherwise
// fall in the few timed runs of the large sizes.
template <class F>
void WarmUp(F work) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    do work();
    while (std::chrono::steady_clock::now() < end);
}

// Large sizes run few times: one eigen-decomposition at n = 4000 takes seconds.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int threads : {1, 0}) b->Args({10, threads})->Args({100, threads})->Args({500, threads});
}
void SizesBig(benchmark::internal::Benchmark* b, int iterations, bool vek) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    b->Iterations(iterations);
    const std::vector<int> threads = vek ? std::vector<int>{1, 2, 4, 8, 0} : std::vector<int>{1, 0};
    for (int n : {1000, 2000, 4000})
        for (int t : threads) b->Args({n, t});
}

enum class Prod { AB, AtB, ABt };

template <Prod P>
void BM_Vek_Product(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Tmatrix a = ToVek(RandomEigen(n, 1, false)), b = ToVek(RandomEigen(n, 2, false));
    const auto work = [&] {
        const Tmatrix c = P == Prod::AB ? vek::MultAB(a, b) : P == Prod::AtB ? vek::MultAtB(a, b) : vek::MultABt(a, b);
        benchmark::DoNotOptimize(c.data());
    };
    WarmUp(work);
    for (auto _ : state) work();
}

// noalias() lets Eigen write straight into c without a temporary. That is valid only because c
// shares no storage with a or b.
template <Prod P>
void BM_Eigen_Product(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Eigen::MatrixXd a = RandomEigen(n, 1, false), b = RandomEigen(n, 2, false);
    Eigen::MatrixXd c(n, n);
    for (auto _ : state) {
        if (P == Prod::AB) c.noalias() = a * b;
        if (P == Prod::AtB) c.noalias() = a.transpose() * b;
        if (P == Prod::ABt) c.noalias() = a * b.transpose();
        benchmark::DoNotOptimize(c.data());
    }
}

void BM_Vek_LuSolve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Tmatrix a = ToVek(RandomEigen(n, 3, false));
    Tmatrix work = a;
    vek::TVect b(n);
    const auto solve = [&] {
        a.CopyTo(work);
        for (int i = 0; i < n; ++i) b.data()[i] = 1.0;
        const vek::TiVect indx = vek::ludcmp(work, n, vek::NoProgress());
        b = vek::lubksb(work, n, indx, std::move(b));
        benchmark::DoNotOptimize(b.data());
    };
    WarmUp(solve);
    for (auto _ : state) solve();
}

void BM_Eigen_LuSolve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Eigen::MatrixXd a = RandomEigen(n, 3, false);
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(n);
    Eigen::VectorXd x(n);
    for (auto _ : state) {
        // The constructor copies a before factorising it, so a stays intact and this side, too,
        // pays for a copy in each pass.
        Eigen::PartialPivLU<Eigen::MatrixXd> lu(a);
        x = lu.solve(ones);
        benchmark::DoNotOptimize(x.data());
    }
}

void BM_Vek_Invert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Tmatrix a = ToVek(RandomEigen(n, 4, false));
    const auto work = [&] {
        const Tmatrix inv = vek::InvertMatrix(a, vek::NoProgress());
        benchmark::DoNotOptimize(inv.data());
    };
    WarmUp(work);
    for (auto _ : state) work();
}

void BM_Eigen_Invert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Eigen::MatrixXd a = RandomEigen(n, 4, false);
    Eigen::MatrixXd inv(n, n);
    for (auto _ : state) {
        // For matrices of dynamic size, Eigen computes the inverse through an LU factorisation
        // with partial pivoting.
        inv = a.inverse();
        benchmark::DoNotOptimize(inv.data());
    }
}

void BM_Vek_EigenDecompose(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Tmatrix s = ToVek(RandomEigen(n, 5, true));
    const auto work = [&] {
        const vek::EigenResult e = vek::EigenDecompose(n, s, vek::NoProgress());
        benchmark::DoNotOptimize(e.vectors.data());
    };
    WarmUp(work);
    for (auto _ : state) work();
}

void BM_Eigen_EigenDecompose(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThreads(state);
    const Eigen::MatrixXd s = RandomEigen(n, 5, true);
    for (auto _ : state) {
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(s);
        benchmark::DoNotOptimize(es.eigenvectors().data());
    }
}

#define VEK_PAIR(name, vekFn, eigenFn, bigIterations)                                              \
    BENCHMARK(vekFn)->Name("Vek_" name)->Apply(Sizes);                                             \
    BENCHMARK(eigenFn)->Name("Eigen_" name)->Apply(Sizes);                                         \
    BENCHMARK(vekFn)->Name("Vek_" name)->Apply([](auto* b) { SizesBig(b, bigIterations, true); }); \
    BENCHMARK(eigenFn)->Name("Eigen_" name)->Apply([](auto* b) { SizesBig(b, bigIterations, false); })

VEK_PAIR("MultAB", BM_Vek_Product<Prod::AB>, BM_Eigen_Product<Prod::AB>, 2);
// The largest product, on two threads and on all.
BENCHMARK(BM_Vek_Product<Prod::AB>)
    ->Name("Vek_MultAB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Args({8000, 2})
    ->Args({8000, 0});
VEK_PAIR("MultAtB", BM_Vek_Product<Prod::AtB>, BM_Eigen_Product<Prod::AtB>, 2);
VEK_PAIR("MultABt", BM_Vek_Product<Prod::ABt>, BM_Eigen_Product<Prod::ABt>, 2);
VEK_PAIR("LuSolve", BM_Vek_LuSolve, BM_Eigen_LuSolve, 2);
VEK_PAIR("InvertMatrix", BM_Vek_Invert, BM_Eigen_Invert, 2);
VEK_PAIR("EigenDecompose", BM_Vek_EigenDecompose, BM_Eigen_EigenDecompose, 1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv. Anything left over, such as a mistyped
    // filter flag, ends the program here before the long runs start.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
