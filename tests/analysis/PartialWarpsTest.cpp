/*
 * Tests the split of a thin-plate spline into its affine part and its partial warps. A reference
 * shape is analysed once into principal warps and eigenvalues; specimens are then scored on those
 * warps, and the scores are turned back into spline coefficients or gathered into a weight matrix.
 * Most checks use identities that must hold for any shape, such as zero scores for affine images
 * and parts that add up to the whole, while the unit square and a small score table give values
 * worked out by hand.
 */
#include "analysis/PartialWarps.h"

#include <gtest/gtest.h>

#include "TestShapes.h"
#include "analysis/BendingEnergy.h"
#include "analysis/Spline.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::Shape;

// Four landmarks are the fewest that have a warp (n - 3 = 1), which keeps the results below short
// enough to derive by hand.
const std::vector<Tcoords> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Owns a reference specimen with its analysis. R must stay declared before ref: members are
// initialized in declaration order, and ref is computed from *R. The references returned by E and
// lambda last as long as this object.
struct Reference {
    std::unique_ptr<TSpecimen> R;
    ReferenceAnalysis ref;
    explicit Reference(const std::vector<Tcoords>& pts) : R(Shape(pts)), ref(ProcessNewReference(*R, NoProgress())) {}
    const Tmatrix& E() const { return *ref.RefPrinWarps; }
    const TVect& lambda() const { return *ref.RefPrinValues; }
};

