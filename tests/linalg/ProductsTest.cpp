/*
 * Checks the three matrix products A*B, At*B and A*Bt against small hand-worked integers and
 * against Eigen. An Op value selects the product, and both Multiply overloads and Expected switch
 * on it, so one table of shapes or errors can drive all three. Passing a unique_ptr tests results
 * that the product creates and names; passing a Tmatrix tests results the caller supplies, whose
 * name, kind and surplus cells have to survive. Getij and Putij count from 1 but Eigen and plain
 * arrays from 0, so indices shift by one between the two.
 */
#include "linalg/Products.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestUtil.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::FromEigen;
using test::FromRows;
using test::RandomMatrix;
using test::ToEigen;

enum class Op { AB, AtB, ABt };

void Multiply(Op op, const Tmatrix& a, const Tmatrix& b, std::unique_ptr<Tmatrix>& c) {
    switch (op) {
        case Op::AB: MultAB(a, b, c); break;
        case Op::AtB: MultAtB(a, b, c); break;
        case Op::ABt: MultABt(a, b, c); break;
    }
}

void Multiply(Op op, const Tmatrix& a, const Tmatrix& b, Tmatrix& c) {
    switch (op) {
        case Op::AB: MultAB(a, b, c); break;
        case Op::AtB: MultAtB(a, b, c); break;
        case Op::ABt: MultABt(a, b, c); break;
    }
}

// The default branch serves ABt and also gives the function a return value on every path.
Eigen::MatrixXd Expected(Op op, const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
    switch (op) {
        case Op::AB: return a * b;
        case Op::AtB: return a.transpose() * b;
        default: return a * b.transpose();
    }
}

