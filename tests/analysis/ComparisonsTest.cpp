/*
 * Checks Procrustes distances, angles and bending energies against values worked out by hand,
 * direct definitions and exact zeros. Some tests call ProcrustesDistance on two shapes; others
 * fill a Data fixture with specimens and run CompareSpecimens, which writes a row per specimen
 * and, in complete runs over several specimens, pair matrices into a ComparisonResult. Shapes go
 * through test::Similar because turning, scaling and shifting must not change a distance or an
 * angle. The failure tests also look at what the result still holds after the exception.
 */
#include "analysis/Comparisons.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

#include "TestShapes.h"
#include "analysis/BendingEnergy.h"
#include "core/EvekException.h"
#include "linalg/Threads.h"

namespace vek {
namespace {

using test::Shape;
using cplx = std::complex<double>;

const std::vector<Tcoords> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Centred triangles of unit size at Procrustes angle a from the equilateral one.
std::unique_ptr<TSpecimen> Triangle(double a) {
    // w is a cube root of unity, so u runs round the equilateral triangle one way and v the other.
    // Both sum to zero and are orthogonal complex vectors of squared length 3. After the division
    // by sqrt(3) the mixture is therefore centred and of size 1 whatever a is, and its product
    // with u / sqrt(3) is cos(a): for a from 0 to pi / 2 the angle to Triangle(0) is a itself.
    const cplx w = std::polar(1.0, 2 * M_PI / 3);
    const cplx u[] = {1.0, w, w * w}, v[] = {1.0, w * w, w};
    std::vector<Tcoords> p;
    for (int k = 0; k < 3; ++k) {
        const cplx z = (std::cos(a) * u[k] + std::sin(a) * v[k]) / std::sqrt(3.0);
        p.push_back({z.real(), z.imag()});
    }
    return Shape(p);
}

// The braced lists in the tests fill these fields by position, so changing their order changes the
// cases.
struct Move {
    double angle, scale, tx, ty;
};

TEST(ProcrustesDistance, TrianglesAtAKnownAngleWhereverTheyLie) {
    const auto A = Triangle(0.0), B = Triangle(M_PI / 6);
    for (const Move& ma : {Move{0, 1, 0, 0}, Move{1.0, 3.0, 5, -5}, Move{-2.5, 0.01, 100, 0}})
        for (const Move& mb : {Move{0, 1, 0, 0}, Move{0.4, 20.0, -3, 7}}) {
            auto a = test::Similar(*A, ma.angle, ma.scale, ma.tx, ma.ty);
            auto b = test::Similar(*B, mb.angle, mb.scale, mb.tx, mb.ty);
            const auto [d, rho] = ProcrustesDistance(*a, *b);
            // At unit size the distance left after the best rotation is the chord 2 sin(rho / 2);
            // rho = pi / 6 gives 2 sin(15 degrees) = 0.5176.
            EXPECT_NEAR(d, 0.517638090205, 1e-11);
            EXPECT_NEAR(rho, M_PI / 6, 1e-11);
            // The measures must not depend on which shape comes first, as the symmetric pair
            // tables hold one value for both orders.
            const auto [d2, rho2] = ProcrustesDistance(*b, *a);
            EXPECT_NEAR(d2, d, 1e-14);
            EXPECT_NEAR(rho2, rho, 1e-14);
        }
}

TEST(ProcrustesDistance, SameShapeIsZeroNeverNaN) {
    auto ref = Shape(test::RandomPoints(10, 3));
    for (const Move& m : {Move{0, 1, 0, 0}, Move{M_PI / 2, 2.0, 7, 7}, Move{0.1, 1e-3, 1e3, 1e3}}) {
        auto s = test::Similar(*ref, m.angle, m.scale, m.tx, m.ty);
        const auto [d, rho] = ProcrustesDistance(*ref, *s);
        // Rounding can push the cosine of two equal shapes just above 1, where acos returns NaN.
        EXPECT_FALSE(std::isnan(d));
        EXPECT_GE(rho, 0.0);
        EXPECT_LT(rho, 1e-7);
        EXPECT_LT(d, 1e-7);
    }
}

TEST(ProcrustesDistance, UndefinedAndMismatchedInputsRaise) {
    auto sq = Shape(kSquare);
    // Four coincident points have centroid size 0, so they cannot be scaled to unit size and have
    // no angle to another shape.
    auto point = Shape({{2, 2}, {2, 2}, {2, 2}, {2, 2}});
    try {
        (void)ProcrustesDistance(*sq, *point);
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Procrustes distance undefined: all landmarks of a configuration coincide.");
    }
    auto tri = Shape({{0, 0}, {1, 0}, {0, 1}});
    // Both orders are tried, since a loop over the landmarks of the first shape alone would not
    // notice an extra one in the second.
    EXPECT_THROW((void)ProcrustesDistance(*sq, *tri), EvekException);
    EXPECT_THROW((void)ProcrustesDistance(*tri, *sq), EvekException);
}

// A reference, the matrices computed from it and a list that starts empty for the test to fill.
// Members are initialised in order of declaration, so ref must stay above refMx, whose initialiser
// dereferences it.
struct Data {
    std::unique_ptr<TSpecimen> ref;
    ReferenceAnalysis refMx;
    TdataList list;
    explicit Data(const std::vector<Tcoords>& r) : ref(Shape(r)), refMx(ProcessNewReference(*ref, NoProgress())) {}
    // The reference returned here is valid only while this Data object lives.
    const Tmatrix& Linv() const { return *refMx.RefLinvMx; }
};

// Square reference; specimen 1 has corner 3 moved by (1, 0), specimen 2 is
// the square. Energy 1/4 / (2 ln 2); d and the angle worked out by hand.
TEST(CompareSpecimens, TheSquareAndItsPairs) {
    Data data(kSquare);
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}));
    data.list.Add(Shape(kSquare));
    ComparisonResult results;
    test::RecordingProgress progress;
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, &progress);

    // The moved square has centroid (0.75, 0.5) and squared size 3.75, against 2 for the square.
    // The centred coordinates give product sums 2.5 and 0.5, so cos(rho) = sqrt(6.5) / sqrt(2 *
    // 3.75) = sqrt(13 / 15) = 0.93095, and d = 2 sin(rho / 2).
    const double e = 0.180336880111, d = 0.371619869621, rho = 0.373792174835;
    EXPECT_EQ(results.specimens, 2);
    ASSERT_EQ(results.energies.size(), 2u);
    EXPECT_NEAR(results.energies[0], e, 1e-11);
    EXPECT_NEAR(results.distances[0], d, 1e-11);
    EXPECT_NEAR(results.angles[0], rho, 1e-11);
    EXPECT_NEAR(results.energies[1], 0.0, 1e-15);
    EXPECT_NEAR(results.distances[1], 0.0, 1e-7);

    // ASSERT ends the test here if a matrix is absent, before the lines below dereference it.
    ASSERT_TRUE(results.ProcDistMx && results.AngleMx && results.EnergyMx);
    EXPECT_EQ(results.ProcDistMx->kind(), Tkind::HalfdSymmetric);
    EXPECT_EQ(results.EnergyMx->comment(), "Bending energies between all pairs:");
    EXPECT_EQ(results.ProcDistMx->comment(), "Procrustes distances between all pairs:");
    // Specimen 2 equals the reference, so the pair must repeat the values of the first specimen's
    // row.
    EXPECT_NEAR(results.EnergyMx->Getij(2, 1), e, 1e-11);
    EXPECT_NEAR(results.ProcDistMx->Getij(2, 1), d, 1e-11);
    EXPECT_EQ(results.AngleMx->comment(), "Angles (radians) between all pairs:");
    // Read as (1, 2), the other way round from the cells above: a symmetric table answers both.
    EXPECT_NEAR(results.AngleMx->Getij(1, 2), rho, 1e-11);
    EXPECT_EQ(results.AngleMx->Getij(2, 2), 0.0);
    // The two specimen rows take the bar to 50 in steps of 25, and the single pair takes it on to
    // 100.
    const std::vector<std::string> calls = {"progress 0", "progress 25", "progress 50",
                                            "message 'Comparing specimen pairs ...'", "progress 100",
                                            "hide progress"};
    EXPECT_EQ(progress.calls, calls);
}

