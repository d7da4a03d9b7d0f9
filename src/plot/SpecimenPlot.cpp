/*
 * Draws one configuration as it stands, over its picture when there is one. With setFrame the
 * extent of what will be drawn is collected first and fitted into op; the later steps place things
 * through op, so without setFrame they reuse the frame an earlier call left there.
 */
#include "SpecimenPlot.h"

#include "ExtentAndLandmarks.h"

namespace vek {

Ticoords DrawSpecimen(Canvas& c, const SpecimenPlotInput& in, TOptions& op, int width, int height) {
    if (!in.specimen) return {0, 0};
    const TSpecimen& specimen = *in.specimen;
    // A picture without width or height counts as none, so framing and drawing need only test the
    // pointer.
    const RgbImage* image = in.image && in.image->width > 0 && in.image->height > 0 ? in.image : nullptr;
    if (in.setFrame) {
        plotparts::Extent e(c);
        if (image) {
            e.Take({0.0, 0.0});
            e.Take({static_cast<double>(image->width), static_cast<double>(image->height)});
        }
        e.Landmarks(specimen, {});
        e.Curves(op, specimen, {});
        e.Dots(op, specimen.nLM());
        if (in.links.show) e.Pen(op.CurveWidth);
        e.Fit(op, width, height);
    }
    const Ticoords ext = plotparts::FillPlotArea(c, op, in.plotBackColor, 0, width, height);
    FillWith(c, op.BackgroundColor, 0, 0, ext.x, ext.y);
    if (image) {
        // Landmarks are picture pixels from its bottom-left corner.
        const Ticoords a = MapPoint(op, 0.0, image->height), b = MapPoint(op, image->width, 0.0);
        c.StretchDraw(a.x, a.y, b.x, b.y, *image);
    }
    const std::vector<Ticoords> pixels = plotparts::Pixels(op, specimen, {});
    plotparts::Links(c, op, in.links, pixels);
    DrawCurves(c, op, specimen);
    DrawOutlines(c, op, specimen);
    plotparts::Dots(c, op, pixels, [&](int) { return op.PointColor; });
    plotparts::Labels(c, op, pixels, ext);
    return ext;
}

}  // namespace vek
