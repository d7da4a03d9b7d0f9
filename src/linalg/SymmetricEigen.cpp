#include "SymmetricEigen.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <cstring>
#include <vector>

#include "Cpu.h"
#include "Gemm.h"
#include "Parallel.h"
#include "ScalarMath.h"
#include "Sort.h"
#include "Storage.h"
#include "Vec.h"

namespace vek {

namespace {

constexpr int kEventInterval = 16;     // rows of the reduction between progress points
constexpr int kTridiagonalShare = 40;  // percent of an eigen-decomposition spent before the QL iterations
constexpr int kReflectorBlock = 48;   // Householder transformations accumulated together
constexpr int kPanelRows = 32;        // rows reduced together before the rows above them are updated
constexpr int kSymvRows = 128;        // rows per partial sum of the symmetric matrix-vector product
constexpr int kUpdateRows = 128;      // rows per task of the update after a panel
constexpr int kBlockedFrom = 128;     // below this the reduction is done one row at a time
constexpr int kRotationBatch = 131072; // plane rotations recorded before they are applied

// row[k] -= f*e[k] + g*u[k] for k < n.
inline void rank2Row(double* __restrict row, double f, const double* __restrict e, double g,
                     const double* __restrict u, int n) {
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

// Householder reduction of the leading n x n block (row stride lda); only
// the lower triangle is read. Leaves u_i in row i left of the diagonal,
// u_i/h_i in column i above it and h_i in d[i].
void reduceUnblocked(double* a, int lda, int n, double* d, double* e, ProgressScope& scope) {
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
        if ((n - i) % kEventInterval == 0) scope.Set(static_cast<std::int64_t>(n) * n - static_cast<std::int64_t>(i) * i);
    }
    d[0] = 0.0;
    e[0] = 0.0;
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
    if (detail::UseWideKernels())
        rowKernel = symvRowAvx512;
    else if (detail::UseVectorKernels())
        rowKernel = symvRowAvx2;
    const bool pairs = rowKernel == symvRowAvx512;
    auto block = [&](int b) {
        const int r0 = b * kSymvRows, r1 = std::min(len, r0 + kSymvRows);
        double* part = blocks == 1 ? p : partial + static_cast<std::size_t>(b) * len;
        std::fill_n(part, r1, 0.0);
        int j = r0;
        if (pairs)
            for (; j + 1 < r1; j += 2)
                symvPairAvx512(a + static_cast<std::size_t>(j) * lda, a + static_cast<std::size_t>(j + 1) * lda, u, part, j);
        for (; j < r1; ++j) part[j] += rowKernel(a + static_cast<std::size_t>(j) * lda, u, u[j], part, j);
    };
    // Bound by memory rather than arithmetic: worth sharing from a few hundred rows.
    if (blocks > 1 && len >= 4 * kSymvRows)
        detail::ParallelFor(blocks, block);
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

// Householder reduction of the leading n x n block, the same reflectors as
// reduceUnblocked() applied a panel of rows at a time: within a panel each
// row receives the earlier panel rows' updates just before its own reflector
// is formed, A u is taken from the matrix as it was at the panel's start
// with the panel's corrections added as thin products, and the rows above
// the panel are updated once per panel by matrix products.
void reduceBlocked(double* a, int lda, int n, double* d, double* e, ProgressScope& scope) {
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
            if ((n - i) % kEventInterval == 0) scope.Set(static_cast<std::int64_t>(n) * n - static_cast<std::int64_t>(i) * i);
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
            if (detail::WorthThreads(static_cast<double>(rows) * rows * cols))
                detail::ParallelFor(blocks, update);
            else
                for (int b = 0; b < blocks; ++b) update(b);
        }
    }
    d[0] = 0.0;
    e[0] = 0.0;
}

// The reflectors b0..b1-1 that act (h_i != 0) as rows of length b1: u_i
// (u(i, x) for x < i) into ut, w_i = u_i / h_i as the reduction formed it
// into wt. Returns how many.
template <class U>
int blockReflectors(int b0, int b1, const double* h, U u, std::vector<double>& ut, std::vector<double>& wt) {
    const int m = b1;
    int k = 0;
    for (int i = b0; i < b1; ++i) k += h[i] != 0.0;
    ut.assign(static_cast<std::size_t>(k) * m, 0.0);
    wt.assign(static_cast<std::size_t>(k) * m, 0.0);
    for (int i = b0, t = 0; i < b1; ++i) {
        if (h[i] == 0.0) continue;
        for (int x = 0; x < i; ++x) {
            ut[static_cast<std::size_t>(t) * m + x] = u(i, x);
            wt[static_cast<std::size_t>(t) * m + x] = u(i, x) / h[i];
        }
        ++t;
    }
    return k;
}

// Turns the reflectors left by the reduction into the orthogonal matrix, with
// d[i] receiving the diagonal. Reflector i maps the leading i x i block Q to
// Q - w (u^T Q); consecutive reflectors are applied together through
// matrix products.
void accumulate(double* a, int lda, int n, double* d) {
    auto at = [a, lda](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * lda + j]; };
    std::vector<double> ut, wt, r;
    for (int b0 = 0; b0 < n; b0 += kReflectorBlock) {
        const int b1 = std::min(n, b0 + kReflectorBlock);
        const int m = b1;  // reflectors of this block act on rows 0..b1-2
        const int k = blockReflectors(b0, b1, d, at, ut, wt);
        // Rows and columns b0..b1-1 become those of the identity.
        for (int i = b0; i < b1; ++i) {
            d[i] = at(i, i);
            for (int x = 0; x < b1; ++x) at(i, x) = at(x, i) = 0.0;
            at(i, i) = 1.0;
        }
        if (k == 0) continue;
        // R = U^T Q, then r_t -= (u_t . w_s) r_s for s < t gives the rows that
        // the sequential application subtracts.
        r.assign(static_cast<std::size_t>(k) * m, 0.0);
        detail::Gemm(k, m, m, ut.data(), m, false, a, lda, false, r.data(), m, false);
        for (int t = 1; t < k; ++t)
            for (int s = 0; s < t; ++s) {
                const double nts = detail::Dot(&ut[static_cast<std::size_t>(t) * m], &wt[static_cast<std::size_t>(s) * m], m);
                detail::SubScaled(&r[static_cast<std::size_t>(t) * m], nts, &r[static_cast<std::size_t>(s) * m], m);
            }
        detail::Gemm(m, m, k, wt.data(), m, true, r.data(), m, false, a, lda, true);
    }
}

