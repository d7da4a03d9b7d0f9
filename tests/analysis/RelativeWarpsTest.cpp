/*
 * Checks the relative warp analysis against calculations made with Eigen and against properties
 * the results must have. Analyse runs a copy of a sample through ComputeConsensus and hands the
 * aligned specimens and the consensus to ComputeRelativeWarps, so most tests exercise both steps
 * together. At alpha 0 the expected answer is a principal component analysis of the tangent
 * coordinates. At other values the non-affine part is weighted by bending energy, and the uniform
 * part is reported on its own. An eigenvector has no sign of its own, so comparisons with Eigen
 * allow for a flipped component.
 */
#include "analysis/RelativeWarps.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include "TestShapes.h"
#include "analysis/BendingEnergy.h"
#include "analysis/Consensus.h"
#include "core/EvekException.h"
#include "linalg/Threads.h"

namespace vek {
namespace {

using test::Points;
using test::Shape;

// A sample around a random base: each specimen jittered, then moved, turned
// and scaled.
std::unique_ptr<TdataList> Sample(int n, int k, double noise, unsigned seed) {
    const auto base = Shape(test::RandomPoints(k, seed));
    auto list = std::make_unique<TdataList>();
    for (int i = 0; i < n; ++i) {
        // Seeds 1000 apart keep the noise of different samples separate as long as n is at most
        // 1000.
        auto j = test::Jitter(*base, noise, seed * 1000 + i);
        list->Add(test::Similar(*j, 0.3 * i, 1.0 + 0.1 * i, 2.0 * i, -i));
    }
    return list;
}

std::unique_ptr<TdataList> Copy(const TdataList& l) {
    std::unique_ptr<TdataList> c;
    l.CopyTo(c);
    return c;
}

// Both results are kept, because the expected values have to be computed from the same aligned
// specimens and consensus that the analysis used.
struct Analysis {
    ConsensusResult gpa;
    RelativeWarpsResult rw;
};

Analysis Analyse(const TdataList& data, double alpha) {
    // Working on a copy lets a test analyse the same data again at another alpha.
    auto copy = Copy(data);
    Analysis r;
    r.gpa = ComputeConsensus(*copy, NoProgress());
    r.rw = ComputeRelativeWarps(*r.gpa.aligned, *r.gpa.consensus, alpha, {}, NoProgress());
    return r;
}

Eigen::VectorXd Coords(const TSpecimen& s) {
    Eigen::VectorXd v(2 * s.nLM());
    // The order x1, y1, x2, y2 is that of the loadings, so plain dot products with them make
    // sense.
    for (int i = 0; i < s.nLM(); ++i) v(2 * i) = s.GetXY(i + 1).x, v(2 * i + 1) = s.GetXY(i + 1).y;
    return v;
}

// Tangent coordinates by the definition, centred: X - (X.R) R.
Eigen::MatrixXd Tangent(const Analysis& r) {
    // The projection formula holds for a reference of unit length only, hence the division by the
    // norm.
    const Eigen::VectorXd R = Coords(*r.gpa.consensus) / Coords(*r.gpa.consensus).norm();
    const int n = r.gpa.aligned->Count();
    Eigen::MatrixXd T(n, R.size());
    for (int i = 0; i < n; ++i) {
        const Eigen::VectorXd x = Coords((*r.gpa.aligned)[i]);
        T.row(i) = (x - x.dot(R) * R).transpose();
    }
    // Centring takes one degree of freedom, so T has rank n - 1 at most; the expected number of
    // components depends on this.
    return T.rowwise() - T.colwise().mean();
}

Eigen::VectorXd Loading(const RelativeWarpsResult& r, int j) {
    Eigen::VectorXd v(2 * r.landmarks);
    for (int i = 0; i < v.size(); ++i) v(i) = r.Loading(i, j);
    return v;
}

TEST(RelativeWarps, Alpha0PercentagesAndScoresAreThePrincipalComponentsOfTheTangentCoordinates) {
    // More coordinates than specimens, and more specimens than coordinates.
    const struct {
        // In coordinates the cases are 12 by 14, 5 by 18 and 40 by 8, so the number of components
        // is limited by landmarks in the first and third and by specimens in the second.
        int n, k;
    } cases[] = {{12, 7}, {5, 9}, {40, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " specimens, " << c.k << " landmarks");
        const Analysis r = Analyse(*Sample(c.n, c.k, 0.6, 7 + c.k), 0.0);
        const Eigen::MatrixXd T = Tangent(r);
        // Eigen returns eigenvalues in ascending order while the analysis puts the largest first,
        // hence the reversal on the next line.
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(T.transpose() * T);
        const Eigen::VectorXd values = eig.eigenvalues().reverse();
        const double total = values.sum();
        // Position, size and rotation take 4 of the 2k dimensions and centring takes one specimen.
        // That gives min(11, 10) = 10, min(4, 14) = 4 and min(39, 4) = 4 for the three cases.
        ASSERT_EQ(r.rw.components, std::min(c.n - 1, 2 * c.k - 4));
        // The analysis also takes out the rotation the GPA leaves at its
        // stopping tolerance (1e-7), which the plain projection keeps.
        double cum = 0.0;
        for (int j = 0; j < r.rw.components; ++j) {
            cum += 100.0 * values(j) / total;
            EXPECT_NEAR(r.rw.percent[j], 100.0 * values(j) / total, 1e-6) << "component " << j + 1;
            EXPECT_NEAR(r.rw.cumulativePercent[j], cum, 1e-6);
            // The singular values of T are the square roots of the eigenvalues of T'T. The
            // tolerance is relative to the largest one, since small components carry the same
            // absolute rounding error.
            EXPECT_NEAR(r.rw.singularValue[j], std::sqrt(values(j)), 1e-9 * std::sqrt(values(0)));
            // Scores: the tangent coordinates on the eigenvector, up to its sign.
            const Eigen::VectorXd v = eig.eigenvectors().col(T.cols() - 1 - j);
            const Eigen::VectorXd expected = T * v;
            double err = 0.0, errFlipped = 0.0;
            for (int i = 0; i < c.n; ++i) {
                err = std::max(err, std::abs(r.rw.Score(i, j) - expected(i)));
                errFlipped = std::max(errFlipped, std::abs(r.rw.Score(i, j) + expected(i)));
            }
            // The two errors are maxima over the whole column, so one sign has to fit all
            // specimens; a mixture of signs fails.
            EXPECT_LT(std::min(err, errFlipped), 1e-8) << "component " << j + 1;
        }
        EXPECT_NEAR(r.rw.cumulativePercent.back(), 100.0, 1e-9);
        EXPECT_NEAR(r.rw.totalSS, total, 1e-8 * total);
    }
}

// The cumulative percentages never pass 100 by the rounding of their sum,
// for any sample and alpha.
TEST(RelativeWarps, CumulativePercentagesNeverPassTheWhole) {
    int reachedTheWhole = 0;
    for (int seed = 1; seed <= 12; ++seed)
        for (const double alpha : {1.0, 0.0, -1.0}) {
            // The seeds give 9 to 20 specimens with 6 to 9 landmarks.
            const Analysis r = Analyse(*Sample(8 + seed, 6 + seed % 4, 0.6, seed), alpha);
            // No tolerance here: even the last bit above 100 counts as a failure.
            for (const double c : r.rw.cumulativePercent) EXPECT_LE(c, 100.0) << seed << ", alpha " << alpha;
            EXPECT_NEAR(r.rw.cumulativePercent.back(), 100.0, 1e-9);
            reachedTheWhole += r.rw.cumulativePercent.back() == 100.0;
        }
    // Where the rounding went past it, the whole is exactly 100.
    EXPECT_GT(reachedTheWhole, 0);
}

TEST(RelativeWarps, WeightedPercentagesAreThePrincipalComponentsOfTheWeightedPartialWarpScores) {
    const auto data = Sample(25, 9, 0.6, 17);
    for (double alpha : {1.0, -1.0, 2.5}) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha);
        const Analysis r = Analyse(*data, alpha);
        // The bending-energy matrix of the consensus and its warps, in Eigen.
        const int k = r.gpa.consensus->nLM();
        // For landmarks in general position this matrix has three zero eigenvalues, belonging to
        // the constant, x and y, which leaves k - 3 warps.
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> be(test::EigenB(*r.gpa.consensus));
        const Eigen::MatrixXd T = Tangent(r);
        Eigen::MatrixXd W(T.rows(), 2 * (k - 3));
        for (int j = 0; j < k - 3; ++j) {
            // With k = 9, j runs from 0 to 5 and picks columns 8 down to 3. Columns 0 to 2 are the
            // affine ones; their zero eigenvalues would give an infinite weight at positive alpha.
            const int col = k - 1 - j;  // largest eigenvalue first
            const Eigen::VectorXd e = be.eigenvectors().col(col);
            // Scores are multiplied by the eigenvalue to the power -alpha/2. An eigenvalue of 4
            // gives the weight 1/2 at alpha 1, which favours large-scale warps, and 2 at alpha -1,
            // which favours local ones.
            const double w = std::pow(be.eigenvalues()(col), -alpha / 2.0);
            for (int i = 0; i < T.rows(); ++i) {
                double sx = 0.0, sy = 0.0;
                for (int l = 0; l < k; ++l) sx += T(i, 2 * l) * e(l), sy += T(i, 2 * l + 1) * e(l);
                // The x and y scores of a warp are separate variables with a common weight, hence
                // two columns per warp.
                W(i, 2 * j) = w * sx;
                W(i, 2 * j + 1) = w * sy;
            }
        }
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> pca(W.transpose() * W);
        const Eigen::VectorXd values = pca.eigenvalues().reverse();
        // The uniform part is left out of a weighted analysis, so two dimensions fewer than at
        // alpha 0 remain: min(24, 12) = 12.
        ASSERT_EQ(r.rw.components, std::min(24, 2 * k - 6));
        for (int j = 0; j < r.rw.components; ++j)
            EXPECT_NEAR(r.rw.percent[j], 100.0 * values(j) / values.sum(), 1e-6) << "component " << j + 1;
    }
}

