#include "WarpPlots.h"

#include "PlotParts.h"
#include "analysis/Spline.h"
#include "analysis/Superimpose.h"

namespace vek {

namespace {

// Frames the bounding box of specimen, mapped through the spline when given.
void frameOn(TOptionsGrid& op, const TSpecimen& specimen, const Txy* coefs, int width, int height) {
    double x0, y0, x1, y1;
    plotparts::Bounds(specimen, x0, y0, x1, y1);
    if (coefs) MappedExtent(specimen, coefs, x0, y0, x1, y1, x0, y0, x1, y1);
    SetFrame(op, x0, y0, x1, y1, width, height);
}

Ticoords fill(Canvas& c, const TOptions& op, TColor plotBackColor, int width, int height) {
    const Ticoords ext = plotparts::FillPlotArea(c, op, plotBackColor, 1, width, height);
    FillWith(c, op.BackgroundColor, 1, 1, ext.x, ext.y);
    return ext;
}

// The landmarks of specimen mapped through the spline, the grid under them.
std::vector<Ticoords> warpGrid(Canvas& c, TOptionsGrid& op, const TSpecimen& specimen, const Txy* coefs, Ticoords ext) {
    const SplineMap spline{&specimen, coefs};
    double x0, y0, x1, y1;
    plotparts::Bounds(specimen, x0, y0, x1, y1);
    plotparts::GridInPlot(c, op, spline, x0, y0, x1, y1, ext);
    return plotparts::Landmarks(c, op, specimen, spline, [&](int) { return op.PointColor; });
}

}  // namespace

Ticoords DrawPartialWarpGrid(Canvas& c, const PartialWarpsPlotInput& in, TOptionsGrid& op, int width, int height) {
    if (!in.specimen) return {0, 0};
    if (in.setFrame) frameOn(op, *in.specimen, in.coefs, width, height);
    const Ticoords ext = fill(c, op, in.plotBackColor, width, height);
    const std::vector<Ticoords> pixels = warpGrid(c, op, *in.specimen, in.coefs, ext);
    plotparts::Links(c, op, in.links, pixels);
    const SplineMap spline{in.specimen, in.coefs};
    DrawCurves(c, op, *in.specimen, spline);
    DrawOutlines(c, op, *in.specimen, spline);
    return ext;
}

Ticoords DrawPartialWarpVectors(Canvas& c, const PartialWarpsPlotInput& in, TOptionsGrid& op, int width,
                                int height) {
    if (!in.specimen) return {0, 0};
    const TSpecimen& specimen = *in.specimen;
    if (in.setFrame) frameOn(op, specimen, nullptr, width, height);
    const Ticoords ext = fill(c, op, in.plotBackColor, width, height);
    const int n = specimen.nLM();
    Txy mapped(n), tips(n);
    const SplineMap spline{&specimen, in.coefs};
    for (int i = 1; i <= n; ++i) mapped.PutXY(i, spline(specimen.GetXY(i)));
    FitConfiguration(mapped, specimen, tips);
    if (op.LabelPoints) SetLabelFont(c, op);
    std::vector<Ticoords> pixels;
    for (int i = 1; i <= n; ++i) {
        const Tcoords a = specimen.GetXY(i), b = tips.GetXY(i);
        pixels.push_back(MapPoint(op, a.x, a.y));
        DrawLandmark(c, op, pixels.back(), i, op.PointColor);
        const Ticoords q = MapPoint(op, b.x, b.y);
        DrawArrow(c, op.GridWidth, op.GridStyle, op.GridColor, op.MaxArrowProp * width, pixels.back().x,
                  pixels.back().y, q.x, q.y);
    }
    plotparts::Links(c, op, in.links, pixels);
    DrawCurves(c, op, specimen);
    DrawOutlines(c, op, specimen);
    return ext;
}

Ticoords DrawPrincipalWarpGrid(Canvas& c, const PrincipalWarpsPlotInput& in, TOptionsGrid& op, int width,
                               int height) {
    if (!in.specimen) return {0, 0};
    if (in.setFrame) frameOn(op, *in.specimen, in.coefs, width, height);
    const Ticoords ext = fill(c, op, in.plotBackColor, width, height);
    warpGrid(c, op, *in.specimen, in.coefs, ext);
    DrawCurves(c, op, *in.specimen, {in.specimen, in.coefs});
    return ext;
}

Ticoords DrawPrincipalWarpVectors(Canvas& c, const PrincipalWarpsPlotInput& in, TOptionsGrid& op, int width,
                                  int height) {
    if (!in.specimen) return {0, 0};
    const TSpecimen& specimen = *in.specimen;
    if (in.setFrame) frameOn(op, specimen, nullptr, width, height);
    const Ticoords ext = fill(c, op, in.plotBackColor, width, height);
    if (op.LabelPoints) SetLabelFont(c, op);
    for (int i = 1; i <= specimen.nLM(); ++i) {
        const Tcoords a = specimen.GetXY(i);
        const Tcoords d = in.coefs ? in.coefs->GetXY(i) : Tcoords{};
        const Ticoords p = MapPoint(op, a.x, a.y), q = MapPoint(op, a.x + d.x, a.y + d.y);
        DrawLandmark(c, op, p, i, op.PointColor);
        DrawArrow(c, op.GridWidth, op.GridStyle, op.GridColor, op.MaxArrowProp * width, p.x, p.y, q.x, q.y);
    }
    DrawCurves(c, op, specimen);
    return ext;
}

}  // namespace vek
