#pragma once
// Internal dense kernel shared by the products, the blocked LU and the
// eigen-decomposition. Not part of the public interface.

namespace vek::detail {

// C (m x n, row stride ldc) += op(A) * op(B), or -= when subtract is set.
// op(A) is m x k: A[i][p] at a[i*lda+p], or a[p*lda+i] when transA.
// op(B) is k x n: B[p][j] at b[p*ldb+j], or b[j*ldb+p] when transB.
// Every element receives its k terms one by one in ascending order of p, as
// running additions (or subtractions) onto its current value, so the result
// is the same as the plain scalar loop.
void Gemm(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
          double* c, int ldc, bool subtract);

}  // namespace vek::detail