// Plane rotations of the QL sweeps, recorded so that Z is updated a few rows
// at a time with those rows held in cache, instead of streaming all of Z
// through memory once per sweep.
class RotationLog {
public:
    RotationLog(double* z, int ldz, int n) : z_(z), ldz_(ldz), n_(n) {}

    void beginSweep(int l, int m) {
        sweeps_.push_back({l, m, cs_.size()});
        lo_ = std::min(lo_, l);
        hi_ = std::max(hi_, m);
    }
    void add(double c, double s) {
        cs_.push_back(c);
        cs_.push_back(s);
    }
    void flushIfFull() {
        if (cs_.size() >= 2 * static_cast<std::size_t>(kRotationBatch)) flush();
    }
    void flush();

    struct Sweep {
        int l, m;
        std::size_t off;
    };

private:
    double* z_;
    int ldz_, n_;
    std::vector<Sweep> sweeps_;
    std::vector<double> cs_;
    int lo_ = 1 << 30, hi_ = -1;
};

// The recorded sweeps applied to lanes rows held lane-interleaved in t (row c
// of t is column lo + c of Z). V holds W doubles; every form does the same
// multiplications and additions per element, unfused, so all round alike.
template <class V, int lanes>
__attribute__((always_inline)) inline void applySweeps(double* t, int lo, const RotationLog::Sweep* sweeps,
                                                       std::size_t count, const double* cs0) {
    constexpr int W = sizeof(V) / sizeof(double);
    constexpr int NV = lanes / W;
    for (std::size_t q = 0; q < count; ++q) {
        const RotationLog::Sweep& sw = sweeps[q];
        const double* cs = cs0 + sw.off;
        double* tm = t + static_cast<std::size_t>(sw.m - lo) * lanes;
        V k[NV];
        for (int v = 0; v < NV; ++v) std::memcpy(&k[v], tm + v * W, sizeof(V));
        for (int i = sw.m - 1; i >= sw.l; --i, cs += 2) {
            const double c = cs[0], s = cs[1];
            double* ti = t + static_cast<std::size_t>(i - lo) * lanes;
            for (int v = 0; v < NV; ++v) {
                V z;
                std::memcpy(&z, ti + v * W, sizeof(V));
                const V next = s * z + c * k[v];
                std::memcpy(ti + lanes + v * W, &next, sizeof(V));
                k[v] = c * z - s * k[v];
            }
        }
        double* tl = t + static_cast<std::size_t>(sw.l - lo) * lanes;
        for (int v = 0; v < NV; ++v) std::memcpy(tl + v * W, &k[v], sizeof(V));
    }
}

typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));

void applyPortable(double* t, int lo, const RotationLog::Sweep* sw, std::size_t count, const double* cs) {
    applySweeps<detail::v2d, 8>(t, lo, sw, count, cs);
}
__attribute__((target("avx2"))) void applyAvx2(double* t, int lo, const RotationLog::Sweep* sw, std::size_t count,
                                               const double* cs) {
    applySweeps<v4d, 16>(t, lo, sw, count, cs);
}
__attribute__((target("avx512f"))) void applyAvx512(double* t, int lo, const RotationLog::Sweep* sw,
                                                    std::size_t count, const double* cs) {
    applySweeps<v8d, 32>(t, lo, sw, count, cs);
}

// Z is updated a group of rows at a time, each group independent of the
// others, so any number of threads gives the same Z.
void RotationLog::flush() {
    if (sweeps_.empty()) return;
    const int width = hi_ - lo_ + 1;
    int lanes = 8;
    void (*apply)(double*, int, const Sweep*, std::size_t, const double*) = applyPortable;
    if (detail::UseWideKernels()) {
        lanes = 32;
        apply = applyAvx512;
    } else if (detail::UseVectorKernels()) {
        lanes = 16;
        apply = applyAvx2;
    }
    const int groups = (n_ + lanes - 1) / lanes;
    auto group = [&](int g) {
        const int r0 = g * lanes, rows = std::min(lanes, n_ - r0);
        thread_local std::vector<double> buf;
        buf.resize(static_cast<std::size_t>(width) * lanes);
        // Columns lo..hi of rows r0.. into lane-interleaved storage; missing rows are zero.
        for (int c = 0; c < width; ++c)
            for (int q = 0; q < lanes; ++q)
                buf[static_cast<std::size_t>(c) * lanes + q] =
                    q < rows ? z_[static_cast<std::size_t>(r0 + q) * ldz_ + lo_ + c] : 0.0;
        apply(buf.data(), lo_, sweeps_.data(), sweeps_.size(), cs_.data());
        for (int c = 0; c < width; ++c)
            for (int q = 0; q < rows; ++q)
                z_[static_cast<std::size_t>(r0 + q) * ldz_ + lo_ + c] = buf[static_cast<std::size_t>(c) * lanes + q];
    };
    if (detail::WorthThreads(static_cast<double>(cs_.size()) * n_))
        detail::ParallelFor(groups, group);
    else
        for (int g = 0; g < groups; ++g) group(g);
    sweeps_.clear();
    cs_.clear();
    lo_ = 1 << 30;
    hi_ = -1;
}

}  // namespace

