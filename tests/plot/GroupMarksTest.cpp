// How the scatters tell groups apart and where their labels go: hulls and
// 95 % ellipses against their definitions, labels that overlap neither
// each other nor a dot, a marker and a legend row per group.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <set>

#include "plot/Frame.h"
#include "plot/GroupMarks.h"
#include "plot/LabelPlacement.h"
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

struct Box {
    int l, t, r, b;
    bool Overlaps(const Box& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
};

TEST(LabelPlacement, CrowdedLabelsOverlapNeitherEachOtherNorADot) {
    // Pairs of dots a few pixels apart, as fish06 and fish27 of the example.
    std::vector<Ticoords> dots, sizes;
    for (int k = 0; k < 8; ++k) {
        dots.push_back({100 + 60 * k, 200});
        dots.push_back({104 + 60 * k, 203});
        sizes.push_back({40, 14});
        sizes.push_back({40, 14});
    }
    const int r = 3;
    const std::vector<Ticoords> at = PlaceLabels(dots, sizes, r, 0, 0, 700, 400);
    ASSERT_EQ(at.size(), dots.size());
    std::vector<Box> labels;
    for (std::size_t i = 0; i < at.size(); ++i) labels.push_back({at[i].x, at[i].y, at[i].x + sizes[i].x, at[i].y + sizes[i].y});
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(labels[i].Overlaps(labels[j])) << i << " and " << j;
        for (const Ticoords& d : dots) EXPECT_FALSE(labels[i].Overlaps({d.x - r, d.y - r, d.x + r, d.y + r})) << i;
        // Beside its own dot.
        EXPECT_LT(std::abs(at[i].x + sizes[i].x / 2 - dots[i].x), 80);
        EXPECT_LT(std::abs(at[i].y + sizes[i].y / 2 - dots[i].y), 40);
    }
    // Alone, a label goes where labels always went: right of the dot and above.
    const Ticoords alone = PlaceLabels({{50, 50}}, {{20, 10}}, 4, 0, 0, 200, 200)[0];
    EXPECT_EQ(alone.x, 54);
    EXPECT_EQ(alone.y, 42);
    // Not beyond the box while there is room inside it.
    const Ticoords edge = PlaceLabels({{195, 50}}, {{20, 10}}, 4, 0, 0, 200, 200)[0];
    EXPECT_LE(edge.x + 20, 200);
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
