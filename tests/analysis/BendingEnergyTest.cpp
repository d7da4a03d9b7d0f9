/*
 * Tests the path from landmarks to principal warps: BuildLMatrix factors the matrix, InvertLMatrix
 * inverts it from the factors, BendingEnergy uses the inverse, and ProcessNewReference runs the
 * whole analysis with progress and cancelling. Numbers are compared with matrices that the helpers
 * build in Eigen and with values worked out by hand for a unit square. Degenerate landmarks must
 * be refused with exact messages. Eigen counts from 0 and the library's matrices and vectors from
 * 1, so indices shift by one between them.
 */
#include "analysis/BendingEnergy.h"

#include <gtest/gtest.h>

#include <limits>

#include "TestShapes.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::EigenB;
using test::EigenL;
using test::Shape;
using test::ToEigen;

// The corners run round the square: neighbours are at squared distance 1 and opposite corners at
// 2. The entries r² ln r² are therefore 0 or 2 ln 2, which allows checks by hand.
const std::vector<Tcoords> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The matrix whose factors ludcmp left in LU: L*U with the row exchanges undone.
Eigen::MatrixXd Unfactor(const Tmatrix& LU, const TiVect& indx) {
    // Both factors share one matrix. The diagonal belongs to the upper one, and the ones on the
    // diagonal of the lower one are not stored, so they are put in here.
    const Eigen::MatrixXd f = ToEigen(LU);
    Eigen::MatrixXd l = f.triangularView<Eigen::StrictlyLower>();
    l.diagonal().setOnes();
    Eigen::MatrixXd a = l * Eigen::MatrixXd(f.triangularView<Eigen::Upper>());
    // Row exchanges were made from first to last, so undoing them must run from last to first.
    // indx holds 1-based rows, hence the - 1.
    for (int j = indx.n(); j >= 1; --j) a.row(j - 1).swap(a.row(indx.geti(j) - 1));
    return a;
}

TEST(BuildLMatrix, FactorsTheLMatrixOfItsDefinition) {
    for (const auto& pts : {kSquare, test::RandomPoints(9, 2)}) {
        auto s = Shape(pts);
        const FactorisedL L = BuildLMatrix(*s, vek::NoProgress());
        ASSERT_EQ(L.LU.nRows(), s->nLM() + 3);
        EXPECT_EQ(L.LU.comment(), "L matrix");
        EXPECT_EQ(L.indx.n(), s->nLM() + 3);
        const Eigen::MatrixXd want = EigenL(*s);
        // The tolerance grows with the largest entry, since rounding errors do so too. Unfactoring
        // first makes the test independent of which pivots were chosen.
        EXPECT_LT((Unfactor(L.LU, L.indx) - want).cwiseAbs().maxCoeff(), 1e-12 * want.cwiseAbs().maxCoeff());
    }
    // Landmark 1 is a side away from landmark 2 and a diagonal away from landmark 3, so row 0 must
    // hold 0 and 2 ln 2, about 1.386.
    auto sq = Shape(kSquare);
    const FactorisedL L = BuildLMatrix(*sq, vek::NoProgress());
    const Eigen::MatrixXd a = Unfactor(L.LU, L.indx);
    EXPECT_NEAR(a(0, 1), 0.0, 1e-15);                  // 1 ln 1
    EXPECT_NEAR(a(0, 2), 2.0 * std::log(2.0), 1e-15);  // 2 ln 2
    EXPECT_NEAR(a(0, 0), 0.0, 1e-15);
}

// One refused configuration and the exact text expected for it. The name becomes part of the
// test's name, where GoogleTest allows only letters, digits and underscores.
struct BadSource {
    const char* name;
    std::vector<Tcoords> points;
    const char* message;
};

class BuildLMatrixBad : public ::testing::TestWithParam<BadSource> {};

