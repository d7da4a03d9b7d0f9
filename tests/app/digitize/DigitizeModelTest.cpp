// The digitizing window's model without its widgets: the smooth curves and
// their resampling, the specimens and sliders made of the work, undo, and
// the project files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/digitize/DigitizeProject.h"
#include "app/digitize/DigitizeWork.h"
#include "DigitizeTestSupport.h"
#include "app/digitize/SmoothCurve.h"
#include "analysis/Curves.h"
#include "core/EvekException.h"
#include "core/TextReader.h"
#include "io/FileFormats.h"

namespace {

using namespace vek;
using namespace vek::digitize;
using vek::digitize::test::ReadForms;
using vek::digitize::test::Slurp;

const double kPi = 3.141592653589793;

// A polyline of the curve at parameters bunched towards one end, so that
// equal steps of the parameter are far from equal steps of length.
template <class Curve>
std::vector<Tcoords> bunched(Curve curve, int n) {
    std::vector<Tcoords> out;
    // Both ends are included, so n = 20000 gives 20001 points. The first parameter step is
    // (1/20000)^3 = 1.25e-13 and the last about 3/20000 = 1.5e-4, so a resampler that counted
    // vertices instead of measuring length would fail clearly.
    for (int i = 0; i <= n; ++i) {
        const double u = static_cast<double>(i) / n;
        out.push_back(curve(u * u * u));
    }
    return out;
}

// Turns each resampled point back into an angle, and the angle into a distance along the arc, so
// the spacing is checked against the exact circle. The arc is 50 * 1.5 * pi = 235.6 long; with n =
// 5 the points must lie 58.9 apart, within 0.24.
TEST(SmoothCurve, ResamplingACircularArcSpacesThePointsEquallyAlongTheArc) {
    const double r = 50.0, sweep = 1.5 * kPi;
    const auto arc = [&](double u) { return Tcoords{100 + r * std::cos(u * sweep), 80 + r * std::sin(u * sweep)}; };
    const double length = r * sweep;  // the arc itself, not the polyline
    for (int n : {2, 5, 17, 40}) {
        const std::vector<Tcoords> pts = ResampleByArcLength(bunched(arc, 20000), n);
        ASSERT_EQ(pts.size(), static_cast<std::size_t>(n));
        double before = 0.0;
        for (int k = 0; k < n; ++k) {
            const Tcoords p = pts[static_cast<std::size_t>(k)];
            double angle = std::atan2(p.y - 80, p.x - 100);
            // atan2 answers from -pi to pi, while the arc runs from 0 to 270 degrees: its end
            // reads as -90 and becomes 270 here. The small margin keeps a start point that
            // rounding put just below zero from jumping to 360.
            if (angle < -1e-9) angle += 2 * kPi;
            const double s = r * angle;
            EXPECT_NEAR(std::hypot(p.x - 100, p.y - 80), r, 1e-3 * r);
            EXPECT_NEAR(s, length * k / (n - 1), 1e-3 * length) << "point " << k << " of " << n;
            if (k > 0) {
                // The gap to the previous point is held to the same tolerance, so errors of
                // opposite sign in two neighbours cannot add up to twice as much.
                EXPECT_NEAR(s - before, length / (n - 1), 1e-3 * length);
            }
            before = s;
        }
    }
}

// Arc length of y = x^2 from 0 to x.
double parabolaLength(double x) { return 0.5 * x * std::sqrt(1 + 4 * x * x) + 0.25 * std::asinh(2 * x); }

// Here the curvature changes along the way, unlike on the circle, so equal steps of x are not
// equal steps of length either.
TEST(SmoothCurve, ResamplingAParabolaSpacesThePointsEquallyAlongIt) {
    const double a = -2.0, b = 3.0;
    const auto parabola = [&](double u) {
        const double x = a + (b - a) * u;
        return Tcoords{x, x * x};
    };
    // parabolaLength is odd, so it is negative left of zero and the difference is the whole
    // length: 9.747 + 4.647 = 14.394. With n = 3 the middle point must lie 7.197 from the start.
    const double length = parabolaLength(b) - parabolaLength(a);
    for (int n : {3, 11, 31}) {
        const std::vector<Tcoords> pts = ResampleByArcLength(bunched(parabola, 20000), n);
        ASSERT_EQ(pts.size(), static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const Tcoords p = pts[static_cast<std::size_t>(k)];
            EXPECT_NEAR(p.y, p.x * p.x, 1e-3);
            EXPECT_NEAR(parabolaLength(p.x) - parabolaLength(a), length * k / (n - 1), 1e-3 * length)
                << "point " << k << " of " << n;
        }
    }
}

// Checks the spline and the resampling together: 25 points must lie on the circle within 0.2 and
// be spread evenly over its 942.5 units, 39.3 apart, although the control points are uneven.
TEST(SmoothCurve, TheSplineThroughPointsOfACircleFollowsTheCircle) {
    // Sixteen control points unevenly spread over three quarters of a circle.
    const double r = 200.0;
    std::vector<Tcoords> controls;
    for (int i = 0; i < 16; ++i) {
        const double u = static_cast<double>(i) / 15;
        // The sine term is zero at both ends, so the controls still span exactly 270 degrees. Its
        // slope stays within about a quarter of the main term, so the angles keep increasing while
        // the gaps vary around their mean of 18 degrees.
        const double angle = 1.5 * kPi * (u + 0.04 * std::sin(2 * kPi * u));
        controls.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    const int n = 25;
    const std::vector<Tcoords> pts = ResampleSmoothCurve(controls, false, n);
    ASSERT_EQ(pts.size(), static_cast<std::size_t>(n));
    const double length = 1.5 * kPi * r;
    for (int k = 0; k < n; ++k) {
        const Tcoords p = pts[static_cast<std::size_t>(k)];
        double angle = std::atan2(p.y, p.x);
        if (angle < -1e-9) angle += 2 * kPi;
        EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-3 * r) << k;
        EXPECT_NEAR(r * angle, length * k / (n - 1), 1e-3 * length) << k;
    }
}

// Runs four control lists as open and as closed curves. The polyline has perSpan steps for each
// span, so control point i is expected at index i * perSpan.
TEST(SmoothCurve, TheSplinePassesThroughEveryControlPoint) {
    const std::vector<std::vector<Tcoords>> cases = {
        {{0, 0}, {10, 0}},                              // a straight line
        {{0, 0}, {10, 5}, {20, -5}, {30, 5}, {40, 0}},  // a zigzag
        {{0, 0}, {100, 0}, {100.5, 0.2}, {101, 40}},    // two points close together
        {{5, 5}, {5, 5}, {50, 9}, {80, 30}, {80, 30}},  // repeated points count once
    };
    for (const auto& controls : cases) {
        for (bool closed : {false, true}) {
            const int perSpan = 8;
            const std::vector<Tcoords> line = CatmullRomPolyline(controls, closed, perSpan);
            // The expected list drops consecutive repeats, as the spline is to do. The last case
            // goes from five points to three.
            std::vector<Tcoords> distinct;
            for (const Tcoords& c : controls)
                if (distinct.empty() || c.x != distinct.back().x || c.y != distinct.back().y) distinct.push_back(c);
            // A closed curve has one more span, from the last point back to the first. Three
            // distinct points give 2 spans and 17 line points when open, and 3 spans and 25 points
            // when closed.
            const std::size_t spans = closed && distinct.size() > 2 ? distinct.size() : distinct.size() - 1;
            // Two points enclose nothing, so no expectation is set for closing them.
            if (closed && distinct.size() == 2) continue;
            ASSERT_EQ(line.size(), spans * perSpan + 1);
            for (std::size_t i = 0; i < distinct.size(); ++i) {
                // Compared exactly, with no tolerance: a control point must come out as the same
                // doubles that went in.
                EXPECT_EQ(line[i * perSpan].x, distinct[i].x);
                EXPECT_EQ(line[i * perSpan].y, distinct[i].y);
            }
            if (closed) {
                // The closed polyline repeats its first point at the end, which is the + 1 in the
                // expected size.
                EXPECT_EQ(line.back().x, distinct.front().x);
                EXPECT_EQ(line.back().y, distinct.front().y);
            }
            // No loops: between two control points the curve stays near their chord.
            for (std::size_t i = 0; i + 1 < distinct.size(); ++i) {
                const Tcoords a = distinct[i], b = distinct[i + 1];
                const double chord = std::hypot(b.x - a.x, b.y - a.y);
                for (int k = 0; k <= perSpan; ++k) {
                    const Tcoords p = line[i * perSpan + static_cast<std::size_t>(k)];
                    // The sum of the distances to both ends bounds the point by an ellipse around
                    // the chord. For a chord of 10 the sum must stay below 16, so halfway along
                    // the curve may bulge about 6.2 to the side. The close pair in the third case
                    // is where an overshoot would show.
                    EXPECT_LT(std::hypot(p.x - a.x, p.y - a.y) + std::hypot(p.x - b.x, p.y - b.y), 1.6 * chord + 1e-9);
                }
            }
        }
    }
}

TEST(SmoothCurve, DegenerateCurves) {
    EXPECT_TRUE(ResampleByArcLength({}, 5).empty());
    // A line of no length cannot be divided, yet the caller still gets the number of points asked
    // for, here three copies of one place. An empty line, by contrast, stays empty.
    const std::vector<Tcoords> point = ResampleByArcLength({{3, 4}, {3, 4}}, 3);
    ASSERT_EQ(point.size(), 3u);
    for (const Tcoords& p : point) EXPECT_EQ(p.x, 3);
    // A single control point has no span, so the polyline is that point alone; resampling it still
    // fills the requested count of 4.
    EXPECT_EQ(CatmullRomPolyline({{1, 1}}, false).size(), 1u);
    EXPECT_TRUE(ResampleSmoothCurve({{1, 1}}, false, 4).size() == 4u);
}

// Five landmarks; a curve from landmark 1 to 2, a free one, a closed one round landmark 3.
Template fiveAndThreeCurves() {
    Template t;
    t.landmarks = 5;
    t.names = {"snout", "", "eye"};
    // The fields are the name, the number of points and the landmarks at the start and end, with 0
    // for a free end. The points include the tied landmarks, so "dorsal" with 6 points adds 4 of
    // its own, "fin" adds all 5 and "eye", tied twice to landmark 3, adds 4.
    t.curves = {{"dorsal", 6, 1, 2}, {"fin", 5, 0, 0}, {"eye", 6, 3, 3}};
    return t;
}

// A slider row names the point before, the point that slides and the point after. New points are
// numbered on from the last landmark, curve by curve.
TEST(DigitizeWork, SlidersFollowTheCurvesAndKeepFreeEndsFixed) {
    const std::unique_ptr<Tmatrix> m = SemilandmarkSliders(fiveAndThreeCurves());
    ASSERT_NE(m, nullptr);
    // Written out by hand: 4 points 6..9 between landmarks 1 and 2; 5 free
    // points 10..14 whose ends stay; 4 points 15..18 round landmark 3.
    const std::vector<std::array<int, 3>> expected = {{1, 6, 7},    {6, 7, 8},    {7, 8, 9},    {8, 9, 2},
                                                      {10, 11, 12}, {11, 12, 13}, {12, 13, 14}, {3, 15, 16},
                                                      {15, 16, 17}, {16, 17, 18}, {17, 18, 3}};
    // 4 + 3 + 4 = 11 rows: the free curve of 5 points gives only 3, since neither of its ends
    // appears as the sliding point.
    ASSERT_EQ(m->nRows(), static_cast<int>(expected.size()));
    ASSERT_EQ(m->nCols(), 3);
    // Tmatrix counts rows and columns from 1, the expected list from 0.
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m->Getij(static_cast<int>(r) + 1, j + 1), expected[r][j]) << r;
    Template none;
    none.landmarks = 4;
    none.curves = {{"two", 2, 0, 0}};
    // Both points of a free two-point curve are fixed ends, so nothing slides and the result is
    // null instead of an empty matrix. Callers have to test for it.
    EXPECT_EQ(SemilandmarkSliders(none), nullptr);
}