// Copies of one shape moved, turned and scaled are at distance and angle
// exactly 0, not at the 1.5e-8 that acos makes of a cosine one unit of
// rounding below 1; and no bending energy, of a specimen or of a pair of
// them, comes out below 0 by rounding.
TEST(ProcrustesDistance, CopiesOfOneShapeAreExactlyZeroApartAndNoEnergyIsNegative) {
    const std::vector<Tcoords> points = {{123.0, 368.7}, {186.7, 345.6}, {201.6, 401.5}, {418.8, 506.9}, {300.1, 250.2}};
    const auto shape = Shape(points);
    for (int k = 0; k < 200; ++k) {
        // For k = 10 the copy is turned by 1 radian, scaled by 0.8 and shifted by (17, -9).
        auto copy = test::Similar(*shape, 0.1 * k, 0.5 + 0.03 * k, 1.7 * k, -0.9 * k);
        const ProcrustesMeasures m = ProcrustesDistance(*shape, *copy);
        EXPECT_EQ(m.d, 0.0) << k;
        EXPECT_EQ(m.rho, 0.0) << k;
    }
    Data data(points);
    for (int k = 0; k < 12; ++k) data.list.Add(test::Similar(*shape, 0.3 * k, 1.0 + 0.2 * k, 3.0 * k, k));
    ComparisonResult results;
    // These copies differ from the reference by an affine map, which costs no bending energy; the
    // true value is 0 and rounding alone would decide the sign.
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, NoProgress());
    for (const double e : results.energies) EXPECT_GE(e, 0.0);
    for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j) {
            EXPECT_GE(results.EnergyMx->Getij(i, j), 0.0);
            EXPECT_EQ(results.ProcDistMx->Getij(i, j), 0.0);
        }
}

