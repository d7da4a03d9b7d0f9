/*
 * Calls the drawing primitives on a RecordingCanvas and compares what it recorded, operation by
 * operation, with pixel values worked out by hand. Most tests start from unitFrame, which makes
 * data and pixel coordinates agree up to the sign of y, and then change only the options they are
 * about. Where a spline is passed in, it is either the identity, a shift or a mild bend, so the
 * warped result can be foretold or compared with another run. Two tests pass input that is out of
 * range and expect an ERangeError with nothing drawn.
 */
#include <gtest/gtest.h>

#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "linalg/Threads.h"
#include "plot/DrawingPrimitives.h"
#include "plot/RecordingCanvas.h"
#include "../analysis/TestShapes.h"
#include "PixelSupport.h"

namespace vek {

namespace {

// One data unit per pixel, no margins: pixel (x, -y).
TOptionsGrid unitFrame() {
    // Pixel y grows downwards from max_y, so data y = 3 lands on pixel -3 here. Tests that scale
    // the frame set FactX, FactY and max_y afterwards.
    TOptionsGrid op;
    op.xMargin = op.yMargin = 0;
    op.FactX = op.FactY = 1.0;
    op.min_x = op.max_y = 0.0;
    return op;
}

std::vector<Ticoords> pts(std::initializer_list<Ticoords> l) { return l; }

TEST(Grid, LayoutOfSquareAndPlainGrids) {
    struct Case {
        bool square;
        int nX, nY;
        double dx, dy;
        int nx, ny;
        double sx, sy;
    };
    // A plain grid's spacing is the side over one less than its lines: 10 / (3 - 1) = 5 and 4 / (5
    // - 1) = 1. A square grid takes both spacings from the longer side, 10 / (10 - 1), and derives
    // the other count, so the 99 in nY must have no effect. With equal sides, as for the point, y
    // counts as the longer one.
    const Case cases[] = {
        {true, 10, 99, 10, 4, 10, 5, 10.0 / 9, 10.0 / 9},  // round(3.6 + 0.001) + 1
        {true, 10, 99, 4, 10, 5, 10, 10.0 / 9, 10.0 / 9},  // the longer side gets nX
        {true, 10, 10, 10, 0, 10, 2, 10.0 / 9, 10.0 / 9},  // a flat rectangle still has two rows
        {true, 10, 10, 0, 0, 2, 10, 0, 0},                 // a point: no division by zero
        {false, 3, 5, 10, 4, 3, 5, 5.0, 1.0},
        {false, 1, 0, 10, 4, 2, 2, 10.0, 4.0},  // below 2 lines: 2
    };
    for (const Case& c : cases) {
        TOptionsGrid op;
        op.SquareGrid = c.square;
        op.nX = c.nX;
        op.nY = c.nY;
        const GridLayout g = LayoutGrid(op, c.dx, c.dy);
        EXPECT_EQ(g.nx, c.nx) << c.dx << "x" << c.dy;
        EXPECT_EQ(g.ny, c.ny) << c.dx << "x" << c.dy;
        EXPECT_DOUBLE_EQ(g.sx, c.sx);
        EXPECT_DOUBLE_EQ(g.sy, c.sy);
    }
}

TEST(Grid, IdentitySplineDrawsTheRegularGridWithTheGridPen) {
    // The box of these landmarks is 10 x 4, the same as the square case of the layout test. nX and
    // SquareGrid keep their defaults, which the 10 and 5 lines below rely on.
    auto base = test::Shape({{0, 0}, {10, 0}, {10, 4}, {0, 4}, {3, 1}});
    std::unique_ptr<Txy> W = SplineCoefsFor(*base, *base, vek::NoProgress());
    TOptionsGrid op = unitFrame();
    op.FactX = op.FactY = 10.0;
    op.max_y = 4.0;
    op.GridColor = 0x123456;
    op.GridWidth = 2;
    op.GridStyle = psDash;
    RecordingCanvas warped, plain;
    DrawGrid(warped, op, {base.get(), W.get()}, 0, 0, 10, 4);
    // An empty spline pair draws the unwarped grid, which the identity spline has to reproduce
    // point for point.
    DrawGrid(plain, op, {}, 0, 0, 10, 4);
    const std::vector<Polyline> lines = warped.Polylines();
    ASSERT_EQ(lines.size(), 15u);  // 10 x positions, then 5 y positions
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].pen, (TPen{0x123456, 2, psDash}));
        // A line has one point for each line it crosses: 5 on a column, 10 on a row.
        EXPECT_EQ(lines[k].points.size(), k < 10 ? 5u : 10u);
        EXPECT_EQ(lines[k].points, plain.Polylines()[k].points) << k;
    }
    // Columns at round(100/9 * i), rows from y = 4 (pixel 0) downwards.
    for (int i = 0; i < 10; ++i) {
        // A column starts at data y = 0, pixel 40, and ends four spacings up: 40 - 44.44 rounds to
        // -4. Square cells thus carry the top row a little past the box, whose upper edge is pixel
        // 0.
        EXPECT_EQ(lines[i].points.front(), (Ticoords{static_cast<int>(std::nearbyint(100.0 / 9 * i)), 40}));
        EXPECT_EQ(lines[i].points.back().y, static_cast<int>(std::nearbyint(40 - 4 * 100.0 / 9)));
    }
}

