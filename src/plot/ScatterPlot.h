#pragma once
// A scatter plot of two score columns (relative warps, uniform scores,
// allometry): axes with ticks and titles, one dot per point and, when
// labels are on, each point's name placed inside the axes clear of the
// other names and the dots (see LabelPlacement.h). Both axes take one
// scale, so that distances read the same along either, unless the input
// asks for each its own; everything drawn lies inside the frame.
#include <string>
#include <vector>

#include "Canvas.h"
#include "PlotCommon.h"

namespace vek {

// A polyline through data points (a model's predicted values) in the
// colour of its group, or black for none (-1).
struct ScatterLine {
    std::vector<Tcoords> points;
    int group = -1;
};

struct ScatterPlotInput {
    std::vector<Tcoords> points;
    std::vector<std::string> labels;  // one per point, drawn with LabelPoints
    std::string xTitle, yTitle;
    TColor plotBackColor = WindowFaceColor;
    // Groups: each point's group (0-based; empty: no groups) and the names
    // the legend shows; each group in its colour and marker, with its
    // convex hull or 95 % ellipse on request.
    std::vector<int> group;
    std::vector<std::string> groupNames;
    bool hulls = false, ellipses = false;
    // Drawn under the points.
    std::vector<ScatterLine> lines;
    // Each axis scaled to its own data (quantities of different units).
    bool ownScales = false;
    bool HasGroups() const { return !group.empty() && group.size() == points.size() && !groupNames.empty(); }
};

// The ticks of an axis over [lo, hi]: multiples of a step of 1, 2 or 5
// times a power of ten, at most about maxTicks of them.
std::vector<double> AxisTicks(double lo, double hi, int maxTicks);

// Returns the plot extent; frames at every drawing.
Ticoords DrawScatter(Canvas& c, const ScatterPlotInput& in, TOptions& op, int width, int height);

}  // namespace vek
