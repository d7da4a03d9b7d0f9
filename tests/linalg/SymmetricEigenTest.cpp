#include "linalg/SymmetricEigen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "TestUtil.h"
#include "core/EvekException.h"
#include "linalg/LU.h"
#include "linalg/SymmetricEigenInternal.h"

namespace vek {
namespace {

using test::FromEigen;
using test::FromRows;
using test::ToEigen;

constexpr const char* kNoConvergence = "problem in computation - solution does not converge";

struct Decomposition {
    Eigen::VectorXd values;
    Eigen::MatrixXd vectors;
};

Decomposition Decompose(const Tmatrix& s, int n) {
    const EigenResult r = EigenDecompose(n, s, vek::NoProgress());
    return {test::ToEigen(r.values), ToEigen(r.vectors)};
}

// Column j of got equals column j of want up to its sign.
void ExpectSameColumnsUpToSign(const Eigen::MatrixXd& got, const Eigen::MatrixXd& want, double tol) {
    ASSERT_EQ(got.rows(), want.rows());
    ASSERT_EQ(got.cols(), want.cols());
    for (int j = 0; j < got.cols(); ++j) {
        const double sign = got.col(j).dot(want.col(j)) < 0 ? -1.0 : 1.0;
        EXPECT_LE((sign * got.col(j) - want.col(j)).cwiseAbs().maxCoeff(), tol) << "column " << j + 1;
    }
}

TEST(EigenDecompose, SmallCasesInDescendingOrder) {
    const double r = 1 / std::sqrt(2.0);
    const struct {
        const char* what;
        Tmatrix s;
        Eigen::VectorXd values;
        Eigen::MatrixXd vectors;
    } cases[] = {
        {"diag(1, 3, 2)", FromRows({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}), Eigen::Vector3d(3, 2, 1),
         (Eigen::Matrix3d() << 0, 0, 1, 1, 0, 0, 0, 1, 0).finished()},
        {"[[2, 1], [1, 2]]", FromRows({{2, 1}, {1, 2}}), Eigen::Vector2d(3, 1),
         (Eigen::Matrix2d() << r, r, r, -r).finished()},
        {"[5]", FromRows({{5}}), Eigen::VectorXd::Constant(1, 5.0), Eigen::MatrixXd::Ones(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decomposition d = Decompose(c.s, c.s.nRows());
        EXPECT_LE((d.values - c.values).cwiseAbs().maxCoeff(), 1e-14);
        ExpectSameColumnsUpToSign(d.vectors, c.vectors, 1e-14);
    }
}

TEST(EigenDecompose, RandomSymmetricAgainstEigen) {
    // Sizes around the 48-reflector blocks and the 8-row rotation blocks.
    for (int n : {2, 3, 8, 9, 47, 48, 49, 97, 150, 260}) {
        SCOPED_TRACE(n);
        const Eigen::MatrixXd s = test::RandomSymmetric(n, 600 + n);
        const Tmatrix ts = FromEigen(s, "S", Tkind::dSymmetric);
        const Decomposition d = Decompose(ts, n);
        EXPECT_EQ(ToEigen(ts), s) << "S is not changed";

        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(s);
        const Eigen::VectorXd want = ref.eigenvalues().reverse();
        const Eigen::MatrixXd wantVectors = ref.eigenvectors().rowwise().reverse();
        const double scale = want.cwiseAbs().maxCoeff();
        EXPECT_LE((d.values - want).cwiseAbs().maxCoeff(), 1e-13 * n * scale);
        for (int j = 1; j < n; ++j) EXPECT_GE(d.values(j - 1), d.values(j));
        // Random spectra are well separated, so each vector is determined up to sign.
        double gap = std::numeric_limits<double>::max();
        for (int j = 1; j < n; ++j) gap = std::min(gap, want(j - 1) - want(j));
        ExpectSameColumnsUpToSign(d.vectors, wantVectors, 1e-13 * n * scale / gap);
        EXPECT_LE((d.vectors.transpose() * d.vectors - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(),
                  1e-13 * n);
        EXPECT_LE((s * d.vectors - d.vectors * d.values.asDiagonal()).cwiseAbs().maxCoeff(), 1e-13 * n * scale);
    }
}

// The bending-energy matrix (upper-left block of the inverse L matrix) of n
// landmarks on a jittered grid: three zero eigenvalues and many close ones.
// Without jitter a square grid's symmetries give many repeated eigenvalues.
Tmatrix BendingEnergyMatrix(int n, unsigned seed, double jitter = 0.3) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-jitter, jitter);
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i % side + u(gen);
        y[i] = i / side + u(gen);
    }
    Tmatrix l("L matrix", Tkind::Rectangular, n + 3, n + 3);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double r2 = (x[i] - x[j]) * (x[i] - x[j]) + (y[i] - y[j]) * (y[i] - y[j]);
            l.data()[i * (n + 3) + j] = i == j ? 0.0 : r2 * std::log(r2);
        }
        const double border[3] = {1.0, x[i], y[i]};
        for (int k = 0; k < 3; ++k) l.data()[i * (n + 3) + n + k] = l.data()[(n + k) * (n + 3) + i] = border[k];
    }
    return InvertMatrix(l, vek::NoProgress());
}

