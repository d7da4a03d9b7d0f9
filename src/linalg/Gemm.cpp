#include "Gemm.h"

#include <algorithm>
#include <vector>

#include "Vec.h"

namespace vek::detail {

namespace {

// Two-lane vectors are plain SSE2 on x86-64: no target-specific flags needed.
using detail::v2d;
inline v2d load2(const double* p) { return Load2(p); }
inline void store2(double* p, v2d v) { Store2(p, v); }

constexpr int MR = 6;  // rows of the register tile
constexpr int NR = 4;  // columns of the register tile
constexpr int KC = 256;
constexpr int MC = 96;
constexpr int NC = 2048;

// Packs op(A)[i0..i0+mc) x [p0..p0+kc) into slivers of MR rows, k-major
// within a sliver; missing rows are zero. Negated for subtraction: -(a*b)
// equals (-a)*b exactly, so running sums stay identical.
void packA(int mc, int kc, const double* a, int lda, bool trans, int i0, int p0, bool negate, double* out) {
    const double s = negate ? -1.0 : 1.0;
    for (int is = 0; is < mc; is += MR) {
        const int rows = std::min(MR, mc - is);
        double* dst = out + static_cast<std::size_t>(is) * kc;
        if (!trans) {
            for (int r = 0; r < rows; ++r) {
                const double* src = a + static_cast<std::size_t>(i0 + is + r) * lda + p0;
                for (int p = 0; p < kc; ++p) dst[p * MR + r] = s * src[p];
            }
        } else {
            for (int p = 0; p < kc; ++p) {
                const double* src = a + static_cast<std::size_t>(p0 + p) * lda + i0 + is;
                for (int r = 0; r < rows; ++r) dst[p * MR + r] = s * src[r];
            }
        }
        if (rows < MR)
            for (int p = 0; p < kc; ++p)
                for (int r = rows; r < MR; ++r) dst[p * MR + r] = 0.0;
    }
}

// Packs op(B)[p0..p0+kc) x [j0..j0+nc) into slivers of NR columns.
void packB(int kc, int nc, const double* b, int ldb, bool trans, int p0, int j0, double* out) {
    for (int js = 0; js < nc; js += NR) {
        const int cols = std::min(NR, nc - js);
        double* dst = out + static_cast<std::size_t>(js) * kc;
        if (!trans) {
            for (int p = 0; p < kc; ++p) {
                const double* src = b + static_cast<std::size_t>(p0 + p) * ldb + j0 + js;
                for (int c = 0; c < cols; ++c) dst[p * NR + c] = src[c];
                for (int c = cols; c < NR; ++c) dst[p * NR + c] = 0.0;
            }
        } else {
            for (int c = 0; c < cols; ++c) {
                const double* src = b + static_cast<std::size_t>(j0 + js + c) * ldb + p0;
                for (int p = 0; p < kc; ++p) dst[p * NR + c] = src[p];
            }
            for (int c = cols; c < NR; ++c)
                for (int p = 0; p < kc; ++p) dst[p * NR + c] = 0.0;
        }
    }
}

// t (MR x NR, row stride NR) += Ap * Bp over kc terms, one term at a time.
inline void microKernel(int kc, const double* __restrict ap, const double* __restrict bp, double* __restrict t,
                        int ldt) {
    v2d c00 = load2(t + 0 * ldt), c01 = load2(t + 0 * ldt + 2);
    v2d c10 = load2(t + 1 * ldt), c11 = load2(t + 1 * ldt + 2);
    v2d c20 = load2(t + 2 * ldt), c21 = load2(t + 2 * ldt + 2);
    v2d c30 = load2(t + 3 * ldt), c31 = load2(t + 3 * ldt + 2);
    v2d c40 = load2(t + 4 * ldt), c41 = load2(t + 4 * ldt + 2);
    v2d c50 = load2(t + 5 * ldt), c51 = load2(t + 5 * ldt + 2);
    for (int p = 0; p < kc; ++p) {
        const v2d b0 = load2(bp), b1 = load2(bp + 2);
        v2d a;
        a = v2d{ap[0], ap[0]};
        c00 += a * b0;
        c01 += a * b1;
        a = v2d{ap[1], ap[1]};
        c10 += a * b0;
        c11 += a * b1;
        a = v2d{ap[2], ap[2]};
        c20 += a * b0;
        c21 += a * b1;
        a = v2d{ap[3], ap[3]};
        c30 += a * b0;
        c31 += a * b1;
        a = v2d{ap[4], ap[4]};
        c40 += a * b0;
        c41 += a * b1;
        a = v2d{ap[5], ap[5]};
        c50 += a * b0;
        c51 += a * b1;
        ap += MR;
        bp += NR;
    }
    store2(t + 0 * ldt, c00), store2(t + 0 * ldt + 2, c01);
    store2(t + 1 * ldt, c10), store2(t + 1 * ldt + 2, c11);
    store2(t + 2 * ldt, c20), store2(t + 2 * ldt + 2, c21);
    store2(t + 3 * ldt, c30), store2(t + 3 * ldt + 2, c31);
    store2(t + 4 * ldt, c40), store2(t + 4 * ldt + 2, c41);
    store2(t + 5 * ldt, c50), store2(t + 5 * ldt + 2, c51);
}

}  // namespace

void Gemm(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
          double* c, int ldc, bool subtract) {
    if (m <= 0 || n <= 0 || k <= 0) return;
    const int kcMax = std::min(KC, k);
    const int mcMax = std::min(MC, (m + MR - 1) / MR * MR);
    const int ncMax = std::min(NC, (n + NR - 1) / NR * NR);
    std::vector<v2d> abuf(static_cast<std::size_t>(mcMax + MR) * kcMax / 2 + 1);
    std::vector<v2d> bbuf(static_cast<std::size_t>(ncMax + NR) * kcMax / 2 + 1);
    double* ap = reinterpret_cast<double*>(abuf.data());
    double* bp = reinterpret_cast<double*>(bbuf.data());
    double tile[MR * NR];

    for (int j0 = 0; j0 < n; j0 += NC) {
        const int nc = std::min(NC, n - j0);
        // Ascending k blocks keep every element's terms in ascending order.
        for (int p0 = 0; p0 < k; p0 += KC) {
            const int kc = std::min(KC, k - p0);
            packB(kc, nc, b, ldb, transB, p0, j0, bp);
            for (int i0 = 0; i0 < m; i0 += MC) {
                const int mc = std::min(MC, m - i0);
                packA(mc, kc, a, lda, transA, i0, p0, subtract, ap);
                for (int js = 0; js < nc; js += NR) {
                    const int cols = std::min(NR, nc - js);
                    const double* bs = bp + static_cast<std::size_t>(js) * kc;
                    for (int is = 0; is < mc; is += MR) {
                        const int rows = std::min(MR, mc - is);
                        const double* as = ap + static_cast<std::size_t>(is) * kc;
                        double* ct = c + static_cast<std::size_t>(i0 + is) * ldc + j0 + js;
                        if (rows == MR && cols == NR) {
                            microKernel(kc, as, bs, ct, ldc);
                        } else {
                            for (int r = 0; r < MR; ++r)
                                for (int q = 0; q < NR; ++q)
                                    tile[r * NR + q] = (r < rows && q < cols) ? ct[static_cast<std::size_t>(r) * ldc + q] : 0.0;
                            microKernel(kc, as, bs, tile, NR);
                            for (int r = 0; r < rows; ++r)
                                for (int q = 0; q < cols; ++q) ct[static_cast<std::size_t>(r) * ldc + q] = tile[r * NR + q];
                        }
                    }
                }
            }
        }
    }
}

}  // namespace vek::detail
