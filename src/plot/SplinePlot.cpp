/*
 * Draws the change from the first form to the target, either as a bent grid, with the first form's
 * picture if given, or as arrows between matching landmarks. Both functions work in the same
 * order: collect the extent of what will be drawn, fit the frame in op to it, paint the
 * background, then draw from the bottom layer up with the labels last. The fit has to come before
 * any pixel position is computed, since MapPoint reads the frame from op.
 */
#include "SplinePlot.h"

#include "ExtentAndLandmarks.h"
#include "analysis/Spline.h"
#include "analysis/WarpImage.h"

namespace vek {

namespace {

// The slid-point colour for landmarks 1..255 of the slider set while
// sliding is checked.
auto pointColour(const SplinePlotInput& in, const TOptions& op) {
    // The returned function keeps references to in and op, so it must not outlive either. Landmark
    // 256 and above take PointColor even if sliding is checked.
    return [&in, &op](int i) {
        const bool slid = in.slideChecked && in.sliders && i <= 255 && in.sliders->test(static_cast<std::size_t>(i));
        return slid ? op.SlidPointColor : op.PointColor;
    };
}

// The first form's picture over the data rectangle: as it is for one form,
// warped pixel by pixel through the inverse spline for two.
void drawImage(Canvas& c, const SplinePlotInput& in, const TOptions& op) {
    const RgbImage& image = *in.image;
    const PixelBox r = DataRect(op);
    // The edges are inclusive: right equal to left is still one pixel wide, and only an inverted
    // rectangle leaves nothing to draw.
    if (r.right < r.left || r.bottom < r.top) return;
    if (in.sameForms || !in.invBase || !in.invCoefs) {
        // The frame of one form is the picture's rectangle or larger.
        const Ticoords a = MapPoint(op, 0.0, image.height - 1.0), b = MapPoint(op, image.width - 1.0, 0.0);
        c.StretchDraw(a.x, a.y, b.x, b.y, image);
        return;
    }
    // The rectangle inclusive of its right and bottom edges.
    RgbImage warped(r.right - r.left + 1, r.bottom - r.top + 1, static_cast<std::uint32_t>(op.BackgroundColor));
    const WarpFrame frame{0.0, 0.0, op.FactX, op.FactY, op.min_x, op.max_y};
    WarpImage(*in.invBase, image, *in.invCoefs, frame, warped, {0, 0, warped.width - 1, warped.height - 1},
              in.threads, in.warpProgress);
    // Adding 1 turns the inclusive edges back into a width: a rectangle from 10 to 19 holds 10
    // columns, and 20 - 10 gives the same 10, so the warped image is not stretched again.
    c.StretchDraw(r.left, r.top, r.right + 1, r.bottom + 1, warped);
}

}  // namespace

Ticoords DrawSplineGrid(Canvas& c, const SplinePlotInput& in, TOptionsGrid& op, int width, int height) {
    if (!in.first) return {0, 0};
    const TSpecimen& first = *in.first;
    const SplineMap spline{&first, in.coefs};
    const RgbImage* image = in.image && in.image->width > 0 && in.image->height > 0 ? in.image : nullptr;
    double gx0, gy0, gx1, gy1;
    plotparts::GridRect(op, first, gx0, gy0, gx1, gy1);
    // The nodes are mapped before the frame exists because their bounding box is part of what the
    // frame must hold.
    const GridNodes nodes = MapGridNodes(op, spline, gx0, gy0, gx1, gy1);
    const double longestHead = op.MaxArrowProp * width;
    plotparts::Extent e(c);
    // This assignment replaces the box, so it has to stand before the first Take or it would
    // discard what was collected.
    e.box = nodes.Box();
    e.Pen(op.GridWidth);
    if (image) {
        // The picture is bent by the same spline as the landmarks, so its mapped bounds are
        // framed, not its own rectangle.
        const MappedBounds b = MappedExtent(first, in.coefs, 0, 0, image->width - 1, image->height - 1);
        e.Take({b.xmin, b.ymin});
        e.Take({b.xmax, b.ymax});
    }
    const std::vector<Tcoords> mapped = plotparts::Mapped(first, spline);
    e.Take(mapped);
    e.Curves(op, first, spline);
    e.Dots(op, first.nLM());
    if (in.links.show) e.Pen(op.CurveWidth);
    plotparts::SourceExtent(e, op, first, longestHead);
    e.Fit(op, width, height);
    const Ticoords ext = plotparts::FillPlotArea(c, op, in.plotBackColor, 1, width, height);
    FillWith(c, op.BackgroundColor, 0, 0, ext.x, ext.y);
    if (image) drawImage(c, in, op);
    plotparts::GridInPlot(c, op, nodes, ext);
    plotparts::Source(c, op, first, mapped, longestHead);
    const std::vector<Ticoords> pixels = plotparts::Pixels(op, mapped);
    plotparts::Links(c, op, in.links, pixels);
    DrawCurves(c, op, first, spline);
    DrawOutlines(c, op, first, spline);
    plotparts::Dots(c, op, pixels, pointColour(in, op));
    plotparts::Labels(c, op, pixels, ext, plotparts::SourceDots(c, op, first));
    return ext;
}

Ticoords DrawSplineVectors(Canvas& c, const SplinePlotInput& in, TOptionsGrid& op, int width, int height) {
    if (!in.first) return {0, 0};
    const TSpecimen& first = *in.first;
    const double longestHead = op.MaxArrowProp * width;
    plotparts::Extent e(c);
    e.Landmarks(first, {});
    // The arrow tips lie on the target's landmarks, which must therefore be in the frame too.
    // Without a target the plot shows the first form with no arrows.
    if (in.target) e.Landmarks(*in.target, {});
    e.Curves(op, first, {});
    e.Dots(op, first.nLM());
    e.Arrows(op.GridWidth, longestHead);
    if (in.links.show) e.Pen(op.CurveWidth);
    e.Fit(op, width, height);
    const Ticoords ext = plotparts::FillPlotArea(c, op, in.plotBackColor, 1, width, height);
    FillWith(c, op.BackgroundColor, 1, 1, ext.x, ext.y);
    const std::vector<Ticoords> pixels = plotparts::Pixels(op, first, {});
    plotparts::Links(c, op, in.links, pixels);
    DrawCurves(c, op, first);
    DrawOutlines(c, op, first);
    // Vector dots fill with the point colour, slid or not.
    plotparts::Dots(c, op, pixels, pointColour(in, op), [&](int) { return op.PointColor; });
    if (in.target)
        for (int i = 1; i <= first.nLM() && i <= in.target->nLM(); ++i) {
            // Landmarks count from 1 and pixels from 0. The loop stops at the shorter form: with
            // 10 landmarks against 8, arrows are drawn for 1 to 8.
            const Ticoords p = pixels[i - 1];
            const Tcoords b = in.target->GetXY(i);
            const Ticoords q = MapPoint(op, b.x, b.y);
            DrawArrow(c, op.GridWidth, op.GridStyle, op.GridColor, longestHead, p.x, p.y, q.x, q.y);
        }
    plotparts::Labels(c, op, pixels, ext);
    return ext;
}

}  // namespace vek
