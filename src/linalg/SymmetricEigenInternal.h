#pragma once
// The steps of the symmetric eigen-decomposition, shared between its files
// in src/linalg; callers outside the library use SymmetricEigen.h. Matrices
// are plain row-major storage with the given row stride.
#include <cstddef>
#include <cstdint>

#include "core/Progress.h"

namespace vek::detail {

constexpr int kProgressRows = 64;  // rows of a product between progress points

// HouseholderReduction.cpp

// Householder reduction of the leading n x n block (row stride lda); only
// the lower triangle is read. Leaves u_i in row i left of the diagonal,
// u_i/h_i in column i above it, h_i in d[i] and the sub-diagonal in e[1..n-1].
void ReduceUnblocked(double* a, int lda, int n, double* d, double* e, ProgressScope& scope);
// The same reflectors, a panel of rows at a time (matrix products for the
// rows above each panel).
void ReduceBlocked(double* a, int lda, int n, double* d, double* e, ProgressScope& scope);

// BackTransformation.cpp

// The reflectors left by the reduction turned into the orthogonal matrix in
// place, d[i] receiving the diagonal.
void AccumulateReflectors(double* a, int lda, int n, double* d);
// Z becomes Q Z for the n x n matrix Z; u_i held packed (at i(i-1)/2, i
// elements) and h_i in h[i].
void ApplyReflectors(const double* packed, int n, const double* h, double* z, int ldz, ProgressScope& scope);

// QLIterations.cpp

// QL iterations on (d, e) with e[i] coupling i and i+1 (e[n-1] = 0), the
// rotations applied to the first rows of Z's columns. Returns false after 30
// sweeps without convergence for one eigenvalue, with the partial results.
bool QLIterations(double* dd, double* ee, int n, double* z, int ldz, int rows, ProgressScope* scope);

// TwoStageReduction.cpp

// Panels of b columns that the reduction of order n to b sub-diagonals
// takes, and the work units of the reduction (and of applying its
// reflectors) for their progress scopes.
int BandPanels(int n, int b);
// The strictly upper triangle of a (n x n) set to the lower one's mirror.
void MirrorLower(double* a, int lda, int n);
std::int64_t BandReductionUnits(int n, int b);
// The symmetric a (full, both triangles) reduced to b sub-diagonals in its
// lower band; the panels' reflectors are left below the band (unit lower,
// the ones implicit) and their b x b triangular factors in t, a panel after
// another. The upper triangle is left as work space.
void ReduceToBand(double* a, int lda, int n, int b, double* t, ProgressScope& scope);
// Z becomes Q1 Z for the reflectors ReduceToBand left in a and t.
void ApplyBandReflectors(const double* a, int lda, int n, int b, const double* t, double* z, int ldz,
                         ProgressScope& scope);
// Reflectors of the bulge-chasing sweep that starts at column sweep.
int BulgeSteps(int n, int b, int sweep);
// The lower band of a (b sub-diagonals) reduced to tridiagonal form: d the
// diagonal, e[i] coupling i and i+1. The reflectors' vectors go to row st
// of q right of the diagonal (sweep st), their factors to taus, sweep after
// sweep; q may be a itself, whose band is read first.
void BandToTridiagonal(const double* a, int lda, int n, int b, double* d, double* e, double* q, int ldq, double* taus,
                       ProgressSpan progress);
// Z becomes Q2 Z for the reflectors BandToTridiagonal left in q and taus.
void ApplyBulgeReflectors(const double* q, int ldq, int n, int b, const double* taus, double* z, int ldz,
                          ProgressSpan progress);

// DivideAndConquer.cpp

// Eigenvalues ascending into d and eigenvectors into the columns of the
// n x n matrix Z of the tridiagonal matrix (d, e), e[i] coupling i and i+1;
// spare (spareSize doubles) is work space. Returns false when an iteration
// does not converge.
bool TridiagonalDivideAndConquer(double* d, const double* e, int n, double* z, int ldz, double* spare,
                                 std::size_t spareSize, ProgressScope& scope);
// Work units of such a run, for its progress scope.
std::int64_t DivideAndConquerUnits(int n);
// The step of a merge on its own: the eigenvalues (ascending, into values)
// and unit eigenvectors (the columns of the k x k row-major vectors) of
// diag(dl) + rho w w^T, for dl ascending and distinct, rho > 0 and no w[i]
// zero. Returns false when a root does not converge.
bool RankOneEigen(int k, const double* dl, const double* w, double rho, double* values, double* vectors);

}  // namespace vek::detail