// Five landmarks (one missing, one not placed yet) and the three curves of
// fiveAndThreeCurves(), on a picture 300 pixels high.
void digitizeFirstFish(ImageWork& a) {
    // The image must already belong to a Work with the three-curve template, because the curves
    // are assigned by index below.
    a.landmarks = {{Mark::Placed, {10.5, 20.25}},
                   {Mark::Placed, {200.125, 30}},
                   {Mark::Placed, {150, 150}},
                   {Mark::Missing, {}},
                   {Mark::Unplaced, {}}};
    // A tied curve stores just the points between its landmarks, so these two controls become a
    // line through four places. The free curve below stores its own ends.
    a.curves[0] = {{60, 5}, {120, 8}};
    a.curves[1] = {{10, 250}, {100, 260}, {200, 255}};
    a.curves[2] = {{170, 150}, {150, 170}, {130, 150}};
}

// The landmark and curve lists stay empty here; the Work fits them to its template, which is why
// the tests can index them straight after adding the image.
ImageWork imageOf(const std::string& file, int w, int h) {
    ImageWork im;
    im.file = file;
    im.id = BaseName(file);
    im.width = w;
    im.height = h;
    return im;
}

// Follows one Work into both output forms. Pictures count y from the top and the landmark file
// from the bottom, so y is expected as height minus y; image names are relative to the folder of
// the landmark file.
TEST(DigitizeWork, SpecimensAreInFileCoordinatesWithTheirImageIdAndScale) {
    Work work;
    work.setTemplate(fiveAndThreeCurves());
    work.addImage(imageOf("/data/photos/fish 1.jpg", 400, 300));
    work.addImage(imageOf("/data/photos/fish 2.jpg", 400, 300));  // never touched
    work.addImage(imageOf("/data/other/fish 3.png", 640, 480));
    ImageWork& a = work.edit(0);
    digitizeFirstFish(a);
    a.scale = 0.025;
    a.id = "first fish";
    // A single placed landmark is enough for an image to be written. The second image has nothing
    // and is left out, so two specimens are expected from three images.
    work.edit(2).landmarks[0] = {Mark::Placed, {1, 2}};

    for (MissingAs missing : {MissingAs::NA, MissingAs::Negative}) {
        const auto list = ToSpecimens(work, "/data/photos/out.tps", {missing, CurvesAs::Curves});
        ASSERT_EQ(list->Count(), 2);
        const TSpecimen& s = (*list)[0];
        EXPECT_EQ(s.nLM(), 5);
        EXPECT_EQ(s.GetXY(1).x, 10.5);
        // The picture's height turns y over: 300 - 20.25 = 279.75.
        EXPECT_EQ(s.GetXY(1).y, 300 - 20.25);
        EXPECT_EQ(s.GetXY(3).y, 150);
        // Landmark 4 was marked missing and landmark 5 never placed. The file makes no difference
        // between them: both come out as the chosen form of missing.
        for (int k : {4, 5}) {
            if (missing == MissingAs::NA)
                EXPECT_TRUE(IsMissingPoint(s.GetXY(k)));
            else
                EXPECT_EQ(s.GetXY(k).x, -1.0);
        }
        EXPECT_EQ(s.ImageFn(), "fish 1.jpg");
        EXPECT_EQ(s.ID(), "first fish");
        EXPECT_EQ(s.scale(), 0.025);
        ASSERT_EQ(s.nCurves(), 3);
        EXPECT_EQ(s.GetNcurvesI(1), 6);
        // The tied curve runs from landmark 1 to landmark 2 exactly.
        EXPECT_EQ(s.getCXY(1, 1).x, 10.5);
        EXPECT_EQ(s.getCXY(1, 1).y, 300 - 20.25);
        // The ends are compared exactly with landmarks 1 and 2, so resampling must not move them.
        EXPECT_EQ(s.getCXY(1, 6).x, 200.125);
        EXPECT_EQ(s.getCXY(1, 6).y, 270);
        EXPECT_EQ(s.getCXY(2, 1).y, 50);  // 300 - 250
        EXPECT_EQ(s.getCXY(3, 1).x, 150);
        EXPECT_EQ(s.getCXY(3, 6).x, 150);
        const TSpecimen& t = (*list)[1];
        // The picture lies in a sibling of the output folder, so its name climbs out with "..".
        EXPECT_EQ(t.ImageFn(), "../other/fish 3.png");
        EXPECT_EQ(t.ID(), "fish 3");
        // This picture is 480 high, so 480 - 2 = 478; each image is turned over by its own height.
        EXPECT_EQ(t.GetXY(1).y, 478);
        EXPECT_EQ(t.GetNcurvesI(1), 0);  // not drawn yet
    }

    const auto appended = ToSpecimens(work, "/data/photos/out.tps", {MissingAs::NA, CurvesAs::Semilandmarks});
    const TSpecimen& s = (*appended)[0];
    // Five landmarks, then 4, 5 and 4 curve points: 18 in all. The ends that are landmarks already
    // are not written a second time.
    ASSERT_EQ(s.nLM(), 5 + 4 + 5 + 4);
    EXPECT_EQ(s.nCurves(), 0);
    const std::vector<Tcoords> dorsal = CurvePoints(work.templ(), work.image(0), 0);
    const std::vector<Tcoords> fin = CurvePoints(work.templ(), work.image(0), 1);
    // CurvePoints returns the whole curve, tied ends included, with y from the top. Point 6 is
    // therefore index 1 of "dorsal", past landmark 1, whereas the free "fin" starts at index 0 and
    // its y has to be turned over.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(s.GetXY(6 + j).x, dorsal[static_cast<std::size_t>(j + 1)].x);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(s.GetXY(10 + j).y, 300 - fin[static_cast<std::size_t>(j)].y);
    // An undrawn curve still takes up its places, filled with missing points, so both specimens
    // have the same number of landmarks.
    EXPECT_TRUE(IsMissingPoint((*appended)[1].GetXY(6)));  // its curves are not drawn
}

