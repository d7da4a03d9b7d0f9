#include "LU.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "Gemm.h"
#include "Storage.h"
#include "Threads.h"
#include "Vec.h"
#include "core/EvekException.h"
#include "core/ZeroedStorage.h"

namespace vek {

namespace {

constexpr int kPanel = 128;      // columns factorised together before the trailing update
constexpr int kLeaf = 8;         // columns of a panel factorised one by one
constexpr int kChunkCols = 256;  // columns per task of the row exchanges and the triangular solves
constexpr int kChunkRows = 64;   // rows per task of the inverse's row-wise steps

const char* const kSingular = "LUDCMP: Problem in calculation - matrix is singular";
const char* const kSingularSolve = "Error in lubksb: matrix singular, unable to invert.";

// Runs body(t) for t < tasks, through the pool when the work (multiply-adds) is worth it.
void forTasks(int tasks, double work, const std::function<void(int)>& body) {
    if (tasks > 1 && WorthThreads(work))
        ParallelFor(tasks, body, work);
    else
        for (int t = 0; t < tasks; ++t) body(t);
}

// A pass that moves this many elements, in the units of forTasks: moving
// an element costs about as much as several multiply-adds.
double moves(double elements) { return 8.0 * elements; }

// Rows [r0, r1) of columns [c0, c1) of U: each row receives the terms
// a[r][k]*a[k][c] of the rows k = r0..r-1 above it in ascending k (the unit
// lower triangle's solve), by halves with a product between them.
void solveRows(double* a, int lda, int r0, int r1, int c0, int c1) {
    auto at = [a, lda](int i, int j) { return a + static_cast<std::size_t>(i) * lda + j; };
    if (r1 - r0 <= 2 * kLeaf) {
        for (int r = r0 + 1; r < r1; ++r)
            for (int k = r0; k < r; ++k) detail::SubScaled(at(r, c0), *at(r, k), at(k, c0), c1 - c0);
        return;
    }
    const int mid = r0 + (r1 - r0) / 2;
    solveRows(a, lda, r0, mid, c0, c1);
    detail::Gemm(r1 - mid, c1 - c0, mid - r0, at(mid, r0), lda, false, at(r0, c0), lda, false, at(mid, c0), lda, true);
    solveRows(a, lda, mid, r1, c0, c1);
}

// A panel of the factorisation: rows [j0, n) of columns [j0, j0 + cols).
struct Panel {
    double* a;
    int lda, n, j0, cols;
    double* at(int i, int j) const { return a + static_cast<std::size_t>(i) * lda + j; }
};

// Panel columns [c0, c1) (matrix indices) one by one, right-looking: each
// column's pivot is chosen once the column has all its terms, then the
// later columns of the range receive its terms. Rows are exchanged across
// the whole panel.
void factorColumns(const Panel& P, int c0, int c1, double* vv, std::int32_t* indx) {
    const int n = P.n, pend = P.j0 + P.cols;
    for (int j = c0; j < c1; ++j) {
        // First row with the strictly largest scaled magnitude; row j when all are zero.
        double big = 0.0;
        int p = j;
        for (int i = j; i < n; ++i) {
            const double t = vv[i] * std::fabs(*P.at(i, j));
            if (t > big) {
                big = t;
                p = i;
            }
        }
        if (p != j) {
            std::swap_ranges(P.at(p, P.j0), P.at(p, pend), P.at(j, P.j0));
            vv[p] = vv[j];
        }
        indx[j] = p + 1;
        double& pivot = *P.at(j, j);
        if (pivot == 0.0) pivot = 1e-20;
        if (j + 1 == n) continue;
        const double dum = 1.0 / pivot;
        const double* uj = P.at(j, j + 1);
        for (int i = j + 1; i < n; ++i) {
            double* ri = P.at(i, j);
            ri[0] *= dum;
            detail::SubScaled(ri + 1, ri[0], uj, c1 - j - 1);
        }
    }
}

// Panel columns [c0, c1), halves first: the right half receives the left
// half's terms by the triangular solve (its rows in the left half) and a
// product (the rows below), before it is factorised itself.
void factorPanel(const Panel& P, int c0, int c1, double* vv, std::int32_t* indx) {
    if (c1 - c0 <= kLeaf) {
        factorColumns(P, c0, c1, vv, indx);
        return;
    }
    const int mid = c0 + (c1 - c0 + kLeaf) / (2 * kLeaf) * kLeaf;
    factorPanel(P, c0, mid, vv, indx);
    solveRows(P.a, P.lda, c0, mid, mid, c1);
    if (mid < P.n)
        detail::Gemm(P.n - mid, c1 - mid, mid - c0, P.at(mid, c0), P.lda, false, P.at(c0, mid), P.lda, false,
                     P.at(mid, mid), P.lda, true);
    factorPanel(P, mid, c1, vv, indx);
}

// Crout's method with implicit pivoting, arranged right-looking by panels:
// each element still receives its terms a[i][k]*a[k][j] one at a time in
// ascending k, and every pivot is chosen from a column that has all its
// terms, by the same rule, as in the column-by-column form.
void factor(double* a, int lda, int n, std::int32_t* indx, ProgressSpan progress) {
    auto at = [a, lda](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * lda + j]; };
    std::vector<double> vv(static_cast<std::size_t>(n));
    std::vector<char> zero(static_cast<std::size_t>(n));
    const int rowTasks = (n + kChunkRows - 1) / kChunkRows;
    forTasks(rowTasks, static_cast<double>(n) * n, [&](int t) {
        for (int i = t * kChunkRows; i < std::min(n, (t + 1) * kChunkRows); ++i) {
            const double* row = &at(i, 0);
            double big = 0.0;
            for (int k = 0; k < n; ++k) big = std::max(big, std::fabs(row[k]));
            zero[i] = big == 0.0;
            vv[i] = 1.0 / big;
        }
    });
    for (int i = 0; i < n; ++i)
        if (zero[i]) throw EvekException(kSingular);

