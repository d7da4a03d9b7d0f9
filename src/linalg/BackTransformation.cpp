// The reduction's reflectors applied afterwards: accumulated into the
// orthogonal matrix, or applied to the eigenvectors of the tridiagonal
// problem.
#include "SymmetricEigenInternal.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "Gemm.h"
#include "Threads.h"
#include "Vec.h"

namespace vek {

namespace {

constexpr int kReflectorBlock = 48;  // Householder transformations accumulated together
constexpr int kBackBlock = 128;      // reflectors applied together to the tridiagonal problem's eigenvectors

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

}  // namespace

namespace detail {

// Turns the reflectors left by the reduction into the orthogonal matrix, with
// d[i] receiving the diagonal. Reflector i maps the leading i x i block Q to
// Q - w (u^T Q); consecutive reflectors are applied together through
// matrix products.
void AccumulateReflectors(double* a, int lda, int n, double* d) {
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
                const double nts =
                    detail::Dot(&ut[static_cast<std::size_t>(t) * m], &wt[static_cast<std::size_t>(s) * m], m);
                detail::SubScaled(&r[static_cast<std::size_t>(t) * m], nts, &r[static_cast<std::size_t>(s) * m], m);
            }
        detail::Gemm(m, m, k, wt.data(), m, true, r.data(), m, false, a, lda, true);
    }
}

// Z becomes Q Z, Q the orthogonal matrix of the reduction's reflectors,
// applied a block at a time in the order AccumulateReflectors() applies
// them. u_i is held packed (at i(i-1)/2, i elements) and h_i in h[i];
// w_i = u_i / h_i as the reduction formed it. A block of k reflectors is
// Z -= W^T T U^T Z, T = (I + N)^-1 with N strictly lower, N_ts = u_t . w_s:
// three products.
void ApplyReflectors(const double* packed, int n, const double* h, double* z, int ldz, ProgressScope& scope) {
    auto at = [packed](int i, int x) { return packed[static_cast<std::size_t>(i) * (i - 1) / 2 + x]; };
    std::vector<double> ut, wt, r, tr, t, gram;
    for (int b0 = 0; b0 < n; b0 += kBackBlock) {
        const int b1 = std::min(n, b0 + kBackBlock), m = b1;
        const int k = blockReflectors(b0, b1, h, at, ut, wt);
        if (k > 0) {
            gram.assign(static_cast<std::size_t>(k) * k, 0.0);
            detail::Gemm(k, k, m, ut.data(), m, false, wt.data(), m, true, gram.data(), k, false);
            // T row by row: t_t = e_t - sum over s < t of N_ts t_s.
            t.assign(static_cast<std::size_t>(k) * k, 0.0);
            for (int a = 0; a < k; ++a) {
                double* ta = &t[static_cast<std::size_t>(a) * k];
                ta[a] = 1.0;
                for (int s = 0; s < a; ++s)
                    detail::SubScaled(ta, gram[static_cast<std::size_t>(a) * k + s],
                                      &t[static_cast<std::size_t>(s) * k], s + 1);
            }
            r.resize(static_cast<std::size_t>(k) * n);
            detail::GemmSet(k, n, m, ut.data(), m, false, z, ldz, false, r.data(), n);
            tr.resize(static_cast<std::size_t>(k) * n);
            detail::GemmSet(k, n, k, t.data(), k, false, r.data(), n, false, tr.data(), n);
            // Progress points between groups of rows, eight or more a block.
            const int group = std::max(kProgressRows, (m / 8 + kProgressRows - 1) / kProgressRows * kProgressRows);
            const std::function<void(int)> onRows = [&](int rows) {
                scope.Set(static_cast<std::int64_t>(b0) * b0 +
                          (static_cast<std::int64_t>(b1) * b1 - b0 * b0) * rows / m);
            };
            detail::Gemm(m, n, k, wt.data(), m, true, tr.data(), n, false, z, ldz, true, group, &onRows);
        }
        scope.Set(static_cast<std::int64_t>(b1) * b1);
    }
}

}  // namespace detail

}  // namespace vek