namespace {

void tridiagonalize(Tmatrix& A, int n, TVect& d, TVect& e, bool blocked, ProgressSpan progress) {
    detail::RequireFullStorage(A, "Tridiagonalize");
    detail::RequireGet(A, n, n);
    if (n <= 0) return;
    detail::RequirePut(d, n);
    detail::RequirePut(e, n);
    // The reduction by rows left (their cost falls with i^2), then the
    // accumulation, about as long.
    {
        ProgressScope scope(progress.Part(0.0, 0.5), static_cast<std::int64_t>(n) * n);
        if (blocked && n >= kBlockedFrom)
            reduceBlocked(A.data(), A.nCols(), n, d.data(), e.data(), scope);
        else
            reduceUnblocked(A.data(), A.nCols(), n, d.data(), e.data(), scope);
    }
    accumulate(A.data(), A.nCols(), n, d.data());
    progress.Part(0.5, 1.0).CheckCancel();
}

}  // namespace

void Tridiagonalize(Tmatrix& A, int n, TVect& d, TVect& e, ProgressSpan progress) {
    tridiagonalize(A, n, d, e, true, progress);
}

namespace {

// QL iterations on (d, e) with e[i] coupling i and i+1 (e[n-1] = 0), the
// rotations applied to the first rows of Z's columns. Returns false after 30
// sweeps without convergence for one eigenvalue, with the partial results.
bool qlIterations(double* dd, double* ee, int n, double* z, int ldz, int rows, ProgressScope* scope) {
    RotationLog log(z, ldz, rows);
    for (int l = 0; l < n; ++l) {
        if (scope) scope->Set(l);
        int iter = 0;
        for (;;) {
            int m = l;
            for (; m < n - 1; ++m) {
                const double sum = std::fabs(dd[m]) + std::fabs(dd[m + 1]);
                if (std::fabs(ee[m]) + sum == sum) break;
            }
            if (m == l) break;
            if (iter == 30) {
                log.flush();
                return false;
            }
            ++iter;
            double g = (dd[l + 1] - dd[l]) / (2.0 * ee[l]);
            double r = std::sqrt(g * g + 1.0);
            g = dd[m] - dd[l] + ee[l] / (g + SignOf(r, g));
            double s = 1.0, c = 1.0, p = 0.0;
            log.beginSweep(l, m);
            for (int i = m - 1; i >= l; --i) {
                const double f = s * ee[i];
                const double b = c * ee[i];
                if (std::fabs(f) >= std::fabs(g)) {
                    c = g / f;
                    r = std::sqrt(c * c + 1.0);
                    ee[i + 1] = f * r;
                    s = 1.0 / r;
                    c *= s;
                } else {
                    s = f / g;
                    r = std::sqrt(s * s + 1.0);
                    ee[i + 1] = g * r;
                    c = 1.0 / r;
                    s *= c;
                }
                g = dd[i + 1] - p;
                r = (dd[i] - g) * s + 2.0 * c * b;
                p = s * r;
                dd[i + 1] = g + p;
                g = c * r - b;
                log.add(c, s);
            }
            dd[l] -= p;
            ee[l] = g;
            ee[m] = 0.0;
            log.flushIfFull();
        }
    }
    log.flush();
    return true;
}

void reportNonConvergence() { std::cerr << "problem in computation - solution does not converge" << std::endl; }

}  // namespace

void TridiagonalQL(TVect& d, TVect& e, int n, Tmatrix& Z, ProgressSpan progress) {
    if (n < 2) return;
    detail::RequirePut(d, n);
    detail::RequirePut(e, n);
    detail::RequireFullStorage(Z, "TridiagonalQL");
    detail::RequireGet(Z, n, n);
    double* ee = e.data();
    for (int i = 1; i < n; ++i) ee[i - 1] = ee[i];
    ee[n - 1] = 0.0;
    ProgressScope scope(progress, n);
    if (!qlIterations(d.data(), ee, n, Z.data(), Z.nCols(), n, &scope)) {
        reportNonConvergence();
        return;
    }
    scope.Set(n);
}

