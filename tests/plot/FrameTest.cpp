#include <gtest/gtest.h>

#include <cmath>

#include "core/EvekException.h"
#include "plot/Frame.h"

namespace {

vek::TOptions margins(int x, int y) {
    vek::TOptions op;
    op.xMargin = x;
    op.yMargin = y;
    return op;
}

TEST(Frame, BothAxesTakeTheSmallerFactorAndCornersLandOnTheMargins) {
    struct Case {
        double xmin, ymin, xmax, ymax;
        int w, h;
        double fact;
        int extentX, extentY;
    };
    const Case cases[] = {
        {0, 0, 20, 10, 210, 210, 10.0, 210, 110},  // twice as wide as high: full width, half height
        {0, 0, 10, 20, 210, 210, 10.0, 110, 210},  // twice as high: full height, half width
        {-3, 2, 7, 12, 310, 110, 10.0, 110, 110},  // wide surface: the height decides
        {0, 0, 1, 1, 10, 10, 1.0, 11, 11},         // surface no larger than its margins: one pixel
    };
    for (const Case& c : cases) {
        vek::TOptions op = margins(5, 5);
        vek::SetFrame(op, c.xmin, c.ymin, c.xmax, c.ymax, c.w, c.h);
        EXPECT_DOUBLE_EQ(op.FactX, c.fact);
        EXPECT_DOUBLE_EQ(op.FactY, c.fact);
        EXPECT_DOUBLE_EQ(op.range_x, c.xmax - c.xmin);
        EXPECT_DOUBLE_EQ(op.range_y, c.ymax - c.ymin);
        const vek::Ticoords topLeft = vek::MapPoint(op, c.xmin, c.ymax);
        EXPECT_EQ(topLeft.x, 5);
        EXPECT_EQ(topLeft.y, 5);
        const vek::Ticoords ext = vek::PlotExtent(op);
        EXPECT_EQ(ext.x, c.extentX) << c.w << "x" << c.h;
        EXPECT_EQ(ext.y, c.extentY) << c.w << "x" << c.h;
        const vek::Ticoords bottomRight = vek::MapPoint(op, c.xmax, c.ymin);
        EXPECT_EQ(bottomRight.x + 5, ext.x);
        EXPECT_EQ(bottomRight.y + 5, ext.y);
    }
}

TEST(Frame, SpecimenVariantComparesTheWholeSurface) {
    // 100x60 with x margins 30: (60-0)/(100-60) = 1.5 but 60/100 = 0.6, data square.
    vek::TOptions plain = margins(30, 0), specimen = margins(30, 0);
    vek::SetFrame(plain, 0, 0, 10, 10, 100, 60);
    vek::SetFrameSpecimen(specimen, 0, 0, 10, 10, 100, 60);
    EXPECT_DOUBLE_EQ(plain.FactX, 4.0);  // width decides
    EXPECT_DOUBLE_EQ(plain.FactY, 4.0);
    EXPECT_DOUBLE_EQ(specimen.FactX, 6.0);  // height decides
    EXPECT_DOUBLE_EQ(specimen.FactY, 6.0);
}

TEST(Frame, DegenerateRectanglesGetFiniteFactors) {
    struct Case {
        double xmin, ymin, xmax, ymax;
        double fact;
        double min_x, max_y;
    };
    const Case cases[] = {
        {3, 4, 3, 4, 100.0, 2.5, 4.5},  // one point: the unit square around it
        {0, 4, 10, 4, 10.0, 0, 4},      // horizontal line: the width sets the scale
        {2, 0, 2, 20, 5.0, 2, 20},      // vertical line: the height sets it
    };
    for (const Case& c : cases) {
        vek::TOptions op = margins(5, 5);
        vek::SetFrame(op, c.xmin, c.ymin, c.xmax, c.ymax, 110, 110);
        EXPECT_DOUBLE_EQ(op.FactX, c.fact);
        EXPECT_DOUBLE_EQ(op.FactY, c.fact);
        EXPECT_DOUBLE_EQ(op.min_x, c.min_x);
        EXPECT_DOUBLE_EQ(op.max_y, c.max_y);
        const vek::Ticoords p = vek::MapPoint(op, c.xmin, c.ymin);  // drawable, no range error
        EXPECT_GE(p.x, 5);
        EXPECT_GE(p.y, 5);
    }
}

TEST(Frame, MapPointRoundsHalvesToEvenAndRaisesRangeErrors) {
    vek::TOptions op = margins(0, 0);
    op.FactX = op.FactY = 1.0;
    op.min_x = 0.0;
    op.max_y = 0.0;
    struct Case {
        double v;
        int pixel;
    };
    for (const Case& c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}}) {
        EXPECT_EQ(vek::MapPoint(op, c.v, 0.0).x, c.pixel) << c.v;
        EXPECT_EQ(vek::MapPoint(op, 0.0, -c.v).y, c.pixel) << c.v;
    }
    EXPECT_EQ(vek::MapPoint(op, 2147483647.0, 0).x, 2147483647);
    EXPECT_THROW(vek::MapPoint(op, 2147483648.0, 0), vek::ERangeError);
    EXPECT_THROW(vek::MapPoint(op, 0, 1e300), vek::ERangeError);
    EXPECT_THROW(vek::MapPoint(op, std::nan(""), 0), vek::ERangeError);
    op.xMargin = 10;  // the margin itself can push a pixel out of range
    EXPECT_THROW(vek::MapPoint(op, 2147483640.0, 0), vek::ERangeError);
}

}  // namespace
