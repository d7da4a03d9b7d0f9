#pragma once
// Internal dense kernel shared by the products, the blocked LU and the
// eigen-decomposition. Not part of the public interface.

#include <functional>

namespace vek::detail {

// C (m x n, row stride ldc) += op(A) * op(B), or -= when subtract is set.
// op(A) is m x k: A[i][p] at a[i*lda+p], or a[p*lda+i] when transA.
// op(B) is k x n: B[p][j] at b[p*ldb+j], or b[j*ldb+p] when transB.
// Every element receives its k terms one by one in ascending order of p, as
// running additions (or subtractions) onto its current value, so the result
// is the same as the plain scalar loop (with each term fused into one
// rounding where the AVX2/FMA kernels run), whatever the thread count.
// With rowGroup > 0 the rows are finished in groups of that many (the last
// may be shorter) and onRows, when given, is called with the number of rows
// done after each group, on the calling thread.
void Gemm(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB, double* c,
          int ldc, bool subtract, int rowGroup = 0, const std::function<void(int)>* onRows = nullptr);

// C := op(A) * op(B): the same sums, each started from zero instead of C's
// old value (which is never read).
void GemmSet(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
             double* c, int ldc);

// Frees the packed panels the calling thread keeps between products, before
// a step whose own storage makes the peak.
void ReleasePackedPanels();

}  // namespace vek::detail