namespace {

constexpr int kDivideFrom = 192;     // from this order on, the tridiagonal problem is split (divide and conquer)
constexpr int kLeafSize = 32;        // subproblems this small are solved by QL iterations
constexpr int kRootBlock = 128;      // eigenvectors of a merge formed together by one product
constexpr int kBackBlock = 64;       // reflectors applied together to the tridiagonal problem's eigenvectors
constexpr int kSecularIterations = 100;
constexpr int kProgressRows = 64;    // rows of a product between progress points

// Root i (ascending) of the secular equation 1/rho + sum w_j^2 / (d_j - x) = 0
// is d[origin] + tau; differences to it are formed as (d_j - d_origin) - tau so
// that they keep their relative accuracy near the poles.
struct Root {
    int origin;
    double tau;
};

inline double deltaTo(const double* dl, int j, const Root& r) { return (dl[j] - dl[r.origin]) - r.tau; }

// Solves for root i of k (dl ascending and distinct, rho > 0, w nonzero).
// Bracketing keeps every step inside the root's interval; steps come from a
// model with the two nearest poles exact, falling back to bisection.
bool solveSecular(int k, const double* dl, const double* w, double rho, int i, Root& out) {
    const double eps = std::numeric_limits<double>::epsilon();
    const bool last = i == k - 1;
    int origin = i;
    double lo = 0.0, hi = 0.0;
    if (last) {
        double ww = 0.0;
        for (int j = 0; j < k; ++j) ww += w[j] * w[j];
        hi = rho * ww;
    } else {
        const double gap = dl[i + 1] - dl[i], mid = gap / 2;
        double f = 1.0 / rho;
        for (int j = 0; j < k; ++j) f += w[j] * w[j] / ((dl[j] - dl[i]) - mid);
        if (f >= 0.0) {
            hi = mid;
        } else {
            origin = i + 1;
            lo = -(gap - mid);
        }
    }
    const double* base = dl;
    const double org = dl[origin];
    double t = (lo + hi) / 2;
    for (int iter = 0; iter < kSecularIterations; ++iter) {
        double psi = 0.0, dpsi = 0.0, phi = 0.0, dphi = 0.0;
        for (int j = 0; j <= i; ++j) {
            const double q = w[j] / ((base[j] - org) - t);
            psi += q * w[j];
            dpsi += q * q;
        }
        for (int j = i + 1; j < k; ++j) {
            const double q = w[j] / ((base[j] - org) - t);
            phi += q * w[j];
            dphi += q * q;
        }
        const double g = 1.0 / rho + psi + phi;
        const double bound = 8.0 * (phi - psi) + 2.0 / rho + 3.0 * std::fabs(g) + std::fabs(t) * (dpsi + dphi);
        if (std::fabs(g) <= eps * bound) {
            out = {origin, t};
            return true;
        }
        if (g < 0.0)
            lo = t;
        else
            hi = t;
        const double P = (dl[i] - org) - t;
        double eta;
        bool ok = false;
        if (last) {
            const double b = P * P * dpsi, C = g - b / P;
            if (C > 0.0) {
                eta = P + b / C;
                ok = true;
            }
        } else {
            const double Q = (dl[i + 1] - org) - t;
            const double b = P * P * dpsi, B = Q * Q * dphi, C = g - b / P - B / Q;
            const double alpha = C * (P + Q) + b + B, beta = P * Q * g;
            const double disc = alpha * alpha - 4.0 * C * beta;
            if (disc >= 0.0) {
                const double den = alpha + std::copysign(std::sqrt(disc), alpha);
                if (den != 0.0) {
                    eta = 2.0 * beta / den;
                    ok = true;
                }
            }
        }
        double next = ok ? t + eta : 0.0;
        if (!ok || !(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (next == t || !(hi - lo > 2.0 * eps * std::max(std::fabs(lo), std::fabs(hi)))) {
            out = {origin, next};
            return std::isfinite(next);
        }
        t = next;
    }
    return false;
}

// Divide and conquer on the symmetric tridiagonal matrix with diagonal d
// and off-diagonal e (e[i] couples i and i+1): eigenvalues ascending into d,
// eigenvectors as the columns of the n x n matrix Z. Halves are solved
// apart and joined through the rank-one change that couples them; the
// joint eigenvectors are the halves' ones times those of the rank-one
// problem, taken by matrix products. Every task writes its own elements, so
// the threads do not change the result. Returns false when an iteration does
// not converge.
class DivideAndConquer {
public:
    // spare (spareSize doubles) holds the old columns during a merge when they fit.
    DivideAndConquer(double* d, const double* e, int n, double* z, int ldz, double* spare, std::size_t spareSize)
        : d_(d), e_(e), n_(n), z_(z), ldz_(ldz), spare_(spare), spareSize_(spareSize) {}

    bool run(ProgressScope& scope);

    // Work units of the whole run (a merge of size m counts m^2).
    static std::int64_t units(int n) {
        if (n <= kLeafSize) return static_cast<std::int64_t>(n) * n;
        const int n1 = n / 2;
        return units(n1) + units(n - n1) + static_cast<std::int64_t>(n) * n;
    }

private:
    struct Node {
        int lo, n1, n2;
    };
    void plan(int lo, int n);
    bool merge(const Node& node, ProgressScope& scope);
    double& z(int i, int j) { return z_[static_cast<std::size_t>(i) * ldz_ + j]; }

    double* d_;
    const double* e_;
    int n_;
    double* z_;
    int ldz_;
    std::vector<Node> merges_;  // children before parents
    std::vector<std::pair<int, int>> leaves_;
    double* spare_;
    std::size_t spareSize_;
    std::int64_t done_ = 0;
    // Work space of the merges, kept from one to the next.
    std::vector<double> oldCols_, block_, upperOut_, lowerOut_;
};

void DivideAndConquer::plan(int lo, int n) {
    if (n <= kLeafSize) {
        leaves_.push_back({lo, n});
        return;
    }
    const int n1 = n / 2;
    plan(lo, n1);
    plan(lo + n1, n - n1);
    merges_.push_back({lo, n1, n - n1});
}

bool DivideAndConquer::run(ProgressScope& scope) {
    plan(0, n_);
    for (int i = 0; i < n_; ++i) std::fill_n(z_ + static_cast<std::size_t>(i) * ldz_, n_, 0.0);
    // The coupling element of each split is taken off both diagonal entries it joins.
    for (const Node& m : merges_) {
        const double b = std::fabs(e_[m.lo + m.n1 - 1]);
        d_[m.lo + m.n1 - 1] -= b;
        d_[m.lo + m.n1] -= b;
    }
    std::vector<char> failed(leaves_.size(), 0);
    auto leaf = [&](int t) {
        const int lo = leaves_[t].first, n = leaves_[t].second;
        std::vector<double> ee(n, 0.0), dd(d_ + lo, d_ + lo + n), zz(static_cast<std::size_t>(n) * n, 0.0);
        for (int i = 0; i + 1 < n; ++i) ee[i] = e_[lo + i];
        for (int i = 0; i < n; ++i) zz[static_cast<std::size_t>(i) * n + i] = 1.0;
        if (!qlIterations(dd.data(), ee.data(), n, zz.data(), n, n, nullptr)) failed[t] = 1;
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dd[a] < dd[b]; });
        for (int j = 0; j < n; ++j) {
            d_[lo + j] = dd[order[j]];
            for (int i = 0; i < n; ++i) z(lo + i, lo + j) = zz[static_cast<std::size_t>(i) * n + order[j]];
        }
    };
    detail::ParallelFor(static_cast<int>(leaves_.size()), leaf);
    for (char f : failed)
        if (f) return false;
    for (const auto& l : leaves_) done_ += static_cast<std::int64_t>(l.second) * l.second;
    scope.Set(done_);
    for (const Node& m : merges_)
        if (!merge(m, scope)) return false;
    return true;
}

bool DivideAndConquer::merge(const Node& node, ProgressScope& scope) {
    const int lo = node.lo, n1 = node.n1, n = node.n1 + node.n2;
    const double beta = e_[lo + n1 - 1];
    const double sgn = beta < 0.0 ? -1.0 : 1.0;
    // The rank-one change rho v v^T with v = Q^T (unit_{n1-1} + sgn unit_{n1}) / sqrt 2.
    double rho = 2.0 * std::fabs(beta);
    const double r2 = 1.0 / std::sqrt(2.0);
    std::vector<double> D(d_ + lo, d_ + lo + n), zv(n);
    for (int j = 0; j < n1; ++j) zv[j] = r2 * z(lo + n1 - 1, lo + j);
    for (int j = n1; j < n; ++j) zv[j] = r2 * sgn * z(lo + n1, lo + j);
    // Column kinds: 1 nonzero in the upper half only, 2 in both, 3 in the lower half only.
    std::vector<char> kind(n);
    for (int j = 0; j < n; ++j) kind[j] = j < n1 ? 1 : 3;
    std::vector<int> order(n);
    for (int j = 0; j < n; ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return D[a] < D[b]; });

