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
// surface smaller than its margins keeps one pixel for the data.
void SetFrame(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height);
// The specimen plot's variant: the aspect test compares the whole surface,
// without its margins, with the data rectangle.
void SetFrameSpecimen(TOptions& op, double xmin, double ymin, double xmax, double ymax, int width, int height);

// Pixel of a data point: rounded to the nearest, halves to even. A pixel
// outside the 32-bit range raises ERangeError.
Ticoords MapPoint(const TOptions& op, double x, double y);

// Width and height of the plot rectangle with its margins: the pixel of
// (max_x, min_y) plus the margins.
Ticoords PlotExtent(const TOptions& op);

// Nearest integer, halves to even; ERangeError outside the 32-bit range.
std::int32_t RoundPixel(double v);

}  // namespace vek