TEST(RelativeWarps, TheLargestLoadingOfEachComponentIsPositiveAndTheThreadCountChangesNothing) {
    // Large enough for the threaded products and the divide-and-conquer
    // eigen-solver (over 200 coordinates).
    const auto data = Sample(300, 110, 0.5, 3);
    for (double alpha : {0.0, 1.0, -1.0}) {
        SetThreadCount(1);
        const Analysis one = Analyse(*data, alpha);
        SetThreadCount(4);
        const Analysis four = Analyse(*data, alpha);
        // Set back before the first ASSERT, which would leave the test at once and carry the count
        // of 4 into later tests.
        SetThreadCount(0);
        ASSERT_GT(one.rw.components, 2);
        // Vectors are compared bit for bit: splitting the work among threads must not change the
        // order of any sum that reaches the result.
        EXPECT_EQ(one.rw.scores, four.rw.scores) << "alpha " << alpha;
        EXPECT_EQ(one.rw.loadings, four.rw.loadings);
        EXPECT_EQ(one.rw.uniformScores, four.rw.uniformScores);
        for (int j = 0; j < one.rw.components; ++j) {
            const Eigen::VectorXd l = Loading(one.rw, j);
            Eigen::Index at = 0;
            // Stores the position of the largest absolute loading in at; the sign is then read
            // from the vector itself.
            l.cwiseAbs().maxCoeff(&at);
            EXPECT_GT(l(at), 0.0) << "alpha " << alpha << " component " << j + 1;
        }
    }
}

