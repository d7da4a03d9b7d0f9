// Two-stage reduction of a symmetric matrix to tridiagonal form, for large
// orders: first to a band of b sub-diagonals by blocks of reflectors, whose
// work is nearly all matrix products; then the band to tridiagonal form by
// chasing bulges down it, on a small band store, sweeps following each
// other a few steps apart over the threads. And the two stages'
// reflectors applied to the eigenvectors of the tridiagonal matrix.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "Gemm.h"
#include "SymmetricEigenInternal.h"
#include "Threads.h"

namespace vek {

namespace {

constexpr int kChunkRows = 128;  // rows per task of the passes over a panel's reflectors
constexpr int kQRRows = 512;     // rows per task, and per partial sum, of a panel's column-by-column work

void forTasks(int tasks, double work, const std::function<void(int)>& body) {
    if (tasks > 1 && WorthThreads(work))
        ParallelFor(tasks, body, work);
    else
        for (int t = 0; t < tasks; ++t) body(t);
}

// The same for the passes of a panel, one a column: they are short, but
// the whole reduction waits on them.
void forPanelTasks(int tasks, double work, const std::function<void(int)>& body) {
    if (tasks > 1 && work >= 2.0e5)
        ParallelFor(tasks, body, work);
    else
        for (int t = 0; t < tasks; ++t) body(t);
}

// The band's kernels are inlined into forms compiled for each instruction set.
#define VEK_INLINE inline __attribute__((always_inline))

// The reflector H = I - tau v v^T (v[0] = 1) with H x = (beta, 0, ..., 0):
// x (len entries) becomes v, the return value is tau and beta goes to *beta.
// tau = 0 (H = I) when x has nothing below its first entry.
VEK_INLINE double makeReflector(double* x, int len, double* beta) {
    double rest = 0.0;
    for (int i = 1; i < len; ++i) rest += x[i] * x[i];
    const double alpha = x[0];
    if (rest == 0.0) {
        *beta = alpha;
        x[0] = 1.0;
        return 0.0;
    }
    const double b = -std::copysign(std::sqrt(alpha * alpha + rest), alpha);
    const double scale = 1.0 / (alpha - b);
    for (int i = 1; i < len; ++i) x[i] *= scale;
    x[0] = 1.0;
    *beta = b;
    return (b - alpha) / b;
}

// ---- Stage 1: dense to band --------------------------------------------------

// Householder QR of the panel rows [s, n) x columns [j, j + cols) of a
// (row stride lda), column by column, for its first w columns: the
// reflector of column c acts on rows s + c .. n-1 of all the panel's
// columns. Each column's sums over the rows are taken in fixed chunks of
// rows and added in chunk order, so the threads do not change them; one
// job a column, which applies the column's reflector to the columns right
// of it and takes the next column's sums.
void panelQR(double* a, int lda, int n, int s, int j, int cols, int w, double* tau) {
    const int m = n - s, chunks = (m + kQRRows - 1) / kQRRows, stride = cols;
    auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r) * lda + j + c]; };
    std::vector<double> part(static_cast<std::size_t>(chunks) * stride);
    // Sums for column c over its rows below the first: part[0] = x.x, part[c'] = x.y_c'.
    auto sums = [&](int t, int c) {
        double* p = &part[static_cast<std::size_t>(t) * stride];
        std::fill_n(p, stride, 0.0);
        const int r0 = std::max(s + t * kQRRows, s + c + 1), r1 = std::min(n, s + (t + 1) * kQRRows);
        for (int r = r0; r < r1; ++r) {
            const double* row = &at(r, 0);
            const double x = row[c];
            p[0] += x * x;
            for (int q = c + 1; q < cols; ++q) p[q] += x * row[q];
        }
    };
    forPanelTasks(chunks, 2.0 * m * cols, [&](int t) { sums(t, 0); });
    std::vector<double> f(cols);
    for (int c = 0; c < w; ++c) {
        double rest = 0.0;
        for (int t = 0; t < chunks; ++t) rest += part[static_cast<std::size_t>(t) * stride];
        const int top = s + c;
        const double alpha = at(top, c);
        double beta = alpha, scale = 0.0;
        tau[c] = 0.0;
        if (rest != 0.0) {
            beta = -std::copysign(std::sqrt(alpha * alpha + rest), alpha);
            scale = 1.0 / (alpha - beta);
            tau[c] = (beta - alpha) / beta;
            // v.y for the columns right of c: the first row's y plus the scaled sums.
            for (int q = c + 1; q < cols; ++q) {
                double xy = 0.0;
                for (int t = 0; t < chunks; ++t) xy += part[static_cast<std::size_t>(t) * stride + q];
                f[q] = tau[c] * (at(top, q) + scale * xy);
            }
        }
        const double tc = tau[c];
        forPanelTasks(chunks, 4.0 * (n - top) * (cols - c), [&](int t) {
            const int r0 = std::max(s + t * kQRRows, top), r1 = std::min(n, s + (t + 1) * kQRRows);
            if (tc != 0.0)
                for (int r = r0; r < r1; ++r) {
                    double* row = &at(r, 0);
                    double v = 1.0;
                    if (r == top) {
                        row[c] = beta;
                    } else {
                        v = row[c] * scale;
                        row[c] = v;
                    }
                    for (int q = c + 1; q < cols; ++q) row[q] -= f[q] * v;
                }
            if (c + 1 < w) sums(t, c + 1);
        });
    }
}

}  // namespace

