/*
 * Exercises ComputeConsensus, which fits a list of specimens to a common mean shape and returns
 * that consensus, the aligned specimens and the change made by each iteration. A successful run
 * normalises the input list in place, so tests that need the raw coordinates save them first, and
 * those that run twice rebuild the list. Input that is refused must come back unchanged.
 * Coordinates are taken out with Points and compared by small helpers; the order test has its own
 * 2-D rotation fit, so that its check does not lean on the code it tests.
 */
#include "analysis/Consensus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestShapes.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using test::Points;
using test::Shape;

// Works on a new specimen built from p, so the caller's coordinates stay as they were.
std::vector<Tcoords> Normalised(const std::vector<Tcoords>& p) {
    auto s = Shape(p);
    s->Normalize();
    return Points(*s);
}

// Largest difference in any single coordinate, not a point-to-point distance. The loop follows a,
// so b must have at least as many points.
double MaxDiff(const std::vector<Tcoords>& a, const std::vector<Tcoords>& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max({m, std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y)});
    return m;
}

// Shoelace sum, positive for counter-clockwise order: (0,0), (4,0), (0,3) gives 12 / 2 = 6.
// Turning, shifting and scaling up or down keep the sign and a mirror flips it, even for outlines
// that cross themselves.
double SignedArea(const std::vector<Tcoords>& p) {
    double a = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return a / 2.0;
}

