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

// Eigenvectors as the columns of an n x n Rectangular matrix "Eigenvectors",
// with their eigenvalues.
struct EigenResult {
    Tmatrix vectors;
    TVect values;
};

// The tridiagonal form of a symmetric matrix: d the diagonal, e the
// sub-diagonal in e[2..n] (e[1] = 0), Q the orthogonal matrix of the
// accumulated transformations.
struct TridiagonalForm {
    Tmatrix Q;
    TVect d, e;
};

// Reduces the symmetric leading n x n block of A to tridiagonal form; A's
// storage becomes Q.
TridiagonalForm Tridiagonalize(Tmatrix A, int n, ProgressSpan progress);

// Eigenvalues (unordered) of the tridiagonal matrix (d, e), with the
// rotations applied to the columns of Z, whose storage becomes the vectors.
// After 30 sweeps without convergence for one eigenvalue it raises the error.
EigenResult TridiagonalQL(TVect d, TVect e, int n, Tmatrix Z, ProgressSpan progress);

// Eigenvalues of the leading n x n block of S in descending order and the
// matching unit eigenvectors. S is not changed.
EigenResult EigenDecompose(int n, const Tmatrix& S, ProgressSpan progress);

namespace detail {
// EigenDecompose with the reduction done one row at a time throughout, as it
// was before the blocked form; kept to check the blocked form against.
EigenResult EigenDecomposeUnblocked(int n, const Tmatrix& S);
// EigenDecompose through a band of the given number of sub-diagonals
// (the form large orders take), at any order.
EigenResult EigenDecomposeThroughBand(int n, const Tmatrix& S, int bandwidth, ProgressSpan progress);
// The sub-diagonals of the band that large orders take (48 measured faster
// than 32, 40, 64 and 96 at 2,000 and 4,000 on 1 to 15 threads).
inline constexpr int kEigenBandwidth = 48;
}  // namespace detail

}  // namespace vek
