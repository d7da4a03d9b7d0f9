#pragma once
// Steps the plots share; internal to src/plot.
#include <vector>

#include "PlotCommon.h"
#include "Primitives.h"

namespace vek::plotparts {

// The bounding box of specimen's landmarks and curves, recomputed (as MinMax).
void Bounds(const TSpecimen& specimen, double& xmin, double& ymin, double& xmax, double& ymax);

// Fills left..W x top..H with the back colour; returns the extent.
Ticoords FillPlotArea(Canvas& c, const TOptions& op, TColor plotBackColor, int origin, int width, int height);

// The grid over the rectangle mapped through the spline, kept inside the plot
// rectangle (0, 0) to ext: a square grid's last row, and bulges between the
// sampled points of the mapped extent, may reach past the frame.
void GridInPlot(Canvas& c, const TOptionsGrid& op, const SplineMap& spline, double x0, double y0, double x1, double y1,
                Ticoords ext);

// Landmarks of specimen mapped through the spline: dots and labels, in the
// colour colourOf(i) (1-based); returns the pixels.
template <class ColourOf>
std::vector<Ticoords> Landmarks(Canvas& c, const TOptions& op, const TSpecimen& specimen, const SplineMap& spline,
                                ColourOf colourOf) {
    if (op.LabelPoints) SetLabelFont(c, op);
    std::vector<Ticoords> pixels;
    pixels.reserve(static_cast<std::size_t>(specimen.nLM()));
    for (int i = 1; i <= specimen.nLM(); ++i) {
        const Tcoords q = spline(specimen.GetXY(i));
        pixels.push_back(MapPoint(op, q.x, q.y));
        DrawLandmark(c, op, pixels.back(), i, colourOf(i));
    }
    return pixels;
}

void Links(Canvas& c, const TOptions& op, const PlotLinks& links, const std::vector<Ticoords>& pixels);

}  // namespace vek::plotparts