TEST(Grid, SameLinesOnAnyNumberOfThreads) {
    std::vector<Tcoords> from = test::RandomPoints(200, 5, 10.0), to = from;
    // Both new coordinates are computed from the old point before the assignment, so the cosine
    // sees the unshifted x.
    for (Tcoords& p : to) p = {p.x + 0.3 * std::sin(p.y), p.y + 0.2 * std::cos(p.x)};
    auto base = test::Shape(from), target = test::Shape(to);
    std::unique_ptr<Txy> W = SplineCoefsFor(*base, *target, vek::NoProgress());
    TOptionsGrid op = unitFrame();
    op.FactX = op.FactY = 37.3;
    op.nX = 50;
    std::vector<std::vector<Polyline>> runs;
    // One thread gives the reference; two and three must match it exactly, in the order of the
    // lines as well as in their points.
    for (int threads : {1, 2, 3}) {
        SetThreadCount(threads);
        RecordingCanvas c;
        DrawGrid(c, op, {base.get(), W.get()}, -10, -10, 10, 10);
        runs.push_back(c.Polylines());
    }
    // The count is shared by the whole process, so the 3 from the last run must not stay in force
    // for later tests.
    SetThreadCount(0);
    ASSERT_EQ(runs[0].size(), 100u);
    for (std::size_t k = 0; k < runs[0].size(); ++k) {
        EXPECT_EQ(runs[1][k].points, runs[0][k].points) << k;
        EXPECT_EQ(runs[2][k].points, runs[0][k].points) << k;
    }
}

// At one pixel per unit 1e12 does not fit a 32-bit pixel coordinate. The grid starts at (0, 0),
// which does fit, so the test also shows that no part of it is drawn before the error.
TEST(Grid, RangeErrorDrawsNoLine) {
    TOptionsGrid op = unitFrame();
    RecordingCanvas c;
    EXPECT_THROW(DrawGrid(c, op, {}, 0, 0, 1e12, 1e12), ERangeError);
    EXPECT_TRUE(c.Polylines().empty());
}

TEST(Arrow, HeadsFollowTheShaftLength) {
    struct Case {
        int x1, y1, x2, y2;
        double longest;
        std::vector<Ticoords> head;  // first barb, tip, second barb; empty: no head
    };
    // The head is a quarter of the shaft, capped at the longest allowed, and is left out at 3
    // pixels or less. For a shaft of 16 it is 4: the barbs sit 4 back from the tip, at x = 12, and
    // half of that, 2, to either side.
    const Case cases[] = {
        {0, 0, 12, 0, 100, {}},                                // 12 / 4 = 3: no head
        {0, 0, 16, 0, 100, {{12, 2}, {16, 0}, {12, -2}}},      // head of 4
        {0, 0, 16, 0, 3, {}},                                  // longest head 3
        {0, 0, 0, -16, 100, {{2, -12}, {0, -16}, {-2, -12}}},  // straight up (y down on the surface)
        {0, 0, 0, 40, 5, {{-2, 35}, {0, 40}, {2, 35}}},        // down, head capped at 5
        {7, 7, 7, 7, 100, {}},                                 // no length
    };
    for (const Case& c : cases) {
        RecordingCanvas rc;
        DrawArrow(rc, 3, psDot, 0xABCDEF, c.longest, c.x1, c.y1, c.x2, c.y2);
        const std::vector<Polyline> lines = rc.Polylines();
        // Shaft and head are separate polylines, so a headless arrow leaves exactly one.
        ASSERT_EQ(lines.size(), c.head.empty() ? 1u : 2u) << c.x2 << "," << c.y2;
        EXPECT_EQ(lines[0].points, pts({{c.x1, c.y1}, {c.x2, c.y2}}));
        EXPECT_EQ(lines[0].pen, (TPen{0xABCDEF, 3, psDot}));
        if (!c.head.empty()) EXPECT_EQ(lines[1].points, c.head) << c.x2 << "," << c.y2;
    }
}