TEST(ComputeConsensus, SingleSpecimenTakesOneIterationToTheNormalisedShape) {
    TdataList data;
    data.Add(Shape({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    const ConsensusResult r = ComputeConsensus(data, NoProgress());
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_LT(r.changes[0], 1e-15);
    // Centred, the square of side 2 has corners at (+-1, +-1) and squared size 8, so unit size
    // puts them at 1 / sqrt(8) = sqrt(0.125).
    const double h = std::sqrt(0.125);
    EXPECT_LT(MaxDiff(Points(*r.consensus), {{-h, -h}, {h, -h}, {h, h}, {-h, h}}), 1e-15);
    EXPECT_EQ(r.consensus->ID(), "Consensus configuration");
    ASSERT_EQ(r.aligned->Count(), 1);
    EXPECT_EQ((*r.aligned)[0].ID(), "Aligned 1");
    EXPECT_LT(MaxDiff(Points((*r.aligned)[0]), Points(*r.consensus)), 1e-15);
}

TEST(ComputeConsensus, SimilarCopiesAlignOntoOneShapeAtOnce) {
    const auto base = Shape(test::RandomPoints(8, 21));
    const double turns[] = {0.0, 0.5, -2.0, 3.0, 1.0};
    TdataList data;
    for (int k = 0; k < 5; ++k) data.Add(test::Similar(*base, turns[k], 0.5 + k, 10.0 * k, -3.0 * k));
    // Saved before the call, because ComputeConsensus overwrites the coordinates in data.
    std::vector<std::vector<Tcoords>> before;
    for (int k = 0; k < 5; ++k) before.push_back(Points(data[k]));

    const ConsensusResult r = ComputeConsensus(data, NoProgress());
    const auto& consensus = r.consensus;
    const auto& aligned = r.aligned;
    // The first mean already equals the first normalised specimen, so the
    // first change is 0 and the loop stops there.
    const std::vector<double>& changes = r.changes;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_LT(changes[0], 1e-7);
    // The consensus takes its orientation from the first specimen, so it can be compared without a
    // rotation.
    EXPECT_LT(MaxDiff(Points(*consensus), Normalised(before[0])), 1e-12);
    for (int k = 0; k < 5; ++k) {
        EXPECT_LT(MaxDiff(Points((*aligned)[k]), Points(*consensus)), 1e-12) << k;
        // Inputs: centred, unit size, orientation kept.
        EXPECT_LT(MaxDiff(Points(data[k]), Normalised(before[k])), 1e-12) << k;
        EXPECT_NEAR((*aligned)[k].csize(), 1.0, 1e-12);
    }
}

TEST(ComputeConsensus, StopsAfterSixteenIterationsWithoutConvergence) {
    // Eight random triangles are still far from converged after 16 rounds.
    TdataList data;
    for (unsigned s = 0; s < 8; ++s) data.Add(Shape(test::RandomPoints(3, 100 + s)));
    const ConsensusResult r = ComputeConsensus(data, NoProgress());
    // The count shows that the iteration limit ended the loop, and the last change below shows
    // that convergence did not.
    ASSERT_EQ(r.changes.size(), 16u);
    EXPECT_GE(r.changes.back(), 1e-4);
}

TEST(ComputeConsensus, AlignedSpecimensKeepIdsCommentsAndMirrors) {
    const auto base = Shape(test::RandomPoints(6, 8));
    TdataList data;
    data.Add(test::Similar(*base, 0.2, 1.0, 0, 0));
    data.Add(test::Affine(*base, -1, 0, 0, 1, 5, 5));  // mirror image
    data.Add(test::Jitter(*base, 0.5, 3));
    data[0].setID("first");
    data[1].setID("");
    data[2].setID("");
    data[2].setComment("third");
    data[2].setOrigScale(2.5);
    const ConsensusResult r = ComputeConsensus(data, NoProgress());
    const auto& aligned = r.aligned;
    EXPECT_EQ((*aligned)[0].ID(), "first");
    // The number is the position counted from 1, so index 1 becomes "Aligned 2".
    EXPECT_EQ((*aligned)[1].ID(), "Aligned 2");
    EXPECT_EQ((*aligned)[2].ID(), "Aligned 3");
    EXPECT_EQ((*aligned)[2].comment(), "third");
    EXPECT_EQ((*aligned)[2].OrigScale(), 2.5);
    // Rotation and positive scaling keep the sign of the area, so opposite signs mean that the
    // mirror image was aligned without being flipped back.
    EXPECT_LT(SignedArea(Points((*aligned)[1])) * SignedArea(Points(*base)), 0.0) << "no reflection";
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((*aligned)[k].Centroid().x, 0.0, 1e-12);
        // The tolerance is 0: the bounds a specimen reports must be exactly those of its aligned
        // coordinates, not of the ones it had before.
        EXPECT_NEAR((*aligned)[k].xMin(), std::min({Points((*aligned)[k])[0].x, Points((*aligned)[k])[1].x,
                                                    Points((*aligned)[k])[2].x, Points((*aligned)[k])[3].x,
                                                    Points((*aligned)[k])[4].x, Points((*aligned)[k])[5].x}),
                    0.0);
    }
}

TEST(ComputeConsensus, ThreeDimensionalCopiesAlign) {
    TdataList data;
    // One unturned copy and two turned about different skew axes, so the fit has to work in all
    // three dimensions and not just in a plane.
    const Eigen::Matrix3d rot[] = {Eigen::Matrix3d::Identity(),
                                   Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix(),
                                   Eigen::AngleAxisd(-2.0, Eigen::Vector3d(0, 1, 1).normalized()).toRotationMatrix()};
    for (const auto& R : rot) {
        auto s = std::make_unique<TSpecimen>(5, 3);
        for (int k = 1; k <= 5; ++k) {
            // Scaled by 2 and shifted by (1, 1, 1) after the turn. Before it, landmark 3 is (3, 9
            // % 7, 9 % 5) = (3, 2, 4).
            const Eigen::Vector3d p = 2.0 * (R * Eigen::Vector3d(k, k * k % 7, (3 * k) % 5)) + Eigen::Vector3d(1, 1, 1);
            // Landmarks and axes of a specimen count from 1, but an Eigen vector counts from 0,
            // hence p(j - 1).
            for (int j = 1; j <= 3; ++j) s->putXY3(k, j, p(j - 1));
        }
        data.Add(std::move(s));
    }
    const ConsensusResult r = ComputeConsensus(data, NoProgress());
    const auto& consensus = r.consensus;
    const auto& aligned = r.aligned;
    for (int s = 0; s < 3; ++s)
        for (int k = 1; k <= 5; ++k)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR((*aligned)[s].getXY3(k, j), consensus->getXY3(k, j), 1e-12) << s << " " << k << " " << j;
}

// The coordinates serve twice: to build the input list and, after the failure, as the values it
// must still hold.
struct BadData {
    const char* name;
    std::vector<std::vector<Tcoords>> specimens;
    const char* message;
};

class ComputeConsensusBadData : public ::testing::TestWithParam<BadData> {};

TEST_P(ComputeConsensusBadData, FailsBeforeChangingTheData) {
    const BadData& c = GetParam();
    TdataList data;
    for (const auto& p : c.specimens) data.Add(Shape(p));
    test::RecordingProgress progress;
    try {
        ComputeConsensus(data, &progress);
        FAIL() << c.name;
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    // Compared with exactly 0, since normalising and undoing it would leave rounding behind. For
    // the empty list the loop does not run and the message is the test.
    for (int k = 0; k < data.Count(); ++k) EXPECT_EQ(MaxDiff(Points(data[k]), c.specimens[k]), 0.0) << c.name;
    // The bar must be closed on the way out through an exception too.
    EXPECT_EQ(progress.calls.back(), "hide progress");
}

const std::vector<Tcoords> kTri = {{0, 0}, {4, 0}, {0, 3}};
const std::vector<Tcoords> kQuad = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};

// The first specimen sets the number of landmarks. A shorter one fails where its own landmark 4 is
// read, a longer one where landmark 4 is looked up in a three-landmark configuration, so the two
// messages differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeConsensusBadData,
    ::testing::Values(
        BadData{"fewer landmarks", {kQuad, kQuad, kTri}, "subscript out of bounds in\nTSpecimen.GetXY3: 4 1"},
        BadData{"more landmarks", {kTri, kQuad}, "subscript out of bounds in\nTSpecimen.GetXYc: 4"},
        BadData{"coincident", {kTri, {{1, 1}, {1, 1}, {1, 1}}},
                "All landmarks of specimen 2 coincide: it cannot be fitted."},
        BadData{"empty", {}, "List index out of bounds (0)"}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in a parameter name, so "fewer
        // landmarks" becomes "fewer_landmarks".
        std::string s = info.param.name;
        for (char& ch : s)
            if (ch == ' ') ch = '_';
        return s;
    });

TEST(ComputeConsensus, ShowsProgressFromStartToEnd) {
    TdataList data;
    data.Add(Shape(kQuad));
    data.Add(test::Similar(*Shape(kQuad), 1.0, 2.0, 1, 1));
    test::RecordingProgress progress;
    ComputeConsensus(data, &progress);
    // So short a run reports only its start and its end.
    const std::vector<std::string> want = {"progress 0", "progress 100", "hide progress"};
    EXPECT_EQ(progress.calls, want);
}

TEST(ComputeConsensus, CancelStopsAtAProgressPointAndEndsTheBar) {
    TdataList data;
    for (int k = 0; k < 200; ++k) data.Add(test::Similar(*Shape(kQuad), 0.01 * k, 1.0 + 0.1 * k, k, -k));
    test::RecordingProgress progress;
    progress.cancelAfter = 1;  // at the first progress point after the first update
    // Cancelling comes out as its own exception type, and the bar must still be hidden after it.
    EXPECT_THROW(ComputeConsensus(data, &progress), CancelledException);
    EXPECT_EQ(progress.calls.back(), "hide progress");
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

// The shape of b after the best rotation onto a (both centred, unit size),
// by the closed form of the 2-D fit, written for the test.
std::vector<Tcoords> RotatedOnto(const std::vector<Tcoords>& a, const std::vector<Tcoords>& b) {
    // Turning b by t makes its summed dot product with a equal to cos(t) * sxx + sin(t) * sxy,
    // which is largest at t = atan2(sxy, sxx). With a = (0, 1) and b = (1, 0) the sums are 0 and
    // 1, so t is pi / 2 and b lands on a.
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sxx += a[i].x * b[i].x + a[i].y * b[i].y;
        sxy += a[i].y * b[i].x - a[i].x * b[i].y;
    }
    const double t = std::atan2(sxy, sxx), c = std::cos(t), s = std::sin(t);
    std::vector<Tcoords> r;
    for (const Tcoords& p : b) r.push_back({c * p.x - s * p.y, s * p.x + c * p.y});
    return r;
}

// Root of the summed squares left after the rotation. Neither shape is rescaled here, so both must
// come in centred and at unit size.
double ProcrustesD(const std::vector<Tcoords>& a, const std::vector<Tcoords>& b) {
    const std::vector<Tcoords> r = RotatedOnto(a, b);
    double ss = 0;
    for (std::size_t i = 0; i < a.size(); ++i) ss += std::pow(a[i].x - r[i].x, 2) + std::pow(a[i].y - r[i].y, 2);
    return std::sqrt(ss);
}

// Converged, the specimens in another order give the same consensus (up to
// its orientation, which the first specimen sets) and the same distances
// to it; the first loop alone leaves the order in the last digits.
TEST(ComputeConsensus, ConvergedTheOrderOfTheSpecimensChangesNothing) {
    const auto base = Shape(test::RandomPoints(12, 7));
    // Builds fresh specimens for each run, as a run changes its input. The seeds depend on k and
    // not on the position, so both orders hold the same 25 shapes.
    const auto makeData = [&](bool reversed) {
        auto data = std::make_unique<TdataList>();
        std::vector<std::unique_ptr<TSpecimen>> shapes;
        for (int k = 0; k < 25; ++k)
            shapes.push_back(test::Similar(*test::Jitter(*base, 0.6, 100 + k), 0.3 * k, 1.0 + 0.05 * k, k, -k));
        if (reversed) std::reverse(shapes.begin(), shapes.end());
        // The list takes over ownership; the pointers left in shapes are null afterwards.
        for (auto& s : shapes) data->Add(std::move(s));
        return data;
    };
    struct Run {
        std::vector<Tcoords> consensus;
        std::vector<double> d;  // by specimen, in the first order
        int more = 0;
    };
    const auto run = [&](bool reversed, ConsensusStop stop) {
        const auto data = makeData(reversed);
        const ConsensusResult r = ComputeConsensus(*data, NoProgress(), stop);
        Run out{Points(*r.consensus), std::vector<double>(25), r.convergingIterations};
        for (int j = 0; j < 25; ++j)
            out.d[reversed ? 24 - j : j] = ProcrustesD(out.consensus, Points((*r.aligned)[j]));
        return out;
    };
    const Run a = run(false, ConsensusStop::Converged), b = run(true, ConsensusStop::Converged);
    // Without extra iterations the two stopping rules would be the same and the comparison would
    // prove nothing.
    EXPECT_GT(a.more, 0);
    // The reversed run starts from another first specimen and so has another orientation, which is
    // turned away before comparing.
    EXPECT_LT(MaxDiff(a.consensus, RotatedOnto(a.consensus, b.consensus)), 1e-12);
    for (int j = 0; j < 25; ++j) EXPECT_NEAR(a.d[j], b.d[j], 1e-12) << j;

    // The same comparison with the first loop alone, where the order must still show: at least one
    // distance has to differ by more than the tolerance met above.
    const Run fa = run(false, ConsensusStop::FirstLoop), fb = run(true, ConsensusStop::FirstLoop);
    EXPECT_EQ(fa.more, 0);
    double worst = 0;
    for (int j = 0; j < 25; ++j) worst = std::max(worst, std::fabs(fa.d[j] - fb.d[j]));
    EXPECT_GT(worst, 1e-12);  // what the converged loop is for
}

}  // namespace
}  // namespace vek
