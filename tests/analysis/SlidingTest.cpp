/*
 * Checks the sliding of semilandmarks, from its building blocks to the whole procedure. A row of
 * the slider matrix names the landmark before, the slider and the landmark after; tangent
 * directions are made from it, and the target's sliders move along them to lower either the
 * squared distance to the reference or the bending energy held in BigL. SlideSemilandmarks
 * superimposes first and works on both specimens in place, so tests keep copies to compare with.
 * Expected values come from small figures worked by hand or from a projector computed with Eigen.
 */
#include "analysis/Sliding.h"

#include <gtest/gtest.h>

#include "TestShapes.h"
#include "analysis/Superimpose.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::Points;
using test::Shape;
using test::ToEigen;

Tmatrix Sliders(const std::vector<std::array<double, 3>>& rows) {
    // One row per slider and three columns; Putij counts from 1, the vectors from 0.
    Tmatrix m("Sliders matrix", Tkind::Rectangular, static_cast<int>(rows.size()), 3);
    for (int k = 0; k < static_cast<int>(rows.size()); ++k)
        for (int c = 0; c < 3; ++c) m.Putij(k + 1, c + 1, rows[k][c]);
    return m;
}

// Landmarks first..last slide between their neighbours.
Tmatrix Chain(int first, int last) {
    std::vector<std::array<double, 3>> rows;
    // Chain(2, 4) gives (1,2,3), (2,3,4) and (3,4,5), so neighbouring sliders serve as each
    // other's end points.
    for (int b = first; b <= last; ++b) rows.push_back({double(b - 1), double(b), double(b + 1)});
    return Sliders(rows);
}

TSetOfByte SetOf(const Tmatrix& sliders) {
    TSetOfByte s;
    for (int k = 1; k <= sliders.nRows(); ++k) {
        const double b = sliders.Getij(k, 2);
        // The range is tested before the cast, because converting a negative or far too large
        // double to an unsigned type is undefined. Bad sliders such as 0 and 2e9 are simply left
        // out of the set.
        if (b >= 1 && b <= 255) s.set(static_cast<std::size_t>(b));
    }
    return s;
}

// Points along a wavy curve, so that chords and segments all differ.
std::vector<Tcoords> Curve(int n, unsigned seed) {
    std::vector<Tcoords> p = test::RandomPoints(n, seed, 0.3);
    for (int i = 0; i < n; ++i) p[i] = {i + p[i].x, 3.0 * std::sin(i * 0.7) + p[i].y};
    return p;
}

Eigen::VectorXd Interleaved(const TSpecimen& s) {
    Eigen::VectorXd v(2 * s.nLM());
    // Landmark i fills places 2i-1 and 2i, counted from 1, which is the row order of BigL and of
    // the tangent matrices.
    for (int i = 0; i < s.nLM(); ++i) v.segment<2>(2 * i) << s.GetXY(i + 1).x, s.GetXY(i + 1).y;
    return v;
}

Eigen::MatrixXd Projector(const Eigen::MatrixXd& U, const Eigen::MatrixXd& L) {
    // The projection onto the columns of U in the metric L. With P this matrix, U'L(D - P D) = 0,
    // so taking P D off a difference D leaves no energy gradient along the tangents. U'LU must be
    // invertible.
    return U * (U.transpose() * L * U).inverse() * U.transpose() * L;
}

std::unique_ptr<TSpecimen> Copy(const TSpecimen& s) {
    std::unique_ptr<TSpecimen> c;
    s.CopyTo(c);
    return c;
}

double MaxDiff(const TSpecimen& a, const TSpecimen& b) {
    return (Interleaved(a) - Interleaved(b)).cwiseAbs().maxCoeff();
}

