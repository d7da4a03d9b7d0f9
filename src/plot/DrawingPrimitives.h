#pragma once
// The drawing primitives every plot shares: the deformation grid, outlines,
// arrows, landmark dots and labels, links and curves.
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Frame.h"
#include "core/Matrix.h"
#include "core/Specimen.h"

namespace vek {

// A thin-plate spline to map data points through: its base configuration
// and coefficients. Without coefficients it is the identity.
struct SplineMap {
    const TSpecimen* base = nullptr;
    const Txy* coefs = nullptr;
    Tcoords operator()(Tcoords p) const;
};

// Positions of a deformation grid over a dx by dy rectangle: nx positions
// across x with step sx, ny across y with step sy. Line counts below 2 are
// taken as 2, the least that spans the rectangle.
struct GridLayout {
    int nx = 2, ny = 2;
    double sx = 0.0, sy = 0.0;
};
GridLayout LayoutGrid(const TOptionsGrid& op, double dx, double dy);

// The nodes of the grid over (x0, y0)-(x1, y1) mapped through the spline:
// node (i, j) of x position i and y position j at i * layout.ny + j.
struct GridNodes {
    GridLayout layout;
    std::vector<Tcoords> points;
    DataBox Box() const;
};
GridNodes MapGridNodes(const TOptionsGrid& op, const SplineMap& spline, double x0, double y0, double x1, double y1);
// One polyline through the nodes' pixels per x position, then one per y
// position, with the grid pen.
void DrawGridNodes(Canvas& c, const TOptionsGrid& op, const GridNodes& nodes);
// Both: the grid over (x0, y0)-(x1, y1), each node mapped through the
// spline and then to pixels.
void DrawGrid(Canvas& c, const TOptionsGrid& op, const SplineMap& spline, double x0, double y0, double x1, double y1);

// The vertices of the chain-coded and point-list outlines, in data units.
std::vector<std::vector<Tcoords>> OutlinePaths(const TSpecimen& specimen);

// The chain-coded and point-list outlines of the specimen with the curve
// pen, mapped through the spline; other kinds are not drawn.
void DrawOutlines(Canvas& c, const TOptions& op, const TSpecimen& specimen, const SplineMap& spline = {});

// A line to the tip (x2, y2) with a head of min(length / 4, longestHead)
// pixels; heads of 3 screen pixels (times the device scale) or less are
// left off.
void DrawArrow(Canvas& c, int penWidth, int penStyle, TColor penColor, double longestHead, int x1, int y1, int x2,
               int y2);

// "Arial" at LabelSize points in black, set before the dots when labels are on.
void SetLabelFont(Canvas& c, const TOptions& op);

// op.radius in surface pixels.
int DotRadius(const Canvas& c, const TOptions& op);

// A landmark dot in colour: pen solid, width 1; the brush takes the fill
// colour when PointFill is on, else stays as it was.
void DrawDot(Canvas& c, const TOptions& op, Ticoords p, TColor colour, TColor fill);
// The landmark's number on a clear background-colour brush, right of and
// above its dot.
void DrawLabel(Canvas& c, const TOptions& op, Ticoords p, int number);
// A dot and, when labels are on, its label.
void DrawLandmark(Canvas& c, const TOptions& op, Ticoords p, int number, TColor colour, TColor fill);
inline void DrawLandmark(Canvas& c, const TOptions& op, Ticoords p, int number, TColor colour) {
    DrawLandmark(c, op, p, number, colour, colour);
}

// Links nLM x 2 closing the configuration: (1, 2), ..., (nLM, 1).
std::unique_ptr<Tmatrix> DefaultLinks(int nLM);

// Segments between the pixels of linked landmarks with the curve pen. Every
// row is checked before anything is drawn: a landmark number outside
// 1..pixels.size() raises ERangeError naming the landmark and linksFile.
void DrawLinks(Canvas& c, const TOptions& op, const Tmatrix& links, const std::vector<Ticoords>& pixels,
               const std::string& linksFile);

// Each curve of the specimen as a polyline through its points mapped
// through the spline, with the curve pen and a clear brush.
void DrawCurves(Canvas& c, const TOptions& op, const TSpecimen& specimen, const SplineMap& spline = {});

// Fills (left, top)-(right, bottom) with colour and leaves the brush solid
// in that colour.
void FillWith(Canvas& c, TColor colour, int left, int top, int right, int bottom);

}  // namespace vek
