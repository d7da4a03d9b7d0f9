#pragma once
// Resampling a picture through a spline, pixel by pixel.
#include <cstdint>
#include <vector>

#include "AnalysisUi.h"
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

// What WarpImage needs of a plot frame: margins in pixels, the scale
// factors and the data minima.
struct WarpFrame {
    double xMargin = 0.0;
    double yMargin = 0.0;
    double FactX = 1.0;
    double FactY = 1.0;
    double min_x = 0.0;
    double min_y = 0.0;
};

// Destination pixels left..right and top..bottom, all inclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// Every pixel of rect in dest (clipped to dest) takes the colour of the
// picture pixel that the spline (source, W) assigns to its data position;
// positions outside the picture take the nearest border pixel. Pending
// events are dispatched at every row number divisible by 50. An empty
// picture leaves dest unchanged.
void WarpImage(const TSpecimen& source, const RgbImage& picture, const Txy& W, const WarpFrame& frame, RgbImage& dest,
               const PixelRect& rect, AnalysisUi& ui = NoAnalysisUi());

}  // namespace vek
