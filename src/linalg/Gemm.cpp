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
constexpr int KC = 320;
constexpr int NC = 4096;
constexpr double kStepShare = 1.0e6;                    // multiply-adds of a step for each thread that takes part
constexpr std::size_t kNarrowB = std::size_t{2} << 20;  // doubles of op(B) packed whole for a narrow output

// Packs op(A)[i0..i0+mc) x [p0..p0+kc) into slivers of MR rows, k-major
// within a sliver; missing rows are zero. Negated for subtraction: -(a*b)
// equals (-a)*b exactly, so running sums stay identical.
template <int MR>
void packA(int mc, int kc, const double* a, int lda, bool trans, int i0, int p0, bool negate, double* out) {
    const double s = negate ? -1.0 : 1.0;
    for (int is = 0; is < mc; is += MR) {
        const int rows = std::min(MR, mc - is);
        // A sliver takes MR * kc doubles, so the one starting at row is begins at is * kc: with MR
        // 6 and kc 256, row 12 starts sliver 2 at 3072 = 2 * 1536. gemm finds slivers by the same
        // formula.
        double* dst = out + static_cast<std::size_t>(is) * kc;
        if (!trans) {
            for (int r = 0; r < rows; ++r) {
                const double* src = a + static_cast<std::size_t>(i0 + is + r) * lda + p0;
                for (int p = 0; p < kc; ++p) dst[p * MR + r] = s * src[p];
            }
        } else {
            for (int p = 0; p < kc; ++p) {
                // With A transposed, a stored row holds one term for all rows of the sliver, so
                // the loops swap to keep reading along stored rows.
                const double* src = a + static_cast<std::size_t>(p0 + p) * lda + i0 + is;
                for (int r = 0; r < rows; ++r) dst[p * MR + r] = s * src[r];
            }
        }
        // The kernel reads MR values per term whatever the sliver holds. The sums of these added
        // rows are dropped when gemm copies its tile back.
        if (rows < MR)
            for (int p = 0; p < kc; ++p)
                for (int r = rows; r < MR; ++r) dst[p * MR + r] = 0.0;
    }
}

// Packs slivers [s0, s1) of NR columns of op(B)[p0..p0+kc) x [j0..j0+nc).
template <int NR>
void packB(int kc, int nc, const double* b, int ldb, bool trans, int p0, int j0, int s0, int s1, double* out) {
    // Slivers lie in separate ranges of out, so threads can fill one panel together with different
    // [s0, s1). The test against nc ends the loop at the last sliver, which may be partial.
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

// The rows of the next tile of C (MR x NR from next, row stride ldn), asked
// for while this one is computed; nothing when next is null.
template <int MR, int NR>
inline void prefetchTile(const double* next, int ldn) {
    if (!next) return;
    for (int r = 0; r < MR; ++r) {
        _mm_prefetch(reinterpret_cast<const char*>(next + static_cast<std::size_t>(r) * ldn), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next + static_cast<std::size_t>(r) * ldn + NR - 1), _MM_HINT_T0);
    }
}