TEST(Outlines, ChainCodesStepModuloEightAndEachStepIsAVertex) {
    auto specimen = test::Shape({{0, 0}, {5, 5}, {9, 0}});
    TOutlineList& list = specimen->CreateOutlineList();
    auto chain = std::make_unique<TOutline>(10, 2, 3, TOutlineKind::OutlineChain, 0, 0);
    for (int code : {8, 9, 15, 2, 4}) chain->add(code);
    list.Add(std::move(chain));
    auto xy = std::make_unique<TOutline>(5, 0, 0, TOutlineKind::OutlineXY, 0, 0);
    // Each row holds one vertex, x in column 1 and y in column 2.
    xy->putPij(1, 1, 1), xy->putPij(1, 2, 1);
    xy->putPij(2, 1, 2), xy->putPij(2, 2, 2);  // n() = 2 of room for 5
    list.Add(std::move(xy));
    list.Add(std::make_unique<TOutline>(5, 0, 0, TOutlineKind::OutlineRadii, 0, 0));  // not drawn
    TOptionsGrid op = unitFrame();
    op.CurveColor = 0x00AA00;
    op.CurveWidth = 2;
    op.CurveStyle = psSolid;
    RecordingCanvas c;
    DrawOutlines(c, op, *specimen);
    const std::vector<Polyline> lines = c.Polylines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].points, pts({{1, -1}, {2, -2}}));
    // From (2, 3): codes 8, 9, 15, 2, 4 step like 0, 1, 7, 2, 4; pixel (x, -y).
    EXPECT_EQ(lines[0].points, pts({{3, -3}, {4, -4}, {5, -3}, {5, -4}, {4, -4}}));
    EXPECT_EQ(lines[0].pen, (TPen{0x00AA00, 2, psSolid}));
    EXPECT_EQ(c.Ops().front().kind, CanvasOp::Move);

    // A specimen on which no outline was created must not even move the pen.
    RecordingCanvas none;
    DrawOutlines(none, op, *test::Shape({{0, 0}, {1, 1}}));
    EXPECT_TRUE(none.Ops().empty());
}

TEST(Landmarks, FillAndLabelBrushRule) {
    struct Case {
        bool fill, labels;
        // brush solid for dots 1, 2 and 3
        bool solid[3];
        TColor colour[3];
    };
    const TColor bg = 0xEEEEEE, pc = 0x0000AA;
    // Without PointFill a dot takes whatever brush is set. Drawing a label leaves the brush clear,
    // so with labels on only the first dot still finds the solid background brush. PointFill makes
    // each dot solid in the point colour, labels or not.
    const Case cases[] = {
        {false, true, {true, false, false}, {bg, bg, bg}},  // the first dot on the background fill
        {false, false, {true, true, true}, {bg, bg, bg}},
        {true, true, {true, true, true}, {pc, pc, pc}},
    };
    for (const Case& c : cases) {
        TOptions op;
        op.PointFill = c.fill;
        op.LabelPoints = c.labels;
        op.BackgroundColor = bg;
        op.radius = 4;
        op.LabelSize = 12;
        RecordingCanvas rc;
        // This has to come before the dots: it leaves the solid background brush that the first
        // unfilled dot picks up.
        FillWith(rc, bg, 0, 0, 100, 100);
        if (c.labels) SetLabelFont(rc, op);
        for (int i = 1; i <= 3; ++i) DrawLandmark(rc, op, {10 * i, 50}, i, pc);
        const std::vector<CanvasOp> dots = rc.OpsOf(CanvasOp::Ellipse);
        ASSERT_EQ(dots.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dots[i].brush.solid, c.solid[i]) << c.fill << c.labels << i;
            EXPECT_EQ(dots[i].brush.color, c.colour[i]) << c.fill << c.labels << i;
            EXPECT_EQ(dots[i].pen, (TPen{pc, 1, psSolid}));
            EXPECT_EQ(dots[i].x1, 10 * (i + 1) - 4);
            EXPECT_EQ(dots[i].y2, 54);
        }
        const std::vector<CanvasOp> labels = rc.OpsOf(CanvasOp::Text);
        ASSERT_EQ(labels.size(), c.labels ? 3u : 0u);
        if (c.labels) {
            EXPECT_EQ(labels[2].text, "3");
            // Landmark 3 is centred on (30, 50): its label starts one radius to the right, 30 + 4,
            // and two radii up, 50 - 8.
            EXPECT_EQ(labels[2].x1, 34);
            EXPECT_EQ(labels[2].y1, 42);
            EXPECT_EQ(labels[2].font, (TFont{"Arial", 12, 0}));
            EXPECT_FALSE(labels[2].brush.solid);
        }
    }
}