    // Deflation: a tiny weight leaves its value and vector as they are; two
    // close values are rotated so that one of them takes the other's weight.
    const double eps = std::numeric_limits<double>::epsilon();
    double dmax = 0.0, zmax = 0.0;
    for (int j = 0; j < n; ++j) {
        dmax = std::max(dmax, std::fabs(D[j]));
        zmax = std::max(zmax, std::fabs(zv[j]));
    }
    const double tol = 8.0 * eps * std::max(dmax, zmax);
    std::vector<int> kept, deflated;
    int prev = -1;
    for (int t = 0; t < n; ++t) {
        const int j = order[t];
        if (rho * std::fabs(zv[j]) <= tol) {
            deflated.push_back(j);
            continue;
        }
        if (prev < 0) {
            prev = j;
            continue;
        }
        const double tau = std::hypot(zv[j], zv[prev]);
        const double c = zv[j] / tau, s = -zv[prev] / tau;
        const double gap = D[j] - D[prev];
        if (std::fabs(gap * c * s) <= tol) {
            zv[j] = tau;
            zv[prev] = 0.0;
            for (int i = lo; i < lo + n; ++i) {
                const double x = z(i, lo + prev), y = z(i, lo + j);
                z(i, lo + prev) = c * x + s * y;
                z(i, lo + j) = c * y - s * x;
            }
            if (kind[prev] != kind[j]) kind[prev] = kind[j] = 2;
            const double dp = D[prev] * c * c + D[j] * s * s;
            D[j] = D[prev] * s * s + D[j] * c * c;
            D[prev] = dp;
            deflated.push_back(prev);
        } else {
            kept.push_back(prev);
        }
        prev = j;
    }
    if (prev >= 0) kept.push_back(prev);
    // kept is ascending in D: a deflating rotation only moves values within rounding.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) { return D[a] < D[b]; });
    const int k = static_cast<int>(kept.size());
    std::vector<double> dl(k), w(k);
    for (int t = 0; t < k; ++t) {
        dl[t] = D[kept[t]];
        w[t] = zv[kept[t]];
    }

