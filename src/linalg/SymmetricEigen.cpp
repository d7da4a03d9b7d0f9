#include "SymmetricEigen.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <iostream>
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
    auto block = [&](int b) {
        const int r0 = b * kSymvRows, r1 = std::min(len, r0 + kSymvRows);
        double* part = blocks == 1 ? p : partial + static_cast<std::size_t>(b) * len;
        std::fill_n(part, r1, 0.0);
        for (int j = r0; j < r1; ++j) part[j] += rowKernel(a + static_cast<std::size_t>(j) * lda, u, u[j], part, j);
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

// Turns the reflectors left by the reduction into the orthogonal matrix, with
// d[i] receiving the diagonal. Reflector i maps the leading i x i block Q to
// Q - w (u^T Q); consecutive reflectors are applied together through
// matrix products.
void accumulate(double* a, int lda, int n, double* d) {
    auto at = [a, lda](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * lda + j]; };
    std::vector<double> ut, wt, r;
    std::vector<int> active;
    for (int b0 = 0; b0 < n; b0 += kReflectorBlock) {
        const int b1 = std::min(n, b0 + kReflectorBlock);
        const int m = b1;  // reflectors of this block act on rows 0..b1-2
        active.clear();
        for (int i = b0; i < b1; ++i)
            if (d[i] != 0.0) active.push_back(i);
        const int k = static_cast<int>(active.size());
        ut.assign(static_cast<std::size_t>(k) * m, 0.0);
        wt.assign(static_cast<std::size_t>(k) * m, 0.0);
        for (int t = 0; t < k; ++t) {
            const int i = active[t];
            for (int x = 0; x < i; ++x) {
                ut[static_cast<std::size_t>(t) * m + x] = at(i, x);
                wt[static_cast<std::size_t>(t) * m + x] = at(x, i);
            }
        }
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

void TridiagonalQL(TVect& d, TVect& e, int n, Tmatrix& Z, ProgressSpan progress) {
    if (n < 2) return;
    detail::RequirePut(d, n);
    detail::RequirePut(e, n);
    detail::RequireFullStorage(Z, "TridiagonalQL");
    detail::RequireGet(Z, n, n);
    double* dd = d.data();
    double* ee = e.data();
    RotationLog log(Z.data(), Z.nCols(), n);

    for (int i = 1; i < n; ++i) ee[i - 1] = ee[i];
    ee[n - 1] = 0.0;
    ProgressScope scope(progress, n);
    for (int l = 0; l < n; ++l) {
        scope.Set(l);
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
                std::cerr << "problem in computation - solution does not converge" << std::endl;
                return;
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
    scope.Set(n);
}

namespace {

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
    tridiagonalize(work, n, lambda, e, blocked, scope.Steps(0, kTridiagonalShare));
    TridiagonalQL(lambda, e, n, work, scope.Steps(kTridiagonalShare, 100));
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
