/*
 * Checks the decomposition A = U W V^T by multiplying the factors back together, testing that
 * their columns are orthonormal and comparing the singular values with known ones or Eigen's. The
 * matrix goes in through u and is replaced there by U, so each test keeps its own Eigen copy of A
 * for the comparison. Decompose runs the call and records the object addresses beforehand, which
 * shows whether sorting replaced the objects or left them in place. Further tests cover failed
 * convergence and call SortSingularValues on its own.
 */
#include "linalg/Svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestUtil.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::FromEigen;
using test::ToEigen;

// u, w and v own the outputs. uBefore and vBefore own nothing and serve only for comparing
// addresses, since the objects they point to may be gone after the call.
struct Result {
    std::unique_ptr<Tmatrix> u;
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    Tmatrix* uBefore;
    Tmatrix* vBefore;
};

Result Decompose(const Eigen::MatrixXd& a, const char* name = "A") {
    // w starts out null, so the call has to create it, while v is supplied under a name that tests
    // can look for afterwards.
    Result r{std::make_unique<Tmatrix>(FromEigen(a, name)), nullptr, nullptr, nullptr, nullptr};
    r.v = std::make_unique<Tmatrix>("Right", Tkind::Rectangular, static_cast<int>(a.cols()), static_cast<int>(a.cols()));
    // The addresses have to be taken before the call. Returning the Result moves the unique_ptrs
    // but not the matrices, so they stay comparable.
    r.uBefore = r.u.get();
    r.vBefore = r.v.get();
    SingularValueDecomp(r.u, static_cast<int>(a.rows()), static_cast<int>(a.cols()), r.w, r.v);
    return r;
}