    std::vector<Root> roots(k);
    std::vector<char> failed(k, 0);
    // body(i0, i1) over [from, to) in chunks, shared over the threads when k is large.
    const auto chunked = [k](int from, int to, const std::function<void(int, int)>& body) {
        const int chunk = 32, tasks = (to - from + chunk - 1) / chunk;
        auto task = [&](int c) { body(from + c * chunk, std::min(to, from + (c + 1) * chunk)); };
        if (detail::WorthThreads(static_cast<double>(k) * k * 4))
            detail::ParallelFor(tasks, task);
        else
            for (int c = 0; c < tasks; ++c) task(c);
    };
    chunked(0, k, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i)
            if (!solveSecular(k, dl.data(), w.data(), rho, i, roots[i])) failed[i] = 1;
    });
    for (char f : failed)
        if (f) return false;
    // The weights recomputed from the roots (Gu and Eisenstat), so that the
    // vectors come out orthogonal however close the roots are.
    std::vector<double> zh(k);
    chunked(0, k, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            double p = deltaTo(dl.data(), i, roots[i]);
            for (int j = 0; j < k; ++j)
                if (j != i) p *= deltaTo(dl.data(), i, roots[j]) / (dl[i] - dl[j]);
            zh[i] = std::copysign(std::sqrt(std::max(0.0, -p)), w[i]);
        }
    });

    // All values ascending: the roots and the deflated ones.
    struct Out {
        double value;
        int root;  // root index, or -1 - deflated index
    };
    std::vector<Out> out;
    out.reserve(n);
    for (int i = 0; i < k; ++i) out.push_back({dl[roots[i].origin] + roots[i].tau, i});
    for (int t = 0; t < static_cast<int>(deflated.size()); ++t) out.push_back({D[deflated[t]], -1 - t});
    std::stable_sort(out.begin(), out.end(), [](const Out& a, const Out& b) { return a.value < b.value; });
    std::vector<int> rootPos(k);
    for (int p = 0; p < n; ++p)
        if (out[p].root >= 0) rootPos[out[p].root] = p;

    // The old columns in kind order 1, 2, 3, kept and deflated ones apart:
    // the upper rows of kinds 1 and 2, the lower rows of kinds 2 and 3.
    struct ByKind {
        std::vector<int> order;  // position in the kind order -> index into the list
        int first = 0, last = 0;  // how many of kind 1 and of kind 3
    };
    const auto byKind = [&kind](const std::vector<int>& cols) {
        ByKind g;
        for (char want : {1, 2, 3})
            for (int t = 0; t < static_cast<int>(cols.size()); ++t)
                if (kind[cols[t]] == want) g.order.push_back(t);
        for (int c : cols) {
            g.first += kind[c] == 1;
            g.last += kind[c] == 3;
        }
        return g;
    };
    const ByKind keptKinds = byKind(kept), deflatedKinds = byKind(deflated);
    const std::vector<int>& keptOrder = keptKinds.order;
    const int n2 = n - n1, nd = static_cast<int>(deflated.size());
    const int upper = k - keptKinds.last, lowerFrom = keptKinds.first;
    const int e1 = deflatedKinds.first, dUpper = nd - deflatedKinds.last, dLower = nd - e1;
    const std::size_t sizes[4] = {static_cast<std::size_t>(n1) * upper, static_cast<std::size_t>(n2) * (k - lowerFrom),
                                  static_cast<std::size_t>(n1) * dUpper, static_cast<std::size_t>(n2) * dLower};
    const std::size_t need = sizes[0] + sizes[1] + sizes[2] + sizes[3];
    double* A1 = spare_;
    if (need > spareSize_) {
        oldCols_.resize(need);
        A1 = oldCols_.data();
    }
    double* A2 = A1 + sizes[0];
    double* D1 = A2 + sizes[1];
    double* D2 = D1 + sizes[2];
    // rows rows from row r0 of the columns at kind positions [q0, q1) into dst.
    const auto gather = [&](int r0, int rows, const std::vector<int>& cols, const ByKind& g, int q0, int q1, double* dst) {
        for (int r = 0; r < rows; ++r)
            for (int q = q0; q < q1; ++q) dst[static_cast<std::size_t>(r) * (q1 - q0) + q - q0] = z(lo + r0 + r, lo + cols[g.order[q]]);
    };
    gather(0, n1, kept, keptKinds, 0, upper, A1);
    gather(n1, n2, kept, keptKinds, lowerFrom, k, A2);
    gather(0, n1, deflated, deflatedKinds, 0, dUpper, D1);
    gather(n1, n2, deflated, deflatedKinds, e1, nd, D2);
    std::vector<int> deflatedAt(nd);  // index into deflated -> position in the kind order
    for (int q = 0; q < nd; ++q) deflatedAt[deflatedKinds.order[q]] = q;
    std::vector<int> rowOf(k);  // index into kept -> row of U in kind order
    for (int q = 0; q < k; ++q) rowOf[keptOrder[q]] = q;

    for (int p = 0; p < n; ++p) d_[lo + p] = out[p].value;
    for (int p = 0; p < n; ++p)
        if (out[p].root < 0) {
            const int q = deflatedAt[-1 - out[p].root];
            for (int r = 0; r < n1; ++r) z(lo + r, lo + p) = q < dUpper ? D1[static_cast<std::size_t>(r) * dUpper + q] : 0.0;
            for (int r = 0; r < n2; ++r) z(lo + n1 + r, lo + p) = q >= e1 ? D2[static_cast<std::size_t>(r) * dLower + q - e1] : 0.0;
        }
    const std::int64_t start = done_, weight = static_cast<std::int64_t>(n) * n;
    std::vector<double>& U = block_;
    std::vector<double>& C1 = upperOut_;
    std::vector<double>& C2 = lowerOut_;
    for (int i0 = 0; i0 < k; i0 += kRootBlock) {
        const int nb = std::min(kRootBlock, k - i0);
        U.resize(static_cast<std::size_t>(k) * nb);  // every element is written below
        chunked(i0, i0 + nb, [&](int a, int b) {
            for (int i = a; i < b; ++i) {
                double ss = 0.0;
                for (int j = 0; j < k; ++j) {
                    const double v = zh[j] / deltaTo(dl.data(), j, roots[i]);
                    U[static_cast<std::size_t>(rowOf[j]) * nb + i - i0] = v;
                    ss += v * v;
                }
                const double inv = 1.0 / std::sqrt(ss);
                for (int j = 0; j < k; ++j) U[static_cast<std::size_t>(rowOf[j]) * nb + i - i0] *= inv;
            }
        });
        C1.assign(static_cast<std::size_t>(n1) * nb, 0.0);
        C2.assign(static_cast<std::size_t>(n2) * nb, 0.0);
        // Progress points between groups of rows, halfway through the block after the upper rows.
        const auto at = [&](double part) {
            scope.Set(start + static_cast<std::int64_t>(weight * (i0 + nb * part) / std::max(1, k)));
        };
        const std::function<void(int)> upperRows = [&](int rows) { at(0.5 * rows / n1); };
        const std::function<void(int)> lowerRows = [&](int rows) { at(0.5 + 0.5 * rows / n2); };
        if (upper > 0)
            detail::Gemm(n1, nb, upper, A1, upper, false, U.data(), nb, false, C1.data(), nb, false, kProgressRows,
                         &upperRows);
        if (k > lowerFrom)
            detail::Gemm(n2, nb, k - lowerFrom, A2, k - lowerFrom, false, U.data() + static_cast<std::size_t>(lowerFrom) * nb,
                         nb, false, C2.data(), nb, false, kProgressRows, &lowerRows);
        for (int i = i0; i < i0 + nb; ++i) {
            const int col = lo + rootPos[i];
            for (int r = 0; r < n1; ++r) z(lo + r, col) = C1[static_cast<std::size_t>(r) * nb + i - i0];
            for (int r = 0; r < n2; ++r) z(lo + n1 + r, col) = C2[static_cast<std::size_t>(r) * nb + i - i0];
        }
        done_ = start + weight * (i0 + nb) / std::max(1, k);
        scope.Set(done_);
    }
    done_ = start + weight;
    scope.Set(done_);
    return true;
}