TEST(RelativeWarps, MovingTurningAndScalingTheSpecimensChangesNoScore) {
    const auto data = Sample(15, 10, 0.7, 11);
    // Each case: the turn of specimen i, its scale, its shift; turning the
    // first specimen turns the consensus, and with it the loadings, so that
    // the sign rule may pick another loading: that case compares up to sign.
    const struct {
        const char* name;
        double turn, turnFirst, scale, shift;
        bool upToSign;
    } cases[] = {
        {"moved and scaled", 0.0, 0.0, 3.5, 40.0, false},
        {"all but the first turned", 1.1, 0.0, 1.0, 0.0, false},
        {"all turned, scaled and moved", 0.8, 2.0, 0.2, -7.0, true},
    };
    for (double alpha : {0.0, 1.0, -1.5}) {
        // The untouched sample is analysed once for each alpha and serves as the yardstick for the
        // three cases.
        const Analysis before = Analyse(*data, alpha);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", alpha " << alpha);
            TdataList moved;
            // Specimens get different turns, not one common turn: with 1.1, specimens 1, 2 and 3
            // turn by 2.2, 3.3 and 1.1. The first has its own value because it decides the
            // orientation of the consensus.
            for (int i = 0; i < data->Count(); ++i)
                moved.Add(test::Similar((*data)[i], i == 0 ? c.turnFirst : c.turn * (1 + i % 3), c.scale * (1 + 0.1 * i),
                                        c.shift * i, c.shift));
            const Analysis after = Analyse(moved, alpha);
            ASSERT_EQ(after.rw.components, before.rw.components);
            for (int j = 0; j < before.rw.components; ++j) {
                EXPECT_NEAR(after.rw.percent[j], before.rw.percent[j], 1e-9);
                double same = 0.0, flipped = 0.0;
                for (int i = 0; i < data->Count(); ++i) {
                    same = std::max(same, std::abs(after.rw.Score(i, j) - before.rw.Score(i, j)));
                    flipped = std::max(flipped, std::abs(after.rw.Score(i, j) + before.rw.Score(i, j)));
                }
                // Weighting changes the size of the scores, so the tolerance is tied to the
                // largest singular value at the same alpha.
                const double scale = before.rw.singularValue[0];
                // Where the consensus keeps its orientation, the sign must agree as well; the
                // flipped error is accepted only in the case that turns the first specimen.
                EXPECT_LT(c.upToSign ? std::min(same, flipped) : same, 1e-9 * scale) << "component " << j + 1;
            }
            if (alpha != 0.0) {
                // The uniform basis follows the consensus' principal axes.
                EXPECT_NEAR(after.rw.uniformPercent, before.rw.uniformPercent, 1e-9);
            }
        }
    }
}