TEST(PartialWarpScores, AffineImagesScoreZero) {
    // 11 landmarks give 11 - 3 = 8 warps, the number of scores expected below.
    const Reference r(test::RandomPoints(11, 4));
    const double maps[][6] = {{1, 0, 0, 1, 4, 4}, {0.5, 0.5, -0.5, 0.5, 0, 9}, {2, 0.3, 0.1, 0.7, -1, 1}};
    for (const auto& m : maps) {
        auto X = test::Affine(*r.R, m[0], m[1], m[2], m[3], m[4], m[5]);
        const Txy S = PartialWarpScores(*X, *r.R, r.E());
        ASSERT_EQ(S.n(), 8);
        for (int j = 1; j <= 8; ++j) {
            EXPECT_NEAR(S.GetXY(j).x, 0.0, 1e-11) << j;
            EXPECT_NEAR(S.GetXY(j).y, 0.0, 1e-11) << j;
        }
    }
    // Fewer than four landmarks: nothing to score.
    const Reference tri({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_EQ(PartialWarpScores(*tri.R, *tri.R, tri.E()).n(), 0);
}

// Each warp's coefficients come back multiplied by c, so dividing by c and summing over the n - 3
// warps must restore the spline's first n rows. Two values of c show that the factor cancels.
TEST(PartialWarps, SumOverWarpsOverCIsTheNonAffineWeights) {
    const int n = 14;
    const Reference r(test::RandomPoints(n, 8));
    auto X = test::Jitter(*test::Affine(*r.R, 1.1, 0.2, -0.1, 0.9, 3, 3), 1.5, 9);
    const std::unique_ptr<Txy> F = SplineCoefsFor(*r.R, *X, vek::NoProgress());
    const Txy S = PartialWarpScores(*X, *r.R, r.E());
    for (double c : {2.0, 7.0}) {
        std::vector<Tcoords> sum(n);
        for (int j = 1; j <= n - 3; ++j) {
            const Txy part = PartialWarpCoefs(*F, n, r.E(), r.lambda(), S, j, c);
            ASSERT_EQ(part.n(), n + 3);
            for (int i = 0; i < n; ++i) {
                sum[i].x += part.GetXY(i + 1).x / c;
                sum[i].y += part.GetXY(i + 1).y / c;
            }
            // The last three rows are not scaled by c: they hold the spline's own constant term
            // and the identity as linear part, so a single warp can be drawn as a deformation of
            // the plane.
            EXPECT_EQ(part.GetXY(n + 1).x, F->GetXY(n + 1).x);
            EXPECT_EQ(part.GetXY(n + 2).x, 1.0);
            EXPECT_EQ(part.GetXY(n + 3).y, 1.0);
        }
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(sum[i].x, F->GetXY(i + 1).x, 1e-9) << i;
            EXPECT_NEAR(sum[i].y, F->GetXY(i + 1).y, 1e-9) << i;
        }
    }
}

TEST(PartialWarps, AffineAndNonAffinePartsAddUpToTheSpline) {
    const int n = 9;
    auto R = Shape(test::RandomPoints(n, 15));
    auto X = test::Jitter(*test::Affine(*R, 0.8, -0.4, 0.3, 1.2, 5, -2), 1.0, 16);
    const std::unique_ptr<Txy> F = SplineCoefsFor(*R, *X, vek::NoProgress());
    const Txy affine = AffinePart(*F, n), nonAffine = NonAffinePart(*F, n);
    ASSERT_EQ(affine.n(), n + 3);
    ASSERT_EQ(nonAffine.n(), n + 3);
    // The constant term is present in both parts, as is the point p by way of the identity in the
    // non-affine part, so one copy of each is subtracted from the sum.
    const Tcoords a = F->GetXY(n + 1);
    for (const Tcoords& p : test::RandomPoints(10, 17)) {
        const Tcoords f = EvalSpline(*R, F.get(), p);
        const Tcoords fa = EvalSpline(*R, &affine, p);
        const Tcoords fn = EvalSpline(*R, &nonAffine, p);
        // f = (a + A p) + (a + p + sum w U) - p - a
        EXPECT_NEAR(f.x, fa.x + fn.x - p.x - a.x, 1e-9);
        EXPECT_NEAR(f.y, fa.y + fn.y - p.y - a.y, 1e-9);
    }
    EXPECT_EQ(affine.GetXY(1).x, 0.0);
    EXPECT_EQ(affine.GetXY(n + 2).x, F->GetXY(n + 2).x);
}

TEST(PartialWarps, MeasuresAndRelativeScores) {
    Txy S(3);
    S.PutXY(1, {1, 2});
    S.PutXY(2, {0, 0});
    S.PutXY(3, {3, 0});
    TVect lambda(6);
    lambda.Puti(1, 2.0);
    lambda.Puti(2, 1.0);
    lambda.Puti(3, 0.5);
    // Six landmarks mean three warps, and the first three eigenvalues belong to them. Magnitude is
    // twice the squared score, 2 * (1 + 4) = 10 and 2 * 9 = 18; energy multiplies it by the
    // eigenvalue, 10 * 2 = 20 and 18 * 0.5 = 9; share is the percentage of the total energy, 100 *
    // 20 / 29.
    const PartialWarpMeasures m = MeasurePartialWarps(S, lambda, 6, 2.0);
    EXPECT_EQ(m.magnitude, (std::vector<double>{10, 0, 18}));
    EXPECT_EQ(m.energy, (std::vector<double>{20, 0, 9}));
    EXPECT_NEAR(m.share[0], 2000.0 / 29, 1e-12);
    EXPECT_EQ(m.share[1], 0.0);
    EXPECT_EQ(WeightingFactor(1), 2.0);
    EXPECT_EQ(WeightingFactor(5), 5.0);

    const Reference r(test::RandomPoints(7, 2));
    auto X = test::Jitter(*r.R, 1.0, 3);
    const Txy s = PartialWarpScores(*X, *r.R, r.E());
    const Txy t = RelativePartialWarpScores(*X, *r.R, r.E(), 4.0);
    ASSERT_EQ(t.n(), 4);
    for (int j = 1; j <= 4; ++j) EXPECT_DOUBLE_EQ(t.GetXY(j).x, s.GetXY(j).x / 2.0);
}

// The unit square has one warp, (1, -1, 1, -1)/2 with eigenvalue 1/(2 ln 2);
// corner 3 moved by (1, 0) scores (+-1/2, 0) on it.
TEST(ComputeWeights, WeightMatrixOfTheSquare) {
    const Reference r(kSquare);
    TdataList data;
    data.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}, "moved"));
    data.Add(Shape(kSquare));
    WeightsResult results;
    test::RecordingProgress progress;
    ComputeWeights(data, *r.R, r.E(), results, &progress);
    ASSERT_TRUE(results.WeightMx);
    EXPECT_EQ(results.rows, 2);
    EXPECT_EQ(results.WeightMx->comment(), "Weight matrix (rows are specimens, cols are x,y pairs)");
    ASSERT_EQ(results.WeightMx->nRows(), 2);
    ASSERT_EQ(results.WeightMx->nCols(), 2);
    // The sign of an eigenvector is arbitrary, so only the size of the score is fixed. The columns
    // are the x and y scores of the single warp.
    EXPECT_NEAR(std::fabs(results.WeightMx->Getij(1, 1)), 0.5, 1e-12);
    EXPECT_NEAR(results.WeightMx->Getij(1, 2), 0.0, 1e-12);
    EXPECT_EQ(results.WeightMx->Getij(2, 1), 0.0);
    // Progress starts at 0 and advances once per specimen, 50 for each of the two, and the display
    // is hidden at the end.
    const std::vector<std::string> calls = {"progress 0", "progress 50", "progress 100", "hide progress"};
    EXPECT_EQ(progress.calls, calls);
}

TEST(ComputeWeights, ShortSpecimenStopsWithTheRowsSoFar) {
    const Reference r(kSquare);
    TdataList data;
    data.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}, "a"));
    // Three landmarks against a reference of four: scoring this specimen asks for landmark 4 and
    // throws.
    data.Add(Shape({{0, 0}, {1, 0}, {1, 1}}, "b"));
    WeightsResult results;
    try {
        ComputeWeights(data, *r.R, r.E(), results, NoProgress());
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "subscript out of bounds in\nTSpecimen.getXY: 4");
    }
    // The caller owns results and ComputeWeights fills it as it goes, so the row finished before
    // the exception is still there, with its count.
    EXPECT_EQ(results.rows, 1);
    ASSERT_TRUE(results.WeightMx);
    EXPECT_NEAR(std::fabs(results.WeightMx->Getij(1, 1)), 0.5, 1e-12);
}

}  // namespace
}  // namespace vek
