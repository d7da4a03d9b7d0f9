/*
 * Checks the LU factorisation of a matrix and the solving and inverting built on it. ludcmp
 * overwrites the leading n x n block with both factors and returns the row exchanges, and lubksb
 * and InvertFromLU need those two results together and leave the factors as they were.
 * InvertMatrix does the whole job from a source matrix that it does not change. Small cases are
 * compared with hand-computed numbers, larger ones by multiplying back with Eigen, at sizes chosen
 * around the block edges. Matrix and vector indices start at 1 here, Eigen's at 0.
 */
#include "linalg/LU.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestUtil.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::FromEigen;
using test::FromRows;
using test::RandomMatrix;
using test::ToEigen;

const char* const kSingular = "LUDCMP: Problem in calculation - matrix is singular";

// A plain vector lets EXPECT_EQ compare all pivots at once and print them when they differ. The
// values stay one-based row numbers.
std::vector<int> Pivots(const TiVect& indx) {
    std::vector<int> p;
    for (int i = 1; i <= indx.n(); ++i) p.push_back(indx.geti(i));
    return p;
}

// P*A rebuilt from the factors: the recorded exchanges applied in order.
Eigen::MatrixXd PermutedRows(Eigen::MatrixXd a, const TiVect& indx) {
    // The entries are successive exchanges, not a permutation, so the order of the loop matters:
    // {2, 2} swaps rows 1 and 2, then row 2 with itself. The matrix is taken by value, so the
    // caller's copy keeps its order.
    for (int j = 1; j <= indx.n(); ++j) a.row(j - 1).swap(a.row(indx.geti(j) - 1));
    return a;
}

// One matrix holds both factors: U on and above the diagonal, L below it, with L's unit diagonal
// implied. The factors {1, 1, 2, 998} stand for L = [[1, 0], [2, 1]] and U = [[1, 1], [0, 998]],
// whose product [[1, 1], [2, 1000]] is the source with its rows exchanged.
Eigen::MatrixXd LowerTimesUpper(const Tmatrix& lu, int n) {
    const Eigen::MatrixXd f = ToEigen(lu, n, n);
    Eigen::MatrixXd l = f.triangularView<Eigen::StrictlyLower>();
    l.diagonal().setOnes();
    const Eigen::MatrixXd u = f.triangularView<Eigen::Upper>();
    return l * u;
}

TEST(Ludcmp, PivotRuleOnSmallMatrices) {
    const struct {
        const char* what;
        Tmatrix a;
        std::vector<int> pivots;
        std::vector<double> factors;  // row by row
    } cases[] = {
        // Equal scaled magnitudes keep the upper row; the second column then
        // has the single candidate 0, which becomes 1e-20.
        {"tie", FromRows({{1, 2}, {2, 4}}), {1, 2}, {1, 2, 2, 1e-20}},
        // Scaled, not absolute, magnitudes decide: 2/1000 < 1/1.
        {"implicit", FromRows({{2, 1000}, {1, 1}}), {2, 2}, {1, 1, 2, 998}},
        // A zero candidate column keeps row j with a 1e-20 pivot.
        {"zero column", FromRows({{0, 1}, {0, 2}}), {1, 2}, {1e-20, 1, 0, 2}},
        {"one by one", FromRows({{4}}), {1}, {4}},
    };
    for (const auto& c : cases) {
        // ludcmp factors in place, so it gets a copy of the constant table entry.
        Tmatrix a = c.a;
        const TiVect indx = ludcmp(a, a.nRows(), vek::NoProgress());
        EXPECT_EQ(Pivots(indx), c.pivots) << c.what;
        std::vector<double> f;
        for (int i = 1; i <= a.nRows(); ++i)
            for (int j = 1; j <= a.nCols(); ++j) f.push_back(a.Getij(i, j));
        // Exact comparison works because each step is exact. In "implicit" row 2 moves up, the
        // multiplier is 2/1 = 2 and the last pivot 1000 - 2*1 = 998; in "tie" 4 - 2*2 = 0 is
        // replaced by 1e-20.
        EXPECT_EQ(f, c.factors) << c.what;
    }
}