TEST(Links, DefaultLinksCloseTheConfiguration) {
    const std::unique_ptr<Tmatrix> links = DefaultLinks(4);
    EXPECT_EQ(links->comment(), "links");
    ASSERT_EQ(links->nRows(), 4);
    TOptions op;
    op.CurveColor = 0x0000FF;
    RecordingCanvas c;
    DrawLinks(c, op, *links, pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), "");
    const std::vector<Polyline> lines = c.Polylines();
    ASSERT_EQ(lines.size(), 4u);
    // Row k joins landmark k to the next one, so the second line runs from 2 to 3.
    EXPECT_EQ(lines[1].points, pts({{10, 0}, {10, 10}}));
    EXPECT_EQ(lines[3].points, pts({{0, 10}, {0, 0}}));  // (4, 1) closes it
    EXPECT_EQ(lines[3].pen, (TPen{0x0000FF, 1, psDot}));
}

TEST(Links, LandmarkBeyondTheConfigurationIsARangeErrorBeforeAnyLine) {
    // With four points the valid landmarks are 1 to 4. 4.6 is rounded to 5 before the check, and
    // the message names the rounded number.
    for (double bad : {5.0, 0.0, -1.0, 4.6}) {
        Tmatrix links("links", Tkind::Rectangular, 2, 2);
        // The first row is valid, so a check made row by row while drawing would leave a line
        // behind and fail the test.
        links.Putij(1, 1, 1), links.Putij(1, 2, 2);
        links.Putij(2, 1, 3), links.Putij(2, 2, bad);
        RecordingCanvas c;
        try {
            DrawLinks(c, TOptions(), links, pts({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), "/data/fish-links.dxm");
            ADD_FAILURE() << bad;
        } catch (const ERangeError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("/data/fish-links.dxm"), std::string::npos) << msg;
            EXPECT_NE(msg.find("landmark " + std::to_string(static_cast<int>(std::nearbyint(bad)))), std::string::npos)
                << msg;
        }
        EXPECT_TRUE(c.Ops().empty());
    }
}

TEST(Curves, EachCurveIsAPolylineThroughItsMappedPoints) {
    auto specimen = test::Shape({{0, 0}, {5, 5}, {9, 0}});
    Txy& curve = specimen->CreateCurve(3);
    curve.PutXY(1, {1, 1}), curve.PutXY(2, {2, 3}), curve.PutXY(3, {4, 4});
    // A spline that moves everything by (10, -1).
    auto moved = test::Affine(*specimen, 1, 0, 0, 1, 10, -1);
    std::unique_ptr<Txy> W = SplineCoefsFor(*specimen, *moved, vek::NoProgress());
    TOptionsGrid op = unitFrame();
    RecordingCanvas c;
    DrawCurves(c, op, *specimen, {specimen.get(), W.get()});
    ASSERT_EQ(c.Polylines().size(), 1u);
    // (2, 3) moves to (12, 2), which is pixel (12, -2).
    EXPECT_EQ(c.Polylines()[0].points, pts({{11, 0}, {12, -2}, {14, -3}}));
    // The brush must already be clear at the first operation.
    EXPECT_FALSE(c.Ops().front().brush.solid);
}

}  // namespace
}  // namespace vek
