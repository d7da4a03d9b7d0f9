#pragma once
// Resampling a picture through a spline, pixel by pixel.
#include <cstdint>
#include <vector>

#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// A plain picture: row-major pixels from the top-left corner, each a 24-bit
// colour with red in the low byte and blue in the high byte.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h, std::uint32_t colour = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour) {}
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// What WarpImage needs of a plot frame: the destination pixel of the data
// point (min_x, max_y), the scale factors. Pixel (px, py) is the data point
// (min_x + (px - xMargin) / FactX, max_y - (py - yMargin) / FactY).
struct WarpFrame {
    double xMargin = 0.0;
    double yMargin = 0.0;
    double FactX = 1.0;
    double FactY = 1.0;
    double min_x = 0.0;
    double max_y = 0.0;
};

// Destination pixels left..right and top..bottom, all inclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// Every pixel of rect in dest (clipped to dest) takes the colour of the
// picture pixel that the spline (source, W) assigns to its data position:
// column round(X), row picture height - 1 - round(Y); positions outside the
// picture take the nearest border pixel. Pending events are dispatched at
// every row number divisible by 50. An empty picture leaves dest unchanged.
//
// The spline is evaluated exactly on a lattice of destination pixels and
// interpolated bilinearly between its nodes; the lattice is refined, down to
// every pixel, until interpolation is within 1/100 of a picture pixel at
// every cell centre, and pixels that close to a rounding boundary are mapped
// exactly. Rows are shared among the program's threads (ThreadCount()), or
// painted on this thread alone when threads is 1; the result does not depend
// on their number. Progress goes to progress at the same points
// as the pending events, where a requested cancel raises CancelledException
// (dest is then partly painted).
void WarpImage(const TSpecimen& source, const RgbImage& picture, const Txy& W, const WarpFrame& frame, RgbImage& dest,
               const PixelRect& rect, int threads, ProgressSpan progress);

}  // namespace vek
