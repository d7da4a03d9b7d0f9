// How the scatters tell groups apart: hulls and 95 % ellipses against
// their definitions, a marker and a legend row per group.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <set>

#include "plot/Frame.h"
#include "plot/GroupMarks.h"
#include "plot/RecordingCanvas.h"
#include "plot/ScatterPlot.h"

namespace vek {
namespace {

TEST(GroupMarks, TheHullHoldsEveryPointAndItsCornersArePoints) {
    std::mt19937 gen(3);
    std::normal_distribution<double> z;
    std::vector<Tcoords> p;
    for (int i = 0; i < 60; ++i) p.push_back({z(gen), 0.5 * z(gen)});
    const std::vector<Tcoords> h = ConvexHull(p);
    ASSERT_GE(h.size(), 3u);
    for (std::size_t k = 0; k < h.size(); ++k) {
        const Tcoords a = h[k], b = h[(k + 1) % h.size()];
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const Tcoords& q) { return q.x == a.x && q.y == a.y; }));
        // Counter-clockwise: every point on the left of every edge, or on it.
        for (const Tcoords& q : p) EXPECT_GE((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x), -1e-12);
    }
    EXPECT_EQ(ConvexHull({{0, 0}, {1, 1}}).size(), 2u);
    EXPECT_EQ(ConvexHull({{0, 0}, {1, 0}, {2, 0}, {1, 1}}).size(), 3u);  // a point on an edge is no corner
}

TEST(GroupMarks, TheEllipseIsTheMahalanobisContourOfTheChiSquareQuantile) {
    const std::vector<Tcoords> p = {{0, 0}, {2, 1}, {1, 3}, {3, 2}, {-1, 1}, {2, -1}};
    const std::vector<Tcoords> e = ConfidenceEllipse(p);
    ASSERT_EQ(e.size(), 73u);
    Eigen::Vector2d mean(0, 0);
    for (const Tcoords& q : p) mean += Eigen::Vector2d(q.x, q.y) / 6.0;
    Eigen::Matrix2d S = Eigen::Matrix2d::Zero();
    for (const Tcoords& q : p) {
        const Eigen::Vector2d d = Eigen::Vector2d(q.x, q.y) - mean;
        S += d * d.transpose() / 5.0;
    }
    // Every point of the ellipse at squared distance -2 ln 0.05 = 5.991.
    for (const Tcoords& q : e) {
        const Eigen::Vector2d d = Eigen::Vector2d(q.x, q.y) - mean;
        EXPECT_NEAR(d.dot(S.inverse() * d), -2.0 * std::log(0.05), 1e-10);
    }
    EXPECT_TRUE(ConfidenceEllipse({{0, 0}, {1, 1}}).empty());
    EXPECT_TRUE(ConfidenceEllipse({{0, 0}, {1, 1}, {2, 2}}).empty());  // no spread across the line
}

TEST(ScatterPlot, GroupsGetTheirColourAndMarkerAndALegendRow) {
    ScatterPlotInput in;
    in.points = {{0, 0}, {1, 1}, {2, 0}, {0, 2}, {3, 3}, {2, 4}};
    in.labels = {"a1", "a2", "b1", "b2", "c1", "c2"};
    in.group = {0, 0, 1, 1, 2, 2};
    in.groupNames = {"alpha", "beta", "gamma"};
    in.hulls = true;
    TOptions op;
    RecordingCanvas c;
    const Ticoords ext = DrawScatter(c, in, op, 600, 400);
    // The legend names every group, right of the axes box.
    std::vector<std::string> texts;
    int legendLeft = 1 << 30;
    for (const CanvasOp& t : c.OpsOf(CanvasOp::Text)) {
        texts.push_back(t.text);
        if (t.text == "alpha") legendLeft = t.x1;
    }
    for (const char* name : {"alpha", "beta", "gamma"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
    EXPECT_GT(legendLeft, DataRect(op).right);
    EXPECT_LT(legendLeft, ext.x);
    // Group 0's markers are circles; groups 1 and 2 are filled rows in their colours.
    std::set<TColor> fills;
    for (const CanvasOp& f : c.OpsOf(CanvasOp::FillRect)) fills.insert(f.brush.color);
    EXPECT_TRUE(fills.count(GroupColour(1)));
    EXPECT_TRUE(fills.count(GroupColour(2)));
    EXPECT_NE(GroupColour(0), GroupColour(1));
    EXPECT_EQ(GroupColour(8), GroupColour(0));
}

}  // namespace
}  // namespace vek