TEST(RelativeWarps, NonAffineAndUniformVariationAddUpToTheTotal) {
    for (unsigned seed : {2u, 5u, 9u}) {
        // Seeds 2, 5 and 9 give 8, 11 and 15 landmarks.
        const auto data = Sample(25, 6 + static_cast<int>(seed), 0.8, seed);
        const Analysis plain = Analyse(*data, 0.0);
        double total = 0.0;
        // At alpha 0 the components hold all the tangent variation, so their squared singular
        // values must add up to totalSS.
        for (double s : plain.rw.singularValue) total += s * s;
        EXPECT_NEAR(total, plain.rw.totalSS, 1e-10 * plain.rw.totalSS);
        for (double alpha : {1.0, -1.0, 0.5}) {
            const Analysis w = Analyse(*data, alpha);
            // nonAffineSS has to be free of the weights: the sum is compared with the same
            // unweighted total at alpha 1, -1 and 0.5.
            EXPECT_NEAR(w.rw.nonAffineSS + w.rw.uniformSS, plain.rw.totalSS, 1e-10 * plain.rw.totalSS)
                << "seed " << seed << " alpha " << alpha;
            double uniform = 0.0;
            for (double u : w.rw.uniformScores) uniform += u * u;
            EXPECT_NEAR(uniform, w.rw.uniformSS, 1e-10 * plain.rw.totalSS);
            EXPECT_NEAR(w.rw.uniformPercent, 100.0 * w.rw.uniformSS / plain.rw.totalSS, 1e-9);
            // These percentages refer to the weighted non-affine part alone, so they still end at
            // 100 although the uniform part is not among them.
            EXPECT_NEAR(w.rw.cumulativePercent.back(), 100.0, 1e-8);
        }
    }
}

