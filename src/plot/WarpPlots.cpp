/*
 * Draws partial and principal warps as grids or arrows. The four public functions only check for a
 * specimen and choose what differs: outlines, source landmarks and where the arrows end. The
 * framing and drawing are done by warpGrid and warpVectors, which refit the frame in op with
 * setFrame and otherwise draw in the frame op already holds. That frame must then come from an
 * earlier fit, or the pixel positions mean nothing.
 */
#include "WarpPlots.h"

#include "ExtentAndLandmarks.h"
#include "analysis/Spline.h"
#include "analysis/Superimpose.h"

namespace vek {

namespace {

// The background starts at (1, 1), so the first row and column stay as FillPlotArea painted them.
Ticoords fill(Canvas& c, const TOptions& op, TColor plotBackColor, int width, int height) {
    const Ticoords ext = plotparts::FillPlotArea(c, op, plotBackColor, 1, width, height);
    FillWith(c, op.BackgroundColor, 1, 1, ext.x, ext.y);
    return ext;
}

// A grid plot of specimen mapped through the spline: the grid, the source
// landmarks with ShowSource, links, curves, outlines (when drawn), dots and
// labels, in that order. The frame is fitted first when asked.
Ticoords warpGrid(Canvas& c, TOptionsGrid& op, const TSpecimen& specimen, const Txy* coefs, const PlotLinks& links,
                  bool outlines, bool source, TColor plotBackColor, bool setFrame, int width, int height) {
    const SplineMap spline{&specimen, coefs};
    double x0, y0, x1, y1;
    plotparts::GridRect(op, specimen, x0, y0, x1, y1);
    // Nodes and mapped landmarks are computed once, before Fit changes op, and serve both the
    // framing and the drawing, so the frame is fitted to the very positions that are drawn.
    const GridNodes nodes = MapGridNodes(op, spline, x0, y0, x1, y1);
    const double longestHead = op.MaxArrowProp * width;
    const std::vector<Tcoords> mapped = plotparts::Mapped(specimen, spline);
    if (setFrame) {
        plotparts::Extent e(c);
        // Replaces the box, so it must precede every Take; a later assignment would lose the
        // landmarks and curves.
        e.box = nodes.Box();
        e.Pen(op.GridWidth);
        e.Take(mapped);
        e.Curves(op, specimen, spline);
        e.Dots(op, specimen.nLM());
        if (links.show) e.Pen(op.CurveWidth);
        if (source) plotparts::SourceExtent(e, op, specimen, longestHead);
        e.Fit(op, width, height);
    }
    const Ticoords ext = fill(c, op, plotBackColor, width, height);
    plotparts::GridInPlot(c, op, nodes, ext);
    if (source) plotparts::Source(c, op, specimen, mapped, longestHead);
    const std::vector<Ticoords> pixels = plotparts::Pixels(op, mapped);
    plotparts::Links(c, op, links, pixels);
    DrawCurves(c, op, specimen, spline);
    if (outlines) DrawOutlines(c, op, specimen, spline);
    plotparts::Dots(c, op, pixels, [&](int) { return op.PointColor; });
    // Source dots are passed to the label placement only when they were drawn; otherwise the list
    // of extra boxes is empty.
    plotparts::Labels(c, op, pixels, ext, source ? plotparts::SourceDots(c, op, specimen) : std::vector<PixelBox>{});
    return ext;
}

// A vector plot: arrows from each landmark of specimen to tips(i).
template <class TipOf>
Ticoords warpVectors(Canvas& c, TOptionsGrid& op, const TSpecimen& specimen, TipOf tipOf, const PlotLinks& links,
                     bool outlines, TColor plotBackColor, bool setFrame, int width, int height) {
    const int n = specimen.nLM();
    // The limit on arrow heads follows the surface width: a MaxArrowProp of 0.05 on 800 pixels
    // gives 40.
    const double longestHead = op.MaxArrowProp * width;
    if (setFrame) {
        plotparts::Extent e(c);
        e.Landmarks(specimen, {});
        // The tips are framed along with the landmarks, or long arrows could leave the plot. tipOf
        // is called here and again when drawing, so it has to return the same point for the same i
        // both times.
        for (int i = 1; i <= n; ++i) e.Take(tipOf(i));
        e.Curves(op, specimen, {});
        e.Dots(op, n);
        e.Arrows(op.GridWidth, longestHead);
        if (links.show) e.Pen(op.CurveWidth);
        e.Fit(op, width, height);
    }
    const Ticoords ext = fill(c, op, plotBackColor, width, height);
    const std::vector<Ticoords> pixels = plotparts::Pixels(op, specimen, {});
    plotparts::Links(c, op, links, pixels);
    DrawCurves(c, op, specimen);
    if (outlines) DrawOutlines(c, op, specimen);
    plotparts::Dots(c, op, pixels, [&](int) { return op.PointColor; });
    for (int i = 1; i <= n; ++i) {
        const Tcoords b = tipOf(i);
        // The landmark number i starts at 1, while pixels is indexed from 0.
        const Ticoords p = pixels[i - 1], q = MapPoint(op, b.x, b.y);
        DrawArrow(c, op.GridWidth, op.GridStyle, op.GridColor, longestHead, p.x, p.y, q.x, q.y);
    }
    plotparts::Labels(c, op, pixels, ext);
    return ext;
}

}  // namespace

Ticoords DrawPartialWarpGrid(Canvas& c, const PartialWarpsPlotInput& in, TOptionsGrid& op, int width, int height) {
    if (!in.specimen) return {0, 0};
    return warpGrid(c, op, *in.specimen, in.coefs, in.links, true, op.ShowSource, in.plotBackColor, in.setFrame,
                    width, height);
}

Ticoords DrawPartialWarpVectors(Canvas& c, const PartialWarpsPlotInput& in, TOptionsGrid& op, int width,
                                int height) {
    if (!in.specimen) return {0, 0};
    const TSpecimen& specimen = *in.specimen;
    const int n = specimen.nLM();
    Txy mapped(n);
    const SplineMap spline{&specimen, in.coefs};
    // The whole configuration is mapped before the fit, because the fit depends on all landmarks
    // together; a tip cannot be worked out from its own landmark alone.
    for (int i = 1; i <= n; ++i) mapped.PutXY(i, spline(specimen.GetXY(i)));
    const Txy tips = FitConfiguration(mapped, specimen);
    // The lambda refers to the local tips, which is sound because warpVectors calls it only before
    // returning.
    return warpVectors(c, op, specimen, [&](int i) { return tips.GetXY(i); }, in.links, true, in.plotBackColor,
                       in.setFrame, width, height);
}

Ticoords DrawPrincipalWarpGrid(Canvas& c, const PrincipalWarpsPlotInput& in, TOptionsGrid& op, int width,
                               int height) {
    if (!in.specimen) return {0, 0};
    // Outlines and source landmarks are both off here, whatever op.ShowSource says.
    return warpGrid(c, op, *in.specimen, in.coefs, in.links, false, false, in.plotBackColor, in.setFrame, width,
                    height);
}

Ticoords DrawPrincipalWarpVectors(Canvas& c, const PrincipalWarpsPlotInput& in, TOptionsGrid& op, int width,
                                  int height) {
    if (!in.specimen) return {0, 0};
    const TSpecimen& specimen = *in.specimen;
    // A landmark at (3, 4) with coefficients (0.5, -1) gets its tip at (3.5, 3). The landmark
    // count comes from specimen, so coefs, when given, must hold an entry for each of its
    // landmarks.
    const auto tipOf = [&](int i) {
        const Tcoords a = specimen.GetXY(i);
        const Tcoords d = in.coefs ? in.coefs->GetXY(i) : Tcoords{};
        return Tcoords{a.x + d.x, a.y + d.y};
    };
    return warpVectors(c, op, specimen, tipOf, in.links, false, in.plotBackColor, in.setFrame, width, height);
}

}  // namespace vek