namespace detail {

int BandPanels(int n, int b) {
    int panels = 0;
    for (int j = 0; n - (j + b) >= 2; j += b) ++panels;
    return panels;
}

void MirrorLower(double* a, int lda, int n) {
    // Blocks of rows and columns, so that the columns read stay in the cache.
    constexpr int kTile = 64;
    const int tiles = (n + kTile - 1) / kTile;
    forTasks(tiles, 8.0 * n * n / 2, [&](int t) {
        const int c0 = t * kTile, c1 = std::min(n, c0 + kTile);
        for (int r0 = 0; r0 < c1; r0 += kTile)
            for (int c = c0; c < c1; ++c)
                for (int r = r0; r < std::min(c, r0 + kTile); ++r)
                    a[static_cast<std::size_t>(r) * lda + c] = a[static_cast<std::size_t>(c) * lda + r];
    });
}

std::int64_t BandReductionUnits(int n, int b) {
    std::int64_t units = 0;
    for (int j = 0; n - (j + b) >= 2; j += b) units += static_cast<std::int64_t>(n - j - b) * (n - j - b);
    return std::max<std::int64_t>(units, 1);
}

void ReduceToBand(double* a, int lda, int n, int b, double* t, ProgressScope& scope) {
    auto A = [&](int r, int c) { return a + static_cast<std::size_t>(r) * lda + c; };
    // VW holds [V W] row by row and WV [W V]: the update is one product.
    std::vector<double> VW, WV, Y, tau(b), next(b), G(static_cast<std::size_t>(b) * b),
        M(static_cast<std::size_t>(b) * b);
    std::int64_t done = 0;
    if (n - b >= 2) panelQR(a, lda, n, b, 0, b, std::min(b, n - b - 1), tau.data());
    for (int j = 0, p = 0; n - (j + b) >= 2; j += b, ++p) {
        const int s = j + b, m = n - s, w = std::min(b, m - 1), w2 = 2 * w;
        // The panel's reflectors as an explicit unit lower trapezoid V (m x w).
        VW.resize(static_cast<std::size_t>(m) * w2);
        WV.resize(static_cast<std::size_t>(m) * w2);
        double *V = VW.data(), *W = VW.data() + w;
        const int rowTasks = (m + kChunkRows - 1) / kChunkRows;
        forPanelTasks(rowTasks, 2.0 * m * w2, [&](int q) {
            for (int r = q * kChunkRows; r < std::min(m, (q + 1) * kChunkRows); ++r) {
                double* v = V + static_cast<std::size_t>(r) * w2;
                for (int c = 0; c < w; ++c) v[c] = c < r ? *A(s + r, j + c) : c == r ? 1.0 : 0.0;
                std::copy_n(v, w, &WV[static_cast<std::size_t>(r) * w2 + w]);
            }
        });
        // T (w x w, upper): Q = I - V T V^T, from G = V^T V.
        double* T = t + static_cast<std::size_t>(p) * b * b;
        std::fill_n(T, static_cast<std::size_t>(b) * b, 0.0);
        std::fill(G.begin(), G.end(), 0.0);
        Gemm(w, w, m, V, w2, true, V, w2, false, G.data(), w, false);
        for (int c = 0; c < w; ++c) {
            T[c * b + c] = tau[c];
            for (int r = 0; r < c; ++r) {
                double sum = 0.0;
                for (int q = r; q < c; ++q) sum += T[r * b + q] * G[static_cast<std::size_t>(q) * w + c];
                T[r * b + c] = -tau[c] * sum;
            }
        }
        // Y = A22 V, X = Y T, then W = X - V (T^T V^T X) / 2; A22 is kept
        // whole (both triangles), so that A22 -= V W^T + W V^T is one
        // product of [V W] and [W V]^T.
        double* a22 = A(s, s);
        Y.resize(static_cast<std::size_t>(m) * w);
        GemmSet(m, w, m, a22, lda, true, V, w2, false, Y.data(), w);
        GemmSet(m, w, w, Y.data(), w, false, T, b, false, W, w2);
        std::fill(G.begin(), G.end(), 0.0);
        Gemm(w, w, m, V, w2, true, W, w2, false, G.data(), w, false);
        for (int r = 0; r < w; ++r)
            for (int c = 0; c < w; ++c) {
                double sum = 0.0;
                for (int q = 0; q <= r; ++q) sum += T[q * b + r] * G[static_cast<std::size_t>(q) * w + c];
                M[static_cast<std::size_t>(r) * w + c] = 0.5 * sum;
            }
        Gemm(m, w, w, V, w2, false, M.data(), w, false, W, w2, true);
        forPanelTasks(rowTasks, 2.0 * m * w, [&](int q) {
            for (int r = q * kChunkRows; r < std::min(m, (q + 1) * kChunkRows); ++r)
                std::copy_n(W + static_cast<std::size_t>(r) * w2, w, &WV[static_cast<std::size_t>(r) * w2]);
        });
        const int m2 = m - b;  // rows of the next panel's trailing matrix
        if (m2 < 2) {
            Gemm(m, m, w2, VW.data(), w2, false, WV.data(), w2, true, a22, lda, true);
        } else {
            // The next panel's columns first; then its factorisation (one
            // task) beside the rest of the update: the trailing matrix of
            // the next panel (rows above it, transposed panel, are not
            // needed again), in tiles.
            Gemm(m, b, w2, VW.data(), w2, false, WV.data(), w2, true, a22, lda, true);
            constexpr int kTileRows = 256, kTileCols = 1024;
            const int rt = (m2 + kTileRows - 1) / kTileRows, ct = (m2 + kTileCols - 1) / kTileCols;
            const std::size_t off = static_cast<std::size_t>(b) * w2;
            ParallelFor(
                1 + rt * ct,
                [&](int task) {
                    if (task == 0) {
                        panelQR(a, lda, n, s + b, s, b, std::min(b, m2 - 1), next.data());
                        return;
                    }
                    const int r0 = (task - 1) / ct * kTileRows, c0 = (task - 1) % ct * kTileCols;
                    const int rows = std::min(kTileRows, m2 - r0), cols = std::min(kTileCols, m2 - c0);
                    Gemm(rows, cols, w2, VW.data() + off + static_cast<std::size_t>(r0) * w2, w2, false,
                         WV.data() + off + static_cast<std::size_t>(c0) * w2, w2, true, A(s + b + r0, s + b + c0), lda,
                         true);
                },
                2.0 * m2 * m2 * w2);
            std::swap(tau, next);
        }
        done += static_cast<std::int64_t>(m) * m;
        scope.Set(done);
    }
}

void ApplyBandReflectors(const double* a, int lda, int n, int b, const double* t, double* z, int ldz,
                         ProgressScope& scope) {
    // Panels together, kBackPanels at a time (from the last): their
    // reflectors form one block I - V T V^T, T recomputed from the panels'
    // factors (their diagonals) and V^T V, so that the products are wide.
    // Up to eight panels, fewer where their store would be large beside Z;
    // Z is taken kBackCols columns at a time.
    constexpr int kBackCols = 512;
    const int kBackPanels = std::clamp(n / (12 * b), 1, 8);
    const int panels = BandPanels(n, b);
    std::vector<double> V, G, T, R, R2;
    std::int64_t done = 0;
    for (int p1 = panels; p1 > 0; p1 -= kBackPanels) {
        const int p0 = std::max(0, p1 - kBackPanels);
        const int s = p0 * b + b, m = n - s;
        // Column offsets of the panels in V.
        std::vector<int> first(p1 - p0 + 1, 0);
        for (int p = p0; p < p1; ++p) first[p - p0 + 1] = first[p - p0] + std::min(b, n - (p * b + b) - 1);
        const int k = first.back();
        V.resize(static_cast<std::size_t>(m) * k);
        const int rowTasks = (m + kChunkRows - 1) / kChunkRows;
        forTasks(rowTasks, 8.0 * m * k, [&](int q) {
            for (int r = s + q * kChunkRows; r < std::min(n, s + (q + 1) * kChunkRows); ++r) {
                double* v = &V[static_cast<std::size_t>(r - s) * k];
                for (int p = p0; p < p1; ++p) {
                    const int j = p * b, sp = j + b, w = first[p - p0 + 1] - first[p - p0];
                    double* vp = v + first[p - p0];
                    for (int c = 0; c < w; ++c)
                        vp[c] = c < r - sp ? a[static_cast<std::size_t>(r) * lda + j + c] : c == r - sp ? 1.0 : 0.0;
                }
            }
        });
        G.assign(static_cast<std::size_t>(k) * k, 0.0);
        Gemm(k, k, m, V.data(), k, true, V.data(), k, false, G.data(), k, false);
        // T block column by block column: the panels' own factors on the
        // diagonal, T[0:J0, J] = -T[0:J0, 0:J0] G[0:J0, J] T_J above them.
        T.assign(static_cast<std::size_t>(k) * k, 0.0);
        std::vector<double> gt;
        for (int p = p0; p < p1; ++p) {
            const int J0 = first[p - p0], jw = first[p - p0 + 1] - J0;
            const double* Tp = t + static_cast<std::size_t>(p) * b * b;
            for (int r = 0; r < jw; ++r)
                for (int c = 0; c < jw; ++c) T[static_cast<std::size_t>(J0 + r) * k + J0 + c] = Tp[r * b + c];
            if (J0 == 0) continue;
            // gt = G[0:J0, J] T_J, then T[0:J0, J] = -T[0:J0, 0:J0] gt.
            gt.resize(static_cast<std::size_t>(J0) * jw);
            GemmSet(J0, jw, jw, &G[J0], k, false, Tp, b, false, gt.data(), jw);
            Gemm(J0, jw, J0, T.data(), k, false, gt.data(), jw, false, &T[J0], k, true);
        }
        double* zs = z + static_cast<std::size_t>(s) * ldz;
        const int cw = std::min(n, kBackCols);
        R.resize(static_cast<std::size_t>(k) * cw);
        R2.resize(static_cast<std::size_t>(k) * cw);
        for (int c0 = 0; c0 < n; c0 += cw) {
            const int cols = std::min(cw, n - c0);
            GemmSet(k, cols, m, V.data(), k, true, zs + c0, ldz, false, R.data(), cols);
            GemmSet(k, cols, k, T.data(), k, false, R.data(), cols, false, R2.data(), cols);
            Gemm(m, cols, k, V.data(), k, false, R2.data(), cols, false, zs + c0, ldz, true);
        }
        for (int p = p0; p < p1; ++p) done += static_cast<std::int64_t>(n - p * b - b) * (n - p * b - b);
        scope.Set(done);
    }
}

}  // namespace detail