TEST_P(BuildLMatrixBad, Raises) {
    auto s = Shape(GetParam().points);
    try {
        (void)BuildLMatrix(*s, vek::NoProgress());
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// In the first case the second and fifth points are both (3, 1), and the message counts them from
// 1. The other two lie on the x axis and on the y axis.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildLMatrixBad,
    ::testing::Values(BadSource{"identical", {{0, 0}, {3, 1}, {1, 2}, {4, 4}, {3, 1}, {0, 5}},
                                "Landmarks 2 and 5 are identical in position."},
                      BadSource{"on_y0", {{0, 0}, {1, 0}, {2, 0}, {5, 0}},
                                "Problem in computing bending energy matrix,\nco-linear landmarks?"},
                      BadSource{"all_x0", {{0, 1}, {0, 2}, {0, 7}},
                                "Problem in computing bending energy matrix,\nco-linear landmarks?"}),
    [](const auto& info) { return std::string(info.param.name); });

// Landmarks on any line make L singular, not only those on an axis: they
// are refused, also when rounding or a nudge of 1e-12 puts one off the line
// (the energies would be rounding only: 7.3 on the line, 6.5 nudged). The
// ratio of the spreads is told when finite; a configuration merely long and
// thin is not refused.
TEST(BuildLMatrix, LandmarksOnAnyLineAreRefused) {
    const std::string colinear = "Problem in computing bending energy matrix,\nco-linear landmarks?";
    struct Case {
        const char* name;
        std::vector<Tcoords> points;
        bool refused;
    };
    // The last case zigzags by 0.001 over a length of 4. It guards against a threshold so strict
    // that thin but valid shapes are refused.
    const Case cases[] = {
        {"on y = 1", {{0, 1}, {1, 1}, {2, 1}, {5, 1}}, true},
        {"on y = 2x + 1", {{0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 11}}, true},
        {"nudged by 1e-12", {{0, 1}, {1, 3}, {2, 5 + 1e-12}, {3, 7}, {4, 9}, {5, 11}}, true},
        {"a thin strip", {{0, 0}, {1, 0.001}, {2, 0}, {3, 0.001}, {4, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Shape(c.points);
        if (!c.refused) {
            EXPECT_NO_THROW((void)BuildLMatrix(*s, vek::NoProgress()));
            continue;
        }
        try {
            (void)BuildLMatrix(*s, vek::NoProgress());
            // Unlike FAIL, this does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.message(), colinear.c_str());
        }
    }
    // Uses the nudged case, whose spread across the line is tiny but not zero, so the ratio is
    // finite. Only the start of the context is compared, as the number after it depends on
    // rounding.
    try {
        (void)BuildLMatrix(*Shape(cases[2].points), vek::NoProgress());
    } catch (const EvekException& e) {
        ASSERT_EQ(e.context().size(), 1u);
        EXPECT_EQ(e.context()[0].rfind("The landmarks lie on a line: the ratio of their spread along it to their "
                                       "spread across it is ", 0),
                  0u);
    }
}

// The upper left n by n block of the inverse is the bending energy matrix. Multiplied by a
// constant, by the x or by the y coordinates it must give zero, because affine changes do not
// bend.
TEST(InvertLMatrix, InvertsLAndItsBlockAnnihilatesTheAffineTerms) {
    for (int n : {4, 10, 60}) {
        auto s = Shape(test::RandomPoints(n, 30 + n));
        const FactorisedL L = BuildLMatrix(*s, vek::NoProgress());
        const Tmatrix Linv = InvertLMatrix(n, L.LU, L.indx, vek::NoProgress());
        EXPECT_EQ(Linv.comment(), "L inverse");
        const Eigen::MatrixXd l = EigenL(*s), li = ToEigen(Linv);
        // The product of the two norms bounds the condition number, and the error of an inverse
        // grows with it. A fixed tolerance would be too strict for 60 landmarks or too loose for
        // 4.
        const double cond = l.norm() * li.norm();
        EXPECT_LT((l * li - Eigen::MatrixXd::Identity(n + 3, n + 3)).cwiseAbs().maxCoeff(), 1e-14 * cond) << n;
        const Eigen::MatrixXd B = li.topLeftCorner(n, n);
        // Each checked product sums n terms, so the allowed error grows with n and with the
        // largest entry of the block.
        const double scale = B.cwiseAbs().maxCoeff() * 10.0 * n;
        EXPECT_LT((B * Eigen::VectorXd::Ones(n)).cwiseAbs().maxCoeff(), 1e-13 * scale) << n;
        EXPECT_LT((B * test::Xs(*s)).cwiseAbs().maxCoeff(), 1e-13 * scale) << n;
        EXPECT_LT((B * test::Ys(*s)).cwiseAbs().maxCoeff(), 1e-13 * scale) << n;
    }
}

struct AffineMap {
    double a, b, c, d, tx, ty;
};

TEST(BendingEnergy, ZeroForAffineImagesSymmetricAndAQuadraticForm) {
    auto src = Shape(test::RandomPoints(12, 7));
    const FactorisedL L = BuildLMatrix(*src, vek::NoProgress());
    const Tmatrix Linv = InvertLMatrix(12, L.LU, L.indx, vek::NoProgress());
    // Compared exactly: a form and itself differ by 0 in every coordinate, which leaves nothing to
    // round.
    EXPECT_EQ(BendingEnergy(*src, *src, Linv), 0.0);
    // The three maps are a pure shift, a quarter turn with doubling and a shift, and a general
    // affine map with shear.
    for (const AffineMap& m : {AffineMap{1, 0, 0, 1, 5, -3}, AffineMap{0, -2, 2, 0, 1, 1},
                               AffineMap{1.5, 0.3, -0.2, 0.7, 100, 0}}) {
        auto t = test::Affine(*src, m.a, m.b, m.c, m.d, m.tx, m.ty);
        EXPECT_NEAR(BendingEnergy(*src, *t, Linv), 0.0, 1e-9) << m.a << " " << m.b;
    }
    auto t = test::Jitter(*src, 1.0, 5);
    auto u = test::Jitter(*src, 2.0, 6);
    const Eigen::MatrixXd B = EigenB(*src);
    const Eigen::VectorXd dx = test::Xs(*t) - test::Xs(*u), dy = test::Ys(*t) - test::Ys(*u);
    // The energy is one quadratic form for the x differences plus the same form for the y
    // differences. Neither form here is the reference itself, as any two configurations can be
    // compared.
    const double want = dx.dot(B * dx) + dy.dot(B * dy);
    EXPECT_NEAR(BendingEnergy(*t, *u, Linv), want, 1e-10 * std::fabs(want));
    EXPECT_NEAR(BendingEnergy(*u, *t, Linv), BendingEnergy(*t, *u, Linv), 1e-12 * std::fabs(want));
    // Shows that the expected energy is not zero, without which the relative tolerances above
    // would prove little.
    EXPECT_GT(want, 0.0);
}

TEST(BendingEnergy, UnequalLandmarkCountsRaiseTheSubscriptError) {
    auto a = Shape(kSquare);
    auto b = Shape({{0, 0}, {1, 0}, {1, 1}});
    // The size 7 is 4 + 3, which suits the form with four landmarks.
    Tmatrix M("M", Tkind::Rectangular, 7, 7);
    // Both orders are tried, so the shorter form is once the first and once the second argument.
    // The 4 in the message is the first landmark it lacks.
    for (auto [x, y] : {std::pair{a.get(), b.get()}, std::pair{b.get(), a.get()}}) {
        try {
            BendingEnergy(*x, *y, M);
            FAIL();
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), "subscript out of bounds in\nTSpecimen.getXY: 4");
        }
    }
}

// For v = (1, -1, 1, -1) / 2 only the opposite corner contributes to a row of L, which gives 2 ln
// 2 times v. As v is orthogonal to the constant, x and y, the inverse has the eigenvalue 1 / (2 ln
// 2), about 0.721. Four landmarks leave 4 - 3 = 1 warp, and the other values are 0.
TEST(ProcessNewReference, SquareHasOneWarpOfEnergyOneOverTwoLnTwo) {
    const ReferenceAnalysis ref = ProcessNewReference(*Shape(kSquare), NoProgress());
    const TVect& v = *ref.RefPrinValues;
    EXPECT_NEAR(v.geti(1), 1.0 / (2.0 * std::log(2.0)), 1e-12);
    for (int k = 2; k <= 4; ++k) EXPECT_NEAR(v.geti(k), 0.0, 1e-12);
    // The warp moves opposite corners together: (1, -1, 1, -1) / 2 up to sign.
    const double sign = ref.RefPrinWarps->Getij(1, 1) > 0 ? 1.0 : -1.0;
    // An eigenvector is defined only up to sign, so the first entry is made positive before
    // comparing. Landmarks 1 and 3 then have 0.5, and 2 and 4 have -0.5.
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(sign * ref.RefPrinWarps->Getij(i, 1), i % 2 ? 0.5 : -0.5, 1e-12);
}

TEST(ProcessNewReference, FillsTheReferenceMatrices) {
    const int n = 15;
    auto s = Shape(test::RandomPoints(n, 77));
    test::RecordingProgress progress;
    const ReferenceAnalysis ref = ProcessNewReference(*s, &progress);
    EXPECT_EQ(ref.RefLmx->comment(), "L matrix");
    EXPECT_EQ(ref.RefLmx->kind(), Tkind::dSymmetric);
    EXPECT_EQ(ref.RefLindx->n(), n + 3);
    EXPECT_EQ(ref.RefLinvMx->comment(), "L inverse matrix");
    EXPECT_EQ(ref.RefLinvMx->kind(), Tkind::dSymmetric);
    EXPECT_EQ(ref.RefPrinWarps->comment(), "Principal warps");
    EXPECT_EQ(ref.RefPrinWarps->kind(), Tkind::Rectangular);
    ASSERT_EQ(ref.RefPrinWarps->nRows(), n);
    ASSERT_EQ(ref.RefPrinValues->n(), n);

    const Eigen::MatrixXd B = EigenB(*s);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(B);
    // Eigen returns the eigenvalues in ascending order, while the reference lists the largest
    // first.
    const Eigen::VectorXd want = es.eigenvalues().reverse();
    const Eigen::MatrixXd E = ToEigen(*ref.RefPrinWarps);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(ref.RefPrinValues->geti(k + 1), want(k), 1e-9 * want(0)) << k;
        EXPECT_NEAR(E.col(k).norm(), 1.0, 1e-12);
        // The last three eigenvalues are all zero, so their vectors are not determined one by one.
        // For them only the value and the unit length are checked.
        if (k < n - 3) {
            EXPECT_LT((B * E.col(k) - want(k) * E.col(k)).norm(), 1e-9 * want(0)) << k;
        }
    }
    // The bar rises through the three stages to its end; the message line
    // says when the eigen-decomposition begins.
    std::vector<std::string> calls;
    int last = -1;
    for (const std::string& c : progress.calls) {
        // Splits the record into bar positions, which must rise strictly, and the other calls,
        // which are compared as a list. Starting from -1 allows a first position of 0, and
        // substr(9) skips the word progress and its blank.
        if (c.rfind("progress ", 0) == 0) {
            const int p = std::stoi(c.substr(9));
            EXPECT_GT(p, last) << c;
            last = p;
        } else {
            calls.push_back(c);
        }
    }
    EXPECT_EQ(last, 100);
    const std::vector<std::string> others = {"message 'Computing principal warps ...'", "hide progress"};
    EXPECT_EQ(calls, others);
}

TEST(ProcessNewReference, CancelInAnyStageEndsTheBar) {
    const int n = 120;
    auto s = Shape(test::RandomPoints(n, 78));
    // Cancelled in the factorisation, the inverse and the eigen-decomposition.
    for (const int after : {1, 8, 40}) {
        test::RecordingProgress progress;
        progress.cancelAfter = after;
        EXPECT_THROW(ProcessNewReference(*s, &progress), CancelledException) << after;
        // The bar must be hidden even though an exception ends the computation, or it would stay
        // on the screen.
        EXPECT_EQ(progress.calls.back(), "hide progress") << after;
    }
}

TEST(ProcessNewReference, NonConvergenceRaisesTheErrorAfterSayingWhereItWas) {
    // Runs a small and a large configuration, each with one coordinate that is not a number,
    // placed in the middle.
    for (const int n : {5, 200}) {
        SCOPED_TRACE(n);
        std::vector<Tcoords> pts = test::RandomPoints(n, 79);
        pts[n / 2].y = std::numeric_limits<double>::quiet_NaN();
        test::RecordingProgress progress;
        try {
            ProcessNewReference(*Shape(pts), &progress);
            ADD_FAILURE() << "no error";
        } catch (const EvekException& e) {
            EXPECT_STREQ(e.what(), "problem in computation - solution does not converge");
        }
        std::vector<std::string> calls;
        for (const std::string& c : progress.calls)
            if (c.rfind("progress ", 0) != 0) calls.push_back(c);
        // The message about the principal warps must come before the failure and the bar must be
        // hidden after it, so the user sees at which stage the computation stopped.
        const std::vector<std::string> want = {"message 'Computing principal warps ...'", "hide progress"};
        EXPECT_EQ(calls, want);
    }
}

// The refusal by BuildLMatrix must reach the caller of the whole analysis with its text unchanged.
// The second and third points are both (1, 0).
TEST(ProcessNewReference, CoincidentLandmarksAreRefused) {
    auto bad = Shape({{0, 0}, {1, 0}, {1, 0}, {0, 1}});
    try {
        ProcessNewReference(*bad, NoProgress());
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Landmarks 2 and 3 are identical in position.");
    }
}

}  // namespace
}  // namespace vek
