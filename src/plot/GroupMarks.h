#pragma once
// How the scatters tell groups apart: a colour and a marker shape per
// group (readable in grey and for colour-blind readers: the colours differ
// in lightness as well as hue, and the shapes differ too), a legend, and
// each group's convex hull or 95 % ellipse.
#include <string>
#include <vector>

#include "Canvas.h"

namespace vek {

// Colour of group g (0-based); the palette repeats after eight.
TColor GroupColour(int g);

// The marker of group g at p, of radius r pixels: a filled circle, square,
// triangle, diamond, downward triangle, ... outlined in a darker pen.
void DrawGroupMarker(Canvas& c, Ticoords p, int r, int g);

// The legend's size for these names with the current font, and the legend
// itself with its top-left corner at (x, y): a marker and a name per row,
// in a framed box of the background colour.
Ticoords LegendSize(Canvas& c, const std::vector<std::string>& names, int r);
void DrawLegend(Canvas& c, const std::vector<std::string>& names, int r, int x, int y, TColor background);

// The convex hull of points, counter-clockwise, without repeats; fewer
// than three distinct points give those points.
std::vector<Tcoords> ConvexHull(std::vector<Tcoords> points);

// The ellipse that holds 95 % of a bivariate normal with the points' mean
// and covariance (divisor n - 1), as a closed polyline of segments + 1
// points; empty for fewer than three points or no spread.
std::vector<Tcoords> ConfidenceEllipse(const std::vector<Tcoords>& points, int segments = 72);

}  // namespace vek