// Z becomes Q Z, Q the orthogonal matrix of the reduction's reflectors,
// applied a block at a time in the order accumulate() applies them. u_i is
// held packed (at i(i-1)/2, i elements) and h_i in h[i]; w_i = u_i / h_i as
// the reduction formed it.
void applyReflectors(const double* packed, int n, const double* h, double* z, int ldz, ProgressScope& scope) {
    auto at = [packed](int i, int x) { return packed[static_cast<std::size_t>(i) * (i - 1) / 2 + x]; };
    std::vector<double> ut, wt, r, gram;
    for (int b0 = 0; b0 < n; b0 += kBackBlock) {
        const int b1 = std::min(n, b0 + kBackBlock), m = b1;
        const int k = blockReflectors(b0, b1, h, at, ut, wt);
        if (k > 0) {
            gram.assign(static_cast<std::size_t>(k) * k, 0.0);
            for (int t = 1; t < k; ++t)
                for (int s = 0; s < t; ++s)
                    gram[static_cast<std::size_t>(t) * k + s] =
                        detail::Dot(&ut[static_cast<std::size_t>(t) * m], &wt[static_cast<std::size_t>(s) * m], m);
            // R = U^T Z, then r_t -= (u_t . w_s) r_s for s < t; Z -= W^T R.
            r.assign(static_cast<std::size_t>(k) * n, 0.0);
            detail::Gemm(k, n, m, ut.data(), m, false, z, ldz, false, r.data(), n, false);
            const int chunk = 256, tasks = (n + chunk - 1) / chunk;
            auto solve = [&](int c) {
                const int c0 = c * chunk, len = std::min(n, c0 + chunk) - c0;
                for (int t = 1; t < k; ++t)
                    for (int s = 0; s < t; ++s)
                        detail::SubScaled(&r[static_cast<std::size_t>(t) * n + c0], gram[static_cast<std::size_t>(t) * k + s],
                                          &r[static_cast<std::size_t>(s) * n + c0], len);
            };
            if (detail::WorthThreads(static_cast<double>(k) * k * n))
                detail::ParallelFor(tasks, solve);
            else
                for (int c = 0; c < tasks; ++c) solve(c);
            const std::function<void(int)> onRows = [&](int rows) {
                scope.Set(static_cast<std::int64_t>(b0) * b0 + (static_cast<std::int64_t>(b1) * b1 - b0 * b0) * rows / m);
            };
            detail::Gemm(m, n, k, wt.data(), m, true, r.data(), n, false, z, ldz, true, kProgressRows, &onRows);
        }
        scope.Set(static_cast<std::int64_t>(b1) * b1);
    }
}

}  // namespace

