#include "LU.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Gemm.h"
#include "Storage.h"
#include "Vec.h"
#include "core/EvekException.h"
#include "core/ZeroedStorage.h"

namespace vek {

namespace {

constexpr int kPanel = 64;       // columns factorised together before the trailing update
constexpr int kSolveBlock = 96;  // rows of the right-hand sides solved together

const char* const kSingular = "LUDCMP: Problem in calculation - matrix is singular";
const char* const kSingularSolve = "Error in lubksb: matrix singular, unable to invert.";

// Crout's method with implicit pivoting, arranged right-looking by panels:
// each element still receives its terms a[i][k]*a[k][j] one at a time in
// ascending k, so values and pivots are those of the column-by-column form.
void factor(double* a, int lda, int n, std::int32_t* indx, ProgressSpan progress) {
    std::vector<double> vv(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double* row = a + static_cast<std::size_t>(i) * lda;
        double big = 0.0;
        for (int k = 0; k < n; ++k) big = std::max(big, std::fabs(row[k]));
        if (big == 0.0) throw EvekException(kSingular);
        vv[i] = 1.0 / big;
    }
    auto at = [a, lda](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * lda + j]; };

    // A panel's share of the work falls with the square of the rows left.
    auto work = [n](int j0) { return static_cast<std::int64_t>(n - j0) * (n - j0); };
    std::int64_t total = 0;
    for (int j0 = 0; j0 < n; j0 += kPanel) total += work(j0);
    ProgressScope scope(progress, total);
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        if (j0 > 0) scope.Advance(work(j0 - kPanel));
        const int jend = std::min(n, j0 + kPanel);
        for (int j = j0; j < jend; ++j) {
            // First row with the strictly largest scaled magnitude; row j when all are zero.
            double big = 0.0;
            int p = j;
            for (int i = j; i < n; ++i) {
                const double t = vv[i] * std::fabs(at(i, j));
                if (t > big) {
                    big = t;
                    p = i;
                }
            }
            if (p != j) {
                std::swap_ranges(&at(p, 0), &at(p, 0) + n, &at(j, 0));
                vv[p] = vv[j];
            }
            indx[j] = p + 1;
            if (at(j, j) == 0.0) at(j, j) = 1e-20;
            if (j + 1 < n) {
                const double dum = 1.0 / at(j, j);
                for (int i = j + 1; i < n; ++i) at(i, j) *= dum;
                const int w = jend - j - 1;
                if (w > 0)
                    for (int i = j + 1; i < n; ++i) detail::SubScaled(&at(i, j + 1), at(i, j), &at(j, j + 1), w);
            }
        }
        if (jend == n) break;
        // Rows of U to the right of the panel.
        for (int r = j0 + 1; r < jend; ++r)
            for (int k = j0; k < r; ++k) detail::SubScaled(&at(r, jend), at(r, k), &at(k, jend), n - jend);
        // Trailing block.
        detail::Gemm(n - jend, n - jend, jend - j0, &at(jend, j0), lda, false, &at(j0, jend), lda, false,
                     &at(jend, jend), lda, true);
    }
}

// Inverse from the factors and pivot rows left by factor() (row stride ldl).
// The inverse is worked out in Ainv's own storage when it is full and not
// the factors themselves; nothing is written to Ainv before the pivots are
// known to be usable.
void inverseFromFactors(const double* lu, std::size_t ldl, int n, const std::int32_t* indx, Tmatrix& Ainv,
                        ProgressSpan progress) {
    // Column j of the inverse is filled first for j = 1, row by row.
    if (Ainv.nRows() < n) detail::FailPut(Ainv, Ainv.nRows() + 1, 1);
    if (detail::UsableCols(Ainv) < n) detail::FailPut(Ainv, 1, detail::UsableCols(Ainv) + 1);
    for (int i = 0; i < n; ++i)
        if (lu[i * ldl + i] == 0.0) throw EvekException(kSingularSolve);

    auto L = [&](int i, int k) { return lu[i * ldl + k]; };
    const bool inPlace = !IsPacked(Ainv.kind()) && Ainv.data() != lu;
    ZeroedVector<double> own;
    if (!inPlace) own.resize(static_cast<std::size_t>(n) * n);
    double* const w = inPlace ? Ainv.data() : own.data();
    const std::size_t ldw = inPlace ? static_cast<std::size_t>(Ainv.nCols()) : static_cast<std::size_t>(n);
    auto W = [&](int i, int k) -> double& { return w[i * ldw + k]; };

    // The unit vectors, once permuted, are the columns of the identity up to
    // a column order q; solving them all at once gives W = U^-1 L^-1, and
    // column q[c] of the inverse is column c of W.
    std::vector<int> q(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) q[i] = i;
    for (int i = 0; i < n; ++i) std::swap(q[i], q[indx[i] - 1]);

    // Progress by block rows, weighted by their share of the multiplications.
    auto forwardWork = [](std::int64_t i0) { return i0 * i0 / 2; };
    auto backWork = [n](std::int64_t iend) { return static_cast<std::int64_t>(n) * (n - iend); };
    std::int64_t total = 0;
    for (int i0 = 0; i0 < n; i0 += kSolveBlock) total += forwardWork(i0) + backWork(std::min(n, i0 + kSolveBlock));
    ProgressScope scope(progress, total);

    // Forward pass: W := L^-1, lower triangular; column c starts at row c,
    // the rows above being the skipped leading zeros. Each block of rows
    // starts as the identity's, set just before it is needed.
    for (int i0 = 0; i0 < n; i0 += kSolveBlock) {
        scope.Advance(forwardWork(i0));
        const int iend = std::min(n, i0 + kSolveBlock);
        for (int i = i0; i < iend; ++i) {
            std::fill_n(&W(i, 0), n, 0.0);
            W(i, i) = 1.0;
        }
        for (int j0 = 0; j0 < i0; j0 += kSolveBlock) {
            const int jb = std::min(kSolveBlock, i0 - j0);
            detail::Gemm(iend - i0, jb, i0 - j0, lu + i0 * ldl + j0, static_cast<int>(ldl), false, &W(j0, j0),
                         static_cast<int>(ldw), false, &W(i0, j0), static_cast<int>(ldw), true);
        }
        for (int i = i0 + 1; i < iend; ++i)
            for (int k = i0; k < i; ++k) detail::SubScaled(&W(i, 0), L(i, k), &W(k, 0), k + 1);
    }

    // Back pass: W := U^-1 W, block rows from the bottom.
    const int lastBlock = (n - 1) / kSolveBlock * kSolveBlock;
    for (int i0 = lastBlock; i0 >= 0; i0 -= kSolveBlock) {
        const int iend = std::min(n, i0 + kSolveBlock);
        scope.Advance(backWork(iend));
        if (iend < n)
            detail::Gemm(iend - i0, n, n - iend, lu + i0 * ldl + iend, static_cast<int>(ldl), false, &W(iend, 0),
                         static_cast<int>(ldw), false, &W(i0, 0), static_cast<int>(ldw), true);
        for (int i = iend - 1; i >= i0; --i) {
            for (int k = i + 1; k < iend; ++k) detail::SubScaled(&W(i, 0), L(i, k), &W(k, 0), n);
            const double piv = L(i, i);
            double* row = &W(i, 0);
            for (int c = 0; c < n; ++c) row[c] /= piv;
        }
    }

    if (!inPlace) {
        for (int r = 1; r <= n; ++r)
            for (int c = 0; c < n; ++c) Ainv.Putij(r, q[c] + 1, W(r - 1, c));
        return;
    }
    // Columns into their places, a row at a time.
    std::vector<double> row(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        double* dst = &W(r, 0);
        std::copy_n(dst, n, row.data());
        for (int c = 0; c < n; ++c) dst[q[c]] = row[c];
    }
}

}  // namespace

