// Divide and conquer on a symmetric tridiagonal matrix.
#include "SymmetricEigenInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "Gemm.h"
#include "Threads.h"
#include "core/ZeroedStorage.h"

namespace vek {

namespace {

constexpr int kLeafSize = 32;    // subproblems this small are solved by QL iterations
constexpr int kRootBlock = 256;  // eigenvectors of a merge formed together by one product
constexpr int kSecularIterations = 100;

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

// body(i0, i1) over [from, to) in chunks, shared over the threads when the
// rank-one problem (order k) is large.
void forChunks(int k, int from, int to, const std::function<void(int, int)>& body) {
    const int chunk = 8, tasks = (to - from + chunk - 1) / chunk;
    auto task = [&](int c) { body(from + c * chunk, std::min(to, from + (c + 1) * chunk)); };
    if (WorthThreads(static_cast<double>(k) * k * 4))
        ParallelFor(tasks, task, static_cast<double>(k) * k * 4);
    else
        for (int c = 0; c < tasks; ++c) task(c);
}

// body(r0, r1) over the rows [0, rows) in chunks, shared over the threads
// when the pass moves enough elements (perRow each).
void forRows(int rows, double perRow, const std::function<void(int, int)>& body) {
    const int chunk = 64, tasks = (rows + chunk - 1) / chunk;
    auto task = [&](int c) { body(c * chunk, std::min(rows, (c + 1) * chunk)); };
    // Moving an element costs about as much as several multiply-adds.
    const double work = 8.0 * perRow * rows;
    if (tasks > 1 && WorthThreads(work))
        ParallelFor(tasks, task, work);
    else
        for (int c = 0; c < tasks; ++c) task(c);
}

// The roots of the rank-one problem diag(dl) + rho w w^T (dl ascending and
// distinct, rho > 0, w nonzero) and its weights recomputed from the roots
// (Gu and Eisenstat), so that the vectors come out orthogonal however close
// the roots are. False when a root does not converge.
struct Secular {
    std::vector<Root> roots;
    std::vector<double> zh;
};

bool solveRankOne(const std::vector<double>& dl, const std::vector<double>& w, double rho, Secular& s) {
    const int k = static_cast<int>(dl.size());
    s.roots.assign(k, Root{});
    std::vector<char> failed(k, 0);
    forChunks(k, 0, k, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i)
            if (!solveSecular(k, dl.data(), w.data(), rho, i, s.roots[i])) failed[i] = 1;
    });
    for (char f : failed)
        if (f) return false;
    s.zh.assign(k, 0.0);
    forChunks(k, 0, k, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            double p = deltaTo(dl.data(), i, s.roots[i]);
            for (int j = 0; j < k; ++j)
                if (j != i) p *= deltaTo(dl.data(), i, s.roots[j]) / (dl[i] - dl[j]);
            s.zh[i] = std::copysign(std::sqrt(std::max(0.0, -p)), w[i]);
        }
    });
    return true;
}