void ExpectValidDecomposition(const Result& r, const Eigen::MatrixXd& a) {
    const Eigen::MatrixXd u = ToEigen(*r.u), v = ToEigen(*r.v);
    const Eigen::VectorXd w = test::ToEigen(*r.w);
    const auto n = a.cols();
    EXPECT_LE((u * w.asDiagonal() * v.transpose() - a).cwiseAbs().maxCoeff(), 1e-13);
    // For m > n only the columns of U can be orthonormal, so U^T U (n x n) is tested and U U^T is
    // not.
    EXPECT_LE((u.transpose() * u - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
    EXPECT_LE((v.transpose() * v - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
    for (int i = 0; i < n; ++i) EXPECT_GE(w(i), 0.0);
    for (int i = 1; i < n; ++i) EXPECT_GE(w(i - 1), w(i));
}

TEST(SingularValueDecomp, UnorderedDiagonalMovesIntoSortedObjects) {
    const Eigen::Matrix3d a = Eigen::Vector3d(1, 2, 3).asDiagonal();
    const Result r = Decompose(a);
    EXPECT_EQ(test::ToEigen(*r.w), Eigen::Vector3d(3, 2, 1));
    EXPECT_EQ(r.u->comment(), "Left - sorted");
    EXPECT_EQ(r.v->comment(), "Right - sorted");
    EXPECT_EQ(r.u->kind(), Tkind::Rectangular);
    // The value 3 stood in position 3, so the first sorted column has its one in row 3; the other
    // columns follow in reverse order.
    const Eigen::Matrix3d perm = (Eigen::Matrix3d() << 0, 0, 1, 0, 1, 0, 1, 0, 0).finished();
    // Signs are dropped because negating column j in both U and V leaves the product unchanged, so
    // either sign is a valid answer.
    EXPECT_EQ(ToEigen(*r.u).cwiseAbs(), Eigen::MatrixXd(perm));
    EXPECT_EQ(ToEigen(*r.v).cwiseAbs(), Eigen::MatrixXd(perm));
    ExpectValidDecomposition(r, a);
}

TEST(SingularValueDecomp, OrderedDiagonalKeepsTheObjects) {
    const Eigen::Matrix3d a = Eigen::Vector3d(3, 2, 1).asDiagonal();
    const Result r = Decompose(a, "mine");
    EXPECT_EQ(test::ToEigen(*r.w), Eigen::Vector3d(3, 2, 1));
    // Values already in descending order must not lead to new objects, so addresses and names are
    // both the ones from before the call.
    EXPECT_EQ(r.u.get(), r.uBefore);
    EXPECT_EQ(r.v.get(), r.vBefore);
    EXPECT_EQ(r.u->comment(), "mine");
    EXPECT_EQ(r.v->comment(), "Right");
    ExpectValidDecomposition(r, a);
}

TEST(SingularValueDecomp, NegativeDiagonalGivesNonNegativeValues) {
    const Eigen::Matrix2d a = Eigen::Vector2d(-2, 1).asDiagonal();
    const Result r = Decompose(a);
    // The singular value for -2 is 2; the minus sign has to move into a column of U or V, which
    // the reconstruction check then confirms.
    EXPECT_EQ(test::ToEigen(*r.w), Eigen::Vector2d(2, 1));
    ExpectValidDecomposition(r, a);
}

TEST(SingularValueDecomp, RandomMatricesAgainstEigen) {
    const struct {
        // Every shape has m >= n. The repeated 3 x 3 is a different matrix, because the seed
        // advances for each entry.
        int m, n;
    } shapes[] = {{3, 3}, {3, 3}, {5, 3}, {4, 2}, {8, 5}, {1, 1}};
    unsigned seed = 40;
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.m << " x " << s.n);
        const Eigen::MatrixXd a = test::RandomMatrix(s.m, s.n, ++seed);
        const Result r = Decompose(a);
        Eigen::JacobiSVD<Eigen::MatrixXd> ref(a);
        // Eigen also returns singular values in descending order, so the two vectors can be
        // compared position by position.
        EXPECT_LE((test::ToEigen(*r.w) - ref.singularValues()).cwiseAbs().maxCoeff(), 1e-13);
        ExpectValidDecomposition(r, a);
    }
}

TEST(SingularValueDecomp, RankDeficientAndCreatedOutputs) {
    // Rank one: two zero singular values, still an orthogonal V.
    const Eigen::Matrix3d a = Eigen::Vector3d(1, 2, 3) * Eigen::RowVector3d(1, -1, 2);
    std::unique_ptr<Tmatrix> u = std::make_unique<Tmatrix>(FromEigen(a));
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    // Both w and v are null here, so the call has to create them in the sizes the problem needs.
    SingularValueDecomp(u, 3, 3, w, v);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(w->n(), 3);
    EXPECT_EQ(v->nRows(), 3);
    // An outer product has one nonzero singular value, the product of the two vector lengths:
    // sqrt(1+4+9) * sqrt(1+1+4), about 9.165.
    EXPECT_NEAR(w->geti(1), std::sqrt(14.0) * std::sqrt(6.0), 1e-13);
    EXPECT_NEAR(w->geti(2), 0.0, 1e-13);
    EXPECT_NEAR(w->geti(3), 0.0, 1e-13);
    const Eigen::MatrixXd vv = ToEigen(*v);
    EXPECT_LE((vv.transpose() * vv - Eigen::MatrixXd::Identity(3, 3)).cwiseAbs().maxCoeff(), 1e-13);
    const Eigen::MatrixXd uu = ToEigen(*u);
    EXPECT_LE((uu * test::ToEigen(*w).asDiagonal() * vv.transpose() - a).cwiseAbs().maxCoeff(), 1e-13);
}

// NaN entries, and entries so large that the bidiagonal form overflows,
// used to send the search for a split below w(1), out of the storage; the
// squares of entries of 1e300 or 1e-300 overflow or vanish in the shifts,
// which gave NaN values. Now the error, with NaN where the results would be
// and the rest as it was.
TEST(SingularValueDecomp, NonConvergenceRaisesTheErrorAndLeavesNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last entry is 10 and not 9, which makes the determinant -3 instead of 0. The unscaled
    // matrix is therefore regular, and a failure comes from the scale or the NaN.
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
        // Outputs one larger than the 3 x 3 problem, the spare cells marked.
        Eigen::MatrixXd a = Eigen::MatrixXd::Constant(4, 4, 5.0);
        a.topLeftCorner(3, 3) = base * c.scale;
        // row and col count from 1, which leaves 0 free to mean that no NaN is placed.
        if (c.row > 0) a(c.row - 1, c.col - 1) = nan;
        auto u = std::make_unique<Tmatrix>(FromEigen(a));
        auto w = std::make_unique<TVect>(4);
        // Only the spare fourth element needs a marker; the first three are expected to become
        // NaN.
        w->Puti(4, 5.0);
        auto v = std::make_unique<Tmatrix>(FromEigen(Eigen::MatrixXd::Constant(4, 4, 5.0)));
        try {
            SingularValueDecomp(u, 3, 3, w, v);
            // This records the failure without leaving the test, so the output checks and the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), "problem in computation - solution does not converge");
        }
        for (const Tmatrix* m : {u.get(), v.get()}) {
            const Eigen::MatrixXd got = ToEigen(*m);
            // All nine cells must be NaN, so a caller that catches the exception cannot mistake
            // partial results for an answer.
            EXPECT_TRUE(got.topLeftCorner(3, 3).array().isNaN().all()) << got;
            // The fourth column and row together cover every cell outside the 3 x 3 problem.
            EXPECT_EQ(got.col(3), Eigen::Vector4d::Constant(5.0));
            EXPECT_EQ(got.row(3), Eigen::RowVector4d::Constant(5.0));
        }
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isnan(w->geti(i))) << i;
        EXPECT_EQ(w->geti(4), 5.0);
    }
}

