// Where point labels go: beside their dots where nothing is in the way,
// else with a short leader line, else left out; never over another label,
// a dot or the edge of their area.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "LabelOverlaps.h"
#include "plot/LabelPlacement.h"

namespace vek {
namespace {

struct Layout {
    const char* name = "";
    std::vector<Ticoords> dots, sizes;
    int r = 3;
    PixelBox area{0, 0, 800, 600};
    double leastShown = 0.9;  // the share of labels that find a place
};

std::vector<Layout> layouts() {
    std::vector<Layout> out;
    {
        // Pairs of dots a few pixels apart, as fish06 and fish27 of the example.
        Layout l;
        l.name = "crowded pairs";
        for (int k = 0; k < 8; ++k) {
            l.dots.push_back({100 + 60 * k, 200});
            l.dots.push_back({104 + 60 * k, 203});
        }
        l.sizes.assign(l.dots.size(), {40, 14});
        out.push_back(l);
    }
    {
        // A dense cloud: 300 specimens of a scatter, names of eight letters.
        Layout l;
        l.name = "dense cloud";
        std::mt19937 gen(7);
        std::normal_distribution<double> z;
        for (int k = 0; k < 300; ++k) {
            l.dots.push_back({static_cast<int>(400 + 180 * z(gen)), static_cast<int>(300 + 120 * z(gen))});
            l.dots.back().x = std::clamp(l.dots.back().x, 10, 790);
            l.dots.back().y = std::clamp(l.dots.back().y, 10, 590);
            l.sizes.push_back({48 + 7 * (k % 3), 15});
        }
        l.r = 4;
        // The labels would cover 80 % of the cloud's core.
        l.leastShown = 0.5;
        out.push_back(l);
    }
    {
        // A lattice closer than a label's width: every label must find a gap.
        Layout l;
        l.name = "lattice";
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 8; ++j) l.dots.push_back({60 + 25 * i, 60 + 18 * j});
        l.sizes.assign(l.dots.size(), {16, 13});
        l.area = {0, 0, 400, 260};
        out.push_back(l);
    }
    return out;
}

std::vector<test::LabelBox> boxesOf(const std::vector<LabelPlace>& at, const std::vector<Ticoords>& sizes) {
    std::vector<test::LabelBox> out;
    for (std::size_t i = 0; i < at.size(); ++i)
        if (at[i].shown)
            out.push_back({std::to_string(i), {at[i].at.x, at[i].at.y, at[i].at.x + sizes[i].x, at[i].at.y + sizes[i].y}});
    return out;
}

// Whether the segment passes through the box (right and bottom exclusive),
// by sampling it finely.
bool crosses(Ticoords a, Ticoords b, const PixelBox& box) {
    for (int k = 0; k <= 200; ++k) {
        const double x = a.x + (b.x - a.x) * k / 200.0, y = a.y + (b.y - a.y) * k / 200.0;
        if (x > box.left + 0.5 && x < box.right - 1.5 && y > box.top + 0.5 && y < box.bottom - 1.5) return true;
    }
    return false;
}

TEST(LabelPlacement, NoLabelOverlapsAnotherADotOrTheEdgeAndLeadersCrossNothing) {
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        const std::vector<LabelPlace> at = PlaceLabels(l.dots, l.sizes, l.r, l.area);
        ASSERT_EQ(at.size(), l.dots.size());
        const std::vector<test::LabelBox> labels = boxesOf(at, l.sizes);
        const std::vector<PixelBox> dots = test::DotBoxes(l.dots, l.r);
        const test::OverlapCount n = test::CountOverlaps(labels, dots, &l.area);
        EXPECT_EQ(n.Total(), 0) << test::Joined(n.which);
        int shown = 0, leaders = 0;
        for (std::size_t i = 0; i < at.size(); ++i) {
            if (!at[i].shown) continue;
            ++shown;
            const PixelBox box{at[i].at.x, at[i].at.y, at[i].at.x + l.sizes[i].x, at[i].at.y + l.sizes[i].y};
            const Ticoords d = l.dots[i];
            // The gap between the dot and its label.
            const double gx = std::max({box.left - d.x, d.x - (box.right - 1), 0}),
                         gy = std::max({box.top - d.y, d.y - (box.bottom - 1), 0});
            const double gap = std::hypot(gx, gy);
            if (!at[i].leader) {
                EXPECT_LE(gap, 2.0 * l.r + 2) << i << " stands beside its dot";
                continue;
            }
            ++leaders;
            EXPECT_LE(gap, 4.5 * l.sizes[i].y + 2 * l.r) << i << ": a short leader";
            // From the edge of its dot to the edge of its label.
            EXPECT_NEAR(std::hypot(at[i].from.x - d.x, at[i].from.y - d.y), l.r, 1.0) << i;
            EXPECT_TRUE(at[i].to.x == box.left || at[i].to.x == box.right - 1 || at[i].to.y == box.top ||
                        at[i].to.y == box.bottom - 1)
                << i;
            for (std::size_t j = 0; j < at.size(); ++j) {
                if (j == i) continue;
                EXPECT_FALSE(crosses(at[i].from, at[i].to, dots[j])) << i << " crosses dot " << j;
                if (at[j].shown) {
                    EXPECT_FALSE(crosses(at[i].from, at[i].to,
                                         {at[j].at.x, at[j].at.y, at[j].at.x + l.sizes[j].x, at[j].at.y + l.sizes[j].y}))
                        << i << " crosses label " << j;
                }
            }
        }
        // Most labels find a place; every one in the pairs does, beside its dot.
        EXPECT_GE(shown, static_cast<int>(l.leastShown * l.dots.size())) << leaders << " leaders";
        if (std::string(l.name) == "crowded pairs") {
            EXPECT_EQ(shown, 16);
            EXPECT_EQ(leaders, 0);
        }
        if (std::string(l.name) == "dense cloud") {
            EXPECT_GT(leaders, 0);
            EXPECT_LT(shown, static_cast<int>(l.dots.size())) << "the cloud's core has no room for every name";
        }
    }
}

