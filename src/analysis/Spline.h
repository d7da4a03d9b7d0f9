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

// W := the coefficients of the spline onto target, from the factorised L
// matrix of the source (n = LU.nRows() - 3 landmarks) and its pivot rows.
// W must hold n+3 points; it is unchanged when an error is raised.
void SolveSplineCoefs(const TSpecimen& target, const Tmatrix& LU, const TiVect& indx, Txy& W);

// Builds and factorises the L matrix of source privately, then solves for
// target. W is created with n+3 points when absent. Raises the errors of
// BuildLMatrix.
void SplineCoefsFor(const TSpecimen& source, const TSpecimen& target, std::unique_ptr<Txy>& W, ProgressSpan progress);

// out := the image of p under the spline (source, W). An absent W leaves out
// unchanged. Allocates nothing.
void EvalSpline(const TSpecimen& source, const Txy* W, Tcoords p, Tcoords& out);

// Bounds of the rectangle (x1, y1)-(x2, y2) mapped through the spline,
// sampled at its corners and edge midpoints. With W absent the rectangle
// itself.
void MappedExtent(const TSpecimen& source, const Txy* W, double x1, double y1, double x2, double y2, double& xmin,
                  double& ymin, double& xmax, double& ymax);

}  // namespace vek