TEST(RelativeWarps, AffineVariationIsAllUniform) {
    const auto base = Shape(test::RandomPoints(9, 4));
    TdataList data;
    // Each row is a 2 by 2 matrix close to the identity, so the specimens are affine images of one
    // base and differ in nothing else.
    const double shears[][4] = {{1.0, 0.1, 0.0, 1.0}, {1.2, 0.0, 0.05, 0.9}, {0.9, -0.1, 0.1, 1.1},
                                {1.0, 0.0, -0.08, 1.05}, {1.1, 0.2, 0.0, 0.95}, {0.95, -0.05, -0.05, 1.0}};
    for (const auto& s : shears) data.Add(test::Affine(*base, s[0], s[1], s[2], s[3], 3.0, -1.0));
    const Analysis w = Analyse(data, 1.0);
    // With no non-affine variation, rounding noise must not be reported as components.
    EXPECT_EQ(w.rw.components, 0);
    EXPECT_NEAR(w.rw.uniformPercent, 100.0, 1e-8);
    // Without weights, the two components are the uniform subspace.
    const Analysis plain = Analyse(data, 0.0);
    // An affine map has four coefficients; taking away size and rotation leaves two dimensions of
    // shape.
    ASSERT_EQ(plain.rw.components, 2);
    EXPECT_NEAR(plain.rw.cumulativePercent[1], 100.0, 1e-8);
    double uniform = 0.0;
    for (double u : w.rw.uniformScores) uniform += u * u;
    // The uniform scores of the weighted run must account for the whole variation found by the
    // unweighted one.
    EXPECT_NEAR(uniform, plain.rw.totalSS, 1e-9 * plain.rw.totalSS);
}

TEST(RelativeWarps, VariationAlongOnePartialWarpIsTheFirstRelativeWarpForAnyAlpha) {
    auto base = Shape(test::RandomPoints(10, 8));
    // Unit size gives the amplitudes below a fixed meaning relative to the shape.
    base->Normalize();
    const ReferenceAnalysis ref = ProcessNewReference(*base, NoProgress());
    // Ten landmarks have 7 principal warps; these are the first, the last and one between.
    for (int warp : {1, 3, 7}) {
        TdataList data;
        for (int i = 0; i < 9; ++i) {
            // The amplitudes run from -0.016 to 0.016 in even steps and add up to zero, so the
            // sample lies evenly about the base.
            const double t = 0.004 * (i - 4);
            std::vector<Tcoords> p = Points(*base);
            for (int l = 0; l < base->nLM(); ++l) {
                const double e = ref.RefPrinWarps->Getij(l + 1, warp);
                // Moves the landmarks by the warp in the fixed direction (0.6, 0.8), which has
                // length 1. The sample thus varies along a single line.
                p[l] = {p[l].x + t * 0.6 * e, p[l].y + t * 0.8 * e};
            }
            data.Add(Shape(p));
        }
        for (double alpha : {-1.0, 0.0, 1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "warp " << warp << ", alpha " << alpha);
            const Analysis r = Analyse(data, alpha);
            ASSERT_GE(r.rw.components, 1);
            // Scaling to unit size bends the straight line slightly, so a trace of variation may
            // fall on other components.
            EXPECT_GT(r.rw.percent[0], 99.9);
            // The loading of RW1 against the warp's displacement, on the consensus' own warps.
            const ReferenceAnalysis cref = ProcessNewReference(*r.gpa.consensus, NoProgress());
            Eigen::VectorXd dir(2 * base->nLM());
            for (int l = 0; l < base->nLM(); ++l) {
                const double e = cref.RefPrinWarps->Getij(l + 1, warp);
                dir(2 * l) = 0.6 * e, dir(2 * l + 1) = 0.8 * e;
            }
            const Eigen::VectorXd l = Loading(r.rw, 0);
            // This is the cosine between loading and displacement. The absolute value is needed
            // because the sign of a warp and the sign of a loading are settled separately.
            EXPECT_GT(std::abs(l.dot(dir)) / (l.norm() * dir.norm()), 0.999);
        }
    }
}