TEST(LabelPlacement, AloneALabelGoesWhereLabelsAlwaysWentAndStaysInsideItsArea) {
    const PixelBox area{0, 0, 200, 200};
    const struct {
        Ticoords dot;
        Ticoords at;
    } cases[] = {
        {{50, 50}, {54, 42}},     // right of the dot and above
        {{195, 50}, {171, 42}},   // at the right edge: left of it
        {{50, 3}, {40, 9}},       // at the top: below it
        {{100, 199}, {90, 183}},  // at the bottom: above it
    };
    for (const auto& c : cases) {
        const LabelPlace p = PlaceLabels({c.dot}, {{20, 10}}, 4, area)[0];
        EXPECT_TRUE(p.shown);
        EXPECT_FALSE(p.leader);
        EXPECT_EQ(p.at.x, c.at.x) << c.dot.x << ", " << c.dot.y;
        EXPECT_EQ(p.at.y, c.at.y) << c.dot.x << ", " << c.dot.y;
    }
    // A label of no size is not shown; one larger than its area neither.
    EXPECT_FALSE(PlaceLabels({{50, 50}}, {{0, 0}}, 4, area)[0].shown);
    EXPECT_FALSE(PlaceLabels({{50, 50}}, {{300, 10}}, 4, area)[0].shown);
}

TEST(LabelPlacement, AHemmedInLabelStandsAwayWithALeaderOrIsLeftOut) {
    // A dot in a ring of eight, each near place of its label on a dot of the ring.
    std::vector<Ticoords> dots{{100, 100}};
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4.0;
        dots.push_back({static_cast<int>(std::lround(100 + 14 * std::cos(a))), static_cast<int>(std::lround(100 - 12 * std::sin(a)))});
    }
    const std::vector<Ticoords> sizes(dots.size(), {8, 8});
    const std::vector<LabelPlace> wide = PlaceLabels(dots, sizes, 3, {0, 0, 200, 200});
    EXPECT_TRUE(wide[0].shown);
    EXPECT_TRUE(wide[0].leader);
    for (std::size_t i = 1; i < wide.size(); ++i) EXPECT_FALSE(wide[i].leader) << i;
    // Where the area ends just below the leader's nearest place, the middle
    // label is left out; a pixel more and it stands there.
    const std::vector<LabelPlace> tight = PlaceLabels(dots, sizes, 3, {72, 72, 128, 124});
    EXPECT_FALSE(tight[0].shown);
    for (std::size_t i = 1; i < tight.size(); ++i) EXPECT_TRUE(tight[i].shown) << i;
    const std::vector<LabelPlace> room = PlaceLabels(dots, sizes, 3, {72, 72, 128, 125});
    EXPECT_TRUE(room[0].shown && room[0].leader);
    EXPECT_EQ(room[0].at.y + 8, 125);
}

TEST(LabelPlacement, BoxesToKeepClearAreKeptClear) {
    // A legend where the label would go: it goes to the other side.
    const PixelBox legend{54, 30, 90, 60};
    const LabelPlace p = PlaceLabels({{50, 50}}, {{20, 10}}, 4, {0, 0, 200, 200}, 1.0, {legend})[0];
    ASSERT_TRUE(p.shown);
    EXPECT_FALSE(test::Overlap({p.at.x, p.at.y, p.at.x + 20, p.at.y + 10}, legend));
    EXPECT_LT(p.at.x, 50);
}

}  // namespace
}  // namespace vek
