#include "Frame.h"

#include <algorithm>
#include <cmath>

#include "core/EvekException.h"

namespace vek {

namespace {

void setFrame(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height,
              bool specimen) {
    if (!(xmax > xmin) && !(ymax > ymin)) {
        // One point (or nothing sensible): the unit square around it.
        const double cx = std::isfinite(xmin) ? xmin : 0.0, cy = std::isfinite(ymin) ? ymin : 0.0;
        xmin = cx - 0.5, xmax = cx + 0.5, ymin = cy - 0.5, ymax = cy + 0.5;
    }
    op.min_x = xmin, op.min_y = ymin, op.max_x = xmax, op.max_y = ymax;
    op.range_x = xmax - xmin;
    op.range_y = ymax - ymin;
    // A surface smaller than its margins still gets one pixel for the data.
    const double w = std::max(width - 2.0 * op.xMargin, 1.0);
    const double h = std::max(height - 2.0 * op.yMargin, 1.0);
    if (!(op.range_x > 0.0)) {  // a vertical line: the height sets the scale
        op.FactX = op.FactY = h / op.range_y;
        return;
    }
    if (!(op.range_y > 0.0)) {  // a horizontal line: the width sets it
        op.FactX = op.FactY = w / op.range_x;
        return;
    }
    op.FactX = w / op.range_x;
    op.FactY = h / op.range_y;
    const double surfaceAspect = specimen ? std::max(height, 1) / static_cast<double>(std::max(width, 1)) : h / w;
    if (surfaceAspect >= op.range_y / op.range_x)
        op.FactY = op.FactX;
    else
        op.FactX = op.FactY;
}

}  // namespace

void SetFrame(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height) {
    setFrame(op, xmin, ymin, xmax, ymax, width, height, false);
}

void SetFrameSpecimen(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height) {
    setFrame(op, xmin, ymin, xmax, ymax, width, height, true);
}

std::int32_t RoundPixel(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode: halves to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw ERangeError("Range check error");
    return static_cast<std::int32_t>(r);
}

Ticoords MapPoint(const TOptions& op, double x, double y) {
    const double px = RoundPixel(op.FactX * (x - op.min_x)) + static_cast<double>(op.xMargin);
    const double py = RoundPixel(op.FactY * (op.max_y - y)) + static_cast<double>(op.yMargin);
    return {RoundPixel(px), RoundPixel(py)};
}

Ticoords PlotExtent(const TOptions& op) {
    const Ticoords p = MapPoint(op, op.max_x, op.min_y);
    return {RoundPixel(static_cast<double>(p.x) + op.xMargin), RoundPixel(static_cast<double>(p.y) + op.yMargin)};
}

}  // namespace vek
