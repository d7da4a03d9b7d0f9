// QL iterations with implicit shifts on a symmetric tridiagonal matrix.
#include "SymmetricEigenInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ScalarMath.h"
#include "Threads.h"
#include "Vec.h"

namespace vek {

namespace {

constexpr int kRotationBatch = 131072;  // plane rotations recorded before they are applied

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
__attribute__((target("avx512f"))) void applyAvx512(double* t, int lo, const RotationLog::Sweep* sw, std::size_t count,
                                                    const double* cs) {
    applySweeps<v8d, 32>(t, lo, sw, count, cs);
}

// Z is updated a group of rows at a time, each group independent of the
// others, so any number of threads gives the same Z.
void RotationLog::flush() {
    if (sweeps_.empty()) return;
    const int width = hi_ - lo_ + 1;
    int lanes = 8;
    void (*apply)(double*, int, const Sweep*, std::size_t, const double*) = applyPortable;
    if (UseWideKernels()) {
        lanes = 32;
        apply = applyAvx512;
    } else if (UseVectorKernels()) {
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
    if (WorthThreads(static_cast<double>(cs_.size()) * n_))
        ParallelFor(groups, group, static_cast<double>(cs_.size()) * n_);
    else
        for (int g = 0; g < groups; ++g) group(g);
    sweeps_.clear();
    cs_.clear();
    lo_ = 1 << 30;
    hi_ = -1;
}

}  // namespace

namespace detail {

// QL iterations on (d, e) with e[i] coupling i and i+1 (e[n-1] = 0), the
// rotations applied to the first rows of Z's columns. Returns false after 30
// sweeps without convergence for one eigenvalue, with the partial results.
bool QLIterations(double* dd, double* ee, int n, double* z, int ldz, int rows, ProgressScope* scope) {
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

}  // namespace detail

}  // namespace vek