// Eigenvector i of the rank-one problem: zh_j / (dl_j - lambda_i), normalised;
// element j goes to out[rowOf[j] * stride].
void rootVector(const std::vector<double>& dl, const Secular& s, int i, const int* rowOf, double* out,
                std::size_t stride) {
    const int k = static_cast<int>(dl.size());
    double ss = 0.0;
    for (int j = 0; j < k; ++j) {
        const double v = s.zh[j] / deltaTo(dl.data(), j, s.roots[i]);
        out[static_cast<std::size_t>(rowOf[j]) * stride] = v;
        ss += v * v;
    }
    const double inv = 1.0 / std::sqrt(ss);
    for (int j = 0; j < k; ++j) out[static_cast<std::size_t>(rowOf[j]) * stride] *= inv;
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
    // A value of the merged problem: a root, or a deflated value.
    struct Out {
        double value;
        int root;  // root index, or -1 - deflated index
    };
    // What one merge works on.
    struct Merge {
        int lo = 0, n1 = 0, n2 = 0, n = 0;
        double rho = 0.0;
        std::vector<double> D, zv;  // the halves' values and the rank-one vector
        // Column kinds: 1 nonzero in the upper half only, 2 in both, 3 in the lower half only.
        std::vector<char> kind;
        std::vector<int> kept, deflated;  // columns left to the rank-one problem, and the others
        std::vector<double> dl, w;        // the rank-one problem's values and weights
        Secular secular;
        std::vector<Out> out;  // all values, the roots first
    };
    // The old columns in kind order 1, 2, 3, kept and deflated ones apart:
    // A1 the upper rows of kinds 1 and 2, A2 the lower rows of kinds 2 and 3
    // of the kept columns; D1, D2 the same of the deflated ones.
    struct OldColumns {
        int upper = 0, lowerFrom = 0;  // kept: columns of A1, first column of A2
        int e1 = 0, dUpper = 0, dLower = 0;
        double *A1 = nullptr, *A2 = nullptr, *D1 = nullptr, *D2 = nullptr;
        std::vector<int> deflatedAt;  // index into deflated -> position in the kind order
        std::vector<int> rowOf;       // index into kept -> row of U in kind order
    };
    void plan(int lo, int n);
    bool merge(const Node& node, ProgressScope& scope);
    Merge rankOne(const Node& node);
    void deflate(Merge& m);
    void orderValues(Merge& m);
    OldColumns gatherOldColumns(const Merge& m);
    void placeDeflated(const Merge& m, const OldColumns& old);
    void formRootColumns(const Merge& m, const OldColumns& old, ProgressScope& scope);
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
    ZeroedVector<double> oldCols_;  // sized once for the largest merge: fresh pages, no clearing pass
    std::vector<double> block_, upperOut_, lowerOut_;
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
    // Over the threads: fresh storage takes its page faults here.
    forRows(n_, n_, [&](int r0, int r1) {
        for (int i = r0; i < r1; ++i) std::fill_n(z_ + static_cast<std::size_t>(i) * ldz_, n_, 0.0);
    });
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
        if (!detail::QLIterations(dd.data(), ee.data(), n, zz.data(), n, n, nullptr)) failed[t] = 1;
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dd[a] < dd[b]; });
        for (int j = 0; j < n; ++j) {
            d_[lo + j] = dd[order[j]];
            for (int i = 0; i < n; ++i) z(lo + i, lo + j) = zz[static_cast<std::size_t>(i) * n + order[j]];
        }
    };
    ParallelFor(static_cast<int>(leaves_.size()), leaf);
    for (char f : failed)
        if (f) return false;
    for (const auto& l : leaves_) done_ += static_cast<std::int64_t>(l.second) * l.second;
    scope.Set(done_);
    for (const Node& m : merges_)
        if (!merge(m, scope)) return false;
    if (merges_.empty()) return true;
    // The values ascending, the columns with them, row by row.
    std::vector<int> order(n_);
    for (int j = 0; j < n_; ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return d_[a] < d_[b]; });
    const std::vector<double> values(d_, d_ + n_);
    for (int j = 0; j < n_; ++j) d_[j] = values[order[j]];
    forRows(n_, n_, [&](int r0, int r1) {
        std::vector<double> row(n_);
        for (int r = r0; r < r1; ++r) {
            double* zr = &z(r, 0);
            std::copy_n(zr, n_, row.data());
            for (int j = 0; j < n_; ++j) zr[j] = row[order[j]];
        }
    });
    return true;
}

bool DivideAndConquer::merge(const Node& node, ProgressScope& scope) {
    Merge m = rankOne(node);
    deflate(m);
    if (!solveRankOne(m.dl, m.w, m.rho, m.secular)) return false;
    orderValues(m);
    const OldColumns old = gatherOldColumns(m);
    placeDeflated(m, old);
    formRootColumns(m, old, scope);
    return true;
}

// The rank-one change rho v v^T with v = Q^T (unit_{n1-1} + sgn unit_{n1}) / sqrt 2.
DivideAndConquer::Merge DivideAndConquer::rankOne(const Node& node) {
    Merge m;
    m.lo = node.lo;
    m.n1 = node.n1;
    m.n2 = node.n2;
    m.n = node.n1 + node.n2;
    const int lo = m.lo, n1 = m.n1, n = m.n;
    const double beta = e_[lo + n1 - 1];
    const double sgn = beta < 0.0 ? -1.0 : 1.0;
    m.rho = 2.0 * std::fabs(beta);
    const double r2 = 1.0 / std::sqrt(2.0);
    m.D.assign(d_ + lo, d_ + lo + n);
    m.zv.resize(n);
    for (int j = 0; j < n1; ++j) m.zv[j] = r2 * z(lo + n1 - 1, lo + j);
    for (int j = n1; j < n; ++j) m.zv[j] = r2 * sgn * z(lo + n1, lo + j);
    m.kind.resize(n);
    for (int j = 0; j < n; ++j) m.kind[j] = j < n1 ? 1 : 3;
    return m;
}

