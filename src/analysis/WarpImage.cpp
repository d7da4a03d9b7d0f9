#include "WarpImage.h"

#include <algorithm>
#include <cmath>

#include "Spline.h"

namespace vek {

namespace {

// Nearest integer (halves to even) clamped to 0..last; values beyond the
// 32-bit range or not numbers land on a border instead of failing.
int pixelIndex(double v, int last) {
    if (!(v >= 0.0)) return 0;
    if (v >= last) return last;
    return std::clamp(static_cast<int>(std::nearbyint(v)), 0, last);
}

}  // namespace

void WarpImage(const TSpecimen& source, const RgbImage& picture, const Txy& W, const WarpFrame& frame, RgbImage& dest,
               const PixelRect& rect, AnalysisUi& ui) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const int w = picture.width, h = picture.height;
    const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, dest.width - 1);
    const int y0 = std::max(rect.top, 0), y1 = std::min(rect.bottom, dest.height - 1);
    for (int py = y0; py <= y1; ++py) {
        if (py % 50 == 0) ui.ProcessEvents();
        const double y = ((rect.bottom - py) - frame.yMargin) / frame.FactY + frame.min_y;
        for (int px = x0; px <= x1; ++px) {
            const double x = (px - frame.xMargin) / frame.FactX + frame.min_x;
            Tcoords uv{x, y};
            EvalSpline(source, &W, {x, y}, uv);
            const int col = pixelIndex(uv.x, w - 1);
            // Picture rows grow downwards, data y upwards.
            const int row = h - 1 - pixelIndex(uv.y, h - 1);
            dest.at(px, py) = picture.at(col, row);
        }
    }
}

}  // namespace vek