// Curves appended as semilandmarks by the window are what the program's own
// conversion of curves makes of the same work written as curves.
TEST(DigitizeWork, AppendedSemilandmarksAreThoseOfTheProgramsConversionOfCurves) {
    Work work;
    Template t;
    t.landmarks = 4;
    // One curve tied at both ends, one free and one tied only at its end, so the ways of dropping
    // shared ends are compared as well.
    t.curves = {{"tied", 7, 1, 2}, {"free", 5, 0, 0}, {"half", 4, 0, 3}};
    work.setTemplate(t);
    for (int i = 0; i < 3; ++i) {
        work.addImage(imageOf("/p/" + std::to_string(i) + ".png", 500, 400));
        ImageWork& im = work.edit(i);
        // Shifts some of the points by 0, 7 and 14 pixels, so that the three specimens differ and
        // a mix-up between them would show.
        const double d = 7.0 * i;
        im.landmarks = {{Mark::Placed, {20 + d, 200}},
                        {Mark::Placed, {480, 210 - d}},
                        {Mark::Placed, {250, 40 + d}},
                        {Mark::Placed, {260, 380}}};
        im.curves[0] = {{150, 120 - d}, {350, 110}};
        im.curves[1] = {{40, 300}, {120 + d, 330}, {200, 320}, {230, 360 - d}};
        im.curves[2] = {{330, 60}, {300 + d, 50}};
    }
    const auto curves = ToSpecimens(work, "/p/out.tps", {MissingAs::NA, CurvesAs::Curves});
    const SemilandmarkForms theirs = CurvesToSemilandmarks(*curves, {});
    const auto ours = ToSpecimens(work, "/p/out.tps", {MissingAs::NA, CurvesAs::Semilandmarks});
    ASSERT_EQ(theirs.forms->Count(), ours->Count());
    for (int s = 0; s < ours->Count(); ++s) {
        ASSERT_EQ((*theirs.forms)[s].nLM(), (*ours)[s].nLM());
        for (int k = 1; k <= (*ours)[s].nLM(); ++k) {
            // Exact equality: both routes have to resample and turn y over with the same
            // arithmetic, not just to nearly the same place.
            EXPECT_EQ((*theirs.forms)[s].GetXY(k).x, (*ours)[s].GetXY(k).x) << s << " " << k;
            EXPECT_EQ((*theirs.forms)[s].GetXY(k).y, (*ours)[s].GetXY(k).y) << s << " " << k;
        }
    }
    // The slider numbers must agree too, or the same file would slide different points depending
    // on which route made it.
    const std::unique_ptr<Tmatrix> sliders = SemilandmarkSliders(t);
    ASSERT_EQ(sliders->nRows(), static_cast<int>(theirs.sliders.size()));
    for (int r = 0; r < sliders->nRows(); ++r)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(sliders->Getij(r + 1, j + 1),
                      theirs.sliders[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]);
}

