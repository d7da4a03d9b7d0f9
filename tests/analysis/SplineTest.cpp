/*
 * Checks the spline coefficients and the map evaluated from them, against closed-form cases and
 * against a dense solve in Eigen. A test builds a source and a target, gets coefficients from the
 * pair and reads them back 1-based: for n landmarks, entries 1..n are weights and n+1..n+3 the
 * constant, x and y terms. The coefficients do not carry the landmark positions, so the evaluating
 * calls need the same source again. Failure cases compare the exact exception text.
 */
#include "analysis/Spline.h"

#include <gtest/gtest.h>

#include "TestShapes.h"
#include "analysis/BendingEnergy.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::Shape;

std::unique_ptr<Txy> Coefs(const TSpecimen& src, const TSpecimen& tgt) {
    std::unique_ptr<Txy> W = SplineCoefsFor(src, tgt, vek::NoProgress());
    return W;
}

// The spline from its definition: the linear system of the L matrix solved
// by Eigen and the map summed term by term.
struct EigenSpline {
    // Held by reference, so the source must outlive this object.
    const TSpecimen& src;
    Eigen::MatrixXd W;  // (n+3) x 2
    EigenSpline(const TSpecimen& s, const TSpecimen& t) : src(s) {
        const int n = s.nLM();
        // The last three rows stay zero. They demand that the weights sum to zero, both plain and
        // multiplied by x or by y.
        Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(n + 3, 2);
        rhs.col(0).head(n) = test::Xs(t);
        rhs.col(1).head(n) = test::Ys(t);
        // The diagonal of L is all zeros, so elimination without pivoting would divide by zero at
        // its first step.
        W = test::EigenL(s).fullPivLu().solve(rhs);
    }
    Tcoords operator()(Tcoords p) const {
        const int n = src.nLM();
        Eigen::Vector2d v = W.row(n).transpose() + W.row(n + 1).transpose() * p.x + W.row(n + 2).transpose() * p.y;
        for (int j = 0; j < n; ++j) {
            const Tcoords q = src.GetXY(j + 1);
            const double r2 = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
            // At a landmark r2 is 0 and 0 * log(0) would give NaN, while the kernel's limit there
            // is 0, so the term is dropped. At distance 2 the factor is 4 ln 4, about 5.55.
            if (r2 > 0) v += W.row(j).transpose() * r2 * std::log(r2);
        }
        return {v(0), v(1)};
    }
};

TEST(Spline, SourceOntoItselfIsTheIdentity) {
    auto src = Shape(test::RandomPoints(10, 3));
    // The affine part alone carries the source onto itself, so the ten weights vanish and 10 + 3
    // entries come back.
    auto W = Coefs(*src, *src);
    ASSERT_EQ(W->n(), 13);
    for (int j = 1; j <= 10; ++j) {
        EXPECT_NEAR(W->GetXY(j).x, 0.0, 1e-12);
        EXPECT_NEAR(W->GetXY(j).y, 0.0, 1e-12);
    }
    const Tcoords want[] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(W->GetXY(11 + k).x, want[k].x, 1e-11);
        EXPECT_NEAR(W->GetXY(11 + k).y, want[k].y, 1e-11);
    }
    const Tcoords out = EvalSpline(*src, W.get(), {3.25, -7.5});
    EXPECT_NEAR(out.x, 3.25, 1e-10);
    EXPECT_NEAR(out.y, -7.5, 1e-10);
    const MappedBounds b = MappedExtent(*src, W.get(), -2, -3, 4, 5);
    EXPECT_NEAR(b.xmin, -2, 1e-10);
    EXPECT_NEAR(b.ymin, -3, 1e-10);
    EXPECT_NEAR(b.xmax, 4, 1e-10);
    EXPECT_NEAR(b.ymax, 5, 1e-10);
}

struct AffineCase {
    double a, b, c, d, tx, ty;
};

