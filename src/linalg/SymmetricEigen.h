#pragma once
// Symmetric eigen-decomposition: Householder reduction to tridiagonal form
// with the transformations accumulated, then QL iterations with implicit
// shifts. From about 200 on, the tridiagonal problem is solved by divide and
// conquer instead and the reflectors applied to its eigenvectors afterwards.
// Eigenvectors are stored as columns. Iterations that do not converge (NaN
// entries, entries whose products overflow, subnormal entries) raise
// EvekException "problem in computation - solution does not converge".
#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Vectors.h"

namespace vek {

// Reduces the symmetric leading n x n block of A to tridiagonal form: d gets
// the diagonal, e the sub-diagonal in e[2..n] (e[1] = 0), and A becomes the
// orthogonal matrix of the accumulated transformations.
void Tridiagonalize(Tmatrix& A, int n, TVect& d, TVect& e, ProgressSpan progress);

// Eigenvalues (unordered) of the tridiagonal matrix (d, e) into d, with the
// rotations applied to the columns of Z; e is destroyed. After 30 sweeps
// without convergence for one eigenvalue it raises the error, with d[1..n],
// e[1..n] and the leading n x n block of Z set to NaN.
void TridiagonalQL(TVect& d, TVect& e, int n, Tmatrix& Z, ProgressSpan progress);

// Eigenvalues of the leading n x n block of S in descending order into
// lambda and the matching unit eigenvectors as the columns of E. S is not
// changed; E and lambda must hold at least n x n and n entries. E serves as
// work space, so a cancelled run leaves its leading block undefined; after
// the error it and lambda[1..n] are NaN.
void EigenDecompose(int n, const Tmatrix& S, Tmatrix& E, TVect& lambda, ProgressSpan progress);

namespace detail {
// EigenDecompose with the reduction done one row at a time throughout, as it
// was before the blocked form; kept to check the blocked form against.
void EigenDecomposeUnblocked(int n, const Tmatrix& S, Tmatrix& E, TVect& lambda);
}  // namespace detail

}  // namespace vek