// ---- Stage 2: band to tridiagonal ---------------------------------------------

namespace {

// The lower band of b sub-diagonals with room for a bulge of as many more:
// row r holds columns r - 2b .. r.
class Band {
public:
    Band(int n, int b) : n_(n), b_(b), w_(2 * b + 1), a_(static_cast<std::size_t>(n) * w_, 0.0) {}
    double& at(int r, int c) { return a_[static_cast<std::size_t>(r) * w_ + (c - r + 2 * b_)]; }
    int n() const { return n_; }
    int b() const { return b_; }

private:
    int n_, b_, w_;
    std::vector<double> a_;
};

// Two-sided H D H on the symmetric len x len block of the band at rows and
// columns [r0, r0 + len), held whole in d (row stride len).
VEK_INLINE void twoSided(double* d, int len, const double* v, double tau, double* p) {
    if (tau == 0.0) return;
    double pv = 0.0;
    for (int i = 0; i < len; ++i) {
        double sum = 0.0;
        const double* row = d + static_cast<std::size_t>(i) * len;
        for (int j = 0; j < len; ++j) sum += row[j] * v[j];
        p[i] = tau * sum;
        pv += p[i] * v[i];
    }
    const double alpha = -0.5 * tau * pv;
    for (int i = 0; i < len; ++i) p[i] += alpha * v[i];
    for (int i = 0; i < len; ++i) {
        double* row = d + static_cast<std::size_t>(i) * len;
        for (int j = 0; j < len; ++j) row[j] -= v[i] * p[j] + p[i] * v[j];
    }
}

VEK_INLINE void loadSymmetric(Band& B, int r0, int len, double* d) {
    for (int i = 0; i < len; ++i)
        for (int j = 0; j <= i; ++j)
            d[static_cast<std::size_t>(i) * len + j] = d[static_cast<std::size_t>(j) * len + i] = B.at(r0 + i, r0 + j);
}
VEK_INLINE void storeLower(Band& B, int r0, int len, const double* d) {
    for (int i = 0; i < len; ++i)
        for (int j = 0; j <= i; ++j) B.at(r0 + i, r0 + j) = d[static_cast<std::size_t>(i) * len + j];
}

// What the sweeps of one band reduction share.
struct Chase {
    Band& band;
    int n, b;
    const std::int64_t* offset;
    double* taus;
    double* q;
    int ldq;
    std::atomic<int>* done;
};

// Sweep st of the bulge chasing: the reflectors of its steps, each step
// once the sweep before has done the next one.
VEK_INLINE void sweepBody(const Chase& ch, int st) {
    Band& band = ch.band;
    const int n = ch.n, b = ch.b;
    const std::int64_t* offset = ch.offset;
    double* taus = ch.taus;
    double* q = ch.q;
    const int ldq = ch.ldq;
    std::atomic<int>* done = ch.done;
    const int steps = detail::BulgeSteps(n, b, st);
    thread_local std::vector<double> blk, dia, p, v;
    blk.resize(static_cast<std::size_t>(b) * b);
    dia.resize(static_cast<std::size_t>(b) * b);
    p.resize(b);
    v.resize(b);
    double* tau = taus + offset[st];
    double* store = q + static_cast<std::size_t>(st) * ldq;  // row st right of the diagonal
    int r0 = st + 1, len = std::min(b, n - r0);
    for (int k = 0; k < steps; ++k) {
        if (st > 0) {
            std::atomic<int>& before = done[st - 1];
            for (int spins = 0; before.load(std::memory_order_acquire) < k + 2; ++spins) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
                if (spins > 256) std::this_thread::yield();
            }
        }
        double beta = 0.0;
        if (k == 0) {
            // The column st below its sub-diagonal.
            for (int i = 0; i < len; ++i) v[i] = band.at(r0 + i, st);
            tau[0] = makeReflector(v.data(), len, &beta);
            band.at(r0, st) = beta;
            for (int i = 1; i < len; ++i) band.at(r0 + i, st) = 0.0;
        } else {
            // The block below the last one: times the last reflector from
            // the right (the bulge), then its first column annihilated.
            const int r1 = r0 + len, blen = std::min(b, n - r1);
            double* B = blk.data();
            for (int i = 0; i < blen; ++i)
                for (int c = 0; c < len; ++c) B[i * len + c] = band.at(r1 + i, r0 + c);
            const double tp = tau[k - 1];
            if (tp != 0.0)
                for (int i = 0; i < blen; ++i) {
                    double* row = B + i * len;
                    double sum = 0.0;
                    for (int c = 0; c < len; ++c) sum += row[c] * v[c];
                    sum *= tp;
                    for (int c = 0; c < len; ++c) row[c] -= sum * v[c];
                }
            for (int i = 0; i < blen; ++i) p[i] = B[i * len];
            const double tn = makeReflector(p.data(), blen, &beta);
            std::copy_n(p.data(), blen, v.data());
            tau[k] = tn;
            B[0] = beta;
            for (int i = 1; i < blen; ++i) B[i * len] = 0.0;
            if (tn != 0.0)
                for (int c = 1; c < len; ++c) {
                    double sum = 0.0;
                    for (int i = 0; i < blen; ++i) sum += v[i] * B[i * len + c];
                    sum *= tn;
                    for (int i = 0; i < blen; ++i) B[i * len + c] -= sum * v[i];
                }
            for (int i = 0; i < blen; ++i)
                for (int c = 0; c < len; ++c) band.at(r1 + i, r0 + c) = B[i * len + c];
            r0 = r1;
            len = blen;
        }
        std::copy_n(v.data(), len, store + r0);
        if (tau[k] != 0.0) {
            loadSymmetric(band, r0, len, dia.data());
            twoSided(dia.data(), len, v.data(), tau[k], p.data());
            storeLower(band, r0, len, dia.data());
        }
        done[st].store(k + 1, std::memory_order_release);
    }
    done[st].store(INT_MAX, std::memory_order_release);
}

