#pragma once
// The frame of a plot: data coordinates to pixels, with one scale for both
// axes and blank margins. Its fields live in the options record.
#include "PlotOptions.h"
#include "core/Vectors.h"

namespace vek {

// Frames the data rectangle (xmin, ymin)-(xmax, ymax) on a surface of
// width x height pixels. Both axes take the smaller factor. A rectangle
// without width and height becomes the unit square around its point; one
// without width or without height takes the factor of the other side; a
// surface smaller than its margins keeps one pixel for the data. Clears the
// padding.
void SetFrame(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height);
// The specimen plot's variant: the aspect test compares the whole surface,
// without its margins, with the data rectangle.
void SetFrameSpecimen(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height);

// The smallest rectangle holding a set of data points.
struct DataBox {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    bool empty = true;
    void Take(Tcoords p) {
        if (empty || p.x < x0) x0 = p.x;
        if (empty || p.x > x1) x1 = p.x;
        if (empty || p.y < y0) y0 = p.y;
        if (empty || p.y > y1) y1 = p.y;
        empty = false;
    }
    void Take(const DataBox& b) {
        if (b.empty) return;
        Take(Tcoords{b.x0, b.y0});
        Take(Tcoords{b.x1, b.y1});
    }
};

// Room in surface pixels that the things drawn at data points take beyond
// them on each side: dot radii, labels, arrowheads, half pen widths.
struct FrameRoom {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    void Grow(double all) { Grow({all, all, all, all}); }
    void Grow(const FrameRoom& r);
};

// Frames box so that it fits with room around it inside margins of
// xMargin and yMargin times scale (the surface's device scale): the room
// and the grown margins go to the padding fields. Both axes take the
// smaller factor unless ownScales, when each fills its side (a box of no
// width or no height then takes one factor as above); degenerate boxes and
// small surfaces as SetFrame.
void FitFrame(TOptions& op, const DataBox& box, const FrameRoom& room, double scale, int width, int height,
              bool ownScales = false);

// Pixel of a data point: rounded to the nearest, halves to even, offset by
// the margin and the padding. A pixel outside the 32-bit range raises
// ERangeError.
Ticoords MapPoint(const TOptions& op, double x, double y);

// Width and height of the plot rectangle with its margins: the pixel of
// (max_x, min_y) plus the padding and the margins.
Ticoords PlotExtent(const TOptions& op);

// The data rectangle in pixels: left, top, right, bottom (the pixels of
// (min_x, max_y) and (max_x, min_y)).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
PixelBox DataRect(const TOptions& op);

// Nearest integer, halves to even; ERangeError outside the 32-bit range.
std::int32_t RoundPixel(double v);

}  // namespace vek