TEST(Ludcmp, ZeroRowIsSingular) {
    // The zero row is tried alone, last and first. It has no largest entry to scale by, which is
    // an error, whereas dependent rows such as {1, 2}, {2, 4} still factor.
    const Tmatrix cases[] = {FromRows({{0}}), FromRows({{1, 2}, {0, 0}}), FromRows({{0, 0, 0}, {1, 2, 3}, {4, 5, 7}})};
    for (const Tmatrix& m : cases) {
        // The copy is overwritten by ludcmp; m itself is needed intact for InvertMatrix below.
        Tmatrix a = m;
        try {
            (void)ludcmp(a, a.nRows(), vek::NoProgress());
            // ADD_FAILURE lets the loop go on to the next matrix, where FAIL would leave the test.
            ADD_FAILURE() << "no exception for " << a.nRows();
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), kSingular);
        }
        try {
            (void)InvertMatrix(m, vek::NoProgress());
            ADD_FAILURE() << "no exception for " << a.nRows();
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), kSingular);
        }
    }
}

TEST(Ludcmp, FactorsReproduceTheRowExchangedMatrix) {
    // Sizes around the 64-column panels of the factorisation.
    for (int n : {3, 63, 64, 65, 150, 300}) {
        const Eigen::MatrixXd a = RandomMatrix(n, n, 100 + n);
        Tmatrix lu = FromEigen(a);
        const TiVect indx = ludcmp(lu, n, vek::NoProgress());
        for (int j = 1; j <= n; ++j) {
            // Rows above j are already final when column j is searched, so the pivot row lies
            // between j and n.
            EXPECT_GE(indx.geti(j), j);
            EXPECT_LE(indx.geti(j), n);
        }
        const Eigen::MatrixXd pa = PermutedRows(a, indx);
        // The allowance grows with n because rounding errors add up over more terms in larger
        // products.
        EXPECT_LE((LowerTimesUpper(lu, n) - pa).cwiseAbs().maxCoeff(), 1e-12 * n) << n;
    }
}

TEST(Ludcmp, PivotsDoNotDependOnRowScaling) {
    // Implicit pivoting compares rows relative to their largest entry, so
    // scaling rows by powers of two (exact) changes no pivot, in any panel.
    const int n = 140;
    const Eigen::MatrixXd a = RandomMatrix(n, n, 7);
    Eigen::MatrixXd scaled = a;
    // The exponents run from -20 to 20: row 0 is scaled by 2^-20, row 1 by 2^17.
    for (int i = 0; i < n; ++i) scaled.row(i) *= std::ldexp(1.0, (i * 37) % 41 - 20);
    Tmatrix fa = FromEigen(a), fs = FromEigen(scaled);
    const TiVect ia = ludcmp(fa, n, vek::NoProgress());
    const TiVect is = ludcmp(fs, n, vek::NoProgress());
    EXPECT_EQ(Pivots(ia), Pivots(is));
    // Plain partial pivoting (largest absolute value) would have chosen differently.
    Eigen::Index largest = 0;
    // maxCoeff reports a zero-based row, hence the + 1 below. Without a different row here the
    // test could not tell scaled from plain pivoting.
    scaled.col(0).cwiseAbs().maxCoeff(&largest);
    EXPECT_NE(largest + 1, is.geti(1));
}

TEST(Ludcmp, WorksOnTheLeadingBlockOfALargerMatrix) {
    const Eigen::MatrixXd big = RandomMatrix(6, 8, 21);
    Tmatrix a = FromEigen(big);
    const TiVect indx = ludcmp(a, 4, vek::NoProgress());
    EXPECT_LE((LowerTimesUpper(a, 4) - PermutedRows(big.topLeftCorner(4, 4), indx)).cwiseAbs().maxCoeff(), 1e-13);
    // Exact equality: the row exchanges inside the block must not carry along the columns to its
    // right, nor may the rows below it change.
    EXPECT_EQ(ToEigen(a).rightCols(4), big.rightCols(4));
    EXPECT_EQ(ToEigen(a).bottomRows(2), big.bottomRows(2));
}