__attribute__((target("avx512f"))) void sweepWide(const Chase& ch, int st) { sweepBody(ch, st); }
__attribute__((target("avx2"))) void sweepVector(const Chase& ch, int st) { sweepBody(ch, st); }
void sweepPortable(const Chase& ch, int st) { sweepBody(ch, st); }

}  // namespace

namespace detail {

int BulgeSteps(int n, int b, int sweep) { return (n - 1 - sweep + b - 1) / b; }

void BandToTridiagonal(const double* a, int lda, int n, int b, double* d, double* e, double* q, int ldq, double* taus,
                       ProgressSpan progress) {
    Band band(n, b);
    for (int r = 0; r < n; ++r)
        for (int c = std::max(0, r - b); c <= r; ++c) band.at(r, c) = a[static_cast<std::size_t>(r) * lda + c];
    std::vector<std::int64_t> offset(std::max(n - 1, 1) + 1, 0);
    for (int st = 0; st + 1 < n; ++st) offset[st + 1] = offset[st] + BulgeSteps(n, b, st);
    // Steps of each sweep done (INT_MAX once all are). A sweep's step k
    // works on rows that the sweep before it touches up to its step k+1.
    std::vector<std::atomic<int>> done(std::max(n - 1, 1));
    for (auto& x : done) x.store(0, std::memory_order_relaxed);
    const Chase chase{band, n, b, offset.data(), taus, q, ldq, done.data()};
    void (*sweep)(const Chase&, int) = UseWideKernels() ? sweepWide : UseVectorKernels() ? sweepVector : sweepPortable;
    // Sweeps in parts of consecutive ones, for progress points between them
    // (a part's first sweeps find the sweeps before them done).
    const int sweeps = n - 1, parts = std::clamp(sweeps / 128, 1, 64);
    std::int64_t total = 0;
    for (int st = 0; st < sweeps; ++st) total += BulgeSteps(n, b, st);
    ProgressScope scope(progress, std::max<std::int64_t>(total, 1));
    std::int64_t doneSteps = 0;
    for (int part = 0; part < parts; ++part) {
        const int s0 = static_cast<int>(static_cast<std::int64_t>(sweeps) * part / parts);
        const int s1 = static_cast<int>(static_cast<std::int64_t>(sweeps) * (part + 1) / parts);
        if (s1 > s0)
            ParallelFor(
                s1 - s0, [&](int t) { sweep(chase, s0 + t); }, 8.0 * (s1 - s0) * (n - s0) * b);
        for (int st = s0; st < s1; ++st) doneSteps += BulgeSteps(n, b, st);
        scope.Set(doneSteps);
    }
    for (int i = 0; i < n; ++i) d[i] = band.at(i, i);
    for (int i = 0; i + 1 < n; ++i) e[i] = band.at(i + 1, i);
    if (n > 0) e[n - 1] = 0.0;
}

}  // namespace detail