// Equal values need no exchange. A test for strictly greater neighbours would treat 1.5, 1.5 as
// unsorted and replace the objects for nothing.
TEST(SortSingularValues, EqualNeighboursCountAsOrdered) {
    auto a = std::make_unique<Tmatrix>("U", Tkind::Rectangular, 2, 2);
    auto v = std::make_unique<Tmatrix>("V", Tkind::Rectangular, 2, 2);
    Tmatrix* before = a.get();
    TVect w(2);
    w.Puti(1, 1.5);
    w.Puti(2, 1.5);
    SortSingularValues(a, v, 2, 2, w);
    EXPECT_EQ(a.get(), before);
    EXPECT_EQ(v->comment(), "V");
}

TEST(SortSingularValues, ColumnsFollowTheirValues) {
    auto a = std::make_unique<Tmatrix>(test::FromRows({{1, 2, 3}, {4, 5, 6}}, "U"));
    auto v = std::make_unique<Tmatrix>(test::FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, "V"));
    TVect w(3);
    w.Puti(1, 1);
    w.Puti(2, 3);
    w.Puti(3, 2);
    // The values 1, 3, 2 sort to 3, 2, 1, taken from columns 2, 3 and 1. Each row of both matrices
    // must follow that order, so (1, 2, 3) becomes (2, 3, 1). The row counts differ, 2 for U and 3
    // for V, which would expose a loop using the wrong one.
    SortSingularValues(a, v, 2, 3, w);
    EXPECT_EQ(test::ToEigen(w), Eigen::Vector3d(3, 2, 1));
    EXPECT_EQ(a->comment(), "Left - sorted");
    EXPECT_EQ(ToEigen(*a), (Eigen::MatrixXd(2, 3) << 2, 3, 1, 5, 6, 4).finished());
    EXPECT_EQ(ToEigen(*v), (Eigen::MatrixXd(3, 3) << 2, 3, 1, 5, 6, 4, 8, 9, 7).finished());
}

}  // namespace
}  // namespace vek
