// Householder reduction of a symmetric matrix to tridiagonal form, row by
// row and a panel of rows at a time.
#include "SymmetricEigenInternal.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Gemm.h"
#include "ScalarMath.h"
#include "Threads.h"
#include "Vec.h"

namespace vek {

namespace {

constexpr int kEventInterval = 16;  // rows of the reduction between progress points
constexpr int kPanelRows = 32;      // rows reduced together before the rows above them are updated
constexpr int kSymvRows = 128;      // rows per partial sum of the symmetric matrix-vector product
constexpr int kUpdateRows = 128;    // rows per task of the update after a panel

// row[k] -= f*e[k] + g*u[k] for k < n.
inline void rank2Row(double* __restrict row, double f, const double* __restrict e, double g, const double* __restrict u,
                     int n) {
    const detail::v2d fv = {f, f}, gv = {g, g};
    int k = 0;
    for (; k + 2 <= n; k += 2)
        detail::Store2(row + k, detail::Load2(row + k) - (fv * detail::Load2(e + k) + gv * detail::Load2(u + k)));
    for (; k < n; ++k) row[k] -= f * e[k] + g * u[k];
}

// p[k] += s*x[k] for k < n.
inline void addScaled(double* __restrict p, double s, const double* __restrict x, int n) {
    const detail::v2d sv = {s, s};
    int k = 0;
    for (; k + 2 <= n; k += 2) detail::Store2(p + k, detail::Load2(p + k) + sv * detail::Load2(x + k));
    for (; k < n; ++k) p[k] += s * x[k];
}

// Turns row i's elements left of the diagonal (len of them) into the
// Householder vector u, setting e[i]; returns h = |u|^2 / 2, or 0 when the
// row needs no reflection.
double formReflector(double* ai, int len, double* e, int i) {
    double h = 0.0;
    if (len > 1) {
        double scale = 0.0;
        for (int k = 0; k < len; ++k) scale += std::fabs(ai[k]);
        if (scale == 0.0) {
            e[i] = ai[len - 1];
        } else {
            for (int k = 0; k < len; ++k) {
                ai[k] /= scale;
                h += ai[k] * ai[k];
            }
            const double f = ai[len - 1];
            const double g = -SignOf(std::sqrt(h), f);
            e[i] = scale * g;
            h -= f * g;
            ai[len - 1] = f - g;
        }
    } else {
        e[i] = ai[len - 1];
    }
    return h;
}

// One row j of the symmetric product: part[k] += uj * a[k] for k < j, and the
// return value sum a[k] u[k] over k <= j.
double symvRowPortable(const double* a, const double* u, double uj, double* part, int j) {
    const double dot = detail::Dot(a, u, j + 1);
    addScaled(part, uj, a, j);
    return dot;
}

__attribute__((target("avx2,fma"))) double symvRowAvx2(const double* a, const double* u, double uj, double* part,
                                                       int j) {
    __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
    const __m256d ujv = _mm256_set1_pd(uj);
    int k = 0;
    for (; k + 8 <= j; k += 8) {
        const __m256d a0 = _mm256_loadu_pd(a + k), a1 = _mm256_loadu_pd(a + k + 4);
        acc0 = _mm256_fmadd_pd(a0, _mm256_loadu_pd(u + k), acc0);
        acc1 = _mm256_fmadd_pd(a1, _mm256_loadu_pd(u + k + 4), acc1);
        _mm256_storeu_pd(part + k, _mm256_fmadd_pd(ujv, a0, _mm256_loadu_pd(part + k)));
        _mm256_storeu_pd(part + k + 4, _mm256_fmadd_pd(ujv, a1, _mm256_loadu_pd(part + k + 4)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, _mm256_add_pd(acc0, acc1));
    double dot = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; k < j; ++k) {
        dot += a[k] * u[k];
        part[k] += uj * a[k];
    }
    return dot + a[j] * u[j];
}

__attribute__((target("avx512f"))) double symvRowAvx512(const double* a, const double* u, double uj, double* part,
                                                        int j) {
    __m512d acc0 = _mm512_setzero_pd(), acc1 = _mm512_setzero_pd();
    const __m512d ujv = _mm512_set1_pd(uj);
    int k = 0;
    for (; k + 16 <= j; k += 16) {
        const __m512d a0 = _mm512_loadu_pd(a + k), a1 = _mm512_loadu_pd(a + k + 8);
        acc0 = _mm512_fmadd_pd(a0, _mm512_loadu_pd(u + k), acc0);
        acc1 = _mm512_fmadd_pd(a1, _mm512_loadu_pd(u + k + 8), acc1);
        _mm512_storeu_pd(part + k, _mm512_fmadd_pd(ujv, a0, _mm512_loadu_pd(part + k)));
        _mm512_storeu_pd(part + k + 8, _mm512_fmadd_pd(ujv, a1, _mm512_loadu_pd(part + k + 8)));
    }
    alignas(64) double lanes[8];
    _mm512_store_pd(lanes, _mm512_add_pd(acc0, acc1));
    double dot = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; k < j; ++k) {
        dot += a[k] * u[k];
        part[k] += uj * a[k];
    }
    return dot + a[j] * u[j];
}

// Rows j and j+1 of the symmetric product in one pass, sharing the loads of u
// and part: part[k] += u[j] a_j[k] (k < j) then += u[j+1] a_{j+1}[k] (k <= j),
// part[j] and part[j+1] receiving the rows' dot products with u.
__attribute__((target("avx512f"))) void symvPairAvx512(const double* a0, const double* a1, const double* u,
                                                       double* part, int j) {
    __m512d acc0 = _mm512_setzero_pd(), acc1 = _mm512_setzero_pd();
    const double u0 = u[j], u1 = u[j + 1];
    const __m512d u0v = _mm512_set1_pd(u0), u1v = _mm512_set1_pd(u1);
    int k = 0;
    for (; k + 8 <= j; k += 8) {
        const __m512d x0 = _mm512_loadu_pd(a0 + k), x1 = _mm512_loadu_pd(a1 + k), uk = _mm512_loadu_pd(u + k);
        acc0 = _mm512_fmadd_pd(x0, uk, acc0);
        acc1 = _mm512_fmadd_pd(x1, uk, acc1);
        _mm512_storeu_pd(part + k, _mm512_fmadd_pd(u1v, x1, _mm512_fmadd_pd(u0v, x0, _mm512_loadu_pd(part + k))));
    }
    alignas(64) double l0[8], l1[8];
    _mm512_store_pd(l0, acc0);
    _mm512_store_pd(l1, acc1);
    double dot0 = ((l0[0] + l0[1]) + (l0[2] + l0[3])) + ((l0[4] + l0[5]) + (l0[6] + l0[7]));
    double dot1 = ((l1[0] + l1[1]) + (l1[2] + l1[3])) + ((l1[4] + l1[5]) + (l1[6] + l1[7]));
    for (; k < j; ++k) {
        dot0 += a0[k] * u[k];
        dot1 += a1[k] * u[k];
        part[k] += u0 * a0[k];
        part[k] += u1 * a1[k];
    }
    part[j] += dot0 + a0[j] * u[j];
    part[j] += u1 * a1[j];
    part[j + 1] += (dot1 + a1[j] * u[j]) + a1[j + 1] * u[j + 1];
}

// p = A u for the symmetric len x len block held in the lower triangle, in
// one pass over it. Rows go in fixed blocks, each adding into its own partial
// vector, and the partials are summed in block order, so the result does not
// depend on the threads.
void symmetricProduct(const double* a, int lda, int len, const double* u, double* p, double* partial) {
    const int blocks = (len + kSymvRows - 1) / kSymvRows;
    double (*rowKernel)(const double*, const double*, double, double*, int) = symvRowPortable;
    if (UseWideKernels())
        rowKernel = symvRowAvx512;
    else if (UseVectorKernels())
        rowKernel = symvRowAvx2;
    const bool pairs = rowKernel == symvRowAvx512;
    auto block = [&](int b) {
        const int r0 = b * kSymvRows, r1 = std::min(len, r0 + kSymvRows);
        double* part = blocks == 1 ? p : partial + static_cast<std::size_t>(b) * len;
        std::fill_n(part, r1, 0.0);
        int j = r0;
        if (pairs)
            for (; j + 1 < r1; j += 2)
                symvPairAvx512(a + static_cast<std::size_t>(j) * lda, a + static_cast<std::size_t>(j + 1) * lda, u,
                               part, j);
        for (; j < r1; ++j) part[j] += rowKernel(a + static_cast<std::size_t>(j) * lda, u, u[j], part, j);
    };
    // Bound by memory rather than arithmetic: worth sharing from a few hundred rows.
    if (blocks > 1 && len >= 4 * kSymvRows)
        ParallelFor(blocks, block, static_cast<double>(len) * len);
    else
        for (int b = 0; b < blocks; ++b) block(b);
    if (blocks == 1) return;
    std::copy_n(partial, std::min(len, kSymvRows), p);
    for (int b = 1; b < blocks; ++b) {
        const double* part = partial + static_cast<std::size_t>(b) * len;
        const int r1 = std::min(len, (b + 1) * kSymvRows);
        for (int k = 0; k < std::min(len, b * kSymvRows); ++k) p[k] += part[k];
        std::copy(part + b * kSymvRows, part + r1, p + b * kSymvRows);
    }
}

}  // namespace

namespace detail {

// Householder reduction of the leading n x n block (row stride lda); only
// the lower triangle is read. Leaves u_i in row i left of the diagonal,
// u_i/h_i in column i above it and h_i in d[i].
void ReduceUnblocked(double* a, int lda, int n, double* d, double* e, ProgressScope& scope) {
    auto row = [a, lda](int i) { return a + static_cast<std::size_t>(i) * lda; };
    for (int i = n - 1; i >= 1; --i) {
        const int len = i;  // elements left of the diagonal
        double* ai = row(i);
        const double h = formReflector(ai, len, e, i);
        if (h != 0.0) {
            // p = A u from the lower triangle, one pass over its rows.
            std::fill_n(e, len, 0.0);
            for (int j = 0; j < len; ++j) {
                const double* aj = row(j);
                row(j)[i] = ai[j] / h;
                e[j] += detail::Dot(aj, ai, j + 1);
                addScaled(e, ai[j], aj, j);
            }
            double f = 0.0;
            for (int j = 0; j < len; ++j) {
                e[j] /= h;
                f += e[j] * ai[j];
            }
            const double hh = f / (h + h);
            for (int j = 0; j < len; ++j) {
                const double fj = ai[j];
                e[j] -= hh * fj;
                rank2Row(row(j), fj, e, e[j], ai, j + 1);
            }
        }
        d[i] = h;
        if ((n - i) % kEventInterval == 0)
            scope.Set(static_cast<std::int64_t>(n) * n - static_cast<std::int64_t>(i) * i);
    }
    d[0] = 0.0;
    e[0] = 0.0;
}

// Householder reduction of the leading n x n block, the same reflectors as
// ReduceUnblocked() applied a panel of rows at a time: within a panel each
// row receives the earlier panel rows' updates just before its own reflector
// is formed, A u is taken from the matrix as it was at the panel's start
// with the panel's corrections added as thin products, and the rows above
// the panel are updated once per panel by matrix products.
void ReduceBlocked(double* a, int lda, int n, double* d, double* e, ProgressScope& scope) {
    auto row = [a, lda](int i) { return a + static_cast<std::size_t>(i) * lda; };
    const int nb = kPanelRows;
    // Reflector vectors (u) and corrections (q) of the panel, row x, column t at x * nb + t.
    std::vector<double> V(static_cast<std::size_t>(n) * nb), W(static_cast<std::size_t>(n) * nb);
    std::vector<double> p(static_cast<std::size_t>(n)), ut(nb), qt(nb);
    const int symvBlocks = (n + kSymvRows - 1) / kSymvRows;
    std::vector<double> partial(static_cast<std::size_t>(symvBlocks) * n);
    for (int i1 = n; i1 > 1; i1 -= nb) {
        const int i0 = std::max(1, i1 - nb);
        std::fill(V.begin(), V.begin() + static_cast<std::size_t>(i1) * nb, 0.0);
        std::fill(W.begin(), W.begin() + static_cast<std::size_t>(i1) * nb, 0.0);
        for (int i = i1 - 1, t = 0; i >= i0; --i, ++t) {
            const int len = i;
            double* ai = row(i);
            // Row i, diagonal included, as the earlier rows of the panel left it.
            if (t > 0) {
                const double* us = &V[static_cast<std::size_t>(i) * nb];
                const double* qs = &W[static_cast<std::size_t>(i) * nb];
                for (int k = 0; k <= i; ++k) {
                    const double* vk = &V[static_cast<std::size_t>(k) * nb];
                    const double* wk = &W[static_cast<std::size_t>(k) * nb];
                    double x = ai[k];
                    for (int s = 0; s < t; ++s) x -= us[s] * wk[s] + qs[s] * vk[s];
                    ai[k] = x;
                }
            }
            const double h = formReflector(ai, len, e, i);
            if (h != 0.0) {
                symmetricProduct(a, lda, len, ai, p.data(), partial.data());
                // The panel's corrections: p -= U (Q^T u) + Q (U^T u).
                std::fill_n(ut.begin(), t, 0.0);
                std::fill_n(qt.begin(), t, 0.0);
                for (int k = 0; k < len; ++k) {
                    const double* vk = &V[static_cast<std::size_t>(k) * nb];
                    const double* wk = &W[static_cast<std::size_t>(k) * nb];
                    for (int s = 0; s < t; ++s) {
                        ut[s] += vk[s] * ai[k];
                        qt[s] += wk[s] * ai[k];
                    }
                }
                for (int k = 0; k < len; ++k) {
                    const double* vk = &V[static_cast<std::size_t>(k) * nb];
                    const double* wk = &W[static_cast<std::size_t>(k) * nb];
                    double c = 0.0;
                    for (int s = 0; s < t; ++s) c += vk[s] * qt[s] + wk[s] * ut[s];
                    p[k] -= c;
                }
                double f = 0.0;
                for (int j = 0; j < len; ++j) {
                    row(j)[i] = ai[j] / h;
                    p[j] /= h;
                    f += p[j] * ai[j];
                }
                const double hh = f / (h + h);
                for (int j = 0; j < len; ++j) {
                    V[static_cast<std::size_t>(j) * nb + t] = ai[j];
                    W[static_cast<std::size_t>(j) * nb + t] = p[j] - hh * ai[j];
                }
            }
            d[i] = h;
            if ((n - i) % kEventInterval == 0)
                scope.Set(static_cast<std::int64_t>(n) * n - static_cast<std::int64_t>(i) * i);
        }
        // Rows above the panel: the lower triangle less U Q^T + Q U^T, by row blocks.
        const int rows = i0, cols = i1 - i0;
        if (rows > 0) {
            const int blocks = (rows + kUpdateRows - 1) / kUpdateRows;
            auto update = [&](int b) {
                const int r0 = b * kUpdateRows, r1 = std::min(rows, r0 + kUpdateRows);
                double* c = row(r0);
                detail::Gemm(r1 - r0, r1, cols, &V[static_cast<std::size_t>(r0) * nb], nb, false, W.data(), nb, true, c,
                             lda, true);
                detail::Gemm(r1 - r0, r1, cols, &W[static_cast<std::size_t>(r0) * nb], nb, false, V.data(), nb, true, c,
                             lda, true);
            };
            if (WorthThreads(static_cast<double>(rows) * rows * cols))
                ParallelFor(blocks, update, static_cast<double>(rows) * rows * cols);
            else
                for (int b = 0; b < blocks; ++b) update(b);
        }
    }
    d[0] = 0.0;
    e[0] = 0.0;
}

}  // namespace detail

}  // namespace vek
