/*
 * Checks that the descending sorts carry an index vector along with the values, so that entry k of
 * the index gives the 1-based original position of the value ranked k. Values and Identity build
 * the inputs, and the List overloads copy results into std::vector so whole sequences can be
 * compared. SortDescending moves the values as well, while SortIndexDescending must leave them
 * alone and still produce the same index. The last test covers the scalar helpers.
 */
#include "linalg/Sort.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/EvekException.h"
#include "linalg/ScalarMath.h"

namespace vek {
namespace {

TVect Values(const std::vector<double>& v) {
    TVect t(static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) t.Puti(static_cast<int>(i) + 1, v[i]);
    return t;
}

TiVect Identity(int n) {
    TiVect t(n);
    for (int i = 1; i <= n; ++i) t.Puti(i, i);
    return t;
}

std::vector<double> List(const TVect& v) {
    std::vector<double> out;
    for (int i = 1; i <= v.n(); ++i) out.push_back(v.geti(i));
    return out;
}

std::vector<int> List(const TiVect& v) {
    std::vector<int> out;
    for (int i = 1; i <= v.n(); ++i) out.push_back(v.geti(i));
    return out;
}

TEST(SortDescending, SmallCasesIncludingTheHeapOrderOfTies) {
    // In the first case 3 came from position 2, 2 from position 3 and 1 from position 1, hence the
    // index {2, 3, 1}.
    const struct {
        std::vector<double> values;
        std::vector<double> sorted;
        std::vector<int> index;
    } cases[] = {
        {{1, 3, 2}, {3, 2, 1}, {2, 3, 1}},
        {{5}, {5}, {1}},
        {{1, 2}, {2, 1}, {2, 1}},
        // Ties come out in the heap's order, not in the original order.
        {{2, 2, 1}, {2, 2, 1}, {2, 1, 3}},
        {{1, 2, 2}, {2, 2, 1}, {2, 3, 1}},
        {{4, 4, 4, 4}, {4, 4, 4, 4}, {2, 3, 4, 1}},
    };
    for (const auto& c : cases) {
        TVect v = Values(c.values);
        TiVect idx = Identity(v.n());
        SortDescending(v, idx, v.n());
        EXPECT_EQ(List(v), c.sorted);
        EXPECT_EQ(List(idx), c.index);
    }
}

TEST(SortDescending, RandomValuesWithTiesStayAPermutation) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> small(0, 9);
    for (int n : {2, 3, 10, 101, 500}) {
        std::vector<double> orig(n);
        // Only ten different values occur, so the longer vectors are bound to contain ties.
        // Multiples of 0.5 are exact in double.
        for (double& x : orig) x = small(gen) * 0.5;
        TVect v = Values(orig);
        TiVect idx = Identity(n);
        SortDescending(v, idx, n);
        // The extra element lets the 1-based positions serve directly as subscripts; element 0
        // stays unused.
        std::vector<bool> seen(n + 1, false);
        for (int k = 1; k <= n; ++k) {
            if (k > 1) {
                EXPECT_GE(v.geti(k - 1), v.geti(k));
            }
            const int from = idx.geti(k);
            // These bounds are asserted rather than expected because from is used as a subscript
            // just below.
            ASSERT_GE(from, 1);
            ASSERT_LE(from, n);
            // n positions within 1..n and without a repeat make a permutation, so no entry is lost
            // or doubled.
            EXPECT_FALSE(seen[from]);
            seen[from] = true;
            EXPECT_EQ(v.geti(k), orig[from - 1]);
        }
    }
}

TEST(SortDescending, OnlyTheFirstNEntriesMove) {
    TVect v = Values({1, 2, 3, 0, 9});
    TiVect idx = Identity(5);
    SortDescending(v, idx, 3);
    // The 9 is the largest value but lies beyond n = 3, so it has to stay last.
    EXPECT_EQ(List(v), (std::vector<double>{3, 2, 1, 0, 9}));
    EXPECT_EQ(List(idx), (std::vector<int>{3, 2, 1, 4, 5}));
    TiVect shortIdx(2);
    EXPECT_THROW(SortDescending(v, shortIdx, 3), EvekException);
}

TEST(SortIndexDescending, LeavesValuesAndWorksForOneHundredFifty) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-5, 5);
    std::vector<double> orig(150);
    for (double& x : orig) x = u(gen);
    orig[20] = orig[90];  // one tie
    const TVect v = Values(orig);
    TiVect idx = Identity(150);
    SortIndexDescending(v, idx, 150);
    EXPECT_EQ(List(v), orig);

    TVect sorted = Values(orig);
    TiVect sameMoves = Identity(150);
    SortDescending(sorted, sameMoves, 150);
    // Equal index lists mean that both sorts also order the tied positions 21 and 91 alike.
    EXPECT_EQ(List(idx), List(sameMoves));
}

TEST(ScalarMath, SignMaxAndPythag) {
    // sign is the magnitude of a with the sign of b, where a zero b counts as positive, even -0.0:
    // (-3, -0.0) gives 3.
    const struct {
        double a, b, sign, max;
    } cases[] = {
        {3, 1, 3, 3}, {3, -1, -3, 3}, {-3, 0, 3, 0}, {-3, -0.0, 3, -0.0}, {-2, -7, -2, -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignOf(c.a, c.b), c.sign) << c.a << " " << c.b;
        EXPECT_EQ(MaxOf(c.a, c.b), c.max) << c.a << " " << c.b;
    }
    EXPECT_EQ(Pythag(3, 4), 5);
    EXPECT_EQ(Pythag(-4, 3), 5);
    EXPECT_EQ(Pythag(0, 0), 0);
    EXPECT_EQ(Pythag(0, -2), 2);
    // Squaring 3e200 directly would overflow to infinity, and squaring 3e-200 would vanish to
    // zero, so the helper has to scale before it squares.
    EXPECT_DOUBLE_EQ(Pythag(3e200, 4e200), 5e200);
    EXPECT_DOUBLE_EQ(Pythag(3e-200, 4e-200), 5e-200);
}

}  // namespace
}  // namespace vek
