/*
 * Checks the superimposition routines on input whose answer is known beforehand: copies under a
 * given similarity, triangles at a chosen Procrustes angle, and points turned in space. The forms
 * that write over their own input must give exactly the numbers of the forms that return a new
 * result. Mirrored targets show that a fit turns but never reflects. The error cases look at the
 * message or at the specimens, which must be left as they were.
 */
#include "analysis/Superimpose.h"

#include <gtest/gtest.h>

#include <complex>

#include "TestShapes.h"
#include "analysis/Detail.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::Points;
using test::Shape;
using test::Similar;
using cplx = std::complex<double>;

// Shoelace formula, positive for a counterclockwise polygon: (0,0), (1,0), (0,1) gives 1/2. A
// reflection changes its sign while a rotation does not, which is how NeverReflects tells them
// apart.
double SignedArea(const std::vector<Tcoords>& p) {
    double a = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Tcoords& q = p[i];
        const Tcoords& r = p[(i + 1) % p.size()];
        a += q.x * r.y - r.x * q.y;
    }
    return a / 2.0;
}

void ExpectPointsNear(const std::vector<Tcoords>& got, const std::vector<Tcoords>& want, double tol) {
    // Keeps the loop from reading past the shorter vector. A failed ASSERT leaves this helper
    // only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i + 1;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i + 1;
    }
}

struct SimilarityCase {
    double angle, scale, tx, ty;
};

class FitConfigurationSimilarity : public ::testing::TestWithParam<SimilarityCase> {};

TEST_P(FitConfigurationSimilarity, RecoversTheTargetExactly) {
    const SimilarityCase c = GetParam();
    auto t = Shape(test::RandomPoints(7, 11));
    auto target = Similar(*t, c.angle, c.scale, c.tx, c.ty);
    const Txy out = FitConfiguration(*t->xy(), *target);
    ASSERT_EQ(out.n(), 7);
    std::vector<Tcoords> got(out.data(), out.data() + 7);
    // The tolerance grows with the size of the target: about 1e-9 at scale 100.
    ExpectPointsNear(got, Points(*target), 1e-11 * (1 + c.scale));

    // The form for loops may write the fit over its own input: the same points.
    Txy& same = *t->xy();
    // This overwrites the points of t, so out has to be computed first. Input and output being one
    // object must not change a single bit, hence EXPECT_EQ below.
    detail::FitConfigurationInto(same, *target, same);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(same.GetXY(i).x, out.GetXY(i).x) << i;
        EXPECT_EQ(same.GetXY(i).y, out.GetXY(i).y) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FitConfigurationSimilarity,
                         ::testing::Values(SimilarityCase{0.0, 1.0, 0.0, 0.0}, SimilarityCase{0.7, 2.5, 3.0, -1.0},
                                           SimilarityCase{M_PI, 0.01, -50.0, 20.0},
                                           SimilarityCase{-2.0, 100.0, 1e3, 1e3}));

TEST(FitConfiguration, NeverReflects) {
    auto t = Shape(test::RandomPoints(6, 5));
    // The matrix (-1, 0, 0, 1) changes the sign of x, which no rotation can undo for an irregular
    // shape.
    auto mirrored = test::Affine(*t, -1, 0, 0, 1, 2, 3);
    const Txy out = FitConfiguration(*t->xy(), *mirrored);
    const std::vector<Tcoords> got(out.data(), out.data() + 6);
    EXPECT_GT(SignedArea(got) * SignedArea(Points(*t)), 0.0) << "orientation kept";
    // The first point has to miss the target; a fit that hit it would have reflected or simply
    // copied.
    EXPECT_GT(std::fabs(got[0].x - mirrored->GetXY(1).x) + std::fabs(got[0].y - mirrored->GetXY(1).y), 1e-3);
}