TEST(DigitizeWork, CompletenessAndTheNextLandmark) {
    Work work;
    Template t;
    t.landmarks = 3;
    t.curves = {{"c", 5, 1, 3}};
    work.setTemplate(t);
    work.addImage(imageOf("/a.png", 10, 10));
    ImageWork& im = work.edit(0);
    // The answer is an index from 0, not a landmark number. A landmark marked missing counts as
    // dealt with, so after landmark 2 is missing the next is index 2; -1 means that none is left.
    EXPECT_EQ(NextLandmark(im), 0);
    im.landmarks[0] = {Mark::Placed, {1, 1}};
    im.landmarks[1] = {Mark::Missing, {}};
    EXPECT_EQ(NextLandmark(im), 2);
    im.landmarks[2] = {Mark::Placed, {5, 5}};
    EXPECT_EQ(NextLandmark(im), -1);
    // The curve's two landmarks are there, but not the outline between them.
    EXPECT_FALSE(Complete(work.templ(), im));
    EXPECT_TRUE(CurvePoints(work.templ(), im, 0).empty());
    // One point is enough to draw a tied curve: landmark 1, this point and landmark 3 form the
    // line that is resampled to 5 points.
    im.curves[0] = {{8, 8}};
    EXPECT_TRUE(Complete(work.templ(), im));
    EXPECT_EQ(CurvePoints(work.templ(), im, 0).size(), 5u);
    // A smaller template drops what lies beyond it.
    t.landmarks = 2;
    t.curves.clear();
    // Setting a template also resizes the work of images already added: landmark 3 and the curve
    // go, although both had been filled in.
    work.setTemplate(t);
    EXPECT_EQ(work.image(0).landmarks.size(), 2u);
    EXPECT_TRUE(work.image(0).curves.empty());
}