    // A panel's share of the work falls with the square of the rows left.
    auto work = [n](int j0) { return static_cast<std::int64_t>(n - j0) * (n - j0); };
    std::int64_t total = 0;
    for (int j0 = 0; j0 < n; j0 += kPanel) total += work(j0);
    ProgressScope scope(progress, total);
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        if (j0 > 0) scope.Advance(work(j0 - kPanel));
        const int w = std::min(kPanel, n - j0), jend = j0 + w;
        factorPanel(Panel{a, lda, n, j0, w}, j0, jend, vv.data(), indx);
        // The panel's exchanges on the columns left and right of it, and the
        // rows of U right of it.
        const int left = (j0 + kChunkCols - 1) / kChunkCols, right = (n - jend + kChunkCols - 1) / kChunkCols;
        forTasks(left + right, static_cast<double>(w) * w * (n - jend) / 2 + static_cast<double>(w) * n, [&](int t) {
            const bool isLeft = t < left;
            const int c0 = isLeft ? t * kChunkCols : jend + (t - left) * kChunkCols;
            const int c1 = std::min(isLeft ? j0 : n, c0 + kChunkCols);
            for (int j = j0; j < jend; ++j) {
                const int p = indx[j] - 1;
                if (p != j) std::swap_ranges(&at(p, c0), &at(p, c1), &at(j, c0));
            }
            if (!isLeft) solveRows(a, lda, j0, jend, c0, c1);
        });
        if (jend == n) break;
        // Trailing block.
        detail::Gemm(n - jend, n - jend, w, &at(jend, j0), lda, false, &at(j0, jend), lda, false, &at(jend, jend), lda,
                     true);
    }
}

// The inverse from the factors, in place in w (row stride ldw), which
// starts as a copy of them: U is inverted in the upper triangle, then
// X L = U^-1 is solved for X, all by halves, so that nearly all the work is
// in large products; the triangles at the bottom of the halving are taken
// as full blocks with zeros. L is read from the factors themselves (lu).
class Inverter {
public:
    Inverter(const double* lu, std::size_t ldl, int n, double* w, std::size_t ldw, ProgressSpan progress)
        : lu_(lu),
          ldl_(static_cast<int>(ldl)),
          n_(n),
          w_(w),
          ldw_(static_cast<int>(ldw)),
          scope_(progress, std::max<std::int64_t>(1, units(n))) {}

    void run() {
        invertUpper(0, n_);
        // The multipliers below the diagonal make way for X's lower part.
        rowTasks(n_, moves(0.5 * n_ * n_), [&](int r) { std::fill_n(at(r, 0), r, 0.0); });
        solveRight(0, n_);
        scope_.Set(units(n_));
    }

private:
    static constexpr int kBase = 96;  // triangles this small are handled whole

    // The work, in multiply-adds: n^3/6 for the triangle, n^3/2 for the solve.
    static std::int64_t units(int n) { return static_cast<std::int64_t>(n) * n * n * 2 / 3; }

    double* at(int i, int j) const { return w_ + static_cast<std::size_t>(i) * ldw_ + j; }
    const double* factor(int i, int j) const { return lu_ + static_cast<std::size_t>(i) * ldl_ + j; }

    void advance(double work) {
        done_ += work;
        scope_.Set(static_cast<std::int64_t>(done_));
    }