class SplineOfAffineTarget : public ::testing::TestWithParam<AffineCase> {};

TEST_P(SplineOfAffineTarget, HasNoWeightsAndTheAffineCoefficients) {
    const AffineCase m = GetParam();
    auto src = Shape(test::RandomPoints(9, 12));
    auto tgt = test::Affine(*src, m.a, m.b, m.c, m.d, m.tx, m.ty);
    auto W = Coefs(*src, *tgt);
    for (int j = 1; j <= 9; ++j) {
        EXPECT_NEAR(W->GetXY(j).x, 0.0, 1e-12);
        EXPECT_NEAR(W->GetXY(j).y, 0.0, 1e-12);
    }
    // Column 1 gives x' = tx + a x + b y, column 2 y' = ty + c x + d y.
    EXPECT_NEAR(W->GetXY(10).x, m.tx, 1e-10);
    EXPECT_NEAR(W->GetXY(10).y, m.ty, 1e-10);
    EXPECT_NEAR(W->GetXY(11).x, m.a, 1e-11);
    EXPECT_NEAR(W->GetXY(11).y, m.c, 1e-11);
    EXPECT_NEAR(W->GetXY(12).x, m.b, 1e-11);
    EXPECT_NEAR(W->GetXY(12).y, m.d, 1e-11);
    // The map is that affine map everywhere, and so is its extent.
    const Tcoords out = EvalSpline(*src, W.get(), {20, -30});
    // With y = -30 the b and d terms change sign; the first case gives (2*20 + 3, -2*30 - 1) =
    // (43, -61).
    EXPECT_NEAR(out.x, m.a * 20 - m.b * 30 + m.tx, 1e-9);
    EXPECT_NEAR(out.y, m.c * 20 - m.d * 30 + m.ty, 1e-9);
}

// A doubling with a shift, a quarter turn that sends (x, y) to (-y, x), and a general map with
// unequal axes.
INSTANTIATE_TEST_SUITE_P(Cases, SplineOfAffineTarget,
                         ::testing::Values(AffineCase{2, 0, 0, 2, 3, -1}, AffineCase{0, -1, 1, 0, 0, 0},
                                           AffineCase{1.2, 0.4, -0.3, 0.9, 7, 2}));

TEST(Spline, MatchesAnIndependentSolveAndInterpolatesTheLandmarks) {
    // Three landmarks are the fewest that fix an affine map; there the side conditions alone force
    // the weights to zero.
    for (int n : {3, 5, 40}) {
        auto src = Shape(test::RandomPoints(n, 50 + n));
        auto tgt = test::Jitter(*src, 2.0, 60 + n);
        auto W = Coefs(*src, *tgt);
        const EigenSpline ref(*src, *tgt);
        // Tolerances on coefficients are relative to the largest one, as rounding errors of the
        // solve grow with its size.
        const double scale = ref.W.cwiseAbs().maxCoeff();
        for (int j = 1; j <= n + 3; ++j) {
            EXPECT_NEAR(W->GetXY(j).x, ref.W(j - 1, 0), 1e-10 * scale) << n << " " << j;
            EXPECT_NEAR(W->GetXY(j).y, ref.W(j - 1, 1), 1e-10 * scale) << n << " " << j;
        }
        // Sums of w, w*x and w*y, one column per output coordinate. They are the side conditions
        // of the system and must cancel to zero.
        double sw[3][2] = {};
        for (int j = 1; j <= n; ++j) {
            const Tcoords w = W->GetXY(j), p = src->GetXY(j);
            for (int c = 0; c < 2; ++c) {
                const double wc = c ? w.y : w.x;
                sw[0][c] += wc;
                sw[1][c] += wc * p.x;
                sw[2][c] += wc * p.y;
            }
            // Evaluating at a landmark meets the zero-distance term, and the map must still hit
            // the target landmark.
            const Tcoords out = EvalSpline(*src, W.get(), p);
            EXPECT_NEAR(out.x, tgt->GetXY(j).x, 1e-9) << n << " " << j;
            EXPECT_NEAR(out.y, tgt->GetXY(j).y, 1e-9) << n << " " << j;
        }
        for (auto& row : sw)
            for (double v : row) EXPECT_NEAR(v, 0.0, 1e-11 * scale * n);
        // Spread 15 against 10 for the landmarks lets points fall outside them, where the map
        // extrapolates.
        for (const Tcoords& p : test::RandomPoints(20, 9, 15.0)) {
            const Tcoords out = EvalSpline(*src, W.get(), p);
            const Tcoords want = ref(p);
            EXPECT_NEAR(out.x, want.x, 1e-9 * (1 + std::fabs(want.x)));
            EXPECT_NEAR(out.y, want.y, 1e-9 * (1 + std::fabs(want.y)));
        }
    }
}

