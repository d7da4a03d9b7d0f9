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