namespace {

// H = I - tau v v^T on rows [r0, r0 + len) of the columns [c0, c1) of Z.
void applyReflectorPortable(const double* v, double tau, int len, double* z, int ldz, int r0, int c0, int c1,
                            double* w) {
    const int cols = c1 - c0;
    std::fill_n(w, cols, 0.0);
    for (int i = 0; i < len; ++i) {
        const double* row = z + static_cast<std::size_t>(r0 + i) * ldz + c0;
        const double vi = v[i];
        for (int c = 0; c < cols; ++c) w[c] += vi * row[c];
    }
    for (int i = 0; i < len; ++i) {
        double* row = z + static_cast<std::size_t>(r0 + i) * ldz + c0;
        const double tv = tau * v[i];
        for (int c = 0; c < cols; ++c) row[c] -= tv * w[c];
    }
}

// The same with fused multiply-adds on 32 columns (four lane groups of
// eight, the last ones masked): every column gets the same operations.
// The sums over the rows alternate between two sets of accumulators, which
// are added at the end.
__attribute__((target("avx512f"))) void applyReflectorWide(const double* v, double tau, int len, double* z, int ldz,
                                                           int r0, int c0, int c1, double*) {
    const int cols = c1 - c0;
    __mmask8 mask[4];
    for (int g = 0; g < 4; ++g) {
        const int left = std::clamp(cols - 8 * g, 0, 8);
        mask[g] = static_cast<__mmask8>((1u << left) - 1);
    }
    const double* zr = z + static_cast<std::size_t>(r0) * ldz + c0;
    __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    int i = 0;
    for (; i + 1 < len; i += 2) {
        const double* x = zr + static_cast<std::size_t>(i) * ldz;
        const double* y = x + ldz;
        const __m512d vx = _mm512_set1_pd(v[i]), vy = _mm512_set1_pd(v[i + 1]);
        a0 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[0], x), a0);
        a1 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[1], x + 8), a1);
        a2 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[2], x + 16), a2);
        a3 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[3], x + 24), a3);
        b0 = _mm512_fmadd_pd(vy, _mm512_maskz_loadu_pd(mask[0], y), b0);
        b1 = _mm512_fmadd_pd(vy, _mm512_maskz_loadu_pd(mask[1], y + 8), b1);
        b2 = _mm512_fmadd_pd(vy, _mm512_maskz_loadu_pd(mask[2], y + 16), b2);
        b3 = _mm512_fmadd_pd(vy, _mm512_maskz_loadu_pd(mask[3], y + 24), b3);
    }
    if (i < len) {
        const double* x = zr + static_cast<std::size_t>(i) * ldz;
        const __m512d vx = _mm512_set1_pd(v[i]);
        a0 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[0], x), a0);
        a1 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[1], x + 8), a1);
        a2 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[2], x + 16), a2);
        a3 = _mm512_fmadd_pd(vx, _mm512_maskz_loadu_pd(mask[3], x + 24), a3);
    }
    const __m512d t = _mm512_set1_pd(tau);
    const __m512d w0 = _mm512_mul_pd(t, _mm512_add_pd(a0, b0)), w1 = _mm512_mul_pd(t, _mm512_add_pd(a1, b1));
    const __m512d w2 = _mm512_mul_pd(t, _mm512_add_pd(a2, b2)), w3 = _mm512_mul_pd(t, _mm512_add_pd(a3, b3));
    for (i = 0; i < len; ++i) {
        double* x = const_cast<double*>(zr) + static_cast<std::size_t>(i) * ldz;
        const __m512d vi = _mm512_set1_pd(v[i]);
        _mm512_mask_storeu_pd(x, mask[0], _mm512_fnmadd_pd(vi, w0, _mm512_maskz_loadu_pd(mask[0], x)));
        _mm512_mask_storeu_pd(x + 8, mask[1], _mm512_fnmadd_pd(vi, w1, _mm512_maskz_loadu_pd(mask[1], x + 8)));
        _mm512_mask_storeu_pd(x + 16, mask[2], _mm512_fnmadd_pd(vi, w2, _mm512_maskz_loadu_pd(mask[2], x + 16)));
        _mm512_mask_storeu_pd(x + 24, mask[3], _mm512_fnmadd_pd(vi, w3, _mm512_maskz_loadu_pd(mask[3], x + 24)));
    }
}

