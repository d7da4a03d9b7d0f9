#include "Frame.h"

#include <algorithm>
#include <cmath>

#include "core/EvekException.h"
#include "core/Format.h"

// The plots frame with FitFrame over everything they draw, on purpose: a
// frame fitted to the landmarks alone cuts off grid rows beyond them,
// labels, arrowheads and half dots at the edges.

namespace vek {

namespace {

// w x h: the pixels for the data; surfaceAspect: the aspect the factor
// choice compares with the data's (h / w but for the specimen variant).
void setFrame(TOptions& op, double xmin, double ymin, double xmax, double ymax, double w, double h,
              double surfaceAspect, bool ownScales = false) {
    if (!(xmax > xmin) && !(ymax > ymin)) {
        // One point (or nothing sensible): the unit square around it.
        const double cx = std::isfinite(xmin) ? xmin : 0.0, cy = std::isfinite(ymin) ? ymin : 0.0;
        xmin = cx - 0.5, xmax = cx + 0.5, ymin = cy - 0.5, ymax = cy + 0.5;
    }
    op.min_x = xmin, op.min_y = ymin, op.max_x = xmax, op.max_y = ymax;
    op.range_x = xmax - xmin;
    op.range_y = ymax - ymin;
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
    if (ownScales) return;
    if (surfaceAspect >= op.range_y / op.range_x)
        op.FactY = op.FactX;
    else
        op.FactX = op.FactY;
}

// A surface smaller than its margins still gets one pixel for the data.
double inner(int side, double taken) { return std::max(side - taken, 1.0); }

void clearPadding(TOptions& op) { op.padLeft = op.padTop = op.padRight = op.padBottom = 0; }

}  // namespace

void SetFrame(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height) {
    clearPadding(op);
    const double w = inner(width, 2.0 * op.xMargin), h = inner(height, 2.0 * op.yMargin);
    setFrame(op, xmin, ymin, xmax, ymax, w, h, h / w);
}

void SetFrameSpecimen(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height) {
    clearPadding(op);
    const double w = inner(width, 2.0 * op.xMargin), h = inner(height, 2.0 * op.yMargin);
    setFrame(op, xmin, ymin, xmax, ymax, w, h, std::max(height, 1) / static_cast<double>(std::max(width, 1)));
}

void FrameRoom::Grow(const FrameRoom& r) {
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
}

void FitFrame(TOptions& op, const DataBox& box, const FrameRoom& room, double scale, int width, int height,
              bool ownScales) {
    // Whole pixels of room, the margins grown with the device.
    const auto whole = [](double v) { return static_cast<std::int32_t>(std::ceil(std::clamp(v, 0.0, 1e6))); };
    const std::int32_t mx = whole(op.xMargin * scale), my = whole(op.yMargin * scale);
    const std::int32_t l = whole(room.left), t = whole(room.top), r = whole(room.right), b = whole(room.bottom);
    const double w = inner(width, 2.0 * mx + l + r), h = inner(height, 2.0 * my + t + b);
    setFrame(op, box.empty ? 0.0 : box.x0, box.empty ? 0.0 : box.y0, box.empty ? 0.0 : box.x1,
             box.empty ? 0.0 : box.y1, w, h, h / w, ownScales);
    op.padLeft = mx - op.xMargin + l;
    op.padRight = mx - op.xMargin + r;
    op.padTop = my - op.yMargin + t;
    op.padBottom = my - op.yMargin + b;
}


std::int32_t RoundPixel(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode: halves to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw ERangeError(Format("Range check error: a pixel at %g is beyond the drawing surface", v));
    return static_cast<std::int32_t>(r);
}

Ticoords MapPoint(const TOptions& op, double x, double y) {
    const double px = RoundPixel(op.FactX * (x - op.min_x)) + static_cast<double>(op.xMargin) + op.padLeft;
    const double py = RoundPixel(op.FactY * (op.max_y - y)) + static_cast<double>(op.yMargin) + op.padTop;
    return {RoundPixel(px), RoundPixel(py)};
}

Ticoords PlotExtent(const TOptions& op) {
    const Ticoords p = MapPoint(op, op.max_x, op.min_y);
    return {RoundPixel(static_cast<double>(p.x) + op.xMargin + op.padRight),
            RoundPixel(static_cast<double>(p.y) + op.yMargin + op.padBottom)};
}

PixelBox DataRect(const TOptions& op) {
    const Ticoords a = MapPoint(op, op.min_x, op.max_y), b = MapPoint(op, op.max_x, op.min_y);
    return {a.x, a.y, b.x, b.y};
}

}  // namespace vek
