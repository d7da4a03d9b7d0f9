#include "Gemm.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "Threads.h"
#include "Vec.h"
#include "core/ZeroedStorage.h"

namespace vek::detail {

namespace {

// Blocking: KC terms per panel, MC rows of packed A (a multiple of the
// kernel's rows, sized to stay in the level-2 cache; each kernel names its
// own), NC columns of packed B.
constexpr int KC = 256;
constexpr int NC = 4096;

// Packs op(A)[i0..i0+mc) x [p0..p0+kc) into slivers of MR rows, k-major
// within a sliver; missing rows are zero. Negated for subtraction: -(a*b)
// equals (-a)*b exactly, so running sums stay identical.
template <int MR>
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

// Packs slivers [s0, s1) of NR columns of op(B)[p0..p0+kc) x [j0..j0+nc).
template <int NR>
void packB(int kc, int nc, const double* b, int ldb, bool trans, int p0, int j0, int s0, int s1, double* out) {
    for (int js = s0 * NR; js < nc && js < s1 * NR; js += NR) {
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

// t (MR x NR, row stride ldt) += Ap * Bp over kc terms, one term at a time.
struct Portable {
    static constexpr int MR = 6, NR = 4, MC = 120;
    static void kernel(int kc, const double* __restrict ap, const double* __restrict bp, double* __restrict t,
                       int ldt, bool load) {
        v2d c00{}, c01{}, c10{}, c11{}, c20{}, c21{}, c30{}, c31{}, c40{}, c41{}, c50{}, c51{};
        if (load) {
            c00 = Load2(t + 0 * ldt), c01 = Load2(t + 0 * ldt + 2);
            c10 = Load2(t + 1 * ldt), c11 = Load2(t + 1 * ldt + 2);
            c20 = Load2(t + 2 * ldt), c21 = Load2(t + 2 * ldt + 2);
            c30 = Load2(t + 3 * ldt), c31 = Load2(t + 3 * ldt + 2);
            c40 = Load2(t + 4 * ldt), c41 = Load2(t + 4 * ldt + 2);
            c50 = Load2(t + 5 * ldt), c51 = Load2(t + 5 * ldt + 2);
        }
        for (int p = 0; p < kc; ++p) {
            const v2d b0 = Load2(bp), b1 = Load2(bp + 2);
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
        Store2(t + 0 * ldt, c00), Store2(t + 0 * ldt + 2, c01);
        Store2(t + 1 * ldt, c10), Store2(t + 1 * ldt + 2, c11);
        Store2(t + 2 * ldt, c20), Store2(t + 2 * ldt + 2, c21);
        Store2(t + 3 * ldt, c30), Store2(t + 3 * ldt + 2, c31);
        Store2(t + 4 * ldt, c40), Store2(t + 4 * ldt + 2, c41);
        Store2(t + 5 * ldt, c50), Store2(t + 5 * ldt + 2, c51);
    }
};

// The same with four-lane fused multiply-adds: each term is added with one rounding.
struct Fused {
    static constexpr int MR = 6, NR = 8, MC = 120;
    __attribute__((target("avx2,fma"))) static void kernel(int kc, const double* __restrict ap,
                                                            const double* __restrict bp, double* __restrict t,
                                                            int ldt, bool load) {
        const __m256d z = _mm256_setzero_pd();
        __m256d c00 = z, c01 = z, c10 = z, c11 = z, c20 = z, c21 = z, c30 = z, c31 = z, c40 = z, c41 = z, c50 = z,
                c51 = z;
        if (load) {
            c00 = _mm256_loadu_pd(t + 0 * ldt), c01 = _mm256_loadu_pd(t + 0 * ldt + 4);
            c10 = _mm256_loadu_pd(t + 1 * ldt), c11 = _mm256_loadu_pd(t + 1 * ldt + 4);
            c20 = _mm256_loadu_pd(t + 2 * ldt), c21 = _mm256_loadu_pd(t + 2 * ldt + 4);
            c30 = _mm256_loadu_pd(t + 3 * ldt), c31 = _mm256_loadu_pd(t + 3 * ldt + 4);
            c40 = _mm256_loadu_pd(t + 4 * ldt), c41 = _mm256_loadu_pd(t + 4 * ldt + 4);
            c50 = _mm256_loadu_pd(t + 5 * ldt), c51 = _mm256_loadu_pd(t + 5 * ldt + 4);
        }
#pragma GCC unroll 4
        for (int p = 0; p < kc; ++p) {
            const __m256d b0 = _mm256_loadu_pd(bp), b1 = _mm256_loadu_pd(bp + 4);
            __m256d a;
            a = _mm256_broadcast_sd(ap + 0);
            c00 = _mm256_fmadd_pd(a, b0, c00);
            c01 = _mm256_fmadd_pd(a, b1, c01);
            a = _mm256_broadcast_sd(ap + 1);
            c10 = _mm256_fmadd_pd(a, b0, c10);
            c11 = _mm256_fmadd_pd(a, b1, c11);
            a = _mm256_broadcast_sd(ap + 2);
            c20 = _mm256_fmadd_pd(a, b0, c20);
            c21 = _mm256_fmadd_pd(a, b1, c21);
            a = _mm256_broadcast_sd(ap + 3);
            c30 = _mm256_fmadd_pd(a, b0, c30);
            c31 = _mm256_fmadd_pd(a, b1, c31);
            a = _mm256_broadcast_sd(ap + 4);
            c40 = _mm256_fmadd_pd(a, b0, c40);
            c41 = _mm256_fmadd_pd(a, b1, c41);
            a = _mm256_broadcast_sd(ap + 5);
            c50 = _mm256_fmadd_pd(a, b0, c50);
            c51 = _mm256_fmadd_pd(a, b1, c51);
            ap += MR;
            bp += NR;
        }
        _mm256_storeu_pd(t + 0 * ldt, c00), _mm256_storeu_pd(t + 0 * ldt + 4, c01);
        _mm256_storeu_pd(t + 1 * ldt, c10), _mm256_storeu_pd(t + 1 * ldt + 4, c11);
        _mm256_storeu_pd(t + 2 * ldt, c20), _mm256_storeu_pd(t + 2 * ldt + 4, c21);
        _mm256_storeu_pd(t + 3 * ldt, c30), _mm256_storeu_pd(t + 3 * ldt + 4, c31);
        _mm256_storeu_pd(t + 4 * ldt, c40), _mm256_storeu_pd(t + 4 * ldt + 4, c41);
        _mm256_storeu_pd(t + 5 * ldt, c50), _mm256_storeu_pd(t + 5 * ldt + 4, c51);
    }
};

// Twelve rows by sixteen columns in 512-bit registers, for processors with AVX-512.
// Their large level-2 caches hold twice the rows of A.
struct Wide {
    static constexpr int MR = 12, NR = 16, MC = 240;
    __attribute__((target("avx512f"))) static void kernel(int kc, const double* __restrict ap,
                                                          const double* __restrict bp, double* __restrict t,
                                                          int ldt, bool load) {
        __m512d c[MR][2];
        for (int r = 0; r < MR; ++r) {
            c[r][0] = load ? _mm512_loadu_pd(t + r * ldt) : _mm512_setzero_pd();
            c[r][1] = load ? _mm512_loadu_pd(t + r * ldt + 8) : _mm512_setzero_pd();
        }
        for (int p = 0; p < kc; ++p) {
            const __m512d b0 = _mm512_loadu_pd(bp), b1 = _mm512_loadu_pd(bp + 8);
#pragma GCC unroll 12
            for (int r = 0; r < MR; ++r) {
                const __m512d a = _mm512_set1_pd(ap[r]);
                c[r][0] = _mm512_fmadd_pd(a, b0, c[r][0]);
                c[r][1] = _mm512_fmadd_pd(a, b1, c[r][1]);
            }
            ap += MR;
            bp += NR;
        }
        for (int r = 0; r < MR; ++r) {
            _mm512_storeu_pd(t + r * ldt, c[r][0]);
            _mm512_storeu_pd(t + r * ldt + 8, c[r][1]);
        }
    }
};

std::vector<double>& threadBuffer() {
    thread_local std::vector<double> buf;
    return buf;
}

// Every element's terms arrive in ascending p whatever the blocking and
// whichever thread computes its tile, so the cut into tasks (which follows
// the thread count) never changes a result. Rows are done in groups of
// rowGroup, with onRows called after each; B is then packed once for all
// groups rather than once per group.
template <class K>
void gemm(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
          double* c, int ldc, bool subtract, bool overwrite, int rowGroup, const std::function<void(int)>* onRows) {
    constexpr int MR = K::MR, NR = K::NR, MC = K::MC;
    const int threads = WorthThreads(static_cast<double>(m) * n * k) && HelpersLikely() ? ThreadCount() : 1;
    const int kcMax = std::min(KC, k);
    const int ncMax = std::min(NC, (n + NR - 1) / NR * NR);
    const int nJ = (n + NC - 1) / NC, nP = (k + KC - 1) / KC;
    if (rowGroup <= 0 || rowGroup > m) rowGroup = m;
    const bool whole = rowGroup < m;
    const std::size_t panel = static_cast<std::size_t>(ncMax + NR) * kcMax;
    ZeroedVector<double> bbuf(whole ? panel * nJ * nP : panel);

    auto packPanel = [&](int jb, int pb, int part, int parts) {
        const int j0 = jb * NC, nc = std::min(NC, n - j0), p0 = pb * KC, kc = std::min(KC, k - p0);
        const int slivers = (nc + NR - 1) / NR;
        double* bp = bbuf.data() + (whole ? (static_cast<std::size_t>(jb) * nP + pb) * panel : 0);
        packB<NR>(kc, nc, b, ldb, transB, p0, j0, part * slivers / parts, (part + 1) * slivers / parts, bp);
    };
    auto run = [&](int tasks, const std::function<void(int)>& body, double work = 0.0) {
        if (threads > 1)
            ParallelFor(tasks, body, work);
        else
            for (int t = 0; t < tasks; ++t) body(t);
    };
    if (whole) run(nJ * nP * threads, [&](int t) { packPanel(t / threads / nP, t / threads % nP, t % threads, threads); });

    for (int g0 = 0; g0 < m; g0 += rowGroup) {
        const int gm = std::min(rowGroup, m - g0);
        const int rowBlocks = (gm + MC - 1) / MC;
        for (int jb = 0; jb < nJ; ++jb) {
            const int j0 = jb * NC, nc = std::min(NC, n - j0);
            const int slivers = (nc + NR - 1) / NR;
            // Enough tasks for every thread: row blocks, cut into column chunks when they are few.
            const int chunks =
                threads > 1 ? std::min(slivers, std::max(1, (4 * threads + rowBlocks - 1) / rowBlocks)) : 1;
            for (int pb = 0; pb < nP; ++pb) {
                const int p0 = pb * KC, kc = std::min(KC, k - p0);
                if (!whole) run(threads, [&](int t) { packPanel(jb, pb, t, threads); });
                const double* bp = bbuf.data() + (whole ? (static_cast<std::size_t>(jb) * nP + pb) * panel : 0);
                run(rowBlocks * chunks, [&](int t) {
                    const int rb = t / chunks, cc = t % chunks;
                    const int i0 = g0 + rb * MC, mc = std::min(MC, g0 + gm - i0);
                    std::vector<double>& abuf = threadBuffer();
                    const std::size_t need = static_cast<std::size_t>(MC + MR) * KC;
                    if (abuf.size() < need) abuf.resize(need);
                    double* ap = abuf.data();
                    packA<MR>(mc, kc, a, lda, transA, i0, p0, subtract, ap);
                    double tile[MR * NR];
                    const int s0 = cc * slivers / chunks, s1 = (cc + 1) * slivers / chunks;
                    // Sums start from zero rather than from C on the first block of terms when C is overwritten.
                    const bool load = !(overwrite && pb == 0);
                    for (int js = s0 * NR; js < s1 * NR; js += NR) {
                        const int cols = std::min(NR, nc - js);
                        const double* bs = bp + static_cast<std::size_t>(js) * kc;
                        for (int is = 0; is < mc; is += MR) {
                            const int rows = std::min(MR, mc - is);
                            const double* as = ap + static_cast<std::size_t>(is) * kc;
                            double* ct = c + static_cast<std::size_t>(i0 + is) * ldc + j0 + js;
                            if (rows == MR && cols == NR) {
                                K::kernel(kc, as, bs, ct, ldc, load);
                            } else {
                                for (int r = 0; r < MR; ++r)
                                    for (int q = 0; q < NR; ++q)
                                        tile[r * NR + q] =
                                            (load && r < rows && q < cols) ? ct[static_cast<std::size_t>(r) * ldc + q] : 0.0;
                                K::kernel(kc, as, bs, tile, NR, true);
                                for (int r = 0; r < rows; ++r)
                                    for (int q = 0; q < cols; ++q)
                                        ct[static_cast<std::size_t>(r) * ldc + q] = tile[r * NR + q];
                            }
                        }
                    }
                }, static_cast<double>(gm) * nc * kc);
            }
        }
        if (onRows) (*onRows)(g0 + gm);
    }
}

}  // namespace

namespace {
void dispatch(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
              double* c, int ldc, bool subtract, bool overwrite, int rowGroup, const std::function<void(int)>* onRows) {
    if (m <= 0 || n <= 0) return;
    if (k <= 0) {
        if (overwrite)
            for (int i = 0; i < m; ++i) std::fill_n(c + static_cast<std::size_t>(i) * ldc, n, 0.0);
        return;
    }
    if (UseWideKernels())
        gemm<Wide>(m, n, k, a, lda, transA, b, ldb, transB, c, ldc, subtract, overwrite, rowGroup, onRows);
    else if (UseVectorKernels())
        gemm<Fused>(m, n, k, a, lda, transA, b, ldb, transB, c, ldc, subtract, overwrite, rowGroup, onRows);
    else
        gemm<Portable>(m, n, k, a, lda, transA, b, ldb, transB, c, ldc, subtract, overwrite, rowGroup, onRows);
}
}  // namespace

void Gemm(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
          double* c, int ldc, bool subtract, int rowGroup, const std::function<void(int)>* onRows) {
    dispatch(m, n, k, a, lda, transA, b, ldb, transB, c, ldc, subtract, false, rowGroup, onRows);
}

void GemmSet(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
             double* c, int ldc) {
    dispatch(m, n, k, a, lda, transA, b, ldb, transB, c, ldc, false, true, 0, nullptr);
}

}  // namespace vek::detail