TEST(Ludcmp, TooSmallArgumentsRaiseTheSubscriptError) {
    Tmatrix a = FromRows({{1, 2}, {3, 4}});
    EXPECT_THROW((void)ludcmp(a, 3, vek::NoProgress()), EvekException);
    // The factors and pivots are valid here, so the two errors that follow come from the short
    // right-hand side and from the short pivot vector.
    const TiVect ok = ludcmp(a, 2, vek::NoProgress());
    EXPECT_THROW((void)lubksb(a, 2, ok, TVect(1)), EvekException);
    EXPECT_THROW((void)lubksb(a, 2, TiVect(1), TVect(2)), EvekException);
}

TEST(Lubksb, SeveralRightHandSidesFromOneFactorisation) {
    for (int n : {1, 5, 64, 129, 250}) {
        const Eigen::MatrixXd a = RandomMatrix(n, n, 300 + n);
        Tmatrix lu = FromEigen(a);
        const TiVect indx = ludcmp(lu, n, vek::NoProgress());
        // Kept to show after the four solves that lubksb only reads the factors.
        const Tmatrix before = lu;
        for (unsigned k = 0; k < 4; ++k) {
            Eigen::VectorXd rhs = RandomMatrix(n, 1, 400 + k);
            // The last right-hand side starts with zeros, whose terms are skipped.
            if (k == 3) rhs.head(n / 2).setZero();
            const TVect b = lubksb(lu, n, indx, test::VectFromEigen(rhs));
            const Eigen::VectorXd x = test::ToEigen(b);
            EXPECT_LE((a * x - rhs).cwiseAbs().maxCoeff(), 1e-10) << n << " rhs " << k;

            // Factoring again from the source must give the same x to the last bit, so a solve
            // cannot depend on the ones made before it with the same factors.
            Tmatrix fresh = FromEigen(a);
            const TiVect freshIndx = ludcmp(fresh, n, vek::NoProgress());
            const TVect again = lubksb(fresh, n, freshIndx, test::VectFromEigen(rhs));
            EXPECT_EQ(test::ToEigen(again), x) << n << " rhs " << k;
        }
        EXPECT_EQ(ToEigen(lu), ToEigen(before)) << "the factorisation is not changed";
    }
}

TEST(Lubksb, ZeroRightHandSideAndZeroDiagonal) {
    // Hand-made factors: L has 0.5 below its unit diagonal, U is [[2, 1], [0, 3]], and the pivots
    // 1, 2 mean that no rows are exchanged.
    Tmatrix lu = FromRows({{2, 1}, {0.5, 3}});
    TiVect indx(2);
    indx.Puti(1, 1);
    indx.Puti(2, 2);
    const TVect zero = lubksb(lu, 2, indx, TVect(2));
    EXPECT_EQ(zero.geti(1), 0.0);
    EXPECT_EQ(zero.geti(2), 0.0);

    // Not a factorisation ludcmp could make: the zero pivot is met in the back pass.
    Tmatrix bad = FromRows({{2, 1}, {0.5, 0}});
    // With b = (1, 1) the forward pass gives (1, 1 - 0.5*1) = (1, 0.5), and the back pass would
    // then divide 0.5 by the zero at (2, 2).
    TVect b(2);
    b.Puti(1, 1);
    b.Puti(2, 1);
    try {
        (void)lubksb(bad, 2, indx, b);
        FAIL() << "no exception";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Error in lubksb: matrix singular, unable to invert.");
    }
}

