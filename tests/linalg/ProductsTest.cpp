/*
 * Checks the three matrix products A*B, At*B and A*Bt and the routine on raw row-major arrays,
 * RowMajorProduct. Small cases fix the exact numbers, the names of the results and the error texts
 * for sizes that do not match. Larger ones go through Multiply and Expected, which carry out the
 * same operation with the library and with Eigen, so that one loop covers all three.
 */
#include "linalg/Products.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestUtil.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::FromEigen;
using test::FromRows;
using test::RandomMatrix;
using test::ToEigen;

// The letter t marks the operand that is transposed; it selects the same operation in Multiply and
// Expected.
enum class Op { AB, AtB, ABt };

Tmatrix Multiply(Op op, const Tmatrix& a, const Tmatrix& b) {
    switch (op) {
        case Op::AB: return MultAB(a, b);
        case Op::AtB: return MultAtB(a, b);
        // ABt is the default branch, so a new enumerator without its own case would be computed as
        // A*Bt here and in Expected.
        default: return MultABt(a, b);
    }
}

Eigen::MatrixXd Expected(Op op, const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
    switch (op) {
        case Op::AB: return a * b;
        case Op::AtB: return a.transpose() * b;
        default: return a * b.transpose();
    }
}

TEST(Products, SizeRulesNamesAndErrorsOfTheTwoByThreePair) {
    // Both matrices are 2 x 3, so A*B fails (3 columns against 2 rows), At*B is 3 x 3 and A*Bt is
    // 2 x 2.
    const Tmatrix a = FromRows({{1, 2, 3}, {4, 5, 6}});
    const Tmatrix b = FromRows({{1, 0, -1}, {2, 1, 0}});

    try {
        (void)MultAB(a, b);
        FAIL() << "no exception";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Matrix operation (A*B) not defined");
    }

    const Tmatrix c = MultAtB(a, b);
    EXPECT_EQ(c.comment(), "At*B=C");
    EXPECT_EQ(c.kind(), Tkind::Rectangular);
    EXPECT_EQ(c.nRows(), 3);
    EXPECT_EQ(c.nCols(), 3);
    // The first row is column 1 of A, (1, 4), times the columns of B: 1*1 + 4*2 = 9, 1*0 + 4*1 = 4
    // and 1*(-1) + 4*0 = -1.
    const double atb[3][3] = {{9, 4, -1}, {12, 5, -2}, {15, 6, -3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(c.Getij(i + 1, j + 1), atb[i][j]) << i << "," << j;

    const Tmatrix d = MultABt(a, b);
    EXPECT_EQ(d.comment(), "A*Bt=C");
    EXPECT_EQ(d.nRows(), 2);
    EXPECT_EQ(d.nCols(), 2);
    EXPECT_EQ(d.Getij(1, 1), -2);
    // Row 1 of A times row 2 of B: 1*2 + 2*1 + 3*0 = 4.
    EXPECT_EQ(d.Getij(1, 2), 4);
    EXPECT_EQ(d.Getij(2, 1), -2);
    EXPECT_EQ(d.Getij(2, 2), 13);

    const Tmatrix e = MultAB(a, FromRows({{1}, {1}, {1}}));
    EXPECT_EQ(e.comment(), "A*B=C");
    EXPECT_EQ(e.nRows(), 2);
    EXPECT_EQ(e.nCols(), 1);
    EXPECT_EQ(e.Getij(2, 1), 15);
}

TEST(Products, MismatchedSizesRaiseTheOperationsMessage) {
    const struct {
        Op op;
        int ar, ac, br, bc;
        const char* message;
    } cases[] = {
        {Op::AB, 2, 3, 2, 3, "Matrix operation (A*B) not defined"},
        {Op::AtB, 2, 3, 3, 2, "Matrix operation (At*B) not defined"},
        {Op::ABt, 2, 3, 3, 2, "Matrix operation (A*Bt) not defined"},
    };
    for (const auto& c : cases) {
        const Tmatrix a("A", Tkind::Rectangular, c.ar, c.ac), b("B", Tkind::Rectangular, c.br, c.bc);
        try {
            (void)Multiply(c.op, a, b);
            ADD_FAILURE() << c.message;
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Products, RowMajorProductIsTheProductOfTheMatrices) {
    // Strided operands: the leading blocks of wider storage.
    const Eigen::MatrixXd a = RandomMatrix(7, 9, 21), b = RandomMatrix(9, 6, 22);
    const Tmatrix ta = FromEigen(a), tb = FromEigen(b);
    // The sizes are result rows, result columns and terms per sum; each operand then brings its
    // row stride and a transpose flag. Five of the 9 stored columns of A and four of the 6 of B
    // are used, so a stride mistaken for a size would show.
    const std::vector<double> c = RowMajorProduct(7, 4, 5, ta.data(), 9, false, tb.data(), 6, false);
    const Eigen::MatrixXd want = a.leftCols(5) * b.topRows(5).leftCols(4);
    ASSERT_EQ(c.size(), 28u);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(c[i * 4 + j], want(i, j), 1e-13) << i << "," << j;
    // Transposed operands, and the same sums as MultAtB.
    const std::vector<double> t = RowMajorProduct(9, 6, 7, ta.data(), 9, true, ta.data(), 9, false);
    const Tmatrix m = MultAtB(ta, FromEigen(a.leftCols(6)));
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 6; ++j) EXPECT_EQ(t[i * 6 + j], m.Getij(i + 1, j + 1)) << i << "," << j;
    const Eigen::MatrixXd c3 = RandomMatrix(3, 5, 23);
    const Eigen::MatrixXd abt = a.leftCols(5) * c3.transpose();
    const Tmatrix tc = FromEigen(c3);
    const std::vector<double> u = RowMajorProduct(7, 3, 5, ta.data(), 9, false, tc.data(), 5, true);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(u[i * 3 + j], abt(i, j), 1e-13) << i << "," << j;
}

TEST(Products, AgreeWithEigenAcrossBlockEdges) {
    // Sizes straddle the register tiles (6 x 4 to 12 x 16), the row blocks
    // and the blocks of 320 terms of the kernel; the last a narrow output
    // over many blocks of terms, which the threads split by rows.
    const struct {
        // The result is m x n and each entry sums k terms. The shape with k = 0 has empty sums, so
        // its result must be all zeros.
        int m, k, n;
    } shapes[] = {{1, 1, 1},      {7, 5, 3}, {6, 4, 4},      {13, 300, 9},  {97, 33, 130},
                  {250, 257, 11}, {5, 0, 3}, {263, 520, 35}, {31, 641, 17}, {611, 1000, 61}};
    unsigned seed = 10;
    for (const auto& s : shapes)
        for (Op op : {Op::AB, Op::AtB, Op::ABt}) {
            // The stored shape is turned round for the operand that the operation transposes,
            // which keeps the result m x n in all three cases.
            const Eigen::MatrixXd a = op == Op::AtB ? RandomMatrix(s.k, s.m, ++seed) : RandomMatrix(s.m, s.k, ++seed);
            const Eigen::MatrixXd b = op == Op::ABt ? RandomMatrix(s.n, s.k, ++seed) : RandomMatrix(s.k, s.n, ++seed);
            const Tmatrix c = Multiply(op, FromEigen(a), FromEigen(b));
            const Eigen::MatrixXd want = Expected(op, a, b);
            ASSERT_EQ(c.nRows(), want.rows());
            ASSERT_EQ(c.nCols(), want.cols());
            // The 1 keeps the bound above zero when k is 0.
            EXPECT_LE((ToEigen(c) - want).cwiseAbs().maxCoeff(), 1e-12 * (1 + s.k))
                << "m=" << s.m << " k=" << s.k << " n=" << s.n << " op=" << static_cast<int>(op);
        }
}

TEST(Products, PackedSymmetricOperandsReadAsFullMatrices) {
    const Eigen::MatrixXd s = test::RandomSymmetric(5, 8), b = RandomMatrix(5, 3, 9);
    // Only the lower triangle, j <= i, is written. The product must read an entry above the
    // diagonal, such as (1, 3), from its mirror (3, 1).
    Tmatrix packed("S", Tkind::HalfdSymmetric, 5, 5);
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= i; ++j) packed.Putij(i, j, s(i - 1, j - 1));
    EXPECT_LE((ToEigen(MultAB(packed, FromEigen(b))) - s * b).cwiseAbs().maxCoeff(), 1e-14);
}

}  // namespace
}  // namespace vek