TEST(RelativeWarps, TheShapeAtSomeStandardDeviationsScoresThatManyAlongItsComponent) {
    const auto data = Sample(20, 8, 0.5, 21);
    for (double alpha : {0.0, 1.0}) {
        const Analysis r = Analyse(*data, alpha);
        for (int j : {0, 2}) {
            for (double s : {2.0, -1.5}) {
                // j counts from zero and s is in standard deviations, so -1.5 goes to the negative
                // side of the component.
                const auto shape = r.rw.ShapeAt(j, s);
                // The displacement from the consensus, projected by the
                // scores' map: the consensus' own principal warps weighted.
                Eigen::VectorXd disp(2 * r.rw.landmarks);
                for (int l = 0; l < r.rw.landmarks; ++l) {
                    disp(2 * l) = shape->GetXY(l + 1).x - r.rw.consensus[l].x;
                    disp(2 * l + 1) = shape->GetXY(l + 1).y - r.rw.consensus[l].y;
                }
                // The loadings need not have unit length when alpha is not 0, so their norm enters
                // the expected distance.
                EXPECT_NEAR(disp.norm(), std::abs(s) * r.rw.StandardDeviation(j) * Loading(r.rw, j).norm(), 1e-12);
                if (alpha == 0.0) {
                    for (int i = 0; i < r.rw.components; ++i)
                        EXPECT_NEAR(disp.dot(Loading(r.rw, i)), i == j ? s * r.rw.StandardDeviation(j) : 0.0, 1e-12);
                }
            }
        }
        // The standard deviation of the scores themselves.
        double ss = 0.0;
        // The scores are centred, so their squares can be added without taking off a mean; the
        // divisor is n - 1 = 19.
        for (int i = 0; i < r.rw.specimens; ++i) ss += r.rw.Score(i, 0) * r.rw.Score(i, 0);
        EXPECT_NEAR(r.rw.StandardDeviation(0), std::sqrt(ss / (r.rw.specimens - 1)), 1e-14);
        // Components count from zero, so their number is the first index out of range.
        EXPECT_THROW(r.rw.ShapeAt(r.rw.components, 1.0), EvekException);
    }
}

TEST(RelativeWarps, RefusesWhatItCannotAnalyse) {
    const auto five = Sample(5, 6, 0.5, 1);
    const auto two = Sample(2, 6, 0.5, 1);
    const auto triangles = Sample(6, 3, 0.5, 1);
    TdataList same;
    const auto base = Shape(test::RandomPoints(6, 2));
    // Four copies of one base that differ in turn, size and position only, so no shape variation
    // is left after superimposition.
    for (int i = 0; i < 4; ++i) same.Add(test::Similar(*base, 0.5 * i, 1.0 + i, i, 2 * i));
    TdataList solid;
    for (int i = 0; i < 3; ++i) solid.Add(std::make_unique<TSpecimen>(5, 3));
    const struct {
        const char* name;
        const TdataList* data;
        double alpha;
        // A fragment that must occur in the error text, so the rest of the wording is free to
        // change.
        const char* message;
    } cases[] = {
        {"two specimens", two.get(), 0.0, "at least three specimens"},
        {"triangles with alpha", triangles.get(), 1.0, "at least four landmarks"},
        {"no variation", &same, 0.0, "no shape variation"},
        {"no variation with alpha", &same, -1.0, "no shape variation"},
        {"NaN alpha", five.get(), std::nan(""), "finite"},
        {"infinite alpha", five.get(), HUGE_VAL, "finite"},
        {"3-D", &solid, 0.0, "2-D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = Copy(*c.data);
        // Stays empty if nothing is thrown, and the search at the end of the loop then fails as it
        // should.
        std::string message;
        try {
            const TSpecimen* consensus = nullptr;
            ConsensusResult gpa;
            // The 3-D specimens skip the GPA, so that their refusal comes from
            // ComputeRelativeWarps itself.
            if ((*copy)[0].nDims() == 2) {
                gpa = ComputeConsensus(*copy, NoProgress());
                consensus = gpa.consensus.get();
                ComputeRelativeWarps(*gpa.aligned, *consensus, c.alpha, {}, NoProgress());
            } else {
                ComputeRelativeWarps(*copy, (*copy)[0], c.alpha, {}, NoProgress());
            }
        } catch (const EvekException& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // Triangles are fine without weights: two components at most.
    const Analysis r = Analyse(*triangles, 0.0);
    // min(6 - 1, 2 * 3 - 4) = 2.
    EXPECT_EQ(r.rw.components, 2);
}

TEST(RelativeWarps, CancelStopsIt) {
    const auto data = Sample(30, 12, 0.5, 5);
    auto copy = Copy(*data);
    // The GPA runs without the recorder, so the cancellation can reach the relative warp analysis
    // only.
    const ConsensusResult gpa = ComputeConsensus(*copy, NoProgress());
    test::RecordingProgress progress;
    progress.cancelAfter = 1;
    EXPECT_THROW(ComputeRelativeWarps(*gpa.aligned, *gpa.consensus, 1.0, {}, &progress), CancelledException);
}

}  // namespace
}  // namespace vek