// Q diag(values) Q^T for a random orthogonal Q.
Tmatrix WithSpectrum(const Eigen::VectorXd& values, unsigned seed) {
    const int n = static_cast<int>(values.size());
    const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(test::RandomMatrix(n, n, seed)).householderQ();
    const Eigen::MatrixXd s = q * values.asDiagonal() * q.transpose();
    return FromEigen(0.5 * (s + s.transpose()));
}

// The blocked reduction, and from about 200 on the split solution of the
// tridiagonal problem, against the row-by-row reduction with QL iterations.
TEST(EigenDecompose, BlockedReductionAgreesWithTheRowByRowOne) {
#if defined(VEK_SANITIZED)
    const int kLarge = 480;
#else
    const int kLarge = 1000;
#endif
    Eigen::VectorXd repeated(300);
    for (int i = 0; i < 300; ++i) repeated(i) = i < 20 ? 0.0 : 1.0 + (i / 7) % 13;  // zeros and groups
    Eigen::VectorXd clustered(257);
    for (int i = 0; i < 257; ++i) clustered(i) = 1.0 + (i / 9) + 1e-11 * (i % 9);  // values 1e-11 apart
    const struct {
        const char* what;
        Tmatrix s;
        int n;  // the leading block decomposed
    } cases[] = {
        {"10 landmarks", BendingEnergyMatrix(10, 1), 10},
        {"100 landmarks", BendingEnergyMatrix(100, 2), 100},
        // Five levels of splitting; four under the sanitizers, where 1000 takes half a minute.
        {"1000 landmarks", BendingEnergyMatrix(kLarge, 3), kLarge},
        {"repeated and zero values", WithSpectrum(repeated, 4), 300},
        {"random, off the panel edges", FromEigen(test::RandomSymmetric(161, 5)), 161},
        {"square grid of 400 landmarks", BendingEnergyMatrix(400, 6, 0.0), 400},
        {"tight clusters", WithSpectrum(clustered, 7), 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = c.n;
        const Decomposition got = Decompose(c.s, n);
        const EigenResult old = detail::EigenDecomposeUnblocked(n, c.s);
        const Eigen::VectorXd want = test::ToEigen(old.values);
        const Eigen::MatrixXd wantVectors = ToEigen(old.vectors);
        const double scale = want.cwiseAbs().maxCoeff();
        EXPECT_LE((got.values - want).cwiseAbs().maxCoeff(), 1e-12 * scale);
        const Eigen::MatrixXd s = ToEigen(c.s, n, n);
        EXPECT_LE((got.vectors.transpose() * got.vectors - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(),
                  1e-13 * n);
        EXPECT_LE((s * got.vectors - got.vectors * got.values.asDiagonal()).cwiseAbs().maxCoeff(), 1e-13 * n * scale);

        // Clusters of equal values share an invariant subspace; a value apart
        // from its neighbours has its vector to within the rounding its gap
        // allows. Up to sign: the QL sweeps' choice of sign is not continuous
        // in the input (changing the entries by a relative 1e-13 turns some
        // vectors over in the row-by-row form as well).
        for (int j0 = 0; j0 < n;) {
            int j1 = j0 + 1;
            while (j1 < n && want(j1 - 1) - want(j1) <= 1e-9 * scale) ++j1;
            const Eigen::MatrixXd w = wantVectors.middleCols(j0, j1 - j0), g = got.vectors.middleCols(j0, j1 - j0);
            if (j1 - j0 == 1) {
                double gap = std::numeric_limits<double>::max();
                if (j0 > 0) gap = want(j0 - 1) - want(j0);
                if (j1 < n) gap = std::min(gap, want(j0) - want(j1));
                const double sign = g.col(0).dot(w.col(0)) < 0 ? -1.0 : 1.0;
                EXPECT_LE((sign * g - w).cwiseAbs().maxCoeff(), std::min(1e-13 * n * scale / gap, 0.5))
                    << "vector " << j0 + 1;
            } else {
                EXPECT_LE((g - w * (w.transpose() * g)).cwiseAbs().maxCoeff(), 1e-10)
                    << "values " << j0 + 1 << " to " << j1;
            }
            j0 = j1;
        }
    }
}

// The two-stage form (large orders: a band of b sub-diagonals, the band to
// tridiagonal form by chasing bulges, divide and conquer, both stages'
// reflectors applied back), taken at small orders and narrow bands so that
// every edge of its panels and sweeps is met, against Eigen.
TEST(EigenDecompose, ThroughABandAgreesWithEigen) {
    Eigen::VectorXd repeated(150);
    for (int i = 0; i < 150; ++i) repeated(i) = i < 10 ? 0.0 : 1.0 + (i / 7) % 5;  // zeros and groups
    const struct {
        const char* what;
        Tmatrix s;
        int n, b;
    } cases[] = {
        {"one value", FromRows({{5}}), 1, 4},
        {"two values", FromRows({{2, 1}, {1, 2}}), 2, 1},
        {"band as wide as the matrix", FromEigen(test::RandomSymmetric(9, 11)), 9, 9},
        {"one panel", FromEigen(test::RandomSymmetric(10, 12)), 10, 8},
        {"narrow panels, short last panel", FromEigen(test::RandomSymmetric(40, 13)), 40, 3},
        {"panels and sweeps off every edge", FromEigen(test::RandomSymmetric(131, 14)), 131, 16},
        {"the full band width", FromEigen(test::RandomSymmetric(203, 15)), 203, 64},
        {"bending energy of 300 landmarks", BendingEnergyMatrix(300, 16), 300, 32},
        {"repeated and zero values", WithSpectrum(repeated, 17), 150, 8},
        {"the leading block of a larger matrix", FromEigen(test::RandomSymmetric(60, 18)), 50, 7},
        // Panels whose reflectors go back together, over Z in column chunks.
        {"panels' reflectors in blocks", FromEigen(test::RandomSymmetric(600, 22)), 600, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = c.n;
        const Tmatrix before = c.s;
        const EigenResult r = detail::EigenDecomposeThroughBand(n, c.s, c.b, vek::NoProgress());
        EXPECT_EQ(ToEigen(c.s), ToEigen(before)) << "S is not changed";
        ASSERT_EQ(r.values.n(), n);
        const Eigen::VectorXd got = test::ToEigen(r.values);
        const Eigen::MatrixXd vectors = ToEigen(r.vectors);
        const Eigen::MatrixXd s = ToEigen(c.s, n, n);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(s);
        const Eigen::VectorXd want = ref.eigenvalues().reverse();
        const double scale = std::max(1.0, want.cwiseAbs().maxCoeff());
        EXPECT_LE((got - want).cwiseAbs().maxCoeff(), 1e-13 * n * scale);
        for (int j = 1; j < n; ++j) EXPECT_GE(got(j - 1), got(j));
        EXPECT_LE((vectors.transpose() * vectors - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13 * n);
        EXPECT_LE((s * vectors - vectors * got.asDiagonal()).cwiseAbs().maxCoeff(), 1e-13 * n * scale);
        // A value apart from its neighbours has its vector, up to sign.
        const Eigen::MatrixXd wantVectors = ref.eigenvectors().rowwise().reverse();
        for (int j = 0; j < n; ++j) {
            double gap = std::numeric_limits<double>::max();
            if (j > 0) gap = want(j - 1) - want(j);
            if (j + 1 < n) gap = std::min(gap, want(j) - want(j + 1));
            if (gap < 1e-6 * scale) continue;
            const double sign = vectors.col(j).dot(wantVectors.col(j)) < 0 ? -1.0 : 1.0;
            EXPECT_LE((sign * vectors.col(j) - wantVectors.col(j)).cwiseAbs().maxCoeff(), 1e-13 * n * scale / gap)
                << "vector " << j + 1;
        }
    }
}

// Orders from which EigenDecompose takes the band (under the sanitizers the
// order that takes is too slow to test).
TEST(EigenDecompose, LargeOrdersTakeTheBandAndAgreeWithTheRowByRowForm) {
#if defined(VEK_SANITIZED)
    GTEST_SKIP() << "too slow under the sanitizers";
#else
    const int n = 1300;
    const Tmatrix s = BendingEnergyMatrix(n, 19);
    const Decomposition got = Decompose(s, n);
    const EigenResult band = detail::EigenDecomposeThroughBand(n, s, detail::kEigenBandwidth, vek::NoProgress());
    EXPECT_EQ(got.values, test::ToEigen(band.values)) << "the band is the path taken";
    const EigenResult old = detail::EigenDecomposeUnblocked(n, s);
    const Eigen::VectorXd want = test::ToEigen(old.values);
    const double scale = want.cwiseAbs().maxCoeff();
    const Eigen::MatrixXd m = ToEigen(s, n, n);
    EXPECT_LE((got.values - want).cwiseAbs().maxCoeff(), 1e-12 * scale);
    EXPECT_LE((got.vectors.transpose() * got.vectors - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(),
              1e-13 * n);
    EXPECT_LE((m * got.vectors - got.vectors * got.values.asDiagonal()).cwiseAbs().maxCoeff(), 1e-13 * n * scale);
#endif
}

TEST(EigenDecompose, ThroughABandProgressRisesAndFailuresRaiseTheError) {
    const int n = 200;
    const Tmatrix s = FromEigen(test::RandomSymmetric(n, 21));
    test::ProgressLog log;
    (void)detail::EigenDecomposeThroughBand(n, s, 16, &log);
    EXPECT_TRUE(log.Rising());
    EXPECT_GE(log.percents.size(), 10u);
    EXPECT_EQ(log.percents.back(), 100);
    EXPECT_EQ(log.stops, 1);

    test::ProgressLog cancelling;
    cancelling.cancelAfter = 5;
    EXPECT_THROW((void)detail::EigenDecomposeThroughBand(n, s, 16, &cancelling), CancelledException);
    EXPECT_EQ(cancelling.stops, 1);

    // A NaN makes the split fail and the QL iterations after it.
    Tmatrix bad = s;
    bad.Putij(5, 3, std::numeric_limits<double>::quiet_NaN());
    bad.Putij(3, 5, std::numeric_limits<double>::quiet_NaN());
    testing::internal::CaptureStderr();
    try {
        (void)detail::EigenDecomposeThroughBand(n, bad, 16, vek::NoProgress());
        ADD_FAILURE() << "no error";
    } catch (const EvekException& x) {
        EXPECT_STREQ(x.what(), kNoConvergence);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(EigenDecompose, UsesTheLeadingBlockOnly) {
    const Eigen::MatrixXd big = test::RandomSymmetric(7, 31);
    Tmatrix s = FromEigen(big);
    const Decomposition d = Decompose(s, 5);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(big.topLeftCorner(5, 5));
    EXPECT_LE((d.values - ref.eigenvalues().reverse()).cwiseAbs().maxCoeff(), 1e-13);

    // The results are of the order decomposed.
    const EigenResult r = EigenDecompose(5, s, vek::NoProgress());
    EXPECT_EQ(r.vectors.nRows(), 5);
    EXPECT_EQ(r.vectors.nCols(), 5);
    EXPECT_EQ(r.vectors.comment(), "Eigenvectors");
    EXPECT_EQ(r.values.n(), 5);
}

TEST(EigenDecompose, AnOrderBeyondTheMatrixRaisesTheSubscriptError) {
    const Tmatrix s = FromRows({{2, 1}, {1, 2}});
    EXPECT_THROW((void)EigenDecompose(3, s, vek::NoProgress()), EvekException);
}

TEST(Tridiagonalize, OrthogonalMatrixThatTridiagonalises) {
    for (int n : {1, 2, 5, 50, 101}) {
        SCOPED_TRACE(n);
        const Eigen::MatrixXd s = test::RandomSymmetric(n, 700 + n);
        const TridiagonalForm f = Tridiagonalize(FromEigen(s), n, vek::NoProgress());
        const TVect& d = f.d;
        const TVect& e = f.e;
        EXPECT_EQ(e.geti(1), 0.0);
        Eigen::MatrixXd t = Eigen::MatrixXd::Zero(n, n);
        for (int i = 1; i <= n; ++i) t(i - 1, i - 1) = d.geti(i);
        for (int i = 2; i <= n; ++i) t(i - 1, i - 2) = t(i - 2, i - 1) = e.geti(i);
        const Eigen::MatrixXd q = ToEigen(f.Q);
        EXPECT_LE((q.transpose() * q - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13 * n);
        EXPECT_LE((q.transpose() * s * q - t).cwiseAbs().maxCoeff(), 1e-13 * n);
    }
}

TEST(TridiagonalQL, EigenvaluesOfATridiagonalMatrixWithIdentityStart) {
    // The 1-2-1 matrix of size n has eigenvalues 2 - 2 cos(k pi / (n + 1)).
    const int n = 40;
    TVect d(n), e(n);
    Tmatrix z("Z", Tkind::Rectangular, n, n);
    for (int i = 1; i <= n; ++i) {
        d.Puti(i, 2.0);
        if (i > 1) e.Puti(i, -1.0);
        z.Putij(i, i, 1.0);
    }
    const EigenResult r = TridiagonalQL(d, e, n, z, vek::NoProgress());
    std::vector<double> got, want;
    for (int k = 1; k <= n; ++k) {
        got.push_back(r.values.geti(k));
        want.push_back(2 - 2 * std::cos(k * M_PI / (n + 1)));
    }
    std::sort(got.begin(), got.end());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], want[k], 1e-13);
    // Column j of Z is the eigenvector of d[j].
    Eigen::MatrixXd t = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        t(i, i) = 2;
        if (i > 0) t(i, i - 1) = t(i - 1, i) = -1;
    }
    const Eigen::MatrixXd zz = ToEigen(r.vectors);
    for (int j = 0; j < n; ++j)
        EXPECT_LE((t * zz.col(j) - r.values.geti(j + 1) * zz.col(j)).cwiseAbs().maxCoeff(), 1e-13) << j;
}

TEST(TridiagonalQL, NonConvergenceRaisesTheError) {
    // The 1-2-1 matrix: with a NaN coupling, and scaled into the subnormal
    // range, where the sweeps stall on the last bits and the partial values
    // are finite and close to the true ones.
    const struct {
        const char* what;
        double scale, coupling2;
    } cases[] = {
        {"NaN coupling", 1.0, std::numeric_limits<double>::quiet_NaN()},
        {"subnormal entries", 1e-310, -1e-310},
    };
    const int n = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TVect d(n + 1), e(n + 1);
        Tmatrix z("Z", Tkind::Rectangular, n + 1, n + 1);
        test::Fill(z, 7);
        d.Puti(n + 1, 7);
        e.Puti(n + 1, 7);
        for (int i = 1; i <= n; ++i) {
            d.Puti(i, 2.0 * c.scale);
            if (i > 1) e.Puti(i, -c.scale);
        }
        e.Puti(2, c.coupling2);
        testing::internal::CaptureStderr();
        try {
            (void)TridiagonalQL(d, e, n, z, vek::NoProgress());
            ADD_FAILURE() << "no error";
        } catch (const EvekException& x) {
            EXPECT_STREQ(x.what(), kNoConvergence);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    // Nothing happens below two values.
    TVect one(1), none(1);
    one.Puti(1, 4);
    Tmatrix z1("Z", Tkind::Rectangular, 1, 1);
    const EigenResult r = TridiagonalQL(one, none, 1, z1, vek::NoProgress());
    EXPECT_EQ(r.values.geti(1), 4);
    EXPECT_EQ(r.vectors.Getij(1, 1), 0);
}

// Failing iterations raise the error on both paths (QL iterations below
// about 200, divide and conquer with QL as its fallback above), with S as it
// was and the progress bar stopped.
TEST(EigenDecompose, NonConvergenceRaisesTheError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        int n;
        double scale;  // of the random entries
        double entry;  // put at (1, 2) and (2, 1) unless 0
    } cases[] = {
        {"a NaN pair", 10, 1.0, nan},
        {"a NaN pair", 300, 1.0, nan},
        {"subnormal entries", 10, 1e-310, 0.0},
        {"subnormal entries", 300, 1e-310, 0.0},
        {"entries whose squares overflow", 100, 1e307, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", n = " << c.n);
        const int n = c.n;
        Tmatrix s = FromEigen(test::RandomSymmetric(n, 8) * c.scale);
        if (c.entry != 0.0) {
            s.Putij(2, 1, c.entry);
            s.Putij(1, 2, c.entry);
        }
        const Tmatrix before = s;
        test::ProgressLog log;
        testing::internal::CaptureStderr();
        try {
            (void)EigenDecompose(n, s, &log);
            ADD_FAILURE() << "no error";
        } catch (const EvekException& x) {
            EXPECT_STREQ(x.what(), kNoConvergence);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(std::memcmp(s.data(), before.data(), sizeof(double) * n * n), 0) << "S is not changed";
        EXPECT_EQ(log.stops, 1);
    }
}

TEST(EigenDecompose, ProgressThroughBothStagesAndCancelStopsIt) {
    const int n = 420;
    const Tmatrix s = FromEigen(test::RandomSymmetric(n, 5));
    test::ProgressLog log;
    const EigenResult r = EigenDecompose(n, s, &log);
    EXPECT_TRUE(log.Rising());
    EXPECT_GE(log.percents.size(), 50u);
    EXPECT_EQ(log.percents.back(), 100);
    EXPECT_EQ(log.stops, 1);
    // The same results with and without a callback.
    const EigenResult r2 = EigenDecompose(n, s, vek::NoProgress());
    for (int i = 1; i <= n; ++i) ASSERT_EQ(r.values.geti(i), r2.values.geti(i));

    // Cancelled in the QL iterations, past the reduction.
    test::ProgressLog cancelling;
    cancelling.cancelAfter = 60;
    EXPECT_THROW((void)EigenDecompose(n, s, &cancelling), CancelledException);
    EXPECT_GT(cancelling.percents.back(), 40);
    EXPECT_EQ(cancelling.stops, 1);
}

// The bending-energy matrix of a reference: the upper-left n x n block of
// the inverse of the L matrix built with U(r) = r^2 ln r^2.
// The rank-one problem a merge of the divide and conquer solves, against
// Eigen on the same matrix diag(d) + rho w w^T: spread values, values closer
// than the weights (the recomputed weights keep the vectors orthogonal) and
// weights of very different sizes.
TEST(RankOneEigen, EigenpairsOfADiagonalPlusRankOne) {
    const struct {
        const char* what;
        int k;
        double spacing, rho;
        bool close;
    } cases[] = {
        {"spread", 7, 1.0, 0.8, false},
        {"one value", 1, 1.0, 2.0, false},
        {"close values", 40, 1e-3, 5.0, true},
        {"large", 200, 0.05, 0.3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int k = c.k;
        std::mt19937 gen(k);
        std::uniform_real_distribution<double> u(0.1, 1.0);
        std::vector<double> d(k), w(k);
        for (int i = 0; i < k; ++i) {
            d[i] = i * c.spacing + (c.close && i % 2 ? 1e-9 : 0.0) + (c.close ? (i / 2) * 1e-3 : 0.0);
            w[i] = (i % 3 ? 1.0 : -1.0) * u(gen) * (i % 5 == 0 ? 1e-4 : 1.0);
        }
        std::sort(d.begin(), d.end());
        std::vector<double> values(k), vectors(static_cast<std::size_t>(k) * k);
        ASSERT_TRUE(detail::RankOneEigen(k, d.data(), w.data(), c.rho, values.data(), vectors.data()));
        Eigen::MatrixXd m = c.rho * Eigen::Map<const Eigen::VectorXd>(w.data(), k) *
                            Eigen::Map<const Eigen::VectorXd>(w.data(), k).transpose();
        for (int i = 0; i < k; ++i) m(i, i) += d[i];
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(m);
        const Eigen::Map<const Eigen::VectorXd> got(values.data(), k);
        const double scale = ref.eigenvalues().cwiseAbs().maxCoeff();
        EXPECT_LE((got - ref.eigenvalues()).cwiseAbs().maxCoeff(), 1e-14 * k * scale);
        for (int i = 1; i < k; ++i) EXPECT_GT(values[i], values[i - 1]) << i;
        const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> v(vectors.data(),
                                                                                                         k, k);
        EXPECT_LE((v.transpose() * v - Eigen::MatrixXd::Identity(k, k)).cwiseAbs().maxCoeff(), 1e-13 * k);
        EXPECT_LE((m * v - v * got.asDiagonal()).cwiseAbs().maxCoeff(), 1e-13 * k * scale);
    }
}

TEST(EigenDecompose, BendingEnergyOfFiveHundredLandmarks) {
    const int n = 500;
    std::mt19937 gen(2024);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = u(gen);
        y[i] = u(gen);
    }
    Tmatrix l("L matrix", Tkind::Rectangular, n + 3, n + 3);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            const double r2 =
                (x[i - 1] - x[j - 1]) * (x[i - 1] - x[j - 1]) + (y[i - 1] - y[j - 1]) * (y[i - 1] - y[j - 1]);
            l.Putij(i, j, i == j ? 0.0 : r2 * std::log(r2));
        }
        const double border[3] = {1.0, x[i - 1], y[i - 1]};
        for (int k = 0; k < 3; ++k) {
            l.Putij(i, n + 1 + k, border[k]);
            l.Putij(n + 1 + k, i, border[k]);
        }
    }
    const Tmatrix linv = InvertMatrix(l, vek::NoProgress());
    const Decomposition d = Decompose(linv, n);

    const Eigen::MatrixXd be = ToEigen(linv, n, n);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(0.5 * (be + be.transpose()));
    const double largest = d.values(0);
    EXPECT_GT(largest, 0.0);
    EXPECT_LE((d.values - ref.eigenvalues().reverse()).cwiseAbs().maxCoeff(), 1e-9 * largest);
    for (int j = 0; j < n - 3; ++j) EXPECT_GT(d.values(j), 1e-9 * largest) << "position " << j + 1;
    for (int j = n - 3; j < n; ++j) EXPECT_LT(std::abs(d.values(j)), 1e-12 * largest) << "position " << j + 1;
    // The vectors of the three zero values span the affine part: constants and both coordinates.
    Eigen::MatrixXd affine(n, 3);
    for (int i = 0; i < n; ++i) affine.row(i) << 1.0, x[i], y[i];
    const Eigen::MatrixXd nullBasis = d.vectors.rightCols(3);
    const Eigen::MatrixXd projected = nullBasis * (nullBasis.transpose() * affine);
    EXPECT_LE((projected - affine).cwiseAbs().maxCoeff(), 1e-5 * affine.cwiseAbs().maxCoeff());
}

}  // namespace
}  // namespace vek
