#pragma once
// Partial warps: the scores of a configuration on the principal warps of a
// reference, the weight matrix of a data set with its report, and the
// decomposition of a spline into affine part, non-affine part and single
// partial warps. Eigen positions j = 1..n-3 count from the largest
// eigenvalue.
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// S (n-3 points): S[j] = (sum_i (X_i.x - R_i.x) E[i][j], sum_i (X_i.y -
// R_i.y) E[i][j]) for j = 1..n-3, n = R.nLM(), on the stored coordinates;
// no points when n < 4.
Txy PartialWarpScores(const TSpecimen& X, const TSpecimen& R, const Tmatrix& E);

// Scores relative to a first form other than the reference: those of
// PartialWarpScores divided by sqrt(c).
Txy RelativePartialWarpScores(const TSpecimen& X, const TSpecimen& first, const Tmatrix& E, double c);

// The weighting factor c: the number of specimens, or 2 for a single one.
double WeightingFactor(int nSpec);

// Magnitude m_j = c (s_j.x^2 + s_j.y^2), energy e_j = lambda_j m_j and the
// share 100 e_j / sum e (0 when the sum is 0), for j = 1..n-3 at index j-1.
struct PartialWarpMeasures {
    std::vector<double> magnitude;
    std::vector<double> energy;
    std::vector<double> share;
    double totalEnergy = 0.0;
};
PartialWarpMeasures MeasurePartialWarps(const Txy& S, const TVect& lambda, int n, double c);

// The parts of spline coefficients F (n+3 points), each n+3 points.
// Affine part: the weights set to zero.
Txy AffinePart(const Txy& F, int n);
// Non-affine part: the weights and the constant of F with an identity
// linear part.
Txy NonAffinePart(const Txy& F, int n);
// Partial warp j: weights c lambda_j E[i][j] (s_j.x, s_j.y), the remaining
// points those of the non-affine part.
Txy PartialWarpCoefs(const Txy& F, int n, const Tmatrix& E, const TVect& lambda, const Txy& S, int j, double c);

// The weight matrix: one row per specimen, the scores (x, y) of each warp.
struct WeightsResult {
    std::unique_ptr<Tmatrix> WeightMx;  // "Weight matrix (rows are specimens, cols are x,y pairs)"
    int rows = 0;                       // filled: all of them unless an error stopped the work
};

// The scores of every specimen of DataList on PrinWarps relative to
// RefSpecimen. result is filled as the work goes: after an error WeightMx
// holds the rows before the failing specimen.
void ComputeWeights(const TdataList& DataList, const TSpecimen& RefSpecimen, const Tmatrix& PrinWarps,
                    WeightsResult& result, ProgressSpan progress);

}  // namespace vek
