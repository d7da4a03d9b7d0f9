#include "SplinePlot.h"

#include "PlotParts.h"
#include "analysis/Spline.h"
#include "analysis/WarpImage.h"

namespace vek {

namespace {

// The slid-point colour for landmarks 1..255 of the slider set while
// sliding is checked.
auto pointColour(const SplinePlotInput& in, const TOptions& op) {
    return [&in, &op](int i) {
        const bool slid = in.slideChecked && in.sliders && i <= 255 && in.sliders->test(static_cast<std::size_t>(i));
        return slid ? op.SlidPointColor : op.PointColor;
    };
}

// The first form's picture in the plot rectangle: as it is for one form,
// warped pixel by pixel through the inverse spline for two.
void drawImage(Canvas& c, const SplinePlotInput& in, const TOptions& op, Ticoords ext) {
    const RgbImage& image = *in.image;
    const int left = op.xMargin, top = op.yMargin, right = ext.x - op.xMargin, bottom = ext.y - op.yMargin;
    if (right < left || bottom < top) return;
    if (in.sameForms || !in.invBase || !in.invCoefs) {
        c.StretchDraw(left, top, right, bottom, image);
        return;
    }
    // The rectangle inclusive of its right and bottom edges.
    RgbImage warped(right - left + 1, bottom - top + 1, static_cast<std::uint32_t>(op.BackgroundColor));
    const WarpFrame frame{0.0, 0.0, op.FactX, op.FactY, op.min_x, op.max_y};
    WarpImage(*in.invBase, image, *in.invCoefs, frame, warped, {0, 0, warped.width - 1, warped.height - 1},
              in.threads, in.warpProgress);
    c.StretchDraw(left, top, right + 1, bottom + 1, warped);
}

}  // namespace

Ticoords DrawSplineGrid(Canvas& c, const SplinePlotInput& in, TOptionsGrid& op, int width, int height) {
    if (!in.first) return {0, 0};
    const TSpecimen& first = *in.first;
    const SplineMap spline{&first, in.coefs};
    const RgbImage* image = in.image && in.image->width > 0 && in.image->height > 0 ? in.image : nullptr;
    double bx0, by0, bx1, by1;
    plotparts::Bounds(first, bx0, by0, bx1, by1);
    double fx0, fy0, fx1, fy1;
    if (image)
        MappedExtent(first, in.coefs, 0, 0, image->width - 1, image->height - 1, fx0, fy0, fx1, fy1);
    else
        MappedExtent(first, in.coefs, bx0, by0, bx1, by1, fx0, fy0, fx1, fy1);
    SetFrame(op, fx0, fy0, fx1, fy1, width, height);
    const Ticoords ext = plotparts::FillPlotArea(c, op, in.plotBackColor, 1, width, height);
    if (!image || op.xMargin != 0 || op.yMargin != 0) FillWith(c, op.BackgroundColor, 0, 0, ext.x, ext.y);
    if (image) drawImage(c, in, op, ext);
    plotparts::GridInPlot(c, op, spline, bx0, by0, bx1, by1, ext);
    const std::vector<Ticoords> pixels = plotparts::Landmarks(c, op, first, spline, pointColour(in, op));
    plotparts::Links(c, op, in.links, pixels);
    DrawCurves(c, op, first, spline);
    DrawOutlines(c, op, first, spline);
    return ext;
}

Ticoords DrawSplineVectors(Canvas& c, const SplinePlotInput& in, TOptionsGrid& op, int width, int height) {
    if (!in.first) return {0, 0};
    const TSpecimen& first = *in.first;
    double x0, y0, x1, y1;
    plotparts::Bounds(first, x0, y0, x1, y1);
    SetFrame(op, x0, y0, x1, y1, width, height);
    const Ticoords ext = plotparts::FillPlotArea(c, op, in.plotBackColor, 1, width, height);
    FillWith(c, op.BackgroundColor, 1, 1, ext.x, ext.y);
    if (op.LabelPoints) SetLabelFont(c, op);
    const auto colourOf = pointColour(in, op);
    for (int i = 1; i <= first.nLM(); ++i) {
        const Tcoords a = first.GetXY(i);
        const Ticoords p = MapPoint(op, a.x, a.y);
        DrawLandmark(c, op, p, i, colourOf(i), op.PointColor);
        if (in.target) {
            const Tcoords b = in.target->GetXY(i);
            const Ticoords q = MapPoint(op, b.x, b.y);
            DrawArrow(c, op.GridWidth, op.GridStyle, op.GridColor, op.MaxArrowProp * width, p.x, p.y, q.x, q.y);
        }
    }
    DrawCurves(c, op, first);
    DrawOutlines(c, op, first);
    return ext;
}

}  // namespace vek