    // body(r) for each row r < rows, rows shared out in chunks.
    static void rowTasks(int rows, double work, const std::function<void(int)>& body) {
        const int tasks = (rows + kChunkRows - 1) / kChunkRows;
        forTasks(tasks, work, [&](int t) {
            for (int r = t * kChunkRows; r < std::min(rows, (t + 1) * kChunkRows); ++r) body(r);
        });
    }

    // The upper triangle of rows and columns [i0, i1) of w replaced by its
    // inverse: [A B; 0 C]^-1 = [A^-1, -A^-1 B C^-1; 0, C^-1].
    void invertUpper(int i0, int i1) {
        if (i1 - i0 <= kBase) {
            // Column by column from the left, from U as the factors hold it.
            for (int c = i0; c < i1; ++c) {
                const double inv = 1.0 / *factor(c, c);
                for (int r = i0; r < c; ++r) {
                    double s = 0.0;
                    for (int k = r; k < c; ++k) s += *at(r, k) * *factor(k, c);
                    *at(r, c) = -s * inv;
                }
                *at(c, c) = inv;
            }
            advance(std::pow(i1 - i0, 3) / 6.0);
            return;
        }
        const int mid = half(i0, i1);
        invertUpper(i0, mid);
        invertUpper(mid, i1);
        leftTimesUpper(i0, mid, mid, i1);
        rightTimesUpper(i0, mid, mid, i1);
    }

    // Rows [r0, r1) of columns [c0, c1) := -T B, T the inverted upper
    // triangle on rows and columns [r0, r1), B the block as it is: the upper
    // rows first, which need the lower rows as they were.
    void leftTimesUpper(int r0, int r1, int c0, int c1) {
        if (r1 - r0 <= kBase) {
            const int rows = r1 - r0, cols = c1 - c0;
            std::vector<double> t(static_cast<std::size_t>(rows) * rows, 0.0),
                out(static_cast<std::size_t>(rows) * cols, 0.0);
            for (int r = 0; r < rows; ++r)
                std::copy(at(r0 + r, r0 + r), at(r0 + r, r1), &t[static_cast<std::size_t>(r) * rows + r]);
            detail::Gemm(rows, cols, rows, t.data(), rows, false, at(r0, c0), ldw_, false, out.data(), cols, true);
            for (int r = 0; r < rows; ++r) std::copy_n(&out[static_cast<std::size_t>(r) * cols], cols, at(r0 + r, c0));
            advance(0.5 * rows * rows * cols);
            return;
        }
        const int mid = half(r0, r1);
        leftTimesUpper(r0, mid, c0, c1);
        detail::Gemm(mid - r0, c1 - c0, r1 - mid, at(r0, mid), ldw_, false, at(mid, c0), ldw_, false, at(r0, c0), ldw_,
                     true);
        advance(static_cast<double>(mid - r0) * (c1 - c0) * (r1 - mid));
        leftTimesUpper(mid, r1, c0, c1);
    }

    // Rows [r0, r1) of columns [c0, c1) := X T, T the inverted upper
    // triangle on rows and columns [c0, c1): the right columns first, which
    // need the left ones as they were.
    void rightTimesUpper(int r0, int r1, int c0, int c1) {
        if (c1 - c0 <= kBase) {
            const int cols = c1 - c0;
            std::vector<double> t(static_cast<std::size_t>(cols) * cols, 0.0);
            for (int r = 0; r < cols; ++r)
                std::copy(at(c0 + r, c0 + r), at(c0 + r, c1), &t[static_cast<std::size_t>(r) * cols + r]);
            timesBlock(r0, r1, c0, cols, t.data());
            return;
        }
        const int mid = half(c0, c1);
        rightTimesUpper(r0, r1, mid, c1);
        detail::Gemm(r1 - r0, c1 - mid, mid - c0, at(r0, c0), ldw_, false, at(c0, mid), ldw_, false, at(r0, mid), ldw_,
                     false);
        advance(static_cast<double>(r1 - r0) * (c1 - mid) * (mid - c0));
        rightTimesUpper(r0, r1, c0, mid);
    }