// Deflation: a tiny weight leaves its value and vector as they are; two
// close values are rotated so that one of them takes the other's weight.
void DivideAndConquer::deflate(Merge& m) {
    const int lo = m.lo, n = m.n;
    std::vector<double>& D = m.D;
    std::vector<double>& zv = m.zv;
    std::vector<char>& kind = m.kind;
    std::vector<int> order(n);
    for (int j = 0; j < n; ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return D[a] < D[b]; });
    const double eps = std::numeric_limits<double>::epsilon();
    double dmax = 0.0, zmax = 0.0;
    for (int j = 0; j < n; ++j) {
        dmax = std::max(dmax, std::fabs(D[j]));
        zmax = std::max(zmax, std::fabs(zv[j]));
    }
    const double tol = 8.0 * eps * std::max(dmax, zmax);
    std::vector<int>& kept = m.kept;
    std::vector<int>& deflated = m.deflated;
    struct Rotation {
        int a, b;
        double c, s;
    };
    std::vector<Rotation> rotations;
    int prev = -1;
    for (int t = 0; t < n; ++t) {
        const int j = order[t];
        if (m.rho * std::fabs(zv[j]) <= tol) {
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
            rotations.push_back({lo + prev, lo + j, c, s});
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
    // The rotations on the columns, in their order, row by row.
    if (!rotations.empty())
        forRows(n, 2.0 * rotations.size(), [&](int r0, int r1) {
            for (int i = lo + r0; i < lo + r1; ++i) {
                double* row = &z(i, 0);
                for (const Rotation& q : rotations) {
                    const double x = row[q.a], y = row[q.b];
                    row[q.a] = q.c * x + q.s * y;
                    row[q.b] = q.c * y - q.s * x;
                }
            }
        });
    // kept is ascending in D: a deflating rotation only moves values within rounding.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) { return D[a] < D[b]; });
    const int k = static_cast<int>(kept.size());
    m.dl.resize(k);
    m.w.resize(k);
    for (int t = 0; t < k; ++t) {
        m.dl[t] = D[kept[t]];
        m.w[t] = zv[kept[t]];
    }
}

// The merged values: the roots (ascending) first, then the deflated ones.
// A parent merge sorts its halves' values anew, so only the end result is
// put in ascending order (run()).
void DivideAndConquer::orderValues(Merge& m) {
    const int k = static_cast<int>(m.kept.size());
    const std::vector<Root>& roots = m.secular.roots;
    m.out.reserve(m.n);
    for (int i = 0; i < k; ++i) m.out.push_back({m.dl[roots[i].origin] + roots[i].tau, i});
    for (int t = 0; t < static_cast<int>(m.deflated.size()); ++t) m.out.push_back({m.D[m.deflated[t]], -1 - t});
}

DivideAndConquer::OldColumns DivideAndConquer::gatherOldColumns(const Merge& m) {
    const std::vector<char>& kind = m.kind;
    struct ByKind {
        std::vector<int> order;   // position in the kind order -> index into the list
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
    const std::vector<int>& kept = m.kept;
    const std::vector<int>& deflated = m.deflated;
    const int lo = m.lo, n1 = m.n1, n2 = m.n2;
    const int k = static_cast<int>(kept.size()), nd = static_cast<int>(deflated.size());
    const ByKind keptKinds = byKind(kept), deflatedKinds = byKind(deflated);
    OldColumns old;
    old.upper = k - keptKinds.last;
    old.lowerFrom = keptKinds.first;
    old.e1 = deflatedKinds.first;
    old.dUpper = nd - deflatedKinds.last;
    old.dLower = nd - old.e1;
    const std::size_t sizes[4] = {static_cast<std::size_t>(n1) * old.upper,
                                  static_cast<std::size_t>(n2) * (k - old.lowerFrom),
                                  static_cast<std::size_t>(n1) * old.dUpper, static_cast<std::size_t>(n2) * old.dLower};
    const std::size_t need = sizes[0] + sizes[1] + sizes[2] + sizes[3];
    old.A1 = spare_;
    if (need > spareSize_) {
        if (oldCols_.size() < need) {
            // Enough for every merge to come: the last is the largest.
            const std::size_t most = static_cast<std::size_t>(n_) * n_ / 2 + n_;
            oldCols_ = ZeroedVector<double>(std::max(need, most));
        }
        old.A1 = oldCols_.data();
    }
    old.A2 = old.A1 + sizes[0];
    old.D1 = old.A2 + sizes[1];
    old.D2 = old.D1 + sizes[2];
    // rows rows from row r0 of the columns at kind positions [q0, q1) into dst.
    const auto gather = [&](int r0, int rows, const std::vector<int>& cols, const ByKind& g, int q0, int q1,
                            double* dst) {
        if (q1 <= q0) return;
        std::vector<int> at(q1 - q0);
        for (int q = q0; q < q1; ++q) at[q - q0] = lo + cols[g.order[q]];
        forRows(rows, q1 - q0, [&](int a, int b) {
            for (int r = a; r < b; ++r) {
                const double* src = &z(lo + r0 + r, 0);
                double* out = dst + static_cast<std::size_t>(r) * (q1 - q0);
                for (int q = 0; q < q1 - q0; ++q) out[q] = src[at[q]];
            }
        });
    };
    gather(0, n1, kept, keptKinds, 0, old.upper, old.A1);
    gather(n1, n2, kept, keptKinds, old.lowerFrom, k, old.A2);
    gather(0, n1, deflated, deflatedKinds, 0, old.dUpper, old.D1);
    gather(n1, n2, deflated, deflatedKinds, old.e1, nd, old.D2);
    old.deflatedAt.resize(nd);
    for (int q = 0; q < nd; ++q) old.deflatedAt[deflatedKinds.order[q]] = q;
    old.rowOf.resize(k);
    for (int q = 0; q < k; ++q) old.rowOf[keptKinds.order[q]] = q;
    return old;
}

// The merged values into d, and the deflated columns into their places.
void DivideAndConquer::placeDeflated(const Merge& m, const OldColumns& old) {
    const int lo = m.lo, n1 = m.n1;
    for (int p = 0; p < m.n; ++p) d_[lo + p] = m.out[p].value;
    std::vector<std::pair<int, int>> places;  // (position, index among the deflated in kind order)
    for (int p = 0; p < m.n; ++p)
        if (m.out[p].root < 0) places.push_back({p, old.deflatedAt[-1 - m.out[p].root]});
    if (places.empty()) return;
    forRows(m.n, static_cast<double>(places.size()), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            double* row = &z(lo + r, lo);
            const bool upper = r < n1;
            for (const auto& [p, q] : places) {
                if (upper)
                    row[p] = q < old.dUpper ? old.D1[static_cast<std::size_t>(r) * old.dUpper + q] : 0.0;
                else
                    row[p] = q >= old.e1 ? old.D2[static_cast<std::size_t>(r - n1) * old.dLower + q - old.e1] : 0.0;
            }
        }
    });
}