namespace {

constexpr int kReductionShare = 35;  // percent spent in the reduction when the problem is split
constexpr int kSplitShare = 70;      // ... and up to the end of the divide and conquer

// The reflectors' vectors u_i (row i left of the diagonal) moved to the
// front of the storage, packed, freeing the rest for the divide and conquer;
// and back again, with w_i = u_i / h_i above the diagonal and the diagonal
// as it was, for accumulate().
void packReflectors(double* a, int n) {
    for (int i = 1; i < n; ++i)
        std::memmove(a + static_cast<std::size_t>(i) * (i - 1) / 2, a + static_cast<std::size_t>(i) * n, sizeof(double) * i);
}
void unpackReflectors(double* a, int n, const double* h, const double* diagonal) {
    for (int i = n - 1; i >= 1; --i)
        std::memmove(a + static_cast<std::size_t>(i) * n, a + static_cast<std::size_t>(i) * (i - 1) / 2, sizeof(double) * i);
    for (int i = 0; i < n; ++i) {
        a[static_cast<std::size_t>(i) * n + i] = diagonal[i];
        for (int x = 0; x < i; ++x) a[static_cast<std::size_t>(x) * n + i] = a[static_cast<std::size_t>(i) * n + x] / h[i];
    }
}

// The decomposition of a reduced matrix (work holding the reflectors, d the
// h_i and e the sub-diagonal as the reduction leaves them) by divide and
// conquer, the reflectors applied to its eigenvectors afterwards. Returns
// false, with work, d and e as they were, when an iteration does not converge.
bool splitDecompose(Tmatrix& work, int n, TVect& d, const TVect& e, Tmatrix& E, ProgressScope& scope) {
    double* dd = d.data();
    double* a = work.data();
    const std::vector<double> h(dd, dd + n);
    std::vector<double> diagonal(n), off(n, 0.0);
    for (int i = 0; i < n; ++i) diagonal[i] = a[static_cast<std::size_t>(i) * n + i];
    for (int i = 0; i + 1 < n; ++i) off[i] = e.data()[i + 1];
    std::copy(diagonal.begin(), diagonal.end(), dd);
    packReflectors(a, n);
    const std::size_t packedSize = static_cast<std::size_t>(n) * (n - 1) / 2;
    bool finite = true;
    for (int i = 0; i < n; ++i) finite = finite && std::isfinite(dd[i]) && std::isfinite(off[i]);
    // The eigenvectors go straight into E when it is plain row-major storage.
    const bool inPlace = !IsPacked(E.kind());
    std::vector<double> own;
    if (!inPlace) own.resize(static_cast<std::size_t>(n) * n);
    double* z = inPlace ? E.data() : own.data();
    const int ldz = inPlace ? E.nCols() : n;
    bool ok = false;
    if (finite) {
        ProgressScope dcScope(scope.Steps(kReductionShare, kSplitShare), DivideAndConquer::units(n));
        ok = DivideAndConquer(dd, off.data(), n, z, ldz, a + packedSize, static_cast<std::size_t>(n) * n - packedSize)
                 .run(dcScope);
    }
    if (!ok) {
        unpackReflectors(a, n, h.data(), diagonal.data());
        std::copy(h.begin(), h.end(), dd);
        return false;
    }
    {
        ProgressScope backScope(scope.Steps(kSplitShare, 100), static_cast<std::int64_t>(n) * n);
        applyReflectors(a, n, h.data(), z, ldz, backScope);
    }
    // Ascending to descending.
    std::reverse(dd, dd + n);
    for (int i = 0; i < n; ++i) std::reverse(z + static_cast<std::size_t>(i) * ldz, z + static_cast<std::size_t>(i) * ldz + n);
    if (!inPlace)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) E.Putij(i + 1, j + 1, own[static_cast<std::size_t>(i) * n + j]);
    return true;
}

void eigenDecompose(int n, const Tmatrix& S, Tmatrix& E, TVect& lambda, bool blocked, ProgressSpan progress) {
    detail::RequireGet(S, n, n);
    if (n <= 0) return;
    detail::RequirePut(lambda, n);
    detail::RequirePut(E, n, n);
    Tmatrix work("Bending energy matrix", Tkind::dSymmetric, n, n);
    {
        const detail::FullRead s(S);
        for (int i = 0; i < n; ++i)
            std::copy_n(s.data() + static_cast<std::size_t>(i) * s.ld(), n, work.data() + static_cast<std::size_t>(i) * n);
    }
    TVect e(n);
    ProgressScope scope(progress, 100);
    int qlFrom = kTridiagonalShare;
    if (blocked && n >= kDivideFrom) {
        {
            ProgressScope reduction(scope.Steps(0, kReductionShare), static_cast<std::int64_t>(n) * n);
            reduceBlocked(work.data(), n, n, lambda.data(), e.data(), reduction);
        }
        if (splitDecompose(work, n, lambda, e, E, scope)) return;
        accumulate(work.data(), n, n, lambda.data());
        qlFrom = kSplitShare;
    } else {
        tridiagonalize(work, n, lambda, e, blocked, scope.Steps(0, kTridiagonalShare));
    }
    TridiagonalQL(lambda, e, n, work, scope.Steps(qlFrom, 100));
    TiVect index(n);
    for (int i = 0; i < n; ++i) index.data()[i] = i + 1;
    SortDescending(lambda, index, n);
    const std::int32_t* ix = index.data();
    const double* w = work.data();
    if (IsPacked(E.kind())) {
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j) E.Putij(k + 1, j + 1, w[static_cast<std::size_t>(k) * n + ix[j] - 1]);
        return;
    }
    for (int k = 0; k < n; ++k) {
        const double* src = w + static_cast<std::size_t>(k) * n;
        double* dst = E.data() + static_cast<std::size_t>(k) * E.nCols();
        for (int j = 0; j < n; ++j) dst[j] = src[ix[j] - 1];
    }
}

}  // namespace

void EigenDecompose(int n, const Tmatrix& S, Tmatrix& E, TVect& lambda, ProgressSpan progress) {
    eigenDecompose(n, S, E, lambda, true, progress);
}

namespace detail {
void EigenDecomposeUnblocked(int n, const Tmatrix& S, Tmatrix& E, TVect& lambda) {
    eigenDecompose(n, S, E, lambda, false, {});
}
}  // namespace detail

}  // namespace vek
