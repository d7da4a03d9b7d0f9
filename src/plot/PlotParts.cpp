/*
 * Measures a specimen and paints layers that plots have in common: the background, the clipped
 * grid and the links between landmarks. Nothing is kept between calls, and the links take pixel
 * positions, so the landmarks have to be mapped before them.
 */
#include "PlotParts.h"

namespace vek::plotparts {

void Bounds(const TSpecimen& specimen, double& xmin, double& ymin, double& xmax, double& ymax) {
    xmin = ymin = xmax = ymax = 0.0;
    // The first point sets all four sides, so the zeros above never stretch a box that lies away
    // from the origin.
    bool first = true;
    const auto take = [&](Tcoords p) {
        if (first || p.x < xmin) xmin = p.x;
        if (first || p.x > xmax) xmax = p.x;
        if (first || p.y < ymin) ymin = p.y;
        if (first || p.y > ymax) ymax = p.y;
        first = false;
    };
    for (int i = 1; i <= specimen.nLM(); ++i) take(specimen.GetXY(i));
    if (specimen.nLM() == 0) return;
    for (int k = 0; k < specimen.nCurves(); ++k) {
        const Txy& curve = (*specimen.Curves())[k];
        for (int i = 1; i <= curve.n(); ++i) take(curve.GetXY(i));
    }
}

Ticoords FillPlotArea(Canvas& c, const TOptions& op, TColor plotBackColor, int origin, int width, int height) {
    FillWith(c, plotBackColor, origin, origin, width, height);
    return PlotExtent(op);
}

void GridInPlot(Canvas& c, const TOptionsGrid& op, const SplineMap& spline, double x0, double y0, double x1, double y1,
                Ticoords ext) {
    c.ClipTo(0, 0, ext.x, ext.y);
    DrawGrid(c, op, spline, x0, y0, x1, y1);
    c.Unclip();
}

void Links(Canvas& c, const TOptions& op, const PlotLinks& links, const std::vector<Ticoords>& pixels) {
    if (!links.show) return;
    // An absent or empty link table falls back to default links built for the number of pixels
    // given.
    if (links.links && links.links->nRows() > 0) {
        DrawLinks(c, op, *links.links, pixels, links.fileName);
    } else {
        const auto closing = DefaultLinks(static_cast<int>(pixels.size()));
        DrawLinks(c, op, *closing, pixels, links.fileName);
    }
}

}  // namespace vek::plotparts
