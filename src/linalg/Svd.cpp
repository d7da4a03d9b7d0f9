#include "Svd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ScalarMath.h"
#include "Sort.h"
#include "Storage.h"

namespace vek {

namespace {

// Golub-Reinsch on 1-based views of the storage. The matrices are tiny
// (3 x 3 in use), so the loops stay as plain as the method. Returns false,
// with partial results, when the iterations do not converge.
bool decompose(double* ad, int lda, int m, int n, double* wd, double* vd, int ldv) {
    auto a = [ad, lda](int i, int j) -> double& { return ad[static_cast<std::size_t>(i - 1) * lda + (j - 1)]; };
    auto v = [vd, ldv](int i, int j) -> double& { return vd[static_cast<std::size_t>(i - 1) * ldv + (j - 1)]; };
    auto w = [wd](int i) -> double& { return wd[i - 1]; };
    std::vector<double> rv(static_cast<std::size_t>(n) + 1, 0.0);
    auto rv1 = [&rv](int i) -> double& { return rv[static_cast<std::size_t>(i)]; };

    int l = 1;
    double g = 0.0, scale = 0.0, anorm = 0.0, s, f, h;
    // Householder reduction to bidiagonal form.
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        rv1(i) = scale * g;
        g = s = scale = 0.0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                f = a(i, i);
                g = -SignOf(std::sqrt(s), f);
                h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = i; k <= m; ++k) s += a(k, i) * a(k, j);
                    f = s / h;
                    for (int k = i; k <= m; ++k) a(k, j) += f * a(k, i);
                }
                for (int k = i; k <= m; ++k) a(k, i) *= scale;
            }
        }
        w(i) = scale * g;
        g = s = scale = 0.0;
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                f = a(i, l);
                g = -SignOf(std::sqrt(s), f);
                h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k <= n; ++k) rv1(k) = a(i, k) / h;
                for (int j = l; j <= m; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k) s += a(j, k) * a(i, k);
                    for (int k = l; k <= n; ++k) a(j, k) += s * rv1(k);
                }
                for (int k = l; k <= n; ++k) a(i, k) *= scale;
            }
        }
        anorm = MaxOf(anorm, std::fabs(w(i)) + std::fabs(rv1(i)));
    }
    // NaN or overflow: the tests against anorm below would never hold, and
    // the search for a split would run past w(1).
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(w(i)) || !std::isfinite(rv1(i))) return false;
    // Right-hand transformations into V.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                // Two divisions keep the quotient from underflowing.
                for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k) s += a(i, k) * v(k, j);
                    for (int k = l; k <= n; ++k) v(k, j) += s * v(k, i);
                }
            }
            for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = rv1(i);
        l = i;
    }
    // Left-hand transformations into A, which becomes U.
    for (int i = std::min(m, n); i >= 1; --i) {
        l = i + 1;
        g = w(i);
        for (int j = l; j <= n; ++j) a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                s = 0.0;
                for (int k = l; k <= m; ++k) s += a(k, i) * a(k, j);
                f = (s / a(i, i)) * g;
                for (int k = i; k <= m; ++k) a(k, j) += f * a(k, i);
            }
            for (int j = i; j <= m; ++j) a(j, i) *= g;
        } else {
            for (int j = i; j <= m; ++j) a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }
    // Diagonalisation of the bidiagonal form: 30 sweeps for each value, and
    // a last look whether the 30th settled it.
    for (int k = n; k >= 1; --k) {
        for (int its = 1;; ++its) {
            bool flag = true;
            int nm = 0;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                if (std::fabs(rv1(l)) + anorm == anorm) {
                    flag = false;
                    break;
                }
                if (std::fabs(w(nm)) + anorm == anorm) break;
            }
            if (flag) {
                // Cancel rv1(l..k) when w(l-1) is negligible.
                double c = 0.0;
                s = 1.0;
                for (int i = l; i <= k; ++i) {
                    f = s * rv1(i);
                    rv1(i) = c * rv1(i);
                    if (std::fabs(f) + anorm == anorm) break;
                    g = w(i);
                    h = Pythag(f, g);
                    w(i) = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        const double y = a(j, nm), z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            double z = w(k);
            if (l == k) {
                if (z < 0.0) {
                    w(k) = -z;
                    for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            if (its > 30) return false;
            // Shift from the trailing 2 x 2 block, then one QR sweep.
            double x = w(l);
            nm = k - 1;
            double y = w(nm);
            g = rv1(nm);
            h = rv1(k);
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + SignOf(g, f))) - h)) / x;
            double c = 1.0;
            s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1(i);
                y = w(i);
                h = s * g;
                g = c * g;
                z = Pythag(f, h);
                rv1(j) = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; ++jj) {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = Pythag(f, h);
                w(j) = z;
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    y = a(jj, j);
                    z = a(jj, i);
                    a(jj, j) = y * c + z * s;
                    a(jj, i) = z * c - y * s;
                }
            }
            rv1(l) = 0.0;
            rv1(k) = f;
            w(k) = x;
        }
    }
    return true;
}

}  // namespace

SvdResult SingularValueDecomp(Tmatrix A, int m, int n) {
    const int k = std::max(n, 0);
    SvdResult r{std::move(A), TVect(k), Tmatrix("Right", Tkind::Rectangular, k, k)};
    if (m <= 0 || n <= 0) return r;
    detail::RequireFullStorage(r.U, "SingularValueDecomp");
    detail::RequireGet(r.U, m, n);
    if (!decompose(r.U.data(), r.U.nCols(), m, n, r.w.data(), r.V.data(), r.V.nCols())) detail::FailNoConvergence();
    return SortSingularValues(std::move(r), m, n);
}

SvdResult SortSingularValues(SvdResult r, int m, int n) {
    TVect& w = r.w;
    bool ordered = true;
    for (int i = 1; i < n && ordered; ++i) ordered = w.geti(i) >= w.geti(i + 1);
    if (ordered) return r;
    TiVect index(n);
    for (int i = 1; i <= n; ++i) index.Puti(i, i);
    SortDescending(w, index, n);
    Tmatrix u("Left - sorted", Tkind::Rectangular, m, n);
    Tmatrix v("Right - sorted", Tkind::Rectangular, n, n);
    for (int j = 1; j <= n; ++j) {
        const int from = index.geti(j);
        for (int i = 1; i <= m; ++i) u.Putij(i, j, r.U.Getij(i, from));
        for (int i = 1; i <= n; ++i) v.Putij(i, j, r.V.Getij(i, from));
    }
    return {std::move(u), std::move(w), std::move(v)};
}

}  // namespace vek
