#pragma once
// A step of the singular value decomposition, apart for its tests; callers
// outside the library use Svd.h. Matrices are plain row-major storage with
// the given row stride.

namespace vek::detail {

// Householder reduction of the m x n matrix A to upper bidiagonal form B =
// P' A Q: diag[0..n-1] gets B's diagonal, super[i] (i = 1..n-1) the element
// coupling i-1 and i, super[0] = 0; the reflectors are left in A. Returns
// max_i |diag[i]| + |super[i]|, the norm the iterations compare with.
double Bidiagonalize(double* a, int lda, int m, int n, double* diag, double* super);

}  // namespace vek::detail
