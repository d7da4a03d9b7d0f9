#include "SpecimenPlot.h"

#include "PlotParts.h"

namespace vek {

Ticoords DrawSpecimen(Canvas& c, const SpecimenPlotInput& in, TOptions& op, int width, int height) {
    if (!in.specimen) return {0, 0};
    const TSpecimen& specimen = *in.specimen;
    const RgbImage* image = in.image && in.image->width > 0 && in.image->height > 0 ? in.image : nullptr;
    if (in.setFrame) {
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        if (image)
            xmax = image->width, ymax = image->height;
        else
            plotparts::Bounds(specimen, xmin, ymin, xmax, ymax);
        SetFrameSpecimen(op, xmin, ymin, xmax, ymax, width, height);
    }
    const Ticoords ext = plotparts::FillPlotArea(c, op, in.plotBackColor, 0, width, height);
    if (image) {
        if (op.xMargin != 0 || op.yMargin != 0) FillWith(c, op.BackgroundColor, 0, 0, ext.x, ext.y);
        c.StretchDraw(op.xMargin, op.yMargin, ext.x - op.xMargin, ext.y - op.yMargin, *image);
    } else {
        FillWith(c, op.BackgroundColor, 0, 0, ext.x, ext.y);
    }
    const std::vector<Ticoords> pixels =
        plotparts::Landmarks(c, op, specimen, {}, [&](int) { return op.PointColor; });
    plotparts::Links(c, op, in.links, pixels);
    DrawCurves(c, op, specimen);
    DrawOutlines(c, op, specimen);
    return ext;
}

}  // namespace vek