    // Columns [c0, c1) of X L = B for all rows, B held in w and the columns
    // right of c1 already solved and their terms taken off: the right half
    // first, then its terms off the left half, then the left half.
    void solveRight(int c0, int c1) {
        if (c1 - c0 <= kBase) {
            // L's diagonal block inverted (unit lower), then X := B L_JJ^-1.
            const int cols = c1 - c0;
            std::vector<double> t(static_cast<std::size_t>(cols) * cols, 0.0);
            auto T = [&](int r, int c) -> double& { return t[static_cast<std::size_t>(r) * cols + c]; };
            for (int c = 0; c < cols; ++c) {
                T(c, c) = 1.0;
                for (int r = c + 1; r < cols; ++r) {
                    double s = *factor(c0 + r, c0 + c);
                    for (int k = c + 1; k < r; ++k) s += *factor(c0 + r, c0 + k) * T(k, c);
                    T(r, c) = -s;
                }
            }
            timesBlock(0, n_, c0, cols, t.data());
            return;
        }
        const int mid = half(c0, c1);
        solveRight(mid, c1);
        detail::Gemm(n_, mid - c0, c1 - mid, at(0, mid), ldw_, false, factor(mid, c0), ldl_, false, at(0, c0), ldw_,
                     true);
        advance(static_cast<double>(n_) * (mid - c0) * (c1 - mid));
        solveRight(c0, mid);
    }

    // Rows [r0, r1) of the cols columns from c0 multiplied on the right by the cols x cols block t.
    void timesBlock(int r0, int r1, int c0, int cols, const double* t) {
        const int rows = r1 - r0, tasks = (rows + kChunkRows - 1) / kChunkRows;
        forTasks(tasks, static_cast<double>(rows) * cols * cols, [&](int k) {
            const int a = r0 + k * kChunkRows, b = std::min(r1, a + kChunkRows);
            thread_local std::vector<double> x;
            x.resize(static_cast<std::size_t>(b - a) * cols);
            for (int r = a; r < b; ++r) std::copy_n(at(r, c0), cols, &x[static_cast<std::size_t>(r - a) * cols]);
            detail::GemmSet(b - a, cols, cols, x.data(), cols, false, t, cols, false, at(a, c0), ldw_);
        });
        advance(0.5 * rows * cols * cols);
    }

    // The split of [a, b): its larger half first, on a multiple of the base size.
    static int half(int a, int b) { return a + std::max(kBase, (b - a) / 2 / kBase * kBase); }

    const double* lu_;
    int ldl_, n_;
    double* w_;
    int ldw_;
    ProgressScope scope_;
    double done_ = 0.0;
};

// Inverse from the factors and pivot rows left by factor() (row stride ldl):
// X = U^-1 L^-1 by the Inverter, then X's columns exchanged back in the
// reverse order of the pivots. The inverse is worked out in Ainv's own
// storage when it is full and not the factors themselves; nothing is
// written to Ainv before the pivots are known to be usable.
void inverseFromFactors(const double* lu, std::size_t ldl, int n, const std::int32_t* indx, Tmatrix& Ainv,
                        ProgressSpan progress) {
    // Column j of the inverse is filled first for j = 1, row by row.
    if (Ainv.nRows() < n) detail::FailPut(Ainv, Ainv.nRows() + 1, 1);
    if (detail::UsableCols(Ainv) < n) detail::FailPut(Ainv, 1, detail::UsableCols(Ainv) + 1);
    for (int i = 0; i < n; ++i)
        if (lu[i * ldl + i] == 0.0) throw EvekException(kSingularSolve);

    const bool inPlace = !IsPacked(Ainv.kind()) && Ainv.data() != lu;
    ZeroedVector<double> own;
    if (!inPlace) own.resize(static_cast<std::size_t>(n) * n);
    double* const w = inPlace ? Ainv.data() : own.data();
    const std::size_t ldw = inPlace ? static_cast<std::size_t>(Ainv.nCols()) : static_cast<std::size_t>(n);
    auto W = [&](int i, int k) -> double& { return w[i * ldw + k]; };
    const int rowTasks = (n + kChunkRows - 1) / kChunkRows;
    forTasks(rowTasks, moves(static_cast<double>(n) * n), [&](int t) {
        for (int i = t * kChunkRows; i < std::min(n, (t + 1) * kChunkRows); ++i) std::copy_n(lu + i * ldl, n, &W(i, 0));
    });
    Inverter(lu, ldl, n, w, ldw, progress).run();

    // Columns back into their places: the exchanges of the pivots undone from the last.
    forTasks(rowTasks, moves(static_cast<double>(n) * n), [&](int t) {
        for (int r = t * kChunkRows; r < std::min(n, (t + 1) * kChunkRows); ++r) {
            double* row = &W(r, 0);
            for (int j = n - 1; j >= 0; --j) {
                const int p = indx[j] - 1;
                if (p != j) std::swap(row[j], row[p]);
            }
        }
    });
    if (!inPlace)
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c) Ainv.Putij(r, c, W(r - 1, c - 1));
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
            std::copy_n(a.data() + static_cast<std::size_t>(i) * a.ld(), n,
                        lu.data() + static_cast<std::size_t>(i) * n);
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