TiVect ludcmp(Tmatrix& A, int n, ProgressSpan progress) {
    detail::RequireFullStorage(A, "ludcmp");
    detail::RequireGet(A, n, n);
    TiVect indx(std::max(n, 0));
    if (n > 0) factor(A.data(), A.nCols(), n, indx.data(), progress);
    return indx;
}

TVect lubksb(const Tmatrix& A, int n, const TiVect& indx, TVect b) {
    detail::RequireGet(A, n, n);
    if (n <= 0) return b;
    detail::RequireGet(indx, n);
    const std::int32_t* ix = indx.data();
    for (int i = 0; i < n; ++i) {
        if (ix[i] < 1 || ix[i] > b.n()) detail::FailGet(b, ix[i]);
        if (i >= b.n()) detail::FailGet(b, i + 1);
    }
    const detail::FullRead a(A);
    const int lda = a.ld();
    const double* ad = a.data();
    double* x = b.data();

    int first = -1;  // first non-zero entry of the permuted right-hand side
    for (int i = 0; i < n; ++i) {
        const int p = ix[i] - 1;
        double sum = x[p];
        x[p] = x[i];
        if (first >= 0)
            sum -= detail::Dot(ad + static_cast<std::size_t>(i) * lda + first, x + first, i - first);
        else if (sum != 0.0)
            first = i;
        x[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double* row = ad + static_cast<std::size_t>(i) * lda;
        const double sum = x[i] - detail::Dot(row + i + 1, x + i + 1, n - i - 1);
        if (row[i] == 0.0) throw EvekException(kSingularSolve);
        x[i] = sum / row[i];
    }
    return b;
}

Tmatrix InvertMatrix(const Tmatrix& A, ProgressSpan progress) {
    const int n = A.nRows();
    detail::RequireGet(A, n, n);
    Tmatrix Ainv(A.comment() + "-inverse", Tkind::Rectangular, A.nCols(), n);
    if (n <= 0) return Ainv;
    ZeroedVector<double> lu(static_cast<std::size_t>(n) * n);
    {
        const detail::FullRead a(A);
        for (int i = 0; i < n; ++i)
            std::copy_n(a.data() + static_cast<std::size_t>(i) * a.ld(), n, lu.data() + static_cast<std::size_t>(i) * n);
    }
    std::vector<std::int32_t> indx(static_cast<std::size_t>(n));
    // The factorisation is about a third of the work.
    ProgressScope scope(progress, 3);
    factor(lu.data(), n, n, indx.data(), scope.Steps(0, 1));
    inverseFromFactors(lu.data(), static_cast<std::size_t>(n), n, indx.data(), Ainv, scope.Steps(1, 3));
    return Ainv;
}

Tmatrix InvertFromLU(const Tmatrix& LU, int n, const TiVect& indx, ProgressSpan progress) {
    detail::RequireGet(LU, n, n);
    Tmatrix Ainv(LU.comment() + "-inverse", Tkind::Rectangular, std::max(n, 0), std::max(n, 0));
    if (n <= 0) return Ainv;
    detail::RequireGet(indx, n);
    // A pivot row outside 1..n fails as the substitution would on its right-hand side.
    for (int i = 0; i < n; ++i)
        if (indx.data()[i] < 1 || indx.data()[i] > n) detail::FailGet(TVect(n), indx.data()[i]);
    // The factors are read where they are (a packed triangle is expanded first).
    const detail::FullRead a(LU);
    inverseFromFactors(a.data(), static_cast<std::size_t>(a.ld()), n, indx.data(), Ainv, progress);
    return Ainv;
}

}  // namespace vek