TEST(Products, SizeRulesNamesAndErrorsOfTheTwoByThreePair) {
    const Tmatrix a = FromRows({{1, 2, 3}, {4, 5, 6}});
    // Both matrices are 2 x 3, so A*B fails (3 columns against 2 rows), while At*B is 3 x 3 and
    // A*Bt is 2 x 2.
    const Tmatrix b = FromRows({{1, 0, -1}, {2, 1, 0}});

    std::unique_ptr<Tmatrix> c;
    try {
        MultAB(a, b, c);
        FAIL() << "no exception";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Matrix operation (A*B) not defined");
    }
    // The pointer has to be null still, because the next call reuses it to check what a newly
    // created result looks like.
    EXPECT_EQ(c, nullptr) << "nothing is created on a size error";

    MultAtB(a, b, c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->comment(), "At*B=C");
    EXPECT_EQ(c->kind(), Tkind::Rectangular);
    EXPECT_EQ(c->nRows(), 3);
    EXPECT_EQ(c->nCols(), 3);
    // Element (1,1) is 1*1 + 4*2 = 9 and element (3,3) is 3*(-1) + 6*0 = -3. Small integers are
    // exact in double, so EXPECT_EQ needs no tolerance.
    const double atb[3][3] = {{9, 4, -1}, {12, 5, -2}, {15, 6, -3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(c->Getij(i + 1, j + 1), atb[i][j]) << i << "," << j;

    std::unique_ptr<Tmatrix> d;
    MultABt(a, b, d);
    EXPECT_EQ(d->comment(), "A*Bt=C");
    EXPECT_EQ(d->nRows(), 2);
    EXPECT_EQ(d->nCols(), 2);
    // Row 1 of A with row 1 of B gives 1*1 + 2*0 + 3*(-1) = -2. The unequal off-diagonal pair, 4
    // and -2, would expose a transposed result.
    EXPECT_EQ(d->Getij(1, 1), -2);
    EXPECT_EQ(d->Getij(1, 2), 4);
    EXPECT_EQ(d->Getij(2, 1), -2);
    EXPECT_EQ(d->Getij(2, 2), 13);

    std::unique_ptr<Tmatrix> e;
    MultAB(a, FromRows({{1}, {1}, {1}}), e);
    EXPECT_EQ(e->comment(), "A*B=C");
    EXPECT_EQ(e->nRows(), 2);
    EXPECT_EQ(e->nCols(), 1);
    EXPECT_EQ(e->Getij(2, 1), 15);
}

TEST(Products, MismatchLeavesASuppliedResultUntouched) {
    // The 2 x 3 and 3 x 2 pair in the last two cases would be valid for A*B, so a size check that
    // ignored the transposition would let them through.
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
        Tmatrix out = FromRows({{7, 7}, {7, 7}}, "out");
        try {
            Multiply(c.op, a, b, out);
            ADD_FAILURE() << c.message;
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(out.Getij(1, 1), 7);
        EXPECT_EQ(out.Getij(2, 2), 7);
    }
}

TEST(Products, SuppliedResultKeepsNameKindAndCellsOutsideTheProduct) {
    const Tmatrix a = FromRows({{1, 2}, {3, 4}});
    const Tmatrix b = FromRows({{0, 1}, {1, 0}});
    // The result is larger than the 2 x 2 product and has another kind than the operands, so the
    // third row and column show whether anything outside the product is written.
    Tmatrix c("keep me", Tkind::sSymmetric, 3, 3);
    test::Fill(c, -5);
    MultAB(a, b, c);
    EXPECT_EQ(c.comment(), "keep me");
    EXPECT_EQ(c.kind(), Tkind::sSymmetric);
    // Multiplying by b swaps the columns of a: row (1, 2) becomes (2, 1).
    EXPECT_EQ(c.Getij(1, 1), 2);
    EXPECT_EQ(c.Getij(1, 2), 1);
    EXPECT_EQ(c.Getij(2, 1), 4);
    EXPECT_EQ(c.Getij(2, 2), 3);
    EXPECT_EQ(c.Getij(3, 3), -5);
    EXPECT_EQ(c.Getij(1, 3), -5);

    // A result that is already there is overwritten, not accumulated into.
    std::unique_ptr<Tmatrix> p;
    MultAB(a, b, p);
    Tmatrix* first = p.get();
    MultAB(a, b, p);
    // The same address shows that an existing object is reused; adding to the old contents would
    // make element (2,1) 8 instead of 4.
    EXPECT_EQ(p.get(), first);
    EXPECT_EQ(p->Getij(2, 1), 4);
}

TEST(Products, AgreeWithEigenAcrossBlockEdges) {
    // Sizes straddle the register tile (6 x 4), the row blocks and the
    // 256-term blocks of the kernel.
    const struct {
        // The product is m x n and each element sums k terms. With k = 0 the sum is empty, so {5,
        // 0, 3} must give a 5 x 3 matrix of zeros.
        int m, k, n;
    } shapes[] = {{1, 1, 1},     {7, 5, 3},       {6, 4, 4},        {13, 300, 9},
                  {97, 33, 130}, {250, 257, 11},  {5, 0, 3},        {263, 520, 35}};
    unsigned seed = 10;
    for (const auto& s : shapes)
        for (Op op : {Op::AB, Op::AtB, Op::ABt}) {
            // The operand that will be transposed is drawn with its dimensions swapped, so all
            // three operations yield m x n from k terms.
            const Eigen::MatrixXd a = op == Op::AtB ? RandomMatrix(s.k, s.m, ++seed) : RandomMatrix(s.m, s.k, ++seed);
            const Eigen::MatrixXd b = op == Op::ABt ? RandomMatrix(s.n, s.k, ++seed) : RandomMatrix(s.k, s.n, ++seed);
            std::unique_ptr<Tmatrix> c;
            Multiply(op, FromEigen(a), FromEigen(b), c);
            const Eigen::MatrixXd want = Expected(op, a, b);
            ASSERT_EQ(c->nRows(), want.rows());
            ASSERT_EQ(c->nCols(), want.cols());
            // Rounding error grows with the number of terms, so the bound does too: 5.21e-10 for k
            // = 520. The added 1 keeps it above zero for k = 0.
            EXPECT_LE((ToEigen(*c) - want).cwiseAbs().maxCoeff(), 1e-12 * (1 + s.k))
                << "m=" << s.m << " k=" << s.k << " n=" << s.n << " op=" << static_cast<int>(op);
            // A supplied result's old numbers are never read.
            Tmatrix given("given", Tkind::Rectangular, s.m, s.n);
            // NaN survives both addition and multiplication by zero, so a single read of an old
            // cell would show up in the result.
            test::Fill(given, std::nan(""));
            Multiply(op, FromEigen(a), FromEigen(b), given);
            // Exact equality requires the created and the supplied result to come out of the same
            // arithmetic, not just close to each other.
            EXPECT_EQ(ToEigen(given), ToEigen(*c)) << "m=" << s.m << " k=" << s.k << " n=" << s.n;
        }
}

TEST(Products, ResultMayBeOneOfTheOperands) {
    const Eigen::MatrixXd a = RandomMatrix(9, 9, 3), b = RandomMatrix(9, 9, 4);
    Tmatrix ta = FromEigen(a);
    // The result is also the left operand. Writing elements while later ones still need the old
    // values would spoil the product; the expected value uses the Eigen copy, which stays
    // unchanged.
    MultAB(ta, FromEigen(b), ta);
    EXPECT_LE((ToEigen(ta) - a * b).cwiseAbs().maxCoeff(), 1e-13);
    Tmatrix tb = FromEigen(b);
    MultAtB(FromEigen(a), tb, tb);
    EXPECT_LE((ToEigen(tb) - a.transpose() * b).cwiseAbs().maxCoeff(), 1e-13);
}

TEST(Products, PackedSymmetricOperandsReadAsFullMatrices) {
    const Eigen::MatrixXd s = test::RandomSymmetric(5, 8), b = RandomMatrix(5, 3, 9);
    Tmatrix packed("S", Tkind::HalfdSymmetric, 5, 5);
    // Only the lower triangle is put: (4,2) is written, (2,4) is not. The product has to read both
    // as the same number to match the full s.
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= i; ++j) packed.Putij(i, j, s(i - 1, j - 1));
    std::unique_ptr<Tmatrix> c;
    MultAB(packed, FromEigen(b), c);
    EXPECT_LE((ToEigen(*c) - s * b).cwiseAbs().maxCoeff(), 1e-14);
}

TEST(Products, TooSmallResultRaisesTheSubscriptError) {
    const Tmatrix a = FromRows({{1, 2}, {3, 4}, {5, 6}});
    const Tmatrix b = FromRows({{1, 0}, {0, 1}});
    // The product is 3 x 2, so the third row has no place in this result.
    Tmatrix shortC("short", Tkind::Rectangular, 2, 2);
    try {
        MultAB(a, b, shortC);
        FAIL() << "no exception";
    } catch (const EvekException& e) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("subscript out of bounds in\n", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("short"), std::string::npos) << e.what();
    }
    // The rows that fit were written before the element that did not.
    EXPECT_EQ(shortC.Getij(1, 1), 1);
    // b is the identity, so the rows that fit are simply the first two rows of a.
    EXPECT_EQ(shortC.Getij(2, 2), 4);

    Tmatrix narrow("narrow", Tkind::Rectangular, 3, 1);
    EXPECT_THROW(MultAB(a, b, narrow), EvekException);
}

}  // namespace
}  // namespace vek
