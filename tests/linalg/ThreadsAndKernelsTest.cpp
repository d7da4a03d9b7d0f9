// The same numbers whatever the thread count, and the AVX2/FMA kernels within
// rounding of the portable ones.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "TestUtil.h"
#include "linalg/LU.h"
#include "linalg/Products.h"
#include "linalg/SymmetricEigen.h"
#include "linalg/Threads.h"

namespace vek {
namespace {

using test::FromEigen;
using test::ToEigen;

struct Results {
    Tmatrix product{"P", Tkind::Rectangular, 1, 1};
    Tmatrix productT{"P", Tkind::Rectangular, 1, 1};
    Tmatrix narrow{"P", Tkind::Rectangular, 1, 1};
    Tmatrix factors{"F", Tkind::Rectangular, 1, 1};
    TiVect pivots{1};
    Tmatrix inverse{"I", Tkind::Rectangular, 1, 1};
    Tmatrix vectors{"E", Tkind::Rectangular, 1, 1};
    TVect values{1};
    Tmatrix bandVectors{"E", Tkind::Rectangular, 1, 1};
    TVect bandValues{1};
};

// Sizes off every block edge, large enough for the threads to be used.
Results Compute() {
    const Tmatrix a = FromEigen(test::RandomMatrix(301, 263, 1)), b = FromEigen(test::RandomMatrix(263, 257, 2));
    const Tmatrix c = FromEigen(test::RandomMatrix(261, 263, 5));
    // Well conditioned, so that rounding differences stay at rounding size in
    // the inverse; the rows reversed so that pivoting has work to do.
    const Eigen::MatrixXd dominant = test::RandomMatrix(307, 307, 3) + 30.0 * Eigen::MatrixXd::Identity(307, 307);
    const Tmatrix sq = FromEigen(dominant.colwise().reverse());
    const int n = 600;
    const Tmatrix s = FromEigen(test::RandomSymmetric(n, 4));
    Results r;
    r.product = MultAB(a, b);
    r.productT = MultABt(a, c);
    // A narrow output over many blocks of terms: B packed once, rows split.
    r.narrow = MultAB(FromEigen(test::RandomMatrix(611, 1000, 8)), FromEigen(test::RandomMatrix(1000, 61, 9)));
    // Past two panels of the factorisation, so that its products are shared.
    r.factors = FromEigen(test::RandomMatrix(389, 389, 6));
    r.pivots = ludcmp(r.factors, 389, vek::NoProgress());
    r.inverse = InvertMatrix(sq, vek::NoProgress());
    EigenResult e = EigenDecompose(n, s, vek::NoProgress());
    r.vectors = std::move(e.vectors);
    r.values = std::move(e.values);
    // The form of large orders, through a band: its panels, its sweeps
    // (chased over the threads) and both stages' reflectors.
    EigenResult band =
        detail::EigenDecomposeThroughBand(411, FromEigen(test::RandomSymmetric(411, 7)), 24, vek::NoProgress());
    r.bandVectors = std::move(band.vectors);
    r.bandValues = std::move(band.values);
    return r;
}

// Stricter than comparing values: 0.0 and -0.0 count as different. The shapes are compared first,
// so that memcmp reads equally many cells from both.
bool SameBits(const Tmatrix& x, const Tmatrix& y) {
    return x.nRows() == y.nRows() && x.nCols() == y.nCols() &&
           std::memcmp(x.data(), y.data(), sizeof(double) * x.nRows() * x.nCols()) == 0;
}

bool SameBits(const TVect& x, const TVect& y) {
    return x.n() == y.n() && std::memcmp(x.data(), y.data(), sizeof(double) * x.n()) == 0;
}

void ExpectSameBits(const Results& x, const Results& y) {
    EXPECT_TRUE(SameBits(x.product, y.product));
    EXPECT_TRUE(SameBits(x.productT, y.productT));
    EXPECT_TRUE(SameBits(x.narrow, y.narrow));
    EXPECT_TRUE(SameBits(x.factors, y.factors));
    ASSERT_EQ(x.pivots.n(), y.pivots.n());
    EXPECT_EQ(std::memcmp(x.pivots.data(), y.pivots.data(), sizeof(std::int32_t) * x.pivots.n()), 0);
    EXPECT_TRUE(SameBits(x.inverse, y.inverse));
    EXPECT_TRUE(SameBits(x.vectors, y.vectors));
    EXPECT_TRUE(SameBits(x.values, y.values));
    EXPECT_TRUE(SameBits(x.bandVectors, y.bandVectors));
    EXPECT_TRUE(SameBits(x.bandValues, y.bandValues));
}

// Holds a thread count for one block and resets it even when a failed ASSERT leaves the test
// early. The destructor passes 0, not the count before, so an inner scope would not bring back
// that of an outer one.
class ThreadCountScope {
public:
    explicit ThreadCountScope(int n) { SetThreadCount(n); }
    ~ThreadCountScope() { SetThreadCount(0); }
};

// With helpers pinned on: the pool may otherwise run every job alone on a
// busy machine, and the counts would not be compared at all.
TEST(Threads, OneTwoThreeAndFifteenThreadsGiveTheSameBits) {
    struct Pin {
        Pin() { detail::PinHelpersForTesting(true); }
        ~Pin() { detail::PinHelpersForTesting(false); }
    } pin;
    Results one;
    {
        ThreadCountScope scope(1);
        const std::uint64_t before = detail::HelperTasksRun();
        one = Compute();
        EXPECT_EQ(detail::HelperTasksRun(), before);
    }
    for (const int threads : {2, 3, 15}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ThreadCountScope scope(threads);
        const std::uint64_t before = detail::HelperTasksRun();
        const Results many = Compute();
        EXPECT_GT(detail::HelperTasksRun(), before);
        ExpectSameBits(one, many);
    }
}

TEST(Threads, UsableFromWorkerThreadsAtTheSameTime) {
    Results alone;
    {
        ThreadCountScope scope(1);
        alone = Compute();
    }
    // The count is set once, before the workers start, and outlives them. Each worker fills its
    // own Results, and both are joined before these are read, so the only sharing under test is
    // that inside the library.
    ThreadCountScope scope(2);
    Results x, y;
    std::thread tx([&] { x = Compute(); }), ty([&] { y = Compute(); });
    tx.join();
    ty.join();
    ExpectSameBits(alone, x);
    ExpectSameBits(alone, y);
}

TEST(Threads, EveryTaskRunsOnceAndErrorsReachTheCaller) {
    // One thread runs the tasks alone; two share them; more tasks than one
    // job takes run as consecutive jobs.
    for (const int threads : {1, 2})
        for (const int tasks : {1000, 70000}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << tasks << " tasks");
            ThreadCountScope scope(threads);
            std::vector<std::atomic<int>> runs(tasks);
            ParallelFor(tasks, [&](int t) {
                ++runs[t];
                // A nested loop runs on the thread of its task.
                ParallelFor(3, [&](int) {});
            });
            int wrong = 0;
            for (const auto& r : runs) wrong += r.load() != 1;
            EXPECT_EQ(wrong, 0);

            std::atomic<int> done{0};
            EXPECT_THROW(ParallelFor(50,
                                     [&](int t) {
                                         ++done;
                                         if (t == 7) throw std::runtime_error("task 7");
                                     }),
                         std::runtime_error);
            EXPECT_EQ(done.load(), 50) << "the other tasks still ran";
            EXPECT_EQ(ThreadCount(), threads);
        }
}

TEST(Threads, DefaultCountFollowsTheCoresTheProcessMayUse) {
    const struct {
        const char* text;
        int cores;
    } cpuMax[] = {{"max 100000\n", 0}, {"150000 100000\n", 2}, {"100000 100000", 1},
                  {"50000 100000", 1}, {"400000 50000", 8},    {"", 0},
                  {"junk", 0},         {"-1 100000", 0}};
    for (const auto& c : cpuMax) EXPECT_EQ(detail::CoresFromCpuMax(c.text), c.cores) << c.text;
    EXPECT_EQ(detail::CoresFromCfsQuota("-1\n", "100000\n"), 0);
    EXPECT_EQ(detail::CoresFromCfsQuota("250000\n", "100000\n"), 3);
    EXPECT_EQ(detail::CoresFromCfsQuota("", ""), 0);

    const int all = UsableCores();
    EXPECT_GE(all, 1);
#if defined(__linux__)
    // Held to one processor, the thread sees one usable core.
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int held = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(UsableCores(), all);
#endif
}

// Largest difference relative to the largest magnitude of want.
double RelativeDifference(const Eigen::MatrixXd& got, const Eigen::MatrixXd& want) {
    // Needs two matrices of one shape and a nonzero cell in want, whose largest magnitude is the
    // divisor.
    return (got - want).cwiseAbs().maxCoeff() / want.cwiseAbs().maxCoeff();
}

TEST(Kernels, VectorFormsAgreeWithThePortableOnesToRounding) {
    if (!HasVectorKernels()) GTEST_SKIP() << "no AVX2/FMA on this processor";
    AllowVectorKernels(false);
    const Results portable = Compute();
    AllowVectorKernels(true);
    const Results vector = Compute();
    EXPECT_LE(RelativeDifference(ToEigen(vector.product), ToEigen(portable.product)), 1e-13);
    EXPECT_LE(RelativeDifference(ToEigen(vector.productT), ToEigen(portable.productT)), 1e-13);
    EXPECT_LE(RelativeDifference(ToEigen(vector.narrow), ToEigen(portable.narrow)), 1e-13);
    EXPECT_LE(RelativeDifference(ToEigen(vector.factors), ToEigen(portable.factors)), 1e-13);
    EXPECT_EQ(std::vector<std::int32_t>(vector.pivots.data(), vector.pivots.data() + vector.pivots.n()),
              std::vector<std::int32_t>(portable.pivots.data(), portable.pivots.data() + portable.pivots.n()));
    EXPECT_LE(RelativeDifference(ToEigen(vector.inverse), ToEigen(portable.inverse)), 1e-13);
    // Random spectra are well separated: the vectors agree up to sign (the QL
    // sweeps' choice of sign does not follow rounding-size changes).
    const auto expectSameUpToSign = [](const Tmatrix& vectorForm, const Tmatrix& portableForm) {
        Eigen::MatrixXd v = ToEigen(vectorForm);
        const Eigen::MatrixXd p = ToEigen(portableForm);
        for (int j = 0; j < v.cols(); ++j)
            if (v.col(j).dot(p.col(j)) < 0) v.col(j) = -v.col(j);
        EXPECT_LE(RelativeDifference(v, p), 1e-10);
    };
    EXPECT_LE(RelativeDifference(test::ToEigen(vector.values), test::ToEigen(portable.values)), 1e-13);
    expectSameUpToSign(vector.vectors, portable.vectors);
    EXPECT_LE(RelativeDifference(test::ToEigen(vector.bandValues), test::ToEigen(portable.bandValues)), 1e-13);
    expectSameUpToSign(vector.bandVectors, portable.bandVectors);
    EXPECT_FALSE(SameBits(vector.product, portable.product)) << "the fused kernels did not run";
    EXPECT_FALSE(SameBits(vector.bandVectors, portable.bandVectors)) << "the fused kernels did not run";
}

}  // namespace
}  // namespace vek