TEST(BuildBigL, BendingEnergyBlockOnBothCoordinates) {
    auto R = Shape(test::RandomPoints(9, 1));
    const Tmatrix big = BuildBigL(*R, vek::NoProgress());
    EXPECT_EQ(big.comment(), "BigL");
    EXPECT_EQ(big.kind(), Tkind::sSymmetric);
    ASSERT_EQ(big.nRows(), 18);
    const Eigen::MatrixXd B = test::EigenB(*R);
    const Eigen::MatrixXd G = ToEigen(big);
    // Relative to the largest entry, since the size of the bending-energy values depends on the
    // landmarks drawn.
    const double tol = 1e-10 * B.cwiseAbs().maxCoeff();
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            EXPECT_NEAR(G(2 * i, 2 * j), B(i, j), tol);
            EXPECT_NEAR(G(2 * i + 1, 2 * j + 1), B(i, j), tol);
            // x and y do not interact in bending energy, so these entries have to be exactly zero
            // and not merely small.
            EXPECT_EQ(G(2 * i, 2 * j + 1), 0.0);
            EXPECT_EQ(G(2 * i + 1, 2 * j), 0.0);
        }
    // Two landmarks in one place make two rows of the spline system equal, so it has no inverse.
    // The message counts landmarks from 1.
    auto twin = Shape({{0, 0}, {1, 0}, {0, 1}, {1, 0}});
    try {
        (void)BuildBigL(*twin, vek::NoProgress());
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Landmarks 2 and 4 are identical in position.");
    }
}

