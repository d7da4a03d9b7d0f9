#pragma once
// Matrix products C = A*B, C = At*B and C = A*Bt, returned as new
// Rectangular matrices named "A*B=C", "At*B=C" and "A*Bt=C". Each element is
// a running sum from 0 over the summation index in ascending order, so the
// result does not depend on the thread count.
#include <vector>

#include "core/Matrix.h"
#include "core/Progress.h"

namespace vek {

Tmatrix MultAB(const Tmatrix& A, const Tmatrix& B);
Tmatrix MultAtB(const Tmatrix& A, const Tmatrix& B);
Tmatrix MultABt(const Tmatrix& A, const Tmatrix& B);

// The same sums on plain row-major storage: the m x n matrix op(A) op(B)
// (row stride n), op(A) m x k with A[i][p] at a[i*lda+p] (a[p*lda+i] when
// transA), op(B) k x n with B[p][j] at b[p*ldb+j] (b[j*ldb+p] when transB).
std::vector<double> RowMajorProduct(int m, int n, int k, const double* a, int lda, bool transA, const double* b,
                                    int ldb, bool transB);
// The same, with a progress point after each group of rows: a large
// product can be cancelled on the way. The sums are those above.
std::vector<double> RowMajorProduct(int m, int n, int k, const double* a, int lda, bool transA, const double* b,
                                    int ldb, bool transB, ProgressSpan progress);

}  // namespace vek