// Two reflectors of neighbouring sweeps on 32 columns of Z (row stride
// ldz, from row r) in one pass: H1 (v1 on rows r+1 .. r+len1, factor t1)
// first, then H2 (v2 on rows r .. r+len2-1), len1 <= len2 <= len1 + 1.
// With u the vectors on the rows r .. r+len1 and w = u^T Z:
// H2 H1 Z = Z - u1 y1^T - u2 y2^T, y1 = t1 w1, y2 = t2 (w2 - (u2.u1) y1).
template <bool Full>
__attribute__((target("avx512f"))) inline void applyPairWideT(const double* v1, int len1, double t1, const double* v2,
                                                              int len2, double t2, double u21, double* zr, int ldz,
                                                              int cols) {
    __mmask8 m0 = 0xff, m1 = 0xff, m2 = 0xff, m3 = 0xff;
    if (!Full) {
        m0 = static_cast<__mmask8>((1u << std::clamp(cols, 0, 8)) - 1);
        m1 = static_cast<__mmask8>((1u << std::clamp(cols - 8, 0, 8)) - 1);
        m2 = static_cast<__mmask8>((1u << std::clamp(cols - 16, 0, 8)) - 1);
        m3 = static_cast<__mmask8>((1u << std::clamp(cols - 24, 0, 8)) - 1);
    }
#define load(x, m) (Full ? _mm512_loadu_pd(x) : _mm512_maskz_loadu_pd(m, x))
#define store(x, m, v) (Full ? _mm512_storeu_pd(x, v) : _mm512_mask_storeu_pd(x, m, v))
    // Row i of the pair's rows has u1 = v1[i-1] (none on row 0) and
    // u2 = v2[i] (none on row len1 when len2 = len1).
    const int both = std::min(len1, len2 - 1);  // rows 1..both carry both
    __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    {
        const __m512d q = _mm512_set1_pd(v2[0]);
        b0 = _mm512_mul_pd(q, load(zr, m0));
        b1 = _mm512_mul_pd(q, load(zr + 8, m1));
        b2 = _mm512_mul_pd(q, load(zr + 16, m2));
        b3 = _mm512_mul_pd(q, load(zr + 24, m3));
    }
    for (int i = 1; i <= both; ++i) {
        const double* x = zr + static_cast<std::size_t>(i) * ldz;
        const __m512d p = _mm512_set1_pd(v1[i - 1]), q = _mm512_set1_pd(v2[i]);
        const __m512d x0 = load(x, m0), x1 = load(x + 8, m1), x2 = load(x + 16, m2), x3 = load(x + 24, m3);
        a0 = _mm512_fmadd_pd(p, x0, a0);
        a1 = _mm512_fmadd_pd(p, x1, a1);
        a2 = _mm512_fmadd_pd(p, x2, a2);
        a3 = _mm512_fmadd_pd(p, x3, a3);
        b0 = _mm512_fmadd_pd(q, x0, b0);
        b1 = _mm512_fmadd_pd(q, x1, b1);
        b2 = _mm512_fmadd_pd(q, x2, b2);
        b3 = _mm512_fmadd_pd(q, x3, b3);
    }
    if (both < len1) {
        const double* x = zr + static_cast<std::size_t>(len1) * ldz;
        const __m512d p = _mm512_set1_pd(v1[len1 - 1]);
        a0 = _mm512_fmadd_pd(p, load(x, m0), a0);
        a1 = _mm512_fmadd_pd(p, load(x + 8, m1), a1);
        a2 = _mm512_fmadd_pd(p, load(x + 16, m2), a2);
        a3 = _mm512_fmadd_pd(p, load(x + 24, m3), a3);
    }
    const __m512d T1 = _mm512_set1_pd(t1), T2 = _mm512_set1_pd(t2), C = _mm512_set1_pd(u21);
    a0 = _mm512_mul_pd(T1, a0);
    a1 = _mm512_mul_pd(T1, a1);
    a2 = _mm512_mul_pd(T1, a2);
    a3 = _mm512_mul_pd(T1, a3);
    b0 = _mm512_mul_pd(T2, _mm512_fnmadd_pd(C, a0, b0));
    b1 = _mm512_mul_pd(T2, _mm512_fnmadd_pd(C, a1, b1));
    b2 = _mm512_mul_pd(T2, _mm512_fnmadd_pd(C, a2, b2));
    b3 = _mm512_mul_pd(T2, _mm512_fnmadd_pd(C, a3, b3));
    {
        const __m512d q = _mm512_set1_pd(v2[0]);
        store(zr, m0, _mm512_fnmadd_pd(q, b0, load(zr, m0)));
        store(zr + 8, m1, _mm512_fnmadd_pd(q, b1, load(zr + 8, m1)));
        store(zr + 16, m2, _mm512_fnmadd_pd(q, b2, load(zr + 16, m2)));
        store(zr + 24, m3, _mm512_fnmadd_pd(q, b3, load(zr + 24, m3)));
    }
    for (int i = 1; i <= both; ++i) {
        double* x = zr + static_cast<std::size_t>(i) * ldz;
        const __m512d p = _mm512_set1_pd(v1[i - 1]), q = _mm512_set1_pd(v2[i]);
        store(x, m0, _mm512_fnmadd_pd(q, b0, _mm512_fnmadd_pd(p, a0, load(x, m0))));
        store(x + 8, m1, _mm512_fnmadd_pd(q, b1, _mm512_fnmadd_pd(p, a1, load(x + 8, m1))));
        store(x + 16, m2, _mm512_fnmadd_pd(q, b2, _mm512_fnmadd_pd(p, a2, load(x + 16, m2))));
        store(x + 24, m3, _mm512_fnmadd_pd(q, b3, _mm512_fnmadd_pd(p, a3, load(x + 24, m3))));
    }
    if (both < len1) {
        double* x = zr + static_cast<std::size_t>(len1) * ldz;
        const __m512d p = _mm512_set1_pd(v1[len1 - 1]);
        store(x, m0, _mm512_fnmadd_pd(p, a0, load(x, m0)));
        store(x + 8, m1, _mm512_fnmadd_pd(p, a1, load(x + 8, m1)));
        store(x + 16, m2, _mm512_fnmadd_pd(p, a2, load(x + 16, m2)));
        store(x + 24, m3, _mm512_fnmadd_pd(p, a3, load(x + 24, m3)));
    }
#undef load
#undef store
}

