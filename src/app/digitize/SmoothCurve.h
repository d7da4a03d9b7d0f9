#pragma once
// Curves digitized as a few control points: the smooth curve drawn through
// them and its points equally spaced along it.
#include <vector>

#include "core/Vectors.h"

namespace vek::digitize {

// The centripetal Catmull-Rom spline through the control points (it passes
// through every one, and its centripetal knots keep it from looping or
// forming cusps between close points), as a polyline of perSpan segments
// per span. A closed curve runs on from the last point back to the first,
// which the polyline then ends with. Repeated points count once; fewer than
// two distinct points give those points as they are.
std::vector<Tcoords> CatmullRomPolyline(const std::vector<Tcoords>& controls, bool closed, int perSpan = 48);

// The length of the polyline.
double PolylineLength(const std::vector<Tcoords>& polyline);

// n points equally spaced along the polyline by arc length, the first and the
// last at its ends (n >= 2). A polyline of no length gives n copies of its
// point; an empty one nothing.
std::vector<Tcoords> ResampleByArcLength(const std::vector<Tcoords>& polyline, int n);

// The smooth curve through the control points, resampled to n points.
std::vector<Tcoords> ResampleSmoothCurve(const std::vector<Tcoords>& controls, bool closed, int n);

}  // namespace vek::digitize