// The columns of the roots: the old kept columns times the rank-one
// problem's eigenvectors U, a block of roots at a time (at least eight
// blocks, for progress points), straight into their columns.
void DivideAndConquer::formRootColumns(const Merge& m, const OldColumns& old, ProgressScope& scope) {
    const int lo = m.lo, n1 = m.n1, n2 = m.n2, n = m.n;
    const int k = static_cast<int>(m.kept.size());
    const int upper = old.upper, lowerFrom = old.lowerFrom;
    const std::int64_t start = done_, weight = static_cast<std::int64_t>(n) * n;
    // Blocks for progress points: eight a merge, or for large merges (whose
    // products want width) four and one per 1,024 roots.
    const int blocks = k < 2048 ? 8 : std::max(4, (k + 1023) / 1024);
    const int rootBlock = std::clamp((k / blocks + 15) / 16 * 16, 32, kRootBlock);
    std::vector<double>& U = block_;
    for (int i0 = 0; i0 < k; i0 += rootBlock) {
        const int nb = std::min(rootBlock, k - i0);
        U.resize(static_cast<std::size_t>(k) * nb);  // every element is written below
        forChunks(k, i0, i0 + nb, [&](int a, int b) {
            for (int i = a; i < b; ++i) rootVector(m.dl, m.secular, i, old.rowOf.data(), U.data() + (i - i0), nb);
        });
        detail::GemmSet(n1, nb, upper, old.A1, std::max(upper, 1), false, U.data(), nb, false, &z(lo, lo + i0), ldz_);
        detail::GemmSet(n2, nb, k - lowerFrom, old.A2, std::max(k - lowerFrom, 1), false,
                        U.data() + static_cast<std::size_t>(lowerFrom) * nb, nb, false, &z(lo + n1, lo + i0), ldz_);
        done_ = start + weight * (i0 + nb) / std::max(1, k);
        scope.Set(done_);
    }
    done_ = start + weight;
    scope.Set(done_);
}

}  // namespace

namespace detail {

std::int64_t DivideAndConquerUnits(int n) { return DivideAndConquer::units(n); }

bool RankOneEigen(int k, const double* dl, const double* w, double rho, double* values, double* vectors) {
    const std::vector<double> d(dl, dl + k), z(w, w + k);
    Secular s;
    if (!solveRankOne(d, z, rho, s)) return false;
    std::vector<int> rows(k);
    for (int j = 0; j < k; ++j) rows[j] = j;
    for (int i = 0; i < k; ++i) {
        values[i] = d[s.roots[i].origin] + s.roots[i].tau;
        rootVector(d, s, i, rows.data(), vectors + i, k);
    }
    return true;
}

bool TridiagonalDivideAndConquer(double* d, const double* e, int n, double* z, int ldz, double* spare,
                                 std::size_t spareSize, ProgressScope& scope) {
    return DivideAndConquer(d, e, n, z, ldz, spare, spareSize).run(scope);
}

}  // namespace detail

}  // namespace vek