TEST(FitConfiguration, BadInputRaises) {
    auto target = Shape({{0, 0}, {1, 0}, {0, 1}});
    auto same = Shape({{2, 2}, {2, 2}, {2, 2}});
    try {
        (void)FitConfiguration(*same->xy(), *target);
        // Reached only when nothing was thrown; FAIL records the failure and returns.
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "All landmarks of the configuration coincide: it cannot be fitted.");
    }
    auto four = Shape({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    try {
        (void)FitConfiguration(*four->xy(), *target);
        FAIL();
    } catch (const EvekException& e) {
        // The target has three landmarks, so the fit fails on asking for its fourth, the number in
        // the message.
        EXPECT_STREQ(e.what(), "subscript out of bounds in\nTSpecimen.GetXYc: 4");
    }
}

// Centred triangles of unit size: u the equilateral one, v orthogonal to it
// and to its rotations, so that cos(a) u + sin(a) v is at Procrustes angle a.
std::vector<cplx> Triangle(double a) {
    const cplx w = std::polar(1.0, 2 * M_PI / 3);
    const std::vector<cplx> u = {1.0, w, w * w}, v = {1.0, w * w, w};
    std::vector<cplx> z(3);
    // u and v each have length sqrt(3), so the division gives unit size. Since 1 + w + w*w = 0,
    // the triangle is centred and u and v are orthogonal, which leaves cos(a) as its product with
    // the unit form of u.
    for (int k = 0; k < 3; ++k) z[k] = (std::cos(a) * u[k] + std::sin(a) * v[k]) / std::sqrt(3.0);
    return z;
}

std::vector<Tcoords> ToPoints(const std::vector<cplx>& z) {
    std::vector<Tcoords> p;
    for (const auto& q : z) p.push_back({q.real(), q.imag()});
    return p;
}

TEST(SuperimposeScaled, OntoItselfRotatesAndScalesByTheCosine) {
    const double a = 0.4, turn = 1.1;
    auto Q = Shape(ToPoints(Triangle(0.0)));
    std::vector<cplx> zp = Triangle(a);
    // Size, turn and position of P must drop out of the result, so P is tripled, turned by 1.1 and
    // shifted.
    for (auto& q : zp) q = 3.0 * std::polar(1.0, turn) * q + cplx(5, -2);
    auto P = Shape(ToPoints(zp), "P");
    P->setComment("comment");
    // P2 and Q2 are fresh copies, because SuperimposeScaled also normalises the P it is given.
    auto P2 = Shape(ToPoints(zp), "P");
    auto Q2 = Shape(ToPoints(Triangle(0.0)));
    const std::unique_ptr<TSpecimen> R = SuperimposeScaled(*P, *Q);

    std::vector<cplx> want = Triangle(a);
    // The best scale of one unit shape onto another is the cosine of the angle between them, here
    // cos(0.4), about 0.921; R is therefore smaller than unit size.
    for (auto& q : want) q *= std::cos(a);
    ExpectPointsNear(Points(*R), ToPoints(want), 1e-12);
    EXPECT_EQ(R->ID(), "P");
    EXPECT_EQ(R->comment(), "comment");
    EXPECT_NEAR(Q->csize(), 1.0, 1e-15);
    // Written over P by the form for loops (sliding): the same points, P's texts kept.
    detail::SuperimposeScaledInto(*P2, *Q2, *P2);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(P2->GetXY(i).x, R->GetXY(i).x) << i;
        EXPECT_EQ(P2->GetXY(i).y, R->GetXY(i).y) << i;
    }
    EXPECT_EQ(P2->ID(), "P");
}

TEST(SuperimposeScaled, IdenticalShapesGiveTheNormalisedTarget) {
    auto Q = Shape(test::RandomPoints(5, 3));
    auto P = Similar(*Q, 2.0, 0.3, 4, 4);
    P->setID("copy");
    P->setVariables("vars");
    const std::unique_ptr<TSpecimen> R = SuperimposeScaled(*P, *Q);
    // The angle between identical shapes is 0 and its cosine 1, so here the result keeps full unit
    // size and can be compared with Q normalised.
    auto normalQ = Shape(Points(*Q));
    normalQ->Normalize();
    ExpectPointsNear(Points(*R), Points(*normalQ), 1e-12);
    EXPECT_EQ(R->ID(), "copy");
    EXPECT_EQ(R->Variables(), "vars");
    // The call changes its first argument too: P is left centred at unit size.
    EXPECT_NEAR(P->csize(), 1.0, 1e-15);
    EXPECT_NEAR(P->Centroid().x, 0.0, 1e-15);
}

TEST(SuperimposeScaled, ShorterTargetChangesNothing) {
    auto P = Shape({{0, 0}, {3, 0}, {0, 4}, {1, 1}});
    auto Q = Shape({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_THROW((void)SuperimposeScaled(*P, *Q), EvekException);
    // Unchanged coordinates show that the error comes before either specimen is normalised.
    EXPECT_EQ(P->GetXY(2).x, 3.0);
    EXPECT_EQ(Q->GetXY(2).x, 1.0);
}

Eigen::Matrix3d Rotation(double a, double b, double c) {
    // Acting on column vectors, the turn about x comes first, then y, then z.
    return (Eigen::AngleAxisd(a, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(b, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(c, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

TEST(FitRotate3D, RecoversARotationAndNeverReflects) {
    const int n = 6;
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd X(n, 3);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < 3; ++j) X(k, j) = u(gen);
    // With the centroid at the origin, a rotation about the origin is the whole difference between
    // X and an unmirrored Y.
    X.rowwise() -= X.colwise().mean();
    const Eigen::Matrix3d rot = Rotation(0.3, -1.2, 2.0);
    for (bool mirror : {false, true}) {
        // Points are rows here, so the rotation is applied from the right as its transpose.
        Eigen::MatrixXd Y = X * rot.transpose();
        // A mirrored Y is out of reach for any rotation, so in that round only the kind of map is
        // checked and not the distance to Y.
        if (mirror) Y.col(2) *= -1.0;
        Txyz x(n), y(n);
        for (int k = 0; k < n; ++k) {
            x.PutXYZ(k + 1, {X(k, 0), X(k, 1), X(k, 2)});
            y.PutXYZ(k + 1, {Y(k, 0), Y(k, 1), Y(k, 2)});
        }
        const Txyz out = FitRotate3D(n, x, y);
        ASSERT_EQ(out.n(), n);
        Eigen::MatrixXd O(n, 3);
        for (int k = 0; k < n; ++k) O.row(k) << out.GetXYZ(k + 1).x, out.GetXYZ(k + 1).y, out.GetXYZ(k + 1).z;
        // The map X -> out, solved back, is a proper rotation.
        const Eigen::Matrix3d H = X.colPivHouseholderQr().solve(O);
        EXPECT_NEAR((H.transpose() * H - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff(), 0.0, 1e-12);
        // Orthogonality alone would also admit a reflection, with determinant -1.
        EXPECT_NEAR(H.determinant(), 1.0, 1e-12);
        if (!mirror) {
            EXPECT_NEAR((O - Y).cwiseAbs().maxCoeff(), 0.0, 1e-12);
        }
    }
}

}  // namespace
}  // namespace vek