// t (MR x NR, row stride ldt) += Ap * Bp over kc terms, one term at a time.
struct Portable {
    static constexpr int MR = 6, NR = 4, MC = 120;
    static void kernel(int kc, const double* __restrict ap, const double* __restrict bp, double* __restrict t, int ldt,
                       bool load, const double* = nullptr, int = 0) {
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
                                                           const double* __restrict bp, double* __restrict t, int ldt,
                                                           bool load, const double* next = nullptr, int ldn = 0) {
        prefetchTile<MR, NR>(next, ldn);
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
                                                          const double* __restrict bp, double* __restrict t, int ldt,
                                                          bool load, const double* next = nullptr, int ldn = 0) {
        prefetchTile<MR, NR>(next, ldn);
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

// One buffer per thread, kept between calls and shared by the kernel types, so it may be larger
// than needed and holds old data. packA writes all the elements that a task then reads.
std::vector<double>& threadBuffer() {
    thread_local std::vector<double> buf;
    return buf;
}

// Packed panels of the calling thread's products, kept from one call to the
// next: a blocked factorisation calls for hundreds of products in a row, and
// fresh storage would cost its page faults each time. Large blocks are not
// kept past the call that needed them.
class PanelStore {
public:
    double* get(std::size_t n) {
        if (busy_) {
            // A product inside one of this thread's products' tasks: storage of its own.
            nested_.emplace_back(n);
            return nested_.back().data();
        }
        busy_ = true;
        if (buf_.size() < n) {
            buf_.clear();
            buf_.shrink_to_fit();
            buf_.resize(n);
        }
        return buf_.data();
    }
    void drop() {
        if (busy_) return;
        buf_.clear();
        buf_.shrink_to_fit();
    }
    void release() {
        if (!nested_.empty()) {
            nested_.pop_back();
            return;
        }
        busy_ = false;
        if (buf_.size() > kKeep) {
            buf_.clear();
            buf_.shrink_to_fit();
        }
    }

private:
    static constexpr std::size_t kKeep = std::size_t{4} << 20;  // doubles
    ZeroedVector<double> buf_;
    std::vector<ZeroedVector<double>> nested_;
    bool busy_ = false;
};

PanelStore& panelStore() {
    thread_local PanelStore store;
    return store;
}

// One output tile: C (rows x cols of the MR x NR tile at ct) with the
// sliver pair's kc terms added (or stored, when load is false).
template <class K>
inline void tileUpdate(int kc, const double* as, const double* bs, double* ct, int ldc, int rows, int cols, bool load,
                       const double* next) {
    constexpr int MR = K::MR, NR = K::NR;
    if (rows == MR && cols == NR) {
        K::kernel(kc, as, bs, ct, ldc, load, next, ldc);
        return;
    }
    double tile[MR * NR];
    for (int r = 0; r < MR; ++r)
        for (int q = 0; q < NR; ++q)
            tile[r * NR + q] = (load && r < rows && q < cols) ? ct[static_cast<std::size_t>(r) * ldc + q] : 0.0;
    K::kernel(kc, as, bs, tile, NR, true);
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < cols; ++q) ct[static_cast<std::size_t>(r) * ldc + q] = tile[r * NR + q];
}

// The tiles of rows [r0, r1) and slivers [s0, s1) of one block of terms:
// ap the packed rows from r0, bp the packed panel from column j0.
template <class K>
void blockUpdate(int kc, int nc, const double* ap, const double* bp, double* c, int ldc, int r0, int r1, int j0, int s0,
                 int s1, bool load) {
    constexpr int MR = K::MR, NR = K::NR;
    for (int js = s0 * NR; js < s1 * NR && js < nc; js += NR) {
        const int cols = std::min(NR, nc - js);
        const double* bs = bp + static_cast<std::size_t>(js) * kc;
        for (int is = r0; is < r1; is += MR) {
            const double* as = ap + static_cast<std::size_t>(is - r0) * kc;
            double* ct = c + static_cast<std::size_t>(is) * ldc + j0 + js;
            // The next tile's rows of C are fetched while this one is computed.
            const double* next = is + 2 * MR <= r1 ? ct + static_cast<std::size_t>(MR) * ldc : nullptr;
            tileUpdate<K>(kc, as, bs, ct, ldc, std::min(MR, r1 - is), cols, load, next);
        }
    }
}

// How a step's output is cut for the threads: rowBlocks x colBlocks tasks,
// whole slivers each (rows of MR, columns of NR). The cut is chosen for the
// time it leaves the threads idle, with the tasks taken in rounds, and
// among cuts nearly as good for the fewest loads of packed data per
// multiply-add (tiles as square as may be); at least two tasks a thread
// where the slivers allow, so that a thread that loses its core holds up
// little of the step.
struct Cut {
    int rowBlocks, colBlocks;
};

Cut cutFor(int rowSlivers, int colSlivers, int minRowBlocks, int threads, int mr, int nr) {
    if (threads <= 1) return {minRowBlocks, 1};
    Cut best{minRowBlocks, 1};
    double bestScore = -1.0;
    const int most = 8 * threads, fewest = std::min(2 * threads, rowSlivers * colSlivers);
    for (int rb = minRowBlocks; rb <= rowSlivers && rb <= most; ++rb) {
        const int rs = (rowSlivers + rb - 1) / rb;
        if ((rowSlivers + rs - 1) / rs != rb) continue;  // the same blocks as a smaller count
        for (int cb = 1; cb <= colSlivers && rb * cb <= most; ++cb) {
            const int cs = (colSlivers + cb - 1) / cb;
            if ((colSlivers + cs - 1) / cs != cb) continue;
            const int tasks = rb * cb;
            if (tasks < fewest) continue;
            const int rounds = (tasks + threads - 1) / threads;
            const double balance =
                static_cast<double>(rowSlivers) * colSlivers / (static_cast<double>(rounds) * threads * rs * cs);
            // Loads per multiply-add fall as 1/rows + 1/columns of a tile.
            const double reuse = 1.0 / (1.0 / (rs * mr) + 1.0 / (cs * nr));
            const double score = balance * (1.0 - 0.15 / (1.0 + reuse / 32.0));
            if (score > bestScore + 1e-9) {
                bestScore = score;
                best = {rb, cb};
            }
        }
    }
    return best;
}

// Every element's terms arrive in ascending p whatever the blocking and
// whichever thread computes its tile, so the cut into tasks (which follows
// the thread count) never changes a result. Rows are done in groups of
// rowGroup, with onRows called after each; B is then packed once for all
// groups rather than once per group.
//
// With threads the work goes in steps, one block of terms (KC) of one
// column panel (NC) of one row group each. The step's rows of op(A) and its
// panel of op(B) are packed once, shared by all threads, and its output is
// cut in two dimensions, row blocks by column chunks. Each step's tasks
// also pack a share of the next step's panels, so a step is one job of the
// pool.
template <class K>
void gemm(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB, double* c,
          int ldc, bool subtract, bool overwrite, int rowGroup, const std::function<void(int)>* onRows) {
    constexpr int MR = K::MR, NR = K::NR, MC = K::MC;
    // A step (one block of terms) is one job: each thread's share of it must
    // outweigh the job's start and end, so small outputs take fewer threads.
    const double stepWork = static_cast<double>(m) * n * std::min(k, KC);
    const int threads = WorthThreads(static_cast<double>(m) * n * k) && HelpersLikely()
                            ? std::clamp(static_cast<int>(stepWork / kStepShare), 1, ThreadCount())
                            : 1;
    const int kcMax = std::min(KC, k);
    const int ncMax = std::min(NC, (n + NR - 1) / NR * NR);
    const int nJ = (n + NC - 1) / NC, nP = (k + KC - 1) / KC;
    if (rowGroup <= 0 || rowGroup > m) rowGroup = m;
    const bool whole = rowGroup < m;
    const int nG = (m + rowGroup - 1) / rowGroup;
    const std::size_t panel = static_cast<std::size_t>(ncMax + NR) * kcMax;
    PanelStore& store = panelStore();
    // A narrow output (op(B) small as a whole): B is packed once, and each
    // task takes a block of rows through all the terms, packing its own
    // rows of A, so that the product is two jobs, not one a block of terms.
    if (threads > 1 && nJ == 1 && nP > 1 && rowGroup == m && panel * nP <= kNarrowB) {
        double* const bb = store.get(panel * nP);
        const int slivers = (n + NR - 1) / NR;
        ParallelFor(nP * threads, [&](int t) {
            const int pb = t / threads, part = t % threads, p0 = pb * KC, kc = std::min(KC, k - p0);
            packB<NR>(kc, n, b, ldb, transB, p0, 0, part * slivers / threads, (part + 1) * slivers / threads,
                      bb + pb * panel);
        });
        const int rowSlivers = (m + MR - 1) / MR;
        const int per = std::clamp((rowSlivers + 3 * threads - 1) / (3 * threads), 1, MC / MR);
        const int tasks = (rowSlivers + per - 1) / per;
        ParallelFor(
            tasks,
            [&](int t) {
                const int r0 = t * per * MR, r1 = std::min(m, r0 + per * MR);
                std::vector<double>& own = threadBuffer();
                const std::size_t need = static_cast<std::size_t>(MC + MR) * KC;
                if (own.size() < need) own.resize(need);
                for (int pb = 0; pb < nP; ++pb) {
                    const int p0 = pb * KC, kc = std::min(KC, k - p0);
                    packA<MR>(r1 - r0, kc, a, lda, transA, r0, p0, subtract, own.data());
                    blockUpdate<K>(kc, n, own.data(), bb + pb * panel, c, ldc, r0, r1, 0, 0, slivers,
                                   !(overwrite && pb == 0));
                }
            },
            static_cast<double>(m) * n * k);
        store.release();
        if (onRows) (*onRows)(m);
        return;
    }
    const std::size_t rowsPacked = static_cast<std::size_t>((rowGroup + MR - 1) / MR * MR) * kcMax;
    const bool shared = threads > 1;
    const std::size_t bSize = whole ? panel * nJ * nP : (shared ? 2 : 1) * panel;
    double* const bbuf = store.get(bSize + (shared ? 2 * rowsPacked : 0));
    double* const abuf = bbuf + bSize;

    struct Step {
        int g0, gm, jb, pb;
    };
    auto stepOf = [&](int s) {
        const int g = s / (nJ * nP), rest = s % (nJ * nP);
        const int g0 = g * rowGroup;
        return Step{g0, std::min(rowGroup, m - g0), rest / nP, rest % nP};
    };
    auto bPanel = [&](int jb, int pb, int s) {
        return bbuf + (whole ? (static_cast<std::size_t>(jb) * nP + pb) * panel : (shared ? s % 2 : 0) * panel);
    };
    auto packPanel = [&](int jb, int pb, double* bp, int part, int parts) {
        const int j0 = jb * NC, nc = std::min(NC, n - j0), p0 = pb * KC, kc = std::min(KC, k - p0);
        const int slivers = (nc + NR - 1) / NR;
        packB<NR>(kc, nc, b, ldb, transB, p0, j0, part * slivers / parts, (part + 1) * slivers / parts, bp);
    };
    // Part `part` of `parts` of a step's packed rows of A (and of its B panel unless all are packed).
    auto packStep = [&](int s, int part, int parts) {
        const Step st = stepOf(s);
        const int p0 = st.pb * KC, kc = std::min(KC, k - p0);
        const int slivers = (st.gm + MR - 1) / MR;
        const int s0 = part * slivers / parts, s1 = (part + 1) * slivers / parts;
        if (s1 > s0)
            packA<MR>(std::min(st.gm, s1 * MR) - s0 * MR, kc, a, lda, transA, st.g0 + s0 * MR, p0, subtract,
                      abuf + (s % 2) * rowsPacked + static_cast<std::size_t>(s0) * MR * kc);
        if (!whole) packPanel(st.jb, st.pb, bPanel(st.jb, st.pb, s), part, parts);
    };

    if (whole) {
        const int parts = threads;
        auto body = [&](int t) {
            const int jb = t / parts / nP, pb = t / parts % nP;
            packPanel(jb, pb, bPanel(jb, pb, 0), t % parts, parts);
        };
        if (shared)
            ParallelFor(nJ * nP * parts, body);
        else
            for (int t = 0; t < nJ * nP * parts; ++t) body(t);
    }

    if (!shared) {
        std::vector<double>& own = threadBuffer();
        const std::size_t need = static_cast<std::size_t>(MC + MR) * KC;
        if (own.size() < need) own.resize(need);
        for (int s = 0; s < nG * nJ * nP; ++s) {
            const Step st = stepOf(s);
            const int j0 = st.jb * NC, nc = std::min(NC, n - j0), p0 = st.pb * KC, kc = std::min(KC, k - p0);
            double* bp = bPanel(st.jb, st.pb, s);
            if (!whole) packPanel(st.jb, st.pb, bp, 0, 1);
            const bool load = !(overwrite && st.pb == 0);
            for (int i0 = st.g0; i0 < st.g0 + st.gm; i0 += MC) {
                const int mc = std::min(MC, st.g0 + st.gm - i0);
                packA<MR>(mc, kc, a, lda, transA, i0, p0, subtract, own.data());
                blockUpdate<K>(kc, nc, own.data(), bp, c, ldc, i0, i0 + mc, j0, 0, (nc + NR - 1) / NR, load);
            }
            if (onRows && st.jb == nJ - 1 && st.pb == nP - 1) (*onRows)(st.g0 + st.gm);
        }
        store.release();
        return;
    }

    const int steps = nG * nJ * nP;
    ParallelFor(threads, [&](int t) { packStep(0, t, threads); });
    for (int s = 0; s < steps; ++s) {
        const Step st = stepOf(s);
        const int j0 = st.jb * NC, nc = std::min(NC, n - j0), p0 = st.pb * KC, kc = std::min(KC, k - p0);
        const int slivers = (nc + NR - 1) / NR;
        const int rowSlivers = (st.gm + MR - 1) / MR;
        const Cut cut = cutFor(rowSlivers, slivers, (st.gm + MC - 1) / MC, threads, MR, NR);
        const int chunks = cut.colBlocks, tasks = cut.rowBlocks * chunks;
        const int blockSlivers = (rowSlivers + cut.rowBlocks - 1) / cut.rowBlocks;
        const int chunkSlivers = (slivers + chunks - 1) / chunks;
        const double* ap = abuf + (s % 2) * rowsPacked;
        const double* bp = bPanel(st.jb, st.pb, s);
        const bool load = !(overwrite && st.pb == 0);
        ParallelFor(
            tasks,
            [&](int t) {
                const int rb = t / chunks, cc = t % chunks;
                const int r0 = rb * blockSlivers * MR, r1 = std::min(st.gm, r0 + blockSlivers * MR);
                if (r1 > r0)
                    blockUpdate<K>(kc, nc, ap + static_cast<std::size_t>(r0) * kc, bp,
                                   c + static_cast<std::size_t>(st.g0) * ldc, ldc, r0, r1, j0, cc * chunkSlivers,
                                   std::min(slivers, (cc + 1) * chunkSlivers), load);
                if (s + 1 < steps) packStep(s + 1, t, tasks);
            },
            static_cast<double>(st.gm) * nc * kc);
        if (onRows && st.jb == nJ - 1 && st.pb == nP - 1) (*onRows)(st.g0 + st.gm);
    }
    store.release();
}

}  // namespace