TEST(InvertMatrix, ProgressRisesToTheEndAndCancelStopsIt) {
    const int n = 400;
    const Tmatrix a = FromEigen(test::RandomMatrix(n, n, 9) + 50.0 * Eigen::MatrixXd::Identity(n, n));
    test::ProgressLog log;
    (void)InvertMatrix(a, &log);
    EXPECT_TRUE(log.Rising());
    // An ASSERT, since front() and back() below must not be called on an empty vector.
    ASSERT_GE(log.percents.size(), 10u);  // the factor's panels and the solve's blocks
    EXPECT_EQ(log.percents.front(), 0);
    EXPECT_EQ(log.percents.back(), 100);
    EXPECT_EQ(log.stops, 1);

    test::ProgressLog cancelling;
    // Three reports pass and the fourth raises the cancellation, so four percentages are logged.
    // The progress is stopped once in this case too, as after a full run.
    cancelling.cancelAfter = 3;
    EXPECT_THROW((void)InvertMatrix(a, &cancelling), CancelledException);
    EXPECT_EQ(cancelling.percents.size(), 4u);
    EXPECT_EQ(cancelling.stops, 1);
}

TEST(InvertMatrix, SmallCases) {
    const Tmatrix inv = InvertMatrix(FromRows({{4}}, "four"), vek::NoProgress());
    EXPECT_EQ(inv.Getij(1, 1), 0.25);
    EXPECT_EQ(inv.comment(), "four-inverse");
    EXPECT_EQ(inv.kind(), Tkind::Rectangular);

    // The singular [[1, 2], [2, 4]] inverts through its 1e-20 pivot.
    const Tmatrix huge = InvertMatrix(FromRows({{1, 2}, {2, 4}}), vek::NoProgress());
    // The factors are L = [[1, 0], [2, 1]] and U = [[1, 2], [0, 1e-20]]. For the first column the
    // forward pass gives (1, -2), so x2 = -2e20 and x1 = 1 + 4e20, which rounds to 4e20. The
    // tolerance is relative because the entries are so large.
    const double want[2][2] = {{4e20, -2e20}, {-2e20, 1e20}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(huge.Getij(i + 1, j + 1), want[i][j], 1e-12 * std::abs(want[i][j])) << i << "," << j;
}

TEST(InvertMatrix, PermutationInvertsToItsTranspose) {
    const int n = 7;
    // image[i] is the zero-based column of the 1 in row i. Each column occurs once, so the matrix
    // is a permutation, and with only zeros and ones the result can be compared exactly.
    const int image[n] = {3, 0, 6, 1, 5, 2, 4};
    Tmatrix p("P", Tkind::Rectangular, n, n);
    for (int i = 0; i < n; ++i) p.Putij(i + 1, image[i] + 1, 1.0);
    const Tmatrix inv = InvertMatrix(p, vek::NoProgress());
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(inv.Getij(i, j), p.Getij(j, i)) << i << "," << j;
}

TEST(InvertMatrix, RandomNonSymmetricAgainstEigen) {
    for (int n : {2, 3, 17, 95, 96, 97, 200, 301}) {
        const Eigen::MatrixXd a = RandomMatrix(n, n, 500 + n);
        const Tmatrix ta = FromEigen(a, "random");
        const Tmatrix inv = InvertMatrix(ta, vek::NoProgress());
        ASSERT_EQ(inv.nRows(), n);
        ASSERT_EQ(inv.nCols(), n);
        const Eigen::MatrixXd x = ToEigen(inv);
        // The condition number in the Frobenius norm. The error of an inverse grows with it, so a
        // fixed bound would fail on an unlucky random matrix.
        const double cond = a.norm() * a.inverse().norm();
        EXPECT_LE((a * x - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-15 * n * cond) << n;
        EXPECT_LE((x - a.inverse()).cwiseAbs().maxCoeff(), 1e-15 * n * cond * a.inverse().cwiseAbs().maxCoeff()) << n;
        EXPECT_EQ(ToEigen(ta), a) << "the source is unchanged";
    }
}

TEST(InvertFromLU, ReusesTheFactorsOfTheLeadingBlock) {
    // Factors in the leading block of a larger matrix, as the L matrix is held.
    for (int n : {1, 5, 97, 250}) {
        const Eigen::MatrixXd a = RandomMatrix(n, n, 900 + n);
        // The storage is two rows and columns larger than the order n, yet the inverse must come
        // out n x n and take its name from this matrix.
        Tmatrix lu("L", Tkind::Rectangular, n + 2, n + 2);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) lu.Putij(i + 1, j + 1, a(i, j));
        const TiVect indx = ludcmp(lu, n, vek::NoProgress());
        const Tmatrix inv = InvertFromLU(lu, n, indx, vek::NoProgress());
        EXPECT_EQ(inv.comment(), "L-inverse");
        ASSERT_EQ(inv.nRows(), n);
        ASSERT_EQ(inv.nCols(), n);
        const double cond = a.norm() * a.inverse().norm();
        EXPECT_LE((a * ToEigen(inv) - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-15 * n * cond) << n;
    }
    // Pivot rows that do not fit the order raise the subscript error.
    Tmatrix lu = FromRows({{2, 1}, {1, 3}});
    const TiVect indx = ludcmp(lu, 2, vek::NoProgress());
    EXPECT_THROW((void)InvertFromLU(lu, 2, TiVect(1), vek::NoProgress()), EvekException);
    TiVect outside = indx;
    // Row 3 does not exist at order 2. The vector has the right length this time, so the value
    // itself has to be checked.
    outside.Puti(2, 3);
    EXPECT_THROW((void)InvertFromLU(lu, 2, outside, vek::NoProgress()), EvekException);
}

TEST(InvertFromLU, WiderStorageAndSingularFactors) {
    const int n = 130;  // more than one block of rows
    const Eigen::MatrixXd a = RandomMatrix(n, n, 4242);
    Tmatrix lu = FromEigen(a, "L");
    const TiVect indx = ludcmp(lu, n, vek::NoProgress());
    const double cond = a.norm() * a.inverse().norm();
    const Eigen::MatrixXd id = Eigen::MatrixXd::Identity(n, n);
    const Tmatrix inv = InvertFromLU(lu, n, indx, vek::NoProgress());
    EXPECT_LE((a * ToEigen(inv) - id).cwiseAbs().maxCoeff(), 1e-15 * n * cond);
    // The same factors read from wider storage give the same numbers.
    Tmatrix wide("wide", Tkind::Rectangular, n + 2, n + 3);
    // The cells outside the leading block are filled as well, so that a read beyond the order n
    // would show in the comparison. The loop below then puts the factors into the block.
    test::Fill(wide, 7);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) wide.Putij(i, j, lu.Getij(i, j));
    // Exact equality, since the width of the storage may change where numbers are read from but
    // not the arithmetic done with them.
    EXPECT_EQ(ToEigen(InvertFromLU(wide, n, indx, vek::NoProgress())), ToEigen(inv));

    // A zero pivot fails with the substitution's message.
    Tmatrix singular = lu;
    // Pivot 65 of 130 is set to zero by hand, after the factorisation, because ludcmp itself would
    // have replaced a zero pivot by 1e-20.
    singular.Putij(n / 2, n / 2, 0.0);
    try {
        (void)InvertFromLU(singular, n, indx, vek::NoProgress());
        ADD_FAILURE() << "no error";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Error in lubksb: matrix singular, unable to invert.");
    }
}

TEST(InvertMatrix, ShapesOfTheResultAndOfBadSources) {
    const Eigen::MatrixXd a = RandomMatrix(5, 5, 77);
    // Symmetric kinds of the source change nothing of what is computed.
    const Tmatrix sym = InvertMatrix(FromEigen(a, "mine", Tkind::dSymmetric), vek::NoProgress());
    EXPECT_EQ(sym.comment(), "mine-inverse");
    EXPECT_EQ(sym.kind(), Tkind::Rectangular);
    EXPECT_LE((ToEigen(sym) - a.inverse()).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_EQ(ToEigen(sym), ToEigen(InvertMatrix(FromEigen(a), vek::NoProgress())));
    // More rows than columns: the copy of the source fails.
    EXPECT_THROW((void)InvertMatrix(Tmatrix("tall", Tkind::Rectangular, 3, 2), vek::NoProgress()), EvekException);
}

}  // namespace
}  // namespace vek
