// The frames of the plots hold everything they draw, the drawing order of
// links, dots and labels, the grid's extension and the source landmarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../analysis/TestShapes.h"
#include "LabelOverlaps.h"
#include "PixelSupport.h"
#include "analysis/Spline.h"
#include "plot/DrawingPrimitives.h"
#include "plot/Frame.h"
#include "plot/RecordingCanvas.h"
#include "plot/ScatterPlot.h"
#include "plot/SpecimenPlot.h"
#include "plot/SplinePlot.h"
#include "plot/WarpPlots.h"

namespace vek {
namespace {

// Seven landmarks; the target bends the top and moves landmark 7.
struct Forms {
    // The box of these seven landmarks is 0..20 x 0..8. The grid extension test computes its
    // limits from that box, and other tests count on seven dots, so a changed point or an added
    // landmark affects them too.
    std::unique_ptr<TSpecimen> first = test::Shape({{0, 0}, {10, 1}, {20, 0}, {18, 6}, {10, 8}, {2, 5}, {9, 4}});
    std::unique_ptr<TSpecimen> target = test::Shape({{0, 1}, {11, 1}, {21, -1}, {18, 7}, {9, 9}, {2, 6}, {12, 3}});
    std::unique_ptr<TSpecimen> exaggerated;  // three times the change
    std::unique_ptr<Txy> W;
    Tmatrix links{"links", Tkind::Rectangular, 2, 2};
    // Both constructors leave the rest to init, which runs in the body because it needs first,
    // target and links already built.
    Forms() { init(); }
    Forms(const std::vector<Tcoords>& a, const std::vector<Tcoords>& b) : first(test::Shape(a)), target(test::Shape(b)) {
        init();
    }
    // The target needs at least as many landmarks as the first form, since it is read at each
    // index of the first.
    void init() {
        std::vector<Tcoords> t;
        for (int i = 1; i <= first->nLM(); ++i) {
            const Tcoords a = first->GetXY(i), b = target->GetXY(i);
            // Landmark 7 goes from (9, 4) to (12, 3) in the target, so here it lands on (9 + 9, 4
            // - 3) = (18, 1).
            t.push_back({a.x + 3 * (b.x - a.x), a.y + 3 * (b.y - a.y)});
        }
        exaggerated = test::Shape(t);
        W = SplineCoefsFor(*first, *exaggerated, vek::NoProgress());
        // The links join 1 to 5 and 3 to 6, so forms passed to the other constructor need six
        // landmarks or more.
        links.Putij(1, 1, 1), links.Putij(1, 2, 5);
        links.Putij(2, 1, 3), links.Putij(2, 2, 6);
    }
    // Hands out the address of this object's table, so the Forms must outlive each plot drawn with
    // it.
    PlotLinks shownLinks() const { return {true, &links, "links.dxm"}; }
};

using Draw = std::function<Ticoords(Canvas&, TOptionsGrid&, int, int)>;

// The draw function returns the size of the plot it made and writes the frame it chose into the
// options. Tests read op.min_x or call MapPoint with the same options afterwards, which is only
// valid once the drawing is done.
struct PlotCase {
    const char* name;
    Draw draw;
};

// Every kind of plot of the forms, links on.
std::vector<PlotCase> allPlots(const Forms& f) {
    // The plots below copy this lambda, so it may go out of scope here, but it refers to f, which
    // must live as long as the returned cases.
    const auto spline = [&f] {
        SplinePlotInput in;
        in.first = f.first.get();
        // The spline was fitted to the exaggerated form, so that one is the matching target, not
        // f.target.
        in.target = f.exaggerated.get();
        in.coefs = f.W.get();
        in.links = f.shownLinks();
        return in;
    };
    return {
        {"specimen",
         [&f](Canvas& c, TOptionsGrid& op, int w, int h) {
             SpecimenPlotInput in;
             in.specimen = f.first.get();
             in.links = f.shownLinks();
             return DrawSpecimen(c, in, op, w, h);
         }},
        {"spline grid", [spline](Canvas& c, TOptionsGrid& op, int w, int h) { return DrawSplineGrid(c, spline(), op, w, h); }},
        {"spline vectors",
         [spline](Canvas& c, TOptionsGrid& op, int w, int h) { return DrawSplineVectors(c, spline(), op, w, h); }},
        {"partial warp grid",
         [&f](Canvas& c, TOptionsGrid& op, int w, int h) {
             return DrawPartialWarpGrid(c, {f.first.get(), f.W.get(), f.shownLinks()}, op, w, h);
         }},
        {"partial warp vectors",
         [&f](Canvas& c, TOptionsGrid& op, int w, int h) {
             return DrawPartialWarpVectors(c, {f.first.get(), f.W.get(), f.shownLinks()}, op, w, h);
         }},
        {"principal warp grid",
         [&f](Canvas& c, TOptionsGrid& op, int w, int h) {
             return DrawPrincipalWarpGrid(c, {f.first.get(), f.W.get(), f.shownLinks()}, op, w, h);
         }},
        {"principal warp vectors",
         [&f](Canvas& c, TOptionsGrid& op, int w, int h) {
             return DrawPrincipalWarpVectors(c, {f.first.get(), f.W.get(), f.shownLinks()}, op, w, h);
         }},
    };
}

// The plots above and the scatter, which draws no landmarks or links.
std::vector<PlotCase> allPlotsAndScatter(const Forms& f) {
    std::vector<PlotCase> plots = allPlots(f);
    // Point labels and axis titles give the margin check text of differing lengths to measure.
    plots.push_back({"scatter", [&f](Canvas& c, TOptionsGrid& op, int w, int h) {
                         ScatterPlotInput in;
                         for (int i = 1; i <= f.target->nLM(); ++i) {
                             in.points.push_back(f.target->GetXY(i));
                             in.labels.push_back("specimen " + std::to_string(i));
                         }
                         in.xTitle = "RW1 (43.2 %)";
                         in.yTitle = "RW2 (12.0 %)";
                         return DrawScatter(c, in, op, w, h);
                     }});
    return plots;
}

// A box of pixels and whether another lies inside it.
struct Box {
    double left, top, right, bottom;
    // Edges count as inside, so something that just touches the margin passes.
    bool Holds(double l, double t, double r, double b) const { return l >= left && t >= top && r <= right && b <= bottom; }
};

// What falls outside the plot rectangle less its margins: each dot's
// rectangle, each label's text box as the surface measures it, each line's
// ends widened by half its pen.
std::vector<std::string> outside(RecordingCanvas& c, const TOptions& op, Ticoords ext) {
    // Margins are given in screen pixels and grow with the device scale, as the plots are expected
    // to do.
    const double mx = op.xMargin * c.DeviceScale(), my = op.yMargin * c.DeviceScale();
    const Box inner{mx, my, ext.x - mx, ext.y - my};
    std::vector<std::string> out;
    const auto report = [&](const CanvasOp& e, const char* what) {
        // Offenders are returned as text, so that comparing with an empty list prints which ones
        // stick out and where.
        out.push_back(std::string(what) + " at (" + std::to_string(e.x1) + ", " + std::to_string(e.y1) + ")");
    };
    for (const CanvasOp& e : c.Ops()) {
        // A pen of width 0 counts as 1. A pen of 3 at 300 / 96 = 3.125 covers 9.375 pixels, so
        // 4.69 are added on each side.
        const double half = std::max(e.pen.width, 1) * c.DeviceScale() / 2.0;
        switch (e.kind) {
        case CanvasOp::Ellipse:
            if (!inner.Holds(e.x1 - 0.5, e.y1 - 0.5, e.x2 + 0.5, e.y2 + 0.5)) report(e, "dot");
            break;
        case CanvasOp::Text: {
            // The extent depends on the font in force, and after drawing that is the last one
            // used, so the label's own font has to be set first. The recorded position is the top
            // left corner of the text.
            c.SetFont(e.font);
            const Ticoords t = c.TextExtent(e.text);
            if (!inner.Holds(e.x1, e.y1, e.x1 + t.x, e.y1 + t.y)) report(e, "label");
            break;
        }
        case CanvasOp::Move:
        case CanvasOp::Line:
            if (!inner.Holds(e.x1 - half, e.y1 - half, e.x1 + half, e.y1 + half)) report(e, "line");
            break;
        default: break;
        }
    }
    return out;
}

TEST(PlotExtent, EveryPlotHoldsAllItDrawsInsideItsMargins) {
    const Forms f;
    // Labels, large dots, a thick grid pen, long arrowheads; a square grid
    // whose top row lies beyond the landmarks; on screen and at 300 dpi.
    for (const double scale : {1.0, 300.0 / 96.0})
        for (const PlotCase& p : allPlotsAndScatter(f)) {
            SCOPED_TRACE(std::string(p.name) + " at scale " + std::to_string(scale));
            TOptionsGrid op;
            // These settings push things outwards, past the landmarks' own box, so a frame fitted
            // to the landmarks alone would fail.
            op.LabelPoints = true;
            op.LabelSize = 14;
            op.radius = 6;
            op.GridWidth = 3;
            op.CurveWidth = 2;
            op.MaxArrowProp = 0.1;
            op.nX = 10;
            RecordingCanvas c;
            c.SetDeviceScale(scale);
            const Ticoords ext = p.draw(c, op, 700, 500);
            // One side must fill the size asked for. Without this a plot shrunk to almost nothing
            // would pass the margin check.
            EXPECT_TRUE(ext.x == 700 || ext.y == 500) << ext.x << "x" << ext.y;
            EXPECT_LE(ext.x, 700);
            EXPECT_LE(ext.y, 500);
            EXPECT_EQ(outside(c, op, ext), std::vector<std::string>{});
        }
}

TEST(PlotExtent, DeviceScaleGrowsDotsLabelOffsetsAndMargins) {
    const Forms f;
    SpecimenPlotInput in;
    in.specimen = f.first.get();
    TOptions op;
    op.LabelPoints = true;
    op.radius = 4;
    for (const double scale : {1.0, 2.5}) {
        SCOPED_TRACE(scale);
        RecordingCanvas c;
        c.SetDeviceScale(scale);
        DrawSpecimen(c, in, op, 2000, 1000);
        const CanvasOp dot = c.OpsOf(CanvasOp::Ellipse).at(0), label = c.OpsOf(CanvasOp::Text).at(0);
        // At scale 2.5 the radius is 10 pixels: the dot is 20 wide and its label starts 10 to the
        // right of the centre and 20 above it.
        const int r = static_cast<int>(4 * scale);
        EXPECT_EQ(dot.x2 - dot.x1, 2 * r);
        EXPECT_EQ(label.x1, (dot.x1 + dot.x2) / 2 + r);
        EXPECT_EQ(label.y1, (dot.y1 + dot.y2) / 2 - 2 * r);
        EXPECT_EQ(dot.pen.width, 1);  // pens stay in screen pixels: the surface widens them
        // The leftmost dot stands its radius, half a pen and a pixel inside the scaled margin.
        const Ticoords left = MapPoint(op, op.min_x, f.first->GetXY(1).y);
        EXPECT_GE(left.x - r, op.xMargin * scale);
        // The lower bound keeps the dot out of the margin, the upper one keeps the frame from
        // wasting room: at scale 2.5 the dot may stand at most 4.5 pixels inside.
        EXPECT_LE(left.x - r, op.xMargin * scale + scale + 2);
    }
}

// Index of the first and last operation that fits.
template <class Pred>
std::pair<int, int> span(const RecordingCanvas& c, Pred pred) {
    // Both stay -1 when no operation fits. Callers that compare positions have to rule this out,
    // because -1 comes before everything.
    int first = -1, last = -1;
    for (int k = 0; k < static_cast<int>(c.Ops().size()); ++k)
        if (pred(c.Ops()[k])) {
            if (first < 0) first = k;
            last = k;
        }
    return {first, last};
}

TEST(PlotExtent, LinksGoUnderTheDotsAndLabelsOverEverything) {
    const Forms f;
    for (const PlotCase& p : allPlots(f)) {
        SCOPED_TRACE(p.name);
        TOptionsGrid op;
        op.LabelPoints = true;
        op.CurveColor = 0x0000AA;  // links only: the forms have no curves
        RecordingCanvas c;
        p.draw(c, op, 500, 400);
        // Links are told from grid lines and arrows by their colour alone, so no other pen may use
        // this one.
        const auto links = span(c, [&](const CanvasOp& e) { return e.kind == CanvasOp::Line && e.pen.color == op.CurveColor; });
        const auto dots = span(c, [](const CanvasOp& e) { return e.kind == CanvasOp::Ellipse; });
        const auto labels = span(c, [](const CanvasOp& e) { return e.kind == CanvasOp::Text; });
        const auto lines = span(c, [](const CanvasOp& e) { return e.kind == CanvasOp::Line; });
        // If no link were drawn, span would give -1 and the comparison with the dots would pass
        // for nothing. Missing dots or labels need no such check: their -1 makes the comparisons
        // below fail.
        ASSERT_GE(links.first, 0) << "links drawn";
        EXPECT_LT(links.second, dots.first);
        EXPECT_LT(dots.second, labels.first);
        EXPECT_LT(lines.second, labels.first) << "no line over a label";
        // One label for each of the seven landmarks; none is dropped in this uncrowded form.
        EXPECT_EQ(c.OpsOf(CanvasOp::Text).size(), 7u);
    }
}

TEST(PlotExtent, CrowdedLandmarkNumbersOverlapNeitherEachOtherNorADotInAnyPlot) {
    // Two rows of close landmarks, as semilandmarks along a curve, and a few apart.
    std::vector<Tcoords> a, b;
    for (int i = 0; i < 14; ++i) {
        // Neighbours alternate between y = 0 and y = 0.9 at steps of 1.2 in x, up to x = 15.6,
        // which leaves little room for a number beside each dot.
        a.push_back({i * 1.2, (i % 2) * 0.9});
        b.push_back({i * 1.2 + 0.1 * std::sin(i), (i % 2) * 0.9 + 0.15 * std::cos(i)});
    }
    // The comma makes both calls one statement, so the two forms stay equally long: 14 + 3 = 17
    // landmarks.
    for (const Tcoords p : {Tcoords{3, 8}, Tcoords{9, 7}, Tcoords{16, 4}}) a.push_back(p), b.push_back({p.x + 0.5, p.y});
    const Forms f(a, b);
    std::vector<std::string> numbers;
    // The texts "1" to "17" pick out the landmark numbers among the recorded text.
    for (std::size_t i = 1; i <= a.size(); ++i) numbers.push_back(std::to_string(i));
    for (const double scale : {1.0, 300.0 / 96.0})
        for (const PlotCase& p : allPlots(f)) {
            SCOPED_TRACE(std::string(p.name) + " at scale " + std::to_string(scale));
            TOptionsGrid op;
            op.LabelPoints = true;
            op.LabelSize = 11;
            op.radius = 3;
            // Plots that honour this add the source dots, and the numbers have to keep clear of
            // those as well.
            op.ShowSource = true;
            RecordingCanvas c;
            c.SetDeviceScale(scale);
            p.draw(c, op, 500, 300);
            std::vector<PixelBox> dots;
            for (const CanvasOp& e : c.OpsOf(CanvasOp::Ellipse)) dots.push_back({e.x1, e.y1, e.x2, e.y2});
            const std::vector<test::LabelBox> labels = test::LabelBoxes(c, numbers);
            const test::OverlapCount n = test::CountOverlaps(labels, dots);
            EXPECT_EQ(n.Total(), 0) << test::Joined(n.which);
            // Numbers that find no room may be left out, but at most 5 of the 17. Otherwise a plot
            // without any labels would show no overlap and pass.
            EXPECT_GE(labels.size(), 12u);
        }
}

TEST(PlotExtent, LinksInEveryPlot) {
    const Forms f;
    for (const PlotCase& p : allPlots(f)) {
            SCOPED_TRACE(p.name);
            TOptionsGrid op;
            op.CurveColor = 0x0000AA;
            RecordingCanvas c;
            p.draw(c, op, 500, 400);
            std::vector<std::vector<Ticoords>> links;
            // Nothing but the links uses this colour here, because the forms have no curves.
            for (const Polyline& l : c.Polylines())
                if (l.pen.color == op.CurveColor) links.push_back(l.points);
            ASSERT_EQ(links.size(), 2u);  // the two rows of the links table
            // Between the dots of landmarks 1 and 5, 3 and 6.
            const std::vector<CanvasOp> dots = c.OpsOf(CanvasOp::Ellipse);
            const auto centre = [&](int i) {
                // The landmarks' dots are the last seven ellipses in any plot, so counting from
                // the end still finds them if other dots come first. With 7 dots landmark 1 is
                // index 0, with 14 it is index 7.
                const CanvasOp& d = dots.at(dots.size() - 7 + i - 1);
                // A dot reaches equally far to both sides, so the halving gives back the exact
                // centre and the ends of a link can be compared for equality.
                return Ticoords{(d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2};
            };
            EXPECT_EQ(links[0], (std::vector<Ticoords>{centre(1), centre(5)}));
            EXPECT_EQ(links[1], (std::vector<Ticoords>{centre(3), centre(6)}));
    }
}

TEST(PlotExtent, NoLinksWithoutShowLinks) {
    const Forms f;
    TOptionsGrid op;
    op.CurveColor = 0x0000AA;
    PrincipalWarpsPlotInput in{f.first.get(), f.W.get(), f.shownLinks()};
    // The table itself stays in place, so the flag alone has to suppress the links.
    in.links.show = false;
    for (const bool vectors : {false, true}) {
        RecordingCanvas c;
        vectors ? DrawPrincipalWarpVectors(c, in, op, 500, 400) : DrawPrincipalWarpGrid(c, in, op, 500, 400);
        for (const Polyline& l : c.Polylines()) EXPECT_NE(l.pen.color, op.CurveColor) << vectors;
    }
}

TEST(PlotExtent, GridExtendGrowsTheGridOnEverySide) {
    // The identity spline: the grid lies where its rectangle is, and it is
    // the outermost thing drawn, so the frame's data box is the grid's.
    const Forms f;
    // Fitting the form to itself gives a spline that moves nothing.
    std::unique_ptr<Txy> identity = SplineCoefsFor(*f.first, *f.first, vek::NoProgress());
    const std::vector<std::pair<const char*, Draw>> grids = {
        {"spline grid",
         [&](Canvas& c, TOptionsGrid& op, int w, int h) {
             SplinePlotInput in;
             // The target is the same form too, so no landmark lies outside the box the limits are
             // computed from.
             in.first = in.target = f.first.get();
             in.coefs = identity.get();
             return DrawSplineGrid(c, in, op, w, h);
         }},
        {"partial warp grid",
         [&](Canvas& c, TOptionsGrid& op, int w, int h) {
             return DrawPartialWarpGrid(c, {f.first.get(), identity.get()}, op, w, h);
         }},
        {"principal warp grid", [&](Canvas& c, TOptionsGrid& op, int w, int h) {
             return DrawPrincipalWarpGrid(c, {f.first.get(), identity.get()}, op, w, h);
         }}};
    // The landmarks' box is 0..20 x 0..8.
    for (const auto& [name, draw] : grids)
        for (const double extend : {0.0, 0.1, 0.5}) {
            SCOPED_TRACE(std::string(name) + " extend " + std::to_string(extend));
            TOptionsGrid op;
            op.GridExtend = extend;
            // Square cells fit a whole number of rows to the box and may end beside its edge. A
            // plain grid ends exactly on it, which the limits below need.
            op.SquareGrid = false;
            RecordingCanvas c;
            draw(c, op, 600, 400);
            // The extension is a share of each side's own length, added at both ends: with 0.1 the
            // grid spans -2..22 in x and -0.8..8.8 in y.
            EXPECT_NEAR(op.min_x, -20 * extend, 1e-9);
            EXPECT_NEAR(op.max_x, 20 + 20 * extend, 1e-9);
            EXPECT_NEAR(op.min_y, -8 * extend, 1e-9);
            EXPECT_NEAR(op.max_y, 8 + 8 * extend, 1e-9);
            // The outermost grid line runs along the frame's left edge.
            const std::vector<Polyline> lines = c.Polylines();
            ASSERT_FALSE(lines.empty());
            // The first polyline is the leftmost column, so its points share the x of the frame's
            // left limit.
            EXPECT_EQ(lines.front().points.front().x, MapPoint(op, op.min_x, 0).x);
        }
}

TEST(PlotExtent, ShowSourceDrawsTheFirstFormAndArrowsToWhereTheSplineTakesIt) {
    const Forms f;
    SplinePlotInput in;
    in.first = f.first.get();
    // This is the form the spline was fitted to, so the mapped landmarks and the target agree.
    in.target = f.exaggerated.get();
    in.coefs = f.W.get();
    const std::vector<std::pair<const char*, Draw>> grids = {
        {"spline grid", [&](Canvas& c, TOptionsGrid& op, int w, int h) { return DrawSplineGrid(c, in, op, w, h); }},
        {"partial warp grid", [&](Canvas& c, TOptionsGrid& op, int w, int h) {
             return DrawPartialWarpGrid(c, {f.first.get(), f.W.get()}, op, w, h);
         }}};
    for (const auto& [name, draw] : grids)
        for (const bool show : {false, true}) {
            SCOPED_TRACE(std::string(name) + (show ? " with source" : " without"));
            TOptionsGrid op;
            op.ShowSource = show;
            op.GridStyle = psSolid;
            op.MaxArrowProp = 0.05;
            RecordingCanvas c;
            const Ticoords ext = draw(c, op, 800, 600);
            const std::vector<CanvasOp> dots = c.OpsOf(CanvasOp::Ellipse);
            // With the source shown its seven dots come first and the seven mapped ones after
            // them. The indices below rely on that order, and a wrong count has to stop the test
            // before they are used.
            ASSERT_EQ(dots.size(), show ? 14u : 7u);
            if (!show) continue;
            // The frame must also make room for the source dots and the arrows.
            EXPECT_EQ(outside(c, op, ext), std::vector<std::string>{});
            // The source dots: smaller, outlined, in the point colour, at the first form.
            for (int i = 1; i <= 7; ++i) {
                const CanvasOp& d = dots[i - 1];
                const Tcoords a = f.first->GetXY(i);
                // The first form is mapped with the frame the plot has just written into op, not
                // through the spline.
                EXPECT_EQ((Ticoords{(d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2}), MapPoint(op, a.x, a.y)) << i;
                EXPECT_LT(d.x2 - d.x1, 2 * op.radius);
                EXPECT_FALSE(d.brush.solid);
                EXPECT_EQ(d.pen.color, op.PointColor);
            }
            // One grid-pen shaft from each source dot to the landmark's mapped dot.
            int shafts = 0;
            for (const Polyline& l : c.Polylines()) {
                // The grid's own lines use the same pen, so the pen cannot tell a shaft.
                // Arrowheads fall out here because they have three points.
                if (l.points.size() != 2 || !(l.pen == TPen{op.GridColor, op.GridWidth, op.GridStyle})) continue;
                for (int i = 1; i <= 7; ++i) {
                    const CanvasOp& from = dots[i - 1];
                    const CanvasOp& to = dots[7 + i - 1];
                    // Both ends must match dots of the same landmark, so an arrow from 1 to the
                    // mapped 2 would not count.
                    if (l.points[0] == Ticoords{(from.x1 + from.x2) / 2, (from.y1 + from.y2) / 2} &&
                        l.points[1] == Ticoords{(to.x1 + to.x2) / 2, (to.y1 + to.y2) / 2})
                        ++shafts;
                }
            }
            // The tripled change moves each of the seven landmarks, number 1 from (0, 0) to (0,
            // 3), so each has a shaft of some length. Fewer means a missing or misplaced arrow,
            // more means one drawn twice.
            EXPECT_EQ(shafts, 7);
        }
}

}  // namespace
}  // namespace vek
