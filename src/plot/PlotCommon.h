#pragma once
// What the four plots' inputs have in common.
#include <string>

#include "Canvas.h"
#include "core/Matrix.h"

namespace vek {

// The face colour of a plot window: the area around the plot rectangle.
inline constexpr TColor WindowFaceColor = 0xF0F0F0;

struct PlotLinks {
    bool show = false;  // the window's "Show links"
    // The workspace's links; absent or empty, the plot draws the default
    // closing links (the caller keeps DefaultLinks(nLM) as the workspace's).
    const Tmatrix* links = nullptr;
    std::string fileName;  // named in the range error of a bad link
};

}  // namespace vek
