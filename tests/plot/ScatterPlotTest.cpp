// The scatter plot's axes: ticks at round numbers, every point inside the
// axes box, titles and labels as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot/Frame.h"
#include "plot/GroupMarks.h"
#include "plot/RecordingCanvas.h"
#include "plot/ScatterPlot.h"

namespace vek {
namespace {

TEST(ScatterPlot, TicksAreRoundStepsWithinTheRange) {
    const struct {
        double lo, hi;
        int maxTicks;
        std::vector<double> ticks;
    } cases[] = {
        {0.0, 10.0, 5, {0, 2, 4, 6, 8, 10}},
        {-0.013, 0.012, 5, {-0.01, -0.005, 0.0, 0.005, 0.01}},
        {0.31, 0.69, 4, {0.4, 0.5, 0.6}},
        {-3.0, -1.0, 2, {-3, -2, -1}},
        // A step of a third of the range would leave one tick: a smaller one.
        {-0.035, 0.034, 3, {-0.02, 0.0, 0.02}},
        {1.0, 1.0, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " to " << c.hi);
        const std::vector<double> t = AxisTicks(c.lo, c.hi, c.maxTicks);
        ASSERT_EQ(t.size(), c.ticks.size());
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.ticks[i], 1e-12);
    }
}

TEST(ScatterPlot, DotsLieInsideTheAxesWithTitlesAndLabelsWhenAsked) {
    ScatterPlotInput in;
    in.points = {{-2.0, 0.5}, {3.0, -1.0}, {0.0, 0.0}, {1.0, 2.0}};
    in.labels = {"a", "b", "c", "d"};
    in.xTitle = "RW1 (60.0 %)";
    in.yTitle = "RW3 (5.0 %)";
    for (bool labels : {false, true}) {
        TOptions op;
        op.LabelPoints = labels;
        RecordingCanvas c;
        DrawScatter(c, in, op, 600, 400);
        const PixelBox b = DataRect(op);
        const std::vector<CanvasOp> dots = c.OpsOf(CanvasOp::Ellipse);
        ASSERT_EQ(dots.size(), in.points.size());
        for (const CanvasOp& d : dots) {
            EXPECT_GT(d.x1, b.left);
            EXPECT_LT(d.x2, b.right);
            EXPECT_GT(d.y1, b.top);
            EXPECT_LT(d.y2, b.bottom);
        }
        // The point at the largest x is right of the one at the smallest.
        EXPECT_GT(dots[1].x1, dots[0].x1);
        EXPECT_GT(dots[0].y1, dots[3].y1);
        std::vector<std::string> texts;
        for (const CanvasOp& t : c.OpsOf(CanvasOp::Text)) texts.push_back(t.text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), in.xTitle), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), in.yTitle), texts.end());
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "d") != texts.end(), labels);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "0"), texts.end());  // a tick at zero
    }
}

TEST(ScatterPlot, TickNumbersNeverOverlap) {
    // A narrow x range next to a wide y range: the axes take one scale, so
    // the x axis is short.
    ScatterPlotInput in;
    for (int i = 0; i < 20; ++i) in.points.push_back({0.0021 * std::sin(i), 0.13 * std::cos(i)});
    for (const double scale : {1.0, 2.5}) {
        TOptions op;
        RecordingCanvas c;
        c.SetDeviceScale(scale);
        DrawScatter(c, in, op, 700, 500);
        const PixelBox b = DataRect(op);
        std::vector<std::pair<int, int>> below, left;  // text boxes along each axis
        for (const CanvasOp& t : c.OpsOf(CanvasOp::Text)) {
            c.SetFont(t.font);
            const Ticoords e = c.TextExtent(t.text);
            if (t.y1 > b.bottom && t.y1 < b.bottom + e.y) below.push_back({t.x1, t.x1 + e.x});
            if (t.x1 + e.x < b.left) left.push_back({t.y1, t.y1 + e.y});
        }
        ASSERT_GE(below.size(), 1u);
        ASSERT_GE(left.size(), 2u);
        for (auto* boxes : {&below, &left}) {
            std::sort(boxes->begin(), boxes->end());
            for (std::size_t i = 1; i < boxes->size(); ++i) EXPECT_LE((*boxes)[i - 1].second, (*boxes)[i].first);
        }
    }
}

TEST(ScatterPlot, OwnScalesFillTheAxesBothWaysAndLinesGoUnderThePoints) {
    // Log sizes against scores a hundred times smaller: one scale for both
    // would leave a flat band.
    ScatterPlotInput in;
    for (int i = 0; i < 12; ++i) in.points.push_back({6.6 + 0.05 * i, 0.004 * std::sin(i)});
    in.group.assign(12, 0);
    for (int i = 6; i < 12; ++i) in.group[static_cast<std::size_t>(i)] = 1;
    in.groupNames = {"a", "b"};
    in.lines = {{{{6.6, -0.002}, {6.85, 0.001}}, 0}, {{{6.9, 0.0}, {7.15, 0.003}}, 1}};
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        in.ownScales = own;
        TOptions op;
        RecordingCanvas c;
        DrawScatter(c, in, op, 800, 600);
        const PixelBox b = DataRect(op);
        if (!own) {
            EXPECT_EQ(op.FactX, op.FactY);
            EXPECT_LT(b.bottom - b.top, 60);
            continue;
        }
        // Both ranges padded by a twentieth of their span reach across the box.
        EXPECT_GT(b.bottom - b.top, 400);
        EXPECT_GT(b.right - b.left, 600);
        // Each line in its group's colour, two pixels wide, before the first point.
        const std::vector<Polyline> lines = c.Polylines();
        std::size_t firstMarker = c.Ops().size();
        for (std::size_t k = 0; k < c.Ops().size(); ++k)
            if (c.Ops()[k].kind == CanvasOp::Ellipse) {
                firstMarker = k;
                break;
            }
        for (int g = 0; g < 2; ++g) {
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const Polyline& l) {
                return l.pen.color == GroupColour(g) && l.pen.width == 2;
            });
            ASSERT_NE(it, lines.end()) << g;
            ASSERT_EQ(it->points.size(), 2u);
            const Tcoords end = in.lines[static_cast<std::size_t>(g)].points[1];
            EXPECT_EQ(it->points[1].x, MapPoint(op, end.x, end.y).x);
            EXPECT_EQ(it->points[1].y, MapPoint(op, end.x, end.y).y);
        }
        std::size_t lastLine = 0;
        for (std::size_t k = 0; k < c.Ops().size(); ++k)
            if (c.Ops()[k].kind == CanvasOp::Line && c.Ops()[k].pen.width == 2) lastLine = k;
        EXPECT_LT(lastLine, firstMarker);
    }
}

}  // namespace
}  // namespace vek