// Keeps its own copy of the work after each edit and compares the history with those copies on the
// way back and forward again.
TEST(DigitizeWork, UndoAndRedoReturnToEveryEarlierState) {
    Work work;
    Template t;
    t.landmarks = 6;
    t.curves = {{"c", 8, 0, 0}};
    work.setTemplate(t);
    for (int i = 0; i < 3; ++i) work.addImage(imageOf("/im" + std::to_string(i) + ".png", 100, 100));
    History history;
    std::vector<Work> states{work};
    for (int step = 0; step < 20; ++step) {
        // The history is given the state from before an edit, once the edit is done, so the copy
        // has to be taken first.
        const Work before = work;
        ImageWork& im = work.edit(step % 3);
        // Five kinds of edit take turns over three images, so consecutive steps touch different
        // images and an undo must restore the right one.
        switch (step % 5) {
            case 0: im.landmarks[static_cast<std::size_t>(step % 6)] = {Mark::Placed, {1.0 * step, 2.0 * step}}; break;
            case 1: im.landmarks[static_cast<std::size_t>(step % 6)] = {Mark::Missing, {}}; break;
            case 2: im.curves[0].push_back({3.0 * step, 1.0}); break;
            case 3: im.scale = 0.1 * step; break;
            case 4: im.id = "id" + std::to_string(step); break;
        }
        history.record(before);
        states.push_back(work);
    }
    // There are 21 states for 20 edits. The first undo must give states[19] and the twentieth
    // states[0]; a further one reports false, as a redo past the last edit does.
    for (int k = 19; k >= 0; --k) {
        ASSERT_TRUE(history.undo(work));
        EXPECT_TRUE(work == states[static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_FALSE(history.undo(work));
    for (int k = 1; k <= 20; ++k) {
        ASSERT_TRUE(history.redo(work));
        EXPECT_TRUE(work == states[static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_FALSE(history.redo(work));
    // A copy shares the images until one of them changes.
    Work copy = work;
    copy.edit(1).id = "changed";
    // firstDifference gives the index of the first image that differs. Editing the copy must part
    // image 1 from the shared one, or the change would appear in both.
    EXPECT_EQ(copy.firstDifference(work), 1);
    EXPECT_NE(work.image(1).id, "changed");
}

// Saves a project in both curve forms, then checks the landmark file against the specimens in
// memory, the reopened project against the saved one, and a second save byte for byte against the
// first.
TEST(DigitizeProject, SavedFilesReadBackUnchangedAndResume) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // Stands in for reading picture sizes: no picture files exist in this test, and the name
    // decides the width and height.
    const auto size = [](const std::string& f) {
        return f.find("wide") != std::string::npos ? std::pair{640, 480} : std::pair{400, 300};
    };
    for (CurvesAs curves : {CurvesAs::Curves, CurvesAs::Semilandmarks}) {
        Project p = NewProject({folder + "/img/a one.jpg", folder + "/img/wide b.png", folder + "/img/c.jpg"}, size, 5);
        p.landmarkFile = folder + "/out.tps";
        p.output = {MissingAs::NA, curves};
        Template t = fiveAndThreeCurves();
        p.work.setTemplate(t);
        ImageWork& a = p.work.edit(0);
        digitizeFirstFish(a);
        a.scale = 0.0125;
        // The ruler agrees with the scale above: its ends are 80 pixels apart for a length of 1,
        // and 1 / 80 = 0.0125.
        a.ruler = {true, {10, 290}, {90, 290}, 1.0};
        ImageWork& b = p.work.edit(1);
        for (int k = 0; k < 5; ++k)
            b.landmarks[static_cast<std::size_t>(k)] = {Mark::Placed, {33.0 + k, 400.0 - 7 * k}};
        b.id = "second";
        p.current = 1;
        p.rulerLength = 1.0;
        SaveProject(p);

        // The landmark file reads back as the specimens it was made of.
        const auto made = ToSpecimens(p.work, p.landmarkFile, p.output);
        const auto read = ReadForms(p.landmarkFile);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->Count(), made->Count());
        for (int s = 0; s < made->Count(); ++s) {
            const TSpecimen &m = (*made)[s], &r = (*read)[s];
            ASSERT_EQ(r.nLM(), m.nLM());
            for (int k = 1; k <= m.nLM(); ++k) {
                // A missing point is recognised by its mark; its coordinates have no value to
                // compare.
                if (IsMissingPoint(m.GetXY(k))) {
                    EXPECT_TRUE(IsMissingPoint(r.GetXY(k)));
                    continue;
                }
                // Exact equality after a trip through text, so the writer must put out enough
                // digits for the same double to be read back.
                EXPECT_EQ(r.GetXY(k).x, m.GetXY(k).x);
                EXPECT_EQ(r.GetXY(k).y, m.GetXY(k).y);
            }
            ASSERT_EQ(r.nCurves(), m.nCurves());
            for (int c = 1; c <= m.nCurves(); ++c) {
                ASSERT_EQ(r.GetNcurvesI(c), m.GetNcurvesI(c));
                for (int j = 1; j <= m.GetNcurvesI(c); ++j) EXPECT_EQ(r.getCXY(c, j).y, m.getCXY(c, j).y);
            }
            EXPECT_EQ(r.ImageFn(), m.ImageFn());
            EXPECT_EQ(r.ID(), m.ID());
            EXPECT_EQ(r.scale(), m.scale());
        }
        EXPECT_EQ((*read)[0].ImageFn(), "img/a one.jpg");

        // Opened again: the same work, where it was left.
        const std::string tps = Slurp(p.landmarkFile), session = Slurp(SessionFileOf(p.landmarkFile));
        // No pictures and a landmark count of 0 are passed, so what comes back has to come from
        // the saved files.
        Project q = OpenProject(p.landmarkFile, {}, size, 0);
        EXPECT_EQ(q.current, 1);
        EXPECT_TRUE(q.output == p.output);
        EXPECT_TRUE(q.work.templ() == p.work.templ());
        // The third picture was never worked on and has no specimen in the landmark file, so it
        // can return only through the session file.
        ASSERT_EQ(q.work.count(), 3);
        for (int i = 0; i < 3; ++i) {
            const ImageWork &x = p.work.image(i), &y = q.work.image(i);
            EXPECT_EQ(y.file, x.file);
            EXPECT_EQ(y.id, x.id);
            EXPECT_EQ(y.scale, x.scale);
            EXPECT_TRUE(y.ruler == x.ruler);
            ASSERT_EQ(y.landmarks.size(), x.landmarks.size());
            for (std::size_t k = 0; k < x.landmarks.size(); ++k) {
                // Missing and not yet placed look alike in the landmark file; the session file
                // must keep them apart, or landmark 5 would never be asked for again.
                EXPECT_EQ(y.landmarks[k].mark, x.landmarks[k].mark) << i << " " << k;
                // A small tolerance is needed because y is subtracted from the height on writing
                // and again on reading, which can change its last digits.
                EXPECT_NEAR(y.landmarks[k].at.x, x.landmarks[k].at.x, 1e-9);
                EXPECT_NEAR(y.landmarks[k].at.y, x.landmarks[k].at.y, 1e-9);
            }
            EXPECT_EQ(y.curves.size(), x.curves.size());
            // These are the control points, not the resampled ones: "dorsal" must return with its
            // 2 points, though the landmark file holds 6 for it.
            for (std::size_t c = 0; c < x.curves.size(); ++c) EXPECT_EQ(y.curves[c].size(), x.curves[c].size());
        }
        // Saved again unchanged, the files are the same.
        SaveProject(q);
        EXPECT_EQ(Slurp(p.landmarkFile), tps);
        EXPECT_EQ(Slurp(SessionFileOf(p.landmarkFile)), session);
        if (curves == CurvesAs::Semilandmarks) {
            TextReader f = TextReader::FromFile(SlidersFileOf(p.landmarkFile));
            // The header must announce 11 sliders of 3 numbers each, the same 4 + 3 + 4 rows that
            // SemilandmarkSliders makes of this template.
            EXPECT_NE(Slurp(SlidersFileOf(p.landmarkFile)).find("1 11 3 0"), std::string::npos);
        }
    }
}

TEST(DigitizeProject, ALandmarkFileOfAnotherProgramIsResumedAsItIs) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string tps = folder + "/theirs.tps";
    // There is no session file beside this one, so the template has to be worked out from the
    // landmark file alone. Its lines end in CR LF.
    std::ofstream(tps) << "LM=3\r\n10 290\r\n20 280\r\nNA NA\r\nCURVES=1\r\nPOINTS=3\r\n1 1\r\n2 2\r\n3 3\r\n"
                          "IMAGE=pic one.jpg\r\nID=fish\r\nSCALE=0.5\r\n";
    const auto size = [](const std::string&) { return std::pair{400, 300}; };
    // Offers one more picture and a count of 7. The picture joins the list, but the file's own 3
    // landmarks win over the count.
    Project p = OpenProject(tps, {folder + "/extra.png"}, size, 7);
    EXPECT_EQ(p.work.templ().landmarks, 3);
    ASSERT_EQ(p.work.templ().curves.size(), 1u);
    EXPECT_EQ(p.work.templ().curves[0].points, 3);
    ASSERT_EQ(p.work.count(), 2);
    const ImageWork& im = p.work.image(0);
    // The image name in the file is taken relative to the folder of the landmark file.
    EXPECT_EQ(im.file, folder + "/pic one.jpg");
    EXPECT_EQ(im.id, "fish");
    EXPECT_EQ(im.scale, 0.5);
    // Turned over on reading: 300 - 290 = 10. The curve point below likewise becomes 300 - 3 =
    // 297.
    EXPECT_EQ(im.landmarks[0].at.y, 10);
    EXPECT_EQ(im.landmarks[2].mark, Mark::Missing);
    // Without a session file the curve's written points become its control points, one for one.
    ASSERT_EQ(im.curves[0].size(), 3u);
    EXPECT_EQ(im.curves[0][2].y, 297);
    EXPECT_EQ(p.work.image(1).id, "extra");
    // The first image counts as complete: two landmarks placed, one missing and its curve drawn.
    // Work therefore starts at the added picture.
    EXPECT_EQ(p.current, 1);  // the first image not complete
}

TEST(DigitizeProject, ABadSessionFileIsRefusedNamingItsLine) {
    QTemporaryDir dir;
    const std::string tps = dir.path().toStdString() + "/s.tps";
    // Each pair holds a session text and a part of the message it must cause: a wrong first line,
    // bad numbers, a name for landmark 4 of 3, a line before the image it belongs to, and an
    // unknown key.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not a session\n", "first line"},
        {"vekWarp digitizing session 1\nlandmarks=x\n", "a count of landmarks"},
        {"vekWarp digitizing session 1\nlandmarks=3\nname=4 far\n", "from 1 to landmarks="},
        {"vekWarp digitizing session 1\nlandmarks=3\ncontrol=1 2 3\n", "image= before control="},
        {"vekWarp digitizing session 1\nlandmarks=3\nimage=a.png\nruler=1 2 3\n", "ruler=X1 Y1 X2 Y2 LENGTH"},
        {"vekWarp digitizing session 1\nwhatever=1\n", "not \"whatever\""},
    };
    for (const auto& [text, expected] : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the project is opened. Each case replaces the file of the one before.
        std::ofstream(SessionFileOf(tps)) << text;
        try {
            OpenProject(tps, {}, {}, 0);
            // Reached only when nothing was thrown, which is itself the failure.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EvekException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(expected), std::string::npos) << what;
            // The message has to name the session file, s.vekdig, and not the s.tps that was asked
            // for.
            EXPECT_NE(what.find("s.vekdig, line"), std::string::npos) << what;
        }
    }
}

}  // namespace
