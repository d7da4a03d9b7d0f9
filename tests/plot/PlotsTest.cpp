#include <gtest/gtest.h>

#include "../analysis/TestShapes.h"
#include "PixelSupport.h"
#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "plot/DrawingPrimitives.h"
#include "plot/Frame.h"
#include "plot/RecordingCanvas.h"
#include "plot/SpecimenPlot.h"
#include "plot/SplinePlot.h"
#include "plot/WarpPlots.h"

namespace vek {

namespace {

std::unique_ptr<TSpecimen> fish() { return test::Shape({{0, 0}, {10, 1}, {20, 0}, {18, 6}, {10, 8}, {2, 5}, {9, 4}}); }

// Centres of the dots in drawing order.
std::vector<Ticoords> dotCentres(const RecordingCanvas& c) {
    std::vector<Ticoords> out;
    for (const CanvasOp& e : c.OpsOf(CanvasOp::Ellipse)) out.push_back({(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2});
    return out;
}

std::vector<Ticoords> pixelsOf(const TOptions& op, const TSpecimen& s) {
    std::vector<Ticoords> out;
    for (int i = 1; i <= s.nLM(); ++i) out.push_back(MapPoint(op, s.GetXY(i).x, s.GetXY(i).y));
    return out;
}

// Points equal to a pixel: a spline fitted onto its own base maps to within
// rounding noise of the identity, which may tip a point on a half pixel.
void expectNear(const std::vector<Ticoords>& a, const std::vector<Ticoords>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_LE(std::abs(a[k].x - b[k].x), 1) << k;
        EXPECT_LE(std::abs(a[k].y - b[k].y), 1) << k;
    }
}

TEST(SplinePlot, FactorZeroDrawsTheFirstFormOverARegularGrid) {
    auto first = fish();
    std::unique_ptr<Txy> W = SplineCoefsFor(*first, *first, vek::NoProgress());  // T = first: factor 0
    TOptionsGrid op;
    op.nX = 7;
    SplinePlotInput in;
    in.first = first.get();
    in.target = first.get();
    in.coefs = W.get();
    RecordingCanvas c, plain;
    const Ticoords ext = DrawSplineGrid(c, in, op, 410, 300);
    expectNear(dotCentres(c), pixelsOf(op, *first));
    EXPECT_EQ(ext, PlotExtent(op));
    // The same grid as with no spline at all, in the same frame.
    TOptionsGrid plainOp = op;
    DrawGrid(plain, plainOp, {}, 0, 0, 20, 8);
    std::vector<Polyline> grid = c.Polylines();
    grid.resize(plain.Polylines().size());
    for (std::size_t k = 0; k < grid.size(); ++k) expectNear(grid[k].points, plain.Polylines()[k].points);
    // Frame of the unwarped bounding box (the grid's rows stay inside it);
    // the back colour and the plot rectangle first.
    EXPECT_NEAR(op.min_x, 0.0, 1e-12);
    EXPECT_NEAR(op.max_y, 8.0, 1e-12);
    const std::vector<CanvasOp> fills = c.OpsOf(CanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].brush.color, WindowFaceColor);
    EXPECT_EQ((Ticoords{fills[0].x1, fills[0].y2}), (Ticoords{1, 300}));
    EXPECT_EQ(fills[1].brush.color, op.BackgroundColor);
    EXPECT_EQ((Ticoords{fills[1].x2, fills[1].y2}), ext);
}

TEST(SplinePlot, GridFrameGrowsWithTheWarpAndVectorsHoldTheirTips) {
    auto first = fish();
    auto target = test::Affine(*first, 3, 0, 0, 3, 0, 0);  // three times as large
    std::unique_ptr<Txy> W = SplineCoefsFor(*first, *target, vek::NoProgress());
    SplinePlotInput in;
    in.first = first.get();
    in.target = target.get();
    in.coefs = W.get();
    TOptionsGrid grid, vec;
    RecordingCanvas g, v;
    DrawSplineGrid(g, in, grid, 500, 500);
    DrawSplineVectors(v, in, vec, 500, 500);
    EXPECT_NEAR(grid.max_x, 60.0, 1e-9);
    EXPECT_DOUBLE_EQ(vec.min_x, 0.0);
    EXPECT_DOUBLE_EQ(vec.max_x, 60.0);  // the tips of the arrows
    EXPECT_EQ(dotCentres(g), pixelsOf(grid, *target));
    EXPECT_EQ(dotCentres(v), pixelsOf(vec, *first));
    // One arrow per landmark from its dot to the target's landmark.
    const std::vector<Polyline> lines = v.Polylines();
    const std::vector<Ticoords> from = pixelsOf(vec, *first), to = pixelsOf(vec, *target);
    std::size_t shafts = 0;
    for (const Polyline& l : lines)
        if (l.points.size() == 2 && shafts < from.size() && l.points[0] == from[shafts]) {
            EXPECT_EQ(l.points[1], to[shafts]);
            EXPECT_EQ(l.pen, (TPen{vec.GridColor, vec.GridWidth, vec.GridStyle}));
            ++shafts;
        }
    EXPECT_EQ(shafts, from.size());
}

TEST(SplinePlot, SlidColourOnlyForCheckedSlidersBelow256) {
    std::vector<Tcoords> pts;
    for (int i = 0; i < 257; ++i) pts.push_back({std::cos(i * 0.1) * (10 + i), std::sin(i * 0.1) * (10 + i)});
    auto first = test::Shape(pts);
    TSetOfByte sliders;
    sliders.set(1);  // landmark 1; landmark 257 shares the byte but is not slid
    sliders.set(3);
    SplinePlotInput in;
    in.first = in.target = first.get();
    in.sliders = &sliders;
    for (bool checked : {true, false}) {
        in.slideChecked = checked;
        TOptionsGrid op;
        op.PointFill = true;
        RecordingCanvas c;
        DrawSplineVectors(c, in, op, 800, 800);
        const std::vector<CanvasOp> dots = c.OpsOf(CanvasOp::Ellipse);
        ASSERT_EQ(dots.size(), 257u);
        for (int i : {1, 2, 3, 257}) {
            const bool slid = checked && (i == 1 || i == 3);
            EXPECT_EQ(dots[i - 1].pen.color, slid ? op.SlidPointColor : op.PointColor) << i << checked;
            EXPECT_EQ(dots[i - 1].brush.color, op.PointColor) << i;  // vectors fill with the point colour
        }
    }
}

TEST(SplinePlot, PictureIsWarpedIntoThePlotRectangleForTwoForms) {
    auto first = test::Shape({{5, 5}, {35, 5}, {35, 25}, {5, 25}, {20, 12}});
    auto target = test::Shape({{5, 5}, {38, 2}, {35, 25}, {5, 25}, {22, 14}});
    const std::unique_ptr<Txy> W = SplineCoefsFor(*first, *target, vek::NoProgress());
    const std::unique_ptr<Txy> inv = SplineCoefsFor(*target, *first, vek::NoProgress());
    RgbImage picture(40, 30, 0x00FF00u);
    SplinePlotInput in;
    in.first = first.get();
    in.target = target.get();
    in.coefs = W.get();
    in.image = &picture;
    in.invBase = target.get();
    in.invCoefs = inv.get();
    for (bool same : {false, true}) {
        in.sameForms = same;
        TOptionsGrid op;
        RecordingCanvas c;
        const Ticoords ext = DrawSplineGrid(c, in, op, 300, 200);
        const std::vector<CanvasOp> pics = c.OpsOf(CanvasOp::Picture);
        ASSERT_EQ(pics.size(), 1u);
        const CanvasOp& p = pics[0];
        const PixelBox r = DataRect(op);
        EXPECT_GT(r.left, op.xMargin);  // room for the dots
        if (same) {                     // the picture itself, stretched over its own rectangle
            EXPECT_EQ(p.picture->width, 40);
            EXPECT_EQ((std::vector<int>{p.x1, p.y1, p.x2, p.y2}),
                      (std::vector<int>{MapPoint(op, 0, 29).x, MapPoint(op, 0, 29).y, MapPoint(op, 39, 0).x,
                                        MapPoint(op, 39, 0).y}));
        } else {  // warped at one picture pixel per surface pixel over the data rectangle, edges included
            EXPECT_EQ((Ticoords{p.x1, p.y1}), (Ticoords{r.left, r.top}));
            EXPECT_EQ(p.picture->width, r.right - r.left + 1);
            EXPECT_EQ(p.picture->height, r.bottom - r.top + 1);
            EXPECT_EQ(p.x2 - p.x1, p.picture->width);
            EXPECT_LE(p.x2, ext.x - op.xMargin);
            // Every pixel comes from the one-colour picture, none is left blank.
            for (std::uint32_t px : p.picture->pixels) ASSERT_EQ(px, 0x00FF00u);
        }
    }
}

TEST(SpecimenPlot, PictureFramesThePlotInsideItsMargins) {
    auto specimen = fish();
    RgbImage picture(40, 20, 0x00FF00u);
    SpecimenPlotInput in;
    in.specimen = specimen.get();
    in.image = &picture;
    for (int margin : {0, 5}) {
        TOptions op;
        op.xMargin = op.yMargin = margin;
        RecordingCanvas c;
        const Ticoords ext = DrawSpecimen(c, in, op, 200 + 2 * margin, 300);
        EXPECT_DOUBLE_EQ(op.max_x, 40.0);    // the picture's rectangle, not the landmarks'
        EXPECT_EQ(ext.x, 200 + 2 * margin);  // the width sets the scale
        EXPECT_LT(ext.y, 300);
        EXPECT_EQ(c.OpsOf(CanvasOp::FillRect).size(), 2u);
        // The picture over its rectangle, the dots' room and the margins around it.
        const CanvasOp pic = c.OpsOf(CanvasOp::Picture).at(0);
        const Ticoords a = MapPoint(op, 0, 20), b = MapPoint(op, 40, 0);
        EXPECT_EQ((std::vector<int>{pic.x1, pic.y1, pic.x2, pic.y2}), (std::vector<int>{a.x, a.y, b.x, b.y}));
        EXPECT_GE(pic.x1, margin + op.radius);
        EXPECT_LE(pic.x2, ext.x - margin - op.radius);
        EXPECT_NEAR(pic.x2 - pic.x1, 2.0 * (pic.y2 - pic.y1), 1.0);
    }
}

TEST(SpecimenPlot, FrameIsKeptUntilTheFlagAsksAndLinksDefaultToClosing) {
    auto specimen = fish();
    SpecimenPlotInput in;
    in.specimen = specimen.get();
    in.links.show = true;
    TOptions op;
    RecordingCanvas first;
    DrawSpecimen(first, in, op, 300, 200);
    const double fact = op.FactX;
    in.setFrame = false;
    RecordingCanvas again;
    DrawSpecimen(again, in, op, 900, 900);  // a larger surface, but the flag is clear
    EXPECT_DOUBLE_EQ(op.FactX, fact);
    EXPECT_EQ(dotCentres(again), dotCentres(first));
    // Seven landmarks, seven closing links between the dots.
    const std::vector<Ticoords> dots = dotCentres(first);
    std::vector<Polyline> links;
    for (const Polyline& l : first.Polylines())
        if (l.pen.color == op.CurveColor) links.push_back(l);
    ASSERT_EQ(links.size(), 7u);
    EXPECT_EQ(links[6].points, (std::vector<Ticoords>{dots[6], dots[0]}));
}

TEST(SpecimenPlot, BadLinkIsARangeErrorNamingTheFile) {
    auto specimen = fish();
    Tmatrix links("links", Tkind::Rectangular, 1, 2);
    links.Putij(1, 1, 2), links.Putij(1, 2, 8);
    SpecimenPlotInput in;
    in.specimen = specimen.get();
    in.links = {true, &links, "fish.dxm"};
    TOptions op;
    RecordingCanvas c;
    try {
        DrawSpecimen(c, in, op, 300, 200);
        ADD_FAILURE();
    } catch (const ERangeError& e) {
        EXPECT_NE(std::string(e.what()).find("fish.dxm"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("landmark 8"), std::string::npos) << e.what();
    }
}

TEST(WarpPlots, AffineSimilarityShowsNoArrowsAndZeroAmplitudeARegularGrid) {
    auto specimen = fish();
    auto turned = test::Similar(*specimen, 0.3, 1.5, 4, -2);
    std::unique_ptr<Txy> W = SplineCoefsFor(*specimen, *turned, vek::NoProgress());
    PartialWarpsPlotInput pw;
    pw.specimen = specimen.get();
    pw.coefs = W.get();
    TOptionsGrid op;
    RecordingCanvas c;
    DrawPartialWarpVectors(c, pw, op, 410, 300);  // 20 pixels a unit
    const std::vector<Ticoords> dots = dotCentres(c);
    int arrows = 0;
    for (const Polyline& l : c.Polylines())
        if (l.pen.color == op.GridColor) {
            ++arrows;
            ASSERT_EQ(l.points.size(), 2u);  // no head on a zero-length shaft
            EXPECT_EQ(l.points[0], l.points[1]);
        }
    EXPECT_EQ(arrows, specimen->nLM());

    // A principal warp at amplitude 0: coefficients zero, identity affine part.
    Txy zero(specimen->nLM() + 3);
    zero.PutXY(specimen->nLM() + 2, {1, 0});
    zero.PutXY(specimen->nLM() + 3, {0, 1});
    PrincipalWarpsPlotInput pr;
    pr.specimen = specimen.get();
    pr.coefs = &zero;
    TOptionsGrid gop, plainOp;
    RecordingCanvas g, plain;
    DrawPrincipalWarpGrid(g, pr, gop, 410, 300);
    EXPECT_EQ(dotCentres(g), pixelsOf(gop, *specimen));
    plainOp = gop;  // the same frame
    DrawGrid(plain, plainOp, {}, 0, 0, 20, 8);
    for (std::size_t k = 0; k < plain.Polylines().size(); ++k)
        EXPECT_EQ(g.Polylines()[k].points, plain.Polylines()[k].points) << k;
    RecordingCanvas v;
    DrawPrincipalWarpVectors(v, pr, gop, 410, 300);
    EXPECT_EQ(dotCentres(v), pixelsOf(gop, *specimen));
}

}  // namespace
}  // namespace vek