TEST(CompareSpecimens, OneSpecimenGivesNoPairMatrices) {
    Data data(kSquare);
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}));
    ComparisonResult results;
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, NoProgress());
    EXPECT_EQ(results.energies.size(), 1u);
    EXPECT_FALSE(results.ProcDistMx || results.AngleMx || results.EnergyMx);
}

// The pair tables from their definitions, O(n^2) energy per pair.
TEST(CompareSpecimens, PairTablesMatchTheDefinitions) {
    const int n = 12, nSpec = 15;
    Data data(test::RandomPoints(n, 40));
    for (int s = 0; s < nSpec; ++s)
        data.list.Add(test::Similar(*test::Jitter(*data.ref, 1.5, 100 + s), 0.1 * s, 1.0 + 0.05 * s, s, -s));
    ComparisonResult results;
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, NoProgress());
    // Matrices count from 1 and the list from 0, so cell (j, i) belongs to list[j - 1] and list[i
    // - 1]. Fifteen specimens make 105 pairs.
    for (int j = 2; j <= nSpec; ++j)
        for (int i = 1; i < j; ++i) {
            const double e = BendingEnergy(data.list[j - 1], data.list[i - 1], data.Linv());
            // The tolerance is absolute for small energies and relative for large ones: at e = 999
            // it is 1e-9.
            EXPECT_NEAR(results.EnergyMx->Getij(j, i), e, 1e-12 * (1.0 + std::fabs(e)));
            const auto [d, rho] = ProcrustesDistance(data.list[j - 1], data.list[i - 1]);
            EXPECT_NEAR(results.ProcDistMx->Getij(j, i), d, 1e-12);
            EXPECT_NEAR(results.AngleMx->Getij(j, i), rho, 1e-12);
        }
}