TEST(Tangents, ChordAndAdjacentDirectionsWithRoundedNumbers) {
    auto C = Shape({{0, 0}, {3, 4}, {3, 0}, {5, 5}, {5, 5}});
    // Row 2 names its slider 1.6 (2) and row 3 has coincident neighbours.
    const Tmatrix s = Sliders({{1, 2, 3}, {3, 1.6, 1}, {4, 3, 5}, {2.5, 5, 1}});
    const Tmatrix U = ChordTangents(4, 10, *C, s);
    EXPECT_EQ(U.comment(), "U matrix");
    ASSERT_EQ(U.nRows(), 10);
    ASSERT_EQ(U.nCols(), 4);
    // Column k holds the unit direction of slider k in the two rows of its landmark and zeros
    // elsewhere: landmark 5 starts at row 8, counted from 0. Coincident neighbours give a zero
    // direction instead of a division by zero. In the last row 2.5 counts as landmark 2; landmark
    // 3 would have given (-1, 0).
    Eigen::MatrixXd want = Eigen::MatrixXd::Zero(10, 4);
    want.block<2, 1>(2, 0) << 1, 0;        // (3,0) - (0,0)
    want.block<2, 1>(2, 1) << -1, 0;       // (0,0) - (3,0)
    want.block<2, 1>(4, 2) << 0, 0;        // neighbours coincide
    want.block<2, 1>(8, 3) << -0.6, -0.8;  // (0,0) - (3,4), row 2.5 rounds to 2
    EXPECT_LT((ToEigen(U) - want).cwiseAbs().maxCoeff(), 1e-15);

    const AdjacentPair<Tmatrix> adjacent = AdjacentTangents(4, 10, *C, s);
    const Tmatrix& U1 = adjacent.U1;
    const Tmatrix& U2 = adjacent.U2;
    EXPECT_EQ(U1.comment(), "U1 matrix");
    EXPECT_EQ(U2.comment(), "U2 matrix");
    // w1 points from the landmark before to the slider and w2 from the slider to the one after.
    // Slider 2 at (3,4) comes from (0,0) at distance 5, hence (0.6, 0.8), and goes on to (3,0),
    // hence (0, -1).
    Eigen::MatrixXd w1 = Eigen::MatrixXd::Zero(10, 4), w2 = w1;
    w1.block<2, 1>(2, 0) << 0.6, 0.8;                                    // before 1 -> slider 2
    w2.block<2, 1>(2, 0) << 0, -1;                                       // slider 2 -> after 3
    w1.block<2, 1>(2, 1) << 0, 1;                                        // 3 -> 2
    w2.block<2, 1>(2, 1) << -0.6, -0.8;                                  // 2 -> 1
    w1.block<2, 1>(4, 2) << -2 / std::sqrt(29.0), -5 / std::sqrt(29.0);  // 4 -> 3
    w2.block<2, 1>(4, 2) << 2 / std::sqrt(29.0), 5 / std::sqrt(29.0);    // 3 -> 5
    w1.block<2, 1>(8, 3) << 2 / std::sqrt(5.0), 1 / std::sqrt(5.0);      // 2 -> 5
    w2.block<2, 1>(8, 3) << -1 / std::sqrt(2.0), -1 / std::sqrt(2.0);    // 5 -> 1
    EXPECT_LT((ToEigen(U1) - w1).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_LT((ToEigen(U2) - w2).cwiseAbs().maxCoeff(), 1e-15);

    // A zero-length segment: slider on top of its predecessor.
    const Tmatrix z = Sliders({{4, 5, 1}});
    const AdjacentPair<Tmatrix> zero = AdjacentTangents(1, 10, *C, z);
    EXPECT_EQ(zero.U1.Getij(9, 1), 0.0);
    EXPECT_EQ(zero.U1.Getij(10, 1), 0.0);
}

struct BadSliders {
    const char* name;
    unsigned method;
    // Used as the second row after a valid first one, which is why the matrix messages name column
    // 2.
    std::array<double, 3> row;
    const char* message;
};

class SlideBadSliders : public ::testing::TestWithParam<BadSliders> {};

TEST_P(SlideBadSliders, RaiseTheSubscriptErrorAndChangeNothing) {
    const BadSliders& c = GetParam();
    auto R = Shape(Curve(5, 3));
    auto T = test::Jitter(*R, 0.2, 4);
    // Exact copies, so that the comparison at the end can ask for a difference of zero.
    const auto r0 = Copy(*R), t0 = Copy(*T);
    const Tmatrix s = Sliders({{1, 2, 3}, c.row});
    const Tmatrix big = BuildBigL(*R, vek::NoProgress());
    try {
        // The bad row has to be found before the first superimposition alters R or T.
        SlideSemilandmarks(c.method, *R, *T, s, &big, SetOf(s), vek::NoProgress());
        FAIL() << c.name;
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(MaxDiff(*R, *r0), 0.0);
    EXPECT_EQ(MaxDiff(*T, *t0), 0.0);
}

// Slider b writes its x to row 2b - 1, which explains the numbers in the messages: 7 gives 13, 0
// gives -1, and 2e9 gives 3999999999, beyond 32 bits. 1e12 is refused earlier, on conversion to a
// whole number. The adjacent methods read the slider's own coordinates first, so there the error
// comes from the specimen. The function at the end turns the case names into test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlideBadSliders,
    ::testing::Values(
        BadSliders{"chord_slider", 1, {3, 7, 4}, "subscript out of bounds in\nTMatrix.Putij: 13 2. comment = U matrix"},
        BadSliders{
            "chord_slider_be", 2, {3, 0, 4}, "subscript out of bounds in\nTMatrix.Putij: -1 2. comment = U matrix"},
        BadSliders{"chord_neighbour", 2, {9, 4, 5}, "subscript out of bounds in\nTSpecimen.getXY: 9"},
        BadSliders{"huge_slider",
                   2,
                   {3, 2e9, 4},
                   "subscript out of bounds in\nTMatrix.Putij: 3999999999 2. comment = U matrix"},
        BadSliders{"beyond_32_bits",
                   1,
                   {3, 1e12, 4},
                   "Range check error: 1000000000000 is beyond the range of a whole number"},
        BadSliders{"adjacent_slider", 3, {3, 6, 4}, "subscript out of bounds in\nTSpecimen.getXY: 6"},
        BadSliders{"adjacent_after", 4, {3, 4, 6}, "subscript out of bounds in\nTSpecimen.getXY: 6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlidingProjector, MatchesItsDefinitionAndLeavesNoEnergyAlongTheTangents) {
    const int n = 14;
    auto R = Shape(Curve(n, 5));
    auto T = test::Jitter(*R, 0.3, 6);
    // The first and last landmarks are no sliders, since they lack a neighbour on one side.
    const Tmatrix s = Chain(2, n - 1);
    const Tmatrix U = ChordTangents(s.nRows(), 2 * n, *T, s);
    const Tmatrix big = BuildBigL(*R, vek::NoProgress());
    const Tmatrix P = SlidingProjector(U, big, vek::NoProgress());
    const Eigen::MatrixXd u = ToEigen(U), L = ToEigen(big), p = ToEigen(P);
    const Eigen::MatrixXd want = Projector(u, L);
    // The tolerance follows the largest entry of the projector, because the inversion loses digits
    // in proportion.
    EXPECT_LT((p - want).cwiseAbs().maxCoeff(), 1e-9 * want.cwiseAbs().maxCoeff());
    const Eigen::VectorXd D = Interleaved(*T) - Interleaved(*R);
    // The energy gradient along the tangents after a full step; zero means that no slider can
    // lower the energy by moving further. It is judged against its value before the step.
    const Eigen::VectorXd rest = u.transpose() * L * (D - p * D);
    EXPECT_LT(rest.cwiseAbs().maxCoeff(), 1e-9 * (u.transpose() * L * D).cwiseAbs().maxCoeff());
}

TEST(SlideChordMinD2, MovesAlongTheChordUntilPerpendicular) {
    auto R = Shape({{0, 0}, {1, 0.5}, {2, 0}, {3, 1}});
    auto T = Shape({{0, 0}, {1.3, 0.8}, {2, 0}, {3, 1}});
    const Tmatrix s = Sliders({{1, 2, 3}});
    // The chord from landmark 1 to 3 is (1, 0) and the slider is off by (0.3, 0.3). Its part along
    // the chord, 0.3, is taken off, so x goes from 1.3 to 1.0 and y is not touched.
    SlideChordMinD2(*T, *R, ChordTangentList(1, 8, *T, s));
    EXPECT_NEAR(T->GetXY(2).x, 1.0, 1e-15);  // horizontal chord: only x moves, onto R's x
    EXPECT_EQ(T->GetXY(2).y, 0.8);
    auto T2 = Shape({{0, 0}, {1.3, 0.8}, {0, 0}, {3, 1}});
    SlideChordMinD2(*T2, *R, ChordTangentList(1, 8, *T2, s));
    EXPECT_EQ(T2->GetXY(2).x, 1.3);  // coincident neighbours: no tangent, no move
    EXPECT_EQ(T2->GetXY(2).y, 0.8);
}

struct AdjacentCase {
    const char* name;
    // Unit direction of the second segment; the first is (1, 0) in all cases.
    SliderTangent u2;
    Tcoords t;     // slider of T; R's slider is at the origin
    Tcoords want;  // slider afterwards
    // When the slider moves along U2, that direction is also written into U1. Method 4 relies on
    // this: it takes the chosen directions from U1 for the bending-energy step.
    bool alongU2;  // U1 takes u2
};

class SlideAdjacent : public ::testing::TestWithParam<AdjacentCase> {};

TEST_P(SlideAdjacent, ChoosesTheSegmentByTheRule) {
    const AdjacentCase& c = GetParam();
    // With R's slider at the origin, the difference d is just the position of T's slider.
    auto R = Shape({{-1, -1}, {0, 0}});
    auto T = Shape({{-1, -1}, c.t});
    SliderTangents U1 = {{2, 1.0, 0.0}}, U2 = {{2, c.u2.ux, c.u2.uy}};
    // If e1 and e2 have the same sign, the smaller in size wins and a tie goes to u2. With
    // opposite signs, a positive e1 picks u1 and a negative one u2. In second_case e2 = -0.18 +
    // 0.68 = 0.5, so the slider moves by -0.5 * (0.6, 0.8) from (-0.3, 0.85) to (-0.6, 0.45).
    SlideAdjacentMinD2(*T, *R, U1, U2);
    EXPECT_NEAR(T->GetXY(2).x, c.want.x, 1e-15) << c.name;
    EXPECT_NEAR(T->GetXY(2).y, c.want.y, 1e-15) << c.name;
    EXPECT_EQ(U1[0].ux, c.alongU2 ? c.u2.ux : 1.0) << c.name;
    EXPECT_EQ(U1[0].uy, c.alongU2 ? c.u2.uy : 0.0) << c.name;
}

// u1 = (1, 0) throughout; e1 = d.u1, e2 = d.u2 with d the slider's difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlideAdjacent,
    ::testing::Values(
        AdjacentCase{"same_sign_smaller_u1", {2, 0.6, 0.8}, {0.2, 0.475}, {0.0, 0.475}, false},  // e1 .2, e2 .5
        AdjacentCase{"first_case", {2, 0.6, 0.8}, {0.3, -0.6}, {0.0, -0.6}, false},              // e1 .3, e2 -.3
        AdjacentCase{"second_case", {2, 0.6, 0.8}, {-0.3, 0.85}, {-0.6, 0.45}, true},            // e1 -.3, e2 .5
        AdjacentCase{"same_sign_smaller_u2", {2, 0.0, 1.0}, {0.9, 0.4}, {0.9, 0.0}, true},       // e1 .9, e2 .4
        AdjacentCase{"tie_takes_u2", {2, 0.0, 1.0}, {-0.5, -0.5}, {-0.5, 0.0}, true}),           // e1 = e2 = -.5
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlideMinBE, LeavesNoEnergyAlongTheTangents) {
    const int n = 30;
    auto R = Shape(Curve(n, 7));
    auto T = test::Jitter(*R, 0.2, 8);
    const Tmatrix s = Chain(2, n - 1);
    const Tmatrix big = BuildBigL(*R, vek::NoProgress());
    const Tmatrix U = ChordTangents(s.nRows(), 2 * n, *T, s);
    // Taken before the slide, which changes T; it supplies the starting gradient that the
    // remaining one is measured against.
    const Eigen::VectorXd D = Interleaved(*T) - Interleaved(*R);
    SlideMinBE(*T, *R, ChordTangentList(s.nRows(), 2 * n, *T, s), big, SetOf(s), vek::NoProgress());
    const Eigen::MatrixXd u = ToEigen(U), L = ToEigen(big);
    const Eigen::VectorXd rest = u.transpose() * L * (Interleaved(*T) - Interleaved(*R));
    EXPECT_LT(rest.cwiseAbs().maxCoeff(), 1e-9 * (u.transpose() * L * D).cwiseAbs().maxCoeff());
    EXPECT_EQ(T->GetXY(1).x, R->GetXY(1).x + D(0)) << "end points stay";
    EXPECT_EQ(T->GetXY(n).y, R->GetXY(n).y + D(2 * n - 1));
}

TEST(SlideMinBE, OnlyMembersOfTheSliderSetMove) {
    const int n = 260;  // landmark 257 lies beyond the set's range
    auto R = Shape(Curve(n, 7));
    auto T = test::Jitter(*R, 0.2, 8);
    std::vector<std::array<double, 3>> rows;
    // Every third landmark from 2 to 257 slides, so no slider is the neighbour of another.
    for (int b = 2; b < n; b += 3) rows.push_back({double(b - 1), double(b), double(b + 1)});
    ASSERT_EQ(rows.back()[1], 257.0);
    const Tmatrix s = Sliders(rows);
    // SetOf leaves out 257, whose tangent is nevertheless in the list passed below.
    TSetOfByte set = SetOf(s);
    set.reset(5);  // a slider left out of the set stays too
    const Tmatrix big = BuildBigL(*R, vek::NoProgress());
    const auto t0 = Copy(*T);
    SlideMinBE(*T, *R, ChordTangentList(s.nRows(), 2 * n, *T, s), big, set, vek::NoProgress());
    for (int i = 1; i <= n; ++i) {
        const bool moved = T->GetXY(i).x != t0->GetXY(i).x || T->GetXY(i).y != t0->GetXY(i).y;
        // The test on 255 comes first, so set.test is not asked about landmarks above its range.
        // Exact comparison makes even a tiny move count.
        EXPECT_EQ(moved, i <= 255 && set.test(i)) << i;
    }
}

void Superimpose(TSpecimen& T, TSpecimen& R) {
    // SuperimposeScaled returns T at the size cos(angle), so T is normalised again to unit size.
    // It also normalises the specimens it is given, which is how R ends up centred and scaled.
    SuperimposeScaled(T, R)->xy()->CopyTo(*T.xy());
    T.Normalize();
}

TEST(SlideSemilandmarks, TargetEqualToReferenceEndsAsTheNormalisedReference) {
    // With equal shapes there is no difference to slide away, so all four methods have to end in
    // the same place.
    for (unsigned method : {1u, 2u, 3u, 4u}) {
        auto R = Shape(Curve(8, 9));
        auto T = Copy(*R);
        auto want = Copy(*R);
        want->Normalize();
        const Tmatrix s = Chain(2, 7);
        const Tmatrix big = BuildBigL(*R, vek::NoProgress());
        SlideSemilandmarks(method, *R, *T, s, &big, SetOf(s), vek::NoProgress());
        EXPECT_LT(MaxDiff(*T, *want), 1e-12) << method;
        EXPECT_LT(MaxDiff(*R, *want), 1e-15) << method;
    }
}

// Methods 2 and 4 against the projector computed by Eigen from its
// definition, on the configurations after the first superimposition.
TEST(SlideSemilandmarks, MinimumBendingEnergyMethodsFollowTheProjector) {
    const int n = 16;
    for (unsigned method : {2u, 4u}) {
        auto R = Shape(Curve(n, 10));
        auto T = test::Similar(*test::Jitter(*R, 0.4, 11), 0.3, 2.0, 5, 5);
        // Two landmarks at either end stay fixed.
        const Tmatrix s = Chain(3, n - 2);
        // Made from R before it is normalised. A change of size multiplies the bending-energy
        // matrix by a constant, which cancels in the projector, so this BigL still fits the scaled
        // R.
        const Tmatrix big = BuildBigL(*R, vek::NoProgress());

        auto r1 = Copy(*R), t1 = Copy(*T);
        Superimpose(*t1, *r1);
        // One column for each slider. Method 2 replaces the matrix as a whole, method 4 fills in
        // the two entries of each slider.
        Tmatrix U("U", Tkind::Rectangular, 2 * n, s.nRows());
        if (method == 2) {
            U = ChordTangents(s.nRows(), 2 * n, *t1, s);
        } else {
            AdjacentPair<SliderTangents> t = AdjacentTangentLists(s.nRows(), 2 * n, *t1, s);
            // Method 4 first slides by distance; this moves t1 and leaves the chosen directions in
            // t.U1. The bending-energy step has to start from the moved points, so D is computed
            // afterwards.
            SlideAdjacentMinD2(*t1, *r1, t.U1, t.U2);
            for (int k = 0; k < s.nRows(); ++k) {
                U.Putij(2 * t.U1[k].landmark - 1, k + 1, t.U1[k].ux);
                U.Putij(2 * t.U1[k].landmark, k + 1, t.U1[k].uy);
            }
        }
        const Eigen::MatrixXd u = ToEigen(U), L = ToEigen(big);
        const Eigen::VectorXd D = Interleaved(*t1) - Interleaved(*r1);
        const Eigen::VectorXd slid = Interleaved(*t1) - Projector(u, L) * D;
        EXPECT_LT((u.transpose() * L * (slid - Interleaved(*r1))).cwiseAbs().maxCoeff(),
                  1e-9 * (u.transpose() * L * D).cwiseAbs().maxCoeff());
        // Landmark i counted from 1 lies at 2i - 2 and 2i - 1 counted from 0.
        for (int i = 1; i <= n; ++i) t1->PutXY(i, {slid(2 * i - 2), slid(2 * i - 1)});
        // Sliding changes centroid and size, so the expected result needs a second
        // superimposition.
        Superimpose(*t1, *r1);

        SlideSemilandmarks(method, *R, *T, s, &big, SetOf(s), vek::NoProgress());
        EXPECT_LT(MaxDiff(*T, *t1), 1e-10) << method;
        EXPECT_LT(MaxDiff(*R, *r1), 1e-15) << method;
        // Some difference has to remain; if T had ended on R, the comparison would say little
        // about the method.
        EXPECT_GT((Interleaved(*T) - Interleaved(*R)).norm(), 1e-3);
    }
}

TEST(SlideSemilandmarks, SingularTangentSystemLeavesTheFirstSuperimposition) {
    auto R = Shape(Curve(6, 12));
    auto T = test::Jitter(*R, 0.3, 13);
    T->PutXY(5, T->GetXY(3));  // slider 4 has coincident neighbours in T
    T->Centroids();
    // The chord of slider 4 runs between two equal points, so its tangent is zero. That puts a
    // zero row and column into U'LU, which then cannot be inverted.
    const Tmatrix s = Sliders({{1, 2, 3}, {3, 4, 5}});
    const Tmatrix big = BuildBigL(*R, vek::NoProgress());
    auto r1 = Copy(*R), t1 = Copy(*T);
    Superimpose(*t1, *r1);
    try {
        SlideSemilandmarks(2, *R, *T, s, &big, SetOf(s), vek::NoProgress());
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "LUDCMP: Problem in calculation - matrix is singular");
    }
    // Unlike a bad slider number, this error shows up after the first superimposition, so both
    // specimens stay in that state and are not restored.
    EXPECT_LT(MaxDiff(*T, *t1), 1e-15);
    EXPECT_LT(MaxDiff(*R, *r1), 1e-15);
}

TEST(SlideSemilandmarks, OtherMethodsOnlySuperimpose) {
    auto R = Shape(Curve(6, 14));
    auto T = test::Jitter(*R, 0.3, 15);
    auto r1 = Copy(*R), t1 = Copy(*T);
    Superimpose(*t1, *r1);
    // 7 is none of the four methods, so nothing slides and the missing BigL does no harm.
    SlideSemilandmarks(7, *R, *T, Chain(2, 5), nullptr, {}, vek::NoProgress());
    EXPECT_LT(MaxDiff(*T, *t1), 1e-12);
    try {
        // The same missing matrix is an error once a bending-energy method asks for it.
        SlideSemilandmarks(2, *R, *T, Chain(2, 5), nullptr, {}, vek::NoProgress());
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Sliding method 2 needs the BigL matrix.");
    }
}

}  // namespace
}  // namespace vek
