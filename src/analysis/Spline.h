#pragma once
// The thin-plate spline from a source configuration to a target: its
// coefficients and its evaluation. Coefficients W hold n+3 points for n
// source landmarks: the weights w_1..w_n, then the constant, the x and the
// y coefficients; column 1 gives the image's x, column 2 its y. W is valid
// only with the source whose L matrix produced it.
#include <memory>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// The coefficients (n+3 points) of the spline onto target, from the
// factorised L matrix of the source (n = LU.nRows() - 3 landmarks) and its
// pivot rows.
Txy SolveSplineCoefs(const TSpecimen& target, const Tmatrix& LU, const TiVect& indx);

// Builds and factorises the L matrix of source privately, then solves for
// target. Raises the errors of BuildLMatrix.
std::unique_ptr<Txy> SplineCoefsFor(const TSpecimen& source, const TSpecimen& target, ProgressSpan progress);

// The image of p under the spline (source, W); p itself when W is absent.
// Allocates nothing.
Tcoords EvalSpline(const TSpecimen& source, const Txy* W, Tcoords p);

// Bounds of a rectangle mapped through a spline.
struct MappedBounds {
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
};

// Bounds of the rectangle (x1, y1)-(x2, y2) mapped through the spline,
// sampled at its corners and edge midpoints. With W absent the rectangle
// itself.
MappedBounds MappedExtent(const TSpecimen& source, const Txy* W, double x1, double y1, double x2, double y2);

}  // namespace vek
