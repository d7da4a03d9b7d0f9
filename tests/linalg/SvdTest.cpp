/*
 * Checks the singular value decomposition A = U*diag(w)*Vt and two of its stages: the reduction to
 * bidiagonal form and the sorting of the values. Results are judged by properties that hold
 * whatever signs the vectors get, by Eigen's singular values, and by the matrix names, which show
 * whether a sort took place. Input for which the iteration does not converge must end in an
 * exception.
 */
#include "linalg/Svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TestUtil.h"
#include "core/EvekException.h"
#include "linalg/SvdInternal.h"

namespace vek {
namespace {

using test::FromEigen;
using test::ToEigen;

// The name matters: an ordered result keeps it as the comment of U, while a sorted one replaces
// it.
SvdResult Decompose(const Eigen::MatrixXd& a, const char* name = "A") {
    return SingularValueDecomp(FromEigen(a, name), static_cast<int>(a.rows()), static_cast<int>(a.cols()));
}

void ExpectValidDecomposition(const SvdResult& r, const Eigen::MatrixXd& a) {
    const Eigen::MatrixXd u = ToEigen(r.U), v = ToEigen(r.V);
    const Eigen::VectorXd w = test::ToEigen(r.w);
    const auto n = a.cols();
    // Signs of singular vectors are not unique, so U and V are not compared with a reference.
    // Instead the product must give A back, the columns of U and V must be orthonormal, and w must
    // be non-negative and descending.
    EXPECT_LE((u * w.asDiagonal() * v.transpose() - a).cwiseAbs().maxCoeff(), 1e-13);
    EXPECT_LE((u.transpose() * u - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
    EXPECT_LE((v.transpose() * v - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
    for (int i = 0; i < n; ++i) EXPECT_GE(w(i), 0.0);
    for (int i = 1; i < n; ++i) EXPECT_GE(w(i - 1), w(i));
}

TEST(SingularValueDecomp, UnorderedDiagonalMovesIntoSortedObjects) {
    const Eigen::Matrix3d a = Eigen::Vector3d(1, 2, 3).asDiagonal();
    const SvdResult r = Decompose(a);
    EXPECT_EQ(test::ToEigen(r.w), Eigen::Vector3d(3, 2, 1));
    EXPECT_EQ(r.U.comment(), "Left - sorted");
    EXPECT_EQ(r.V.comment(), "Right - sorted");
    EXPECT_EQ(r.U.kind(), Tkind::Rectangular);
    const Eigen::Matrix3d perm = (Eigen::Matrix3d() << 0, 0, 1, 0, 1, 0, 1, 0, 0).finished();
    // Absolute values, because a column of U and the matching column of V may both change sign
    // without changing the product. The reversed order 3, 2, 1 puts the ones on the other
    // diagonal.
    EXPECT_EQ(ToEigen(r.U).cwiseAbs(), Eigen::MatrixXd(perm));
    EXPECT_EQ(ToEigen(r.V).cwiseAbs(), Eigen::MatrixXd(perm));
    ExpectValidDecomposition(r, a);
}

TEST(SingularValueDecomp, OrderedDiagonalKeepsTheNames) {
    const Eigen::Matrix3d a = Eigen::Vector3d(3, 2, 1).asDiagonal();
    const SvdResult r = Decompose(a, "mine");
    EXPECT_EQ(test::ToEigen(r.w), Eigen::Vector3d(3, 2, 1));
    // Nothing had to be moved, so U still carries the source's name and V its unsorted one.
    EXPECT_EQ(r.U.comment(), "mine");
    EXPECT_EQ(r.V.comment(), "Right");
    ExpectValidDecomposition(r, a);
}

TEST(SingularValueDecomp, NegativeDiagonalGivesNonNegativeValues) {
    const Eigen::Matrix2d a = Eigen::Vector2d(-2, 1).asDiagonal();
    const SvdResult r = Decompose(a);
    // The value for -2 is 2; its sign has to move into a singular vector, which the check of the
    // product below confirms.
    EXPECT_EQ(test::ToEigen(r.w), Eigen::Vector2d(2, 1));
    ExpectValidDecomposition(r, a);
}

TEST(SingularValueDecomp, RandomMatricesAgainstEigen) {
    // Each shape has at least as many rows as columns. The repeated 3 x 3 is a different matrix,
    // since the seed advances in every round.
    const struct { int m, n; } shapes[] = {{3, 3}, {3, 3}, {5, 3}, {4, 2}, {8, 5}, {1, 1}};
    unsigned seed = 40;
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.m << " x " << s.n);
        const Eigen::MatrixXd a = test::RandomMatrix(s.m, s.n, ++seed);
        const SvdResult r = Decompose(a);
        Eigen::JacobiSVD<Eigen::MatrixXd> ref(a);
        EXPECT_LE((test::ToEigen(r.w) - ref.singularValues()).cwiseAbs().maxCoeff(), 1e-13);
        ExpectValidDecomposition(r, a);
    }
}

TEST(SingularValueDecomp, RankDeficient) {
    // Rank one: two zero singular values, still an orthogonal V.
    const Eigen::Matrix3d a = Eigen::Vector3d(1, 2, 3) * Eigen::RowVector3d(1, -1, 2);
    const SvdResult r = SingularValueDecomp(FromEigen(a), 3, 3);
    EXPECT_EQ(r.w.n(), 3);
    EXPECT_EQ(r.V.nRows(), 3);
    EXPECT_NEAR(r.w.geti(1), std::sqrt(14.0) * std::sqrt(6.0), 1e-13);
    EXPECT_NEAR(r.w.geti(2), 0.0, 1e-13);
    EXPECT_NEAR(r.w.geti(3), 0.0, 1e-13);
    const Eigen::MatrixXd vv = ToEigen(r.V);
    EXPECT_LE((vv.transpose() * vv - Eigen::MatrixXd::Identity(3, 3)).cwiseAbs().maxCoeff(), 1e-13);
    const Eigen::MatrixXd uu = ToEigen(r.U);
    EXPECT_LE((uu * test::ToEigen(r.w).asDiagonal() * vv.transpose() - a).cwiseAbs().maxCoeff(), 1e-13);
}

// NaN entries, and entries so large that the bidiagonal form overflows,
// used to send the search for a split below w(1), out of the storage; the
// squares of entries of 1e300 or 1e-300 overflow or vanish in the shifts,
// which gave NaN values. Now the error.
TEST(SingularValueDecomp, NonConvergenceRaisesTheError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Eigen::Matrix3d base = (Eigen::Matrix3d() << 1, 2, 3, 4, 5, 6, 7, 8, 10).finished();
    const struct {
        const char* what;
        double scale;
        int row, col;  // where nan goes, 0 for nowhere
    } cases[] = {
        {"NaN first", 1.0, 1, 1},
        {"NaN last", 1.0, 3, 3},
        {"entries of 1e307", 1e307, 0, 0},
        {"entries of 1e300", 1e300, 0, 0},
        {"entries of 1e-300", 1e-300, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 3 x 3 problem in the leading block of a larger matrix.
        Eigen::MatrixXd a = Eigen::MatrixXd::Constant(4, 4, 5.0);
        a.topLeftCorner(3, 3) = base * c.scale;
        // row and col are one-based, which leaves 0 free to mean that no entry is replaced.
        if (c.row > 0) a(c.row - 1, c.col - 1) = nan;
        try {
            (void)SingularValueDecomp(FromEigen(a), 3, 3);
            ADD_FAILURE() << "no error";
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), "problem in computation - solution does not converge");
        }
    }
}

// The bidiagonal form has the singular values of the matrix it came from
// (P and Q are orthogonal), and the norm returned is that of its entries.
TEST(Bidiagonalize, KeepsTheSingularValues) {
    const struct { int m, n; } shapes[] = {{1, 1}, {3, 3}, {5, 3}, {8, 5}, {40, 40}, {90, 60}};
    unsigned seed = 70;
    for (const auto& sh : shapes) {
        SCOPED_TRACE(testing::Message() << sh.m << " x " << sh.n);
        const Eigen::MatrixXd a = test::RandomMatrix(sh.m, sh.n, ++seed);
        Tmatrix work = FromEigen(a);
        // super starts at 7.0 so that the zero expected in super[0] must have been written by
        // Bidiagonalize.
        std::vector<double> diag(sh.n), super(sh.n, 7.0);
        const double norm = detail::Bidiagonalize(work.data(), sh.n, sh.m, sh.n, diag.data(), super.data());
        EXPECT_EQ(super[0], 0.0);
        Eigen::MatrixXd b = Eigen::MatrixXd::Zero(sh.n, sh.n);
        double want = 0.0;
        for (int i = 0; i < sh.n; ++i) {
            b(i, i) = diag[i];
            // super[i] stands above diag[i], in row i - 1 of column i. super[0] has no place in
            // the matrix, which is why it has to be 0 for the norm.
            if (i > 0) b(i - 1, i) = super[i];
            want = std::max(want, std::fabs(diag[i]) + std::fabs(super[i]));
        }
        // The norm is the largest |diag[i]| + |super[i]|, a column sum of the bidiagonal matrix.
        // The same additions are made here, so the two can be compared exactly.
        EXPECT_EQ(norm, want);
        const Eigen::VectorXd got = Eigen::JacobiSVD<Eigen::MatrixXd>(b).singularValues();
        const Eigen::VectorXd ref = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues();
        // The bound grows with the largest singular value, ref(0), as Eigen returns them in
        // descending order.
        EXPECT_LE((got - ref).cwiseAbs().maxCoeff(), 1e-13 * (1 + ref(0))) << got.transpose() << "\n"
                                                                           << ref.transpose();
    }
}

TEST(SortSingularValues, EqualNeighboursCountAsOrdered) {
    SvdResult r{Tmatrix("U", Tkind::Rectangular, 2, 2), TVect(2), Tmatrix("V", Tkind::Rectangular, 2, 2)};
    r.w.Puti(1, 1.5);
    r.w.Puti(2, 1.5);
    // The result is moved in and assigned back, so r is usable again after this line. A tie must
    // not trigger a sort, which would rename the matrices.
    r = SortSingularValues(std::move(r), 2, 2);
    EXPECT_EQ(r.U.comment(), "U");
    EXPECT_EQ(r.V.comment(), "V");
}

TEST(SortSingularValues, ColumnsFollowTheirValues) {
    SvdResult r{test::FromRows({{1, 2, 3}, {4, 5, 6}}, "U"), TVect(3),
                test::FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, "V")};
    r.w.Puti(1, 1);
    r.w.Puti(2, 3);
    r.w.Puti(3, 2);
    // The values (1, 3, 2) are taken in the column order 2, 3, 1, so the first row of U, (1, 2,
    // 3), becomes (2, 3, 1). U has 2 rows and V has 3, so each needs its own row count when
    // columns move.
    r = SortSingularValues(std::move(r), 2, 3);
    EXPECT_EQ(test::ToEigen(r.w), Eigen::Vector3d(3, 2, 1));
    EXPECT_EQ(r.U.comment(), "Left - sorted");
    EXPECT_EQ(r.V.comment(), "Right - sorted");
    EXPECT_EQ(ToEigen(r.U), (Eigen::MatrixXd(2, 3) << 2, 3, 1, 5, 6, 4).finished());
    EXPECT_EQ(ToEigen(r.V), (Eigen::MatrixXd(3, 3) << 2, 3, 1, 5, 6, 4, 8, 9, 7).finished());
}

}  // namespace
}  // namespace vek