__attribute__((target("avx512f"))) void applyPairWide(const double* v1, int len1, double t1, const double* v2, int len2,
                                                      double t2, double u21, double* zr, int ldz, int cols) {
    if (cols == 32)
        applyPairWideT<true>(v1, len1, t1, v2, len2, t2, u21, zr, ldz, cols);
    else
        applyPairWideT<false>(v1, len1, t1, v2, len2, t2, u21, zr, ldz, cols);
}

}  // namespace

namespace detail {

void ApplyBulgeReflectors(const double* q, int ldq, int n, int b, const double* taus, double* z, int ldz,
                          ProgressSpan progress) {
    if (n < 2) return;
    std::vector<std::int64_t> offset(n, 0);
    for (int st = 0; st + 1 < n; ++st) offset[st + 1] = offset[st] + BulgeSteps(n, b, st);
    auto vec = [&](int st, int k) { return q + static_cast<std::size_t>(st) * ldq + st + 1 + k * b; };
    auto length = [&](int st, int k) { return std::min(b, n - (st + 1 + k * b)); };
    const bool wide = UseWideKernels();
    // The product of each reflector with the one of the sweep before at the
    // same step (one row up), for applying the two in one pass.
    std::vector<double> u21(wide ? offset[n - 1] : 0);
    if (wide)
        for (int st = 1; st + 1 < n; ++st)
            for (int k = 0; k < BulgeSteps(n, b, st); ++k) {
                const double *v1 = vec(st, k), *v2 = vec(st - 1, k) + 1;
                double sum = 0.0;
                for (int i = 0; i < length(st, k) && i + 1 < length(st - 1, k); ++i) sum += v2[i] * v1[i];
                u21[offset[st] + k] = sum;
            }
    // Sweeps in groups; groups from the last, within a group the steps in
    // order and each step's reflectors from the last sweep: the order in
    // which overlapping reflectors must meet Z. A task takes 32 columns,
    // copied out to contiguous rows while it works on them (the rows the
    // groups reach); the groups go in parts, with progress points between.
    const int group = b, sweeps = n - 1, groups = (sweeps + group - 1) / group;
    const int chunk = 32, tasks = (n + chunk - 1) / chunk;
    const int parts = std::clamp(groups / 2, 1, 64);
    auto work = [&](int g) { return static_cast<std::int64_t>(n - g * group) * (n - g * group); };
    std::int64_t total = 0;
    for (int g = 0; g < groups; ++g) total += work(g);
    ProgressScope scope(progress, std::max<std::int64_t>(total, 1));
    std::int64_t done = 0;
    for (int part = 0; part < parts; ++part) {
        // Groups [g0, g1), the later ones first.
        const int g1 = groups - static_cast<int>(static_cast<std::int64_t>(groups) * part / parts);
        const int g0 = groups - static_cast<int>(static_cast<std::int64_t>(groups) * (part + 1) / parts);
        const int top = g0 * group;  // the first row the part touches, less one
        forTasks(tasks, 2.0 * n * (n - top) * (g1 - g0) * group, [&](int t) {
            const int c0 = t * chunk, cols = std::min(n, c0 + chunk) - c0;
            thread_local std::vector<double> zc;
            std::vector<double> w(chunk);
            zc.resize(static_cast<std::size_t>(n) * chunk);
            for (int r = top; r < n; ++r)
                std::copy_n(z + static_cast<std::size_t>(r) * ldz + c0, cols, &zc[static_cast<std::size_t>(r) * chunk]);
            for (int g = g1 - 1; g >= g0; --g) {
                const int s0 = g * group, s1 = std::min(sweeps, s0 + group);
                const int steps = BulgeSteps(n, b, s0);
                for (int k = 0; k < steps; ++k)
                    for (int st = s1 - 1; st >= s0; --st) {
                        if (k >= BulgeSteps(n, b, st)) continue;
                        const double tau = taus[offset[st] + k];
                        const int r0 = st + 1 + k * b, len = length(st, k);
                        // With the next sweep down (one row up) in one pass.
                        if (wide && st > s0 && tau != 0.0 && taus[offset[st - 1] + k] != 0.0) {
                            applyPairWide(vec(st, k), len, tau, vec(st - 1, k), length(st - 1, k),
                                          taus[offset[st - 1] + k], u21[offset[st] + k],
                                          &zc[static_cast<std::size_t>(r0 - 1) * chunk], chunk, cols);
                            --st;
                            continue;
                        }
                        if (tau == 0.0) continue;
                        if (wide)
                            applyReflectorWide(vec(st, k), tau, len, zc.data(), chunk, r0, 0, cols, w.data());
                        else
                            applyReflectorPortable(vec(st, k), tau, len, zc.data(), chunk, r0, 0, cols, w.data());
                    }
            }
            for (int r = top; r < n; ++r)
                std::copy_n(&zc[static_cast<std::size_t>(r) * chunk], cols, z + static_cast<std::size_t>(r) * ldz + c0);
        });
        for (int g = g0; g < g1; ++g) done += work(g);
        scope.Set(done);
    }
}

}  // namespace detail

}  // namespace vek