TEST(Spline, MappedExtentSamplesCornersAndEdgeMidpoints) {
    auto src = Shape({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    auto tgt = test::Affine(*src, 2, 0, 0, 2, 3, -1);
    auto W = Coefs(*src, *tgt);
    // With x' = 2x + 3 and y' = 2y - 1, x from 1 to 3 becomes 5 to 9 and y from 1 to 2 becomes 1
    // to 3.
    const MappedBounds b = MappedExtent(*src, W.get(), 1, 1, 3, 2);
    EXPECT_NEAR(b.xmin, 5, 1e-10);
    EXPECT_NEAR(b.ymin, 1, 1e-10);
    EXPECT_NEAR(b.xmax, 9, 1e-10);
    EXPECT_NEAR(b.ymax, 3, 1e-10);
    // A bulge at the middle of an edge is sampled.
    auto bent = Shape({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 0}, {2, 2}});
    auto bentTgt = Shape({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, -3}, {2, 2}});
    auto Wb = Coefs(*bent, *bentTgt);
    // The four corners map to themselves, so corners alone would give 0; -3 comes from the bottom
    // edge's midpoint (2, 0).
    EXPECT_NEAR(MappedExtent(*bent, Wb.get(), 0, 0, 4, 4).ymin, -3, 1e-9);
    // Without coefficients: the rectangle itself.
    const MappedBounds none = MappedExtent(*bent, nullptr, 0.5, -1, 4, 3);
    EXPECT_EQ(none.xmin, 0.5);
    EXPECT_EQ(none.ymin, -1);
    EXPECT_EQ(none.xmax, 4);
    EXPECT_EQ(none.ymax, 3);
}

TEST(Spline, AbsentOrShortCoefficientsAndShortTargets) {
    auto src = Shape({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const Tcoords out = EvalSpline(*src, nullptr, {1, -2});
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, -2);
    // Four landmarks need 4 + 3 = 7 entries, so with six the read of entry 7 must throw.
    Txy shortW(6);
    try {
        (void)EvalSpline(*src, &shortW, {1, 1});
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "subscript out of bounds in\nTXY.get: 7 1");
    }

    const FactorisedL L = BuildLMatrix(*src, vek::NoProgress());
    EXPECT_EQ(SolveSplineCoefs(*src, L.LU, L.indx).n(), 7);
    // The factorisation was made for four landmarks, so solving for this target asks it for a
    // landmark 4 it lacks.
    auto three = Shape({{0, 0}, {1, 0}, {0, 1}});
    try {
        (void)SolveSplineCoefs(*three, L.LU, L.indx);
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "subscript out of bounds in\nTSpecimen.getXY: 4");
    }

    // Coincident source landmarks give L two equal rows, which makes it singular. The error names
    // the pair by 1-based numbers.
    auto twin = Shape({{0, 0}, {4, 0}, {4, 0}, {0, 4}});
    try {
        (void)SplineCoefsFor(*twin, *src, vek::NoProgress());
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Landmarks 2 and 3 are identical in position.");
    }
}

}  // namespace
}  // namespace vek