namespace {
// Handles the empty cases and chooses the kernel once per call, so a single product never mixes
// kernels even if the switch changes meanwhile. The widest form is asked for first, as a processor
// that has it also passes the AVX2 test.
void dispatch(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
              double* c, int ldc, bool subtract, bool overwrite, int rowGroup, const std::function<void(int)>* onRows) {
    if (m <= 0 || n <= 0) return;
    // A sum of no terms is zero: overwriting clears the n elements of each row and leaves the rest
    // of the stride alone, while adding or subtracting changes nothing. onRows is not called.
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

void Gemm(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB, double* c,
          int ldc, bool subtract, int rowGroup, const std::function<void(int)>* onRows) {
    dispatch(m, n, k, a, lda, transA, b, ldb, transB, c, ldc, subtract, false, rowGroup, onRows);
}

// The old contents of C are never read, so it may be uninitialised. The overlap rule of Gemm()
// holds here too.
void GemmSet(int m, int n, int k, const double* a, int lda, bool transA, const double* b, int ldb, bool transB,
             double* c, int ldc) {
    dispatch(m, n, k, a, lda, transA, b, ldb, transB, c, ldc, false, true, 0, nullptr);
}

void ReleasePackedPanels() { panelStore().drop(); }

}  // namespace vek::detail
