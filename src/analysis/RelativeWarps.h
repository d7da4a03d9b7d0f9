#pragma once
// Relative warps and shape PCA of GPA-aligned specimens about their
// consensus R (both at unit centroid size).
//
// Tangent coordinates T_i = X_i - (X_i . R) R / (R . R), centred over the
// sample, as 2k coordinates x1, y1, x2, ...
// alpha = 0: the principal components of T (shape PCA); percentages of the
// total variance.
// alpha != 0: the partial-warp scores of T on R's principal warps E_j
// (x and y apart), warp j weighted by lambda_j^(-alpha/2), and the principal
// components of that matrix; percentages of the weighted non-affine
// variance. The uniform part is apart: two scores u1, u2 on the basis of R
// in its principal axes (x, y centred; a = sum x^2 >= b = sum y^2),
// U1 = (a y, b x) / sqrt(a b (a + b)), U2 = (-b x, a y) / sqrt(a b (a + b)),
// turned back into R's orientation. The first principal axis points to
// +x (its x component >= 0) and the second is it turned by +90 degrees.
//
// Signs: each component's largest loading (the first of the largest
// magnitude) is positive; the numbers do not depend on the thread count.
//
// The components come from the eigen-decomposition of the cross-product
// matrix (2k x 2k, or 2(k-3) square): never a matrix of specimens by
// specimens. The singular values are then taken as the norms of the score
// columns, which keeps small components accurate to the rounding of the
// largest one instead of its square. Components whose variance is below
// 1e-11 of the largest are rounding and dropped; at most min(n-1, 2k-4)
// remain for alpha = 0 and min(n-1, 2k-6) for alpha != 0.
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek {

struct RelativeWarpsResult {
    double alpha = 0.0;
    int specimens = 0;   // n
    int landmarks = 0;   // k
    int components = 0;  // K, the columns below

    // Per component, largest first. The singular value is that of the
    // centred (weighted) matrix: the square root of its sum of squares.
    std::vector<double> singularValue, percent, cumulativePercent;
    // n x K, row-major: specimen i's score on component j at i * K + j.
    std::vector<double> scores;
    // 2k x K, row-major: the displacement of coordinate r (x1, y1, x2, ...)
    // per unit score on component j at r * K + j.
    std::vector<double> loadings;
    // alpha != 0: n x 2 (u1, u2 per specimen); empty for alpha = 0.
    std::vector<double> uniformScores;

    // Sums of squares of the centred tangent coordinates: all of them, their
    // projections on the non-affine (partial-warp) and uniform subspaces.
    double totalSS = 0.0, nonAffineSS = 0.0, uniformSS = 0.0;
    // 100 uniformSS / totalSS (alpha != 0; 0 for alpha = 0).
    double uniformPercent = 0.0;

    std::vector<Tcoords> consensus;  // R, k points

    bool HasUniform() const { return alpha != 0.0; }
    double Score(int i, int j) const { return scores[static_cast<std::size_t>(i) * components + j]; }
    double Loading(int r, int j) const { return loadings[static_cast<std::size_t>(r) * components + j]; }
    // Sample standard deviation of the scores on component j (divisor n - 1).
    double StandardDeviation(int j) const;
    // The consensus plus sd standard deviations of component j (0-based) as
    // a specimen of k landmarks; raises for a component that is not there.
    std::unique_ptr<TSpecimen> ShapeAt(int j, double sd) const;
};

// The principal warps of R and their eigenvalues (descending), as
// ProcessNewReference makes them; when absent they are computed here.
struct ReferenceWarps {
    const Tmatrix* warps = nullptr;  // k x k, columns the warps
    const TVect* values = nullptr;   // k eigenvalues, largest first
};

// Raises EvekException with a reason for: fewer than three specimens,
// fewer than three landmarks (four for alpha != 0), a non-finite alpha,
// 3-D landmarks, specimens whose landmark count differs from R's, and a
// sample without shape variation. A cancel surfaces as CancelledException.
RelativeWarpsResult ComputeRelativeWarps(const TdataList& aligned, const TSpecimen& consensus, double alpha,
                                         ReferenceWarps warps, ProgressSpan progress);

}  // namespace vek