// Enough pairs for the threads to share the work: the tables come out the
// same bit for bit with one thread or two.
TEST(CompareSpecimens, PairTablesDoNotDependOnTheThreadCount) {
    const int n = 150, nSpec = 600;
    Data data(test::RandomPoints(n, 41));
    for (int s = 0; s < nSpec; ++s)
        data.list.Add(test::Similar(*test::Jitter(*data.ref, 1.5, 300 + s), 0.01 * s, 1.0 + 0.001 * s, s, -s));
    ComparisonResult one, two;
    // The thread count is not an argument of CompareSpecimens, so it has to be set before each
    // run.
    SetThreadCount(1);
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, one, NoProgress());
    SetThreadCount(2);
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, two, NoProgress());
    SetThreadCount(0);
    const std::size_t cells = static_cast<std::size_t>(nSpec) * (nSpec + 1) / 2;
    // memcmp below reads this many doubles, so the size is settled first: 600 * 601 / 2 = 180300
    // cells, diagonal included.
    ASSERT_EQ(one.ProcDistMx->nn(), static_cast<int>(cells));
    EXPECT_EQ(std::memcmp(one.ProcDistMx->packed(), two.ProcDistMx->packed(), cells * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(one.AngleMx->packed(), two.AngleMx->packed(), cells * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(one.EnergyMx->packed(), two.EnergyMx->packed(), cells * sizeof(double)), 0);
    // Two tables of zeros would also compare equal; this shows that the far corner was really
    // filled.
    EXPECT_GT(one.ProcDistMx->Getij(nSpec, 1), 0.0);
}

TEST(CompareSpecimens, ShortSpecimenEndsWithTheRowsSoFarAndNoMatrices) {
    Data data(kSquare);
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}));
    // The reference has four landmarks and this specimen three, so reading landmark 4 raises after
    // the first specimen's row is stored.
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}}));
    ComparisonResult results;
    test::RecordingProgress progress;
    try {
        CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, &progress);
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "subscript out of bounds in\nTSpecimen.getXY: 4");
    }
    EXPECT_EQ(results.energies.size(), 1u);
    EXPECT_FALSE(results.ProcDistMx || results.AngleMx || results.EnergyMx);
    EXPECT_TRUE(progress.Saw("hide progress"));
}

// Coordinates whose bending energy overflows (a tiny reference makes the
// energy matrix large) stop the comparisons by name, after the rows so far.
TEST(CompareSpecimens, AnEnergyThatOverflowsIsAnErrorNamingTheSpecimen) {
    Data data({{0, 0}, {1e-4, 0}, {1e-4, 1e-4}, {0, 1e-4}, {0.5e-4, 0.3e-4}});
    data.list.Add(Shape({{0, 0}, {1e-4, 0}, {1e-4, 1e-4}, {0, 1e-4}, {0.6e-4, 0.3e-4}}));
    // The squares sum to about 1e306, still below the double limit of 1.8e308. The energy matrix
    // grows with the inverse square of the reference's size, around 1e8 for a side of 1e-4, which
    // takes the energy past that limit.
    auto far = Shape({{0, 0}, {1e-4, 0}, {1e-4, 1e-4}, {0, 1e-4}, {1e153, 0}});
    far->setID("far");
    // A finite size shows that it is the energy that overflows, not the specimen's own size.
    ASSERT_TRUE(std::isfinite(far->csize()));
    data.list.Add(std::move(far));
    ComparisonResult results;
    try {
        CompareSpecimens(*data.ref, data.list, data.Linv(), false, results, NoProgress());
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "The bending energy of specimen 2 (far) against the reference is not a finite number; "
                               "its coordinates may be too large to compute with.");
    }
    EXPECT_EQ(results.energies.size(), 1u);
}

}  // namespace
}  // namespace vek
