/*
 * Computes the singular value decomposition A = U W V^T in place and puts the values in descending
 * order. decompose first reduces A to bidiagonal form, then builds V and U from the reflectors
 * left in A, and finally runs shifted QR sweeps that rotate the columns of both until the
 * super-diagonal vanishes. The order is fixed, since each stage reads what the one before left in
 * A, w and rv1. SingularValueDecomp checks the input, turns a failure to converge into an
 * exception and passes the result on to SortSingularValues.
 */
#include "Svd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ScalarMath.h"
#include "Sort.h"
#include "Storage.h"
#include "SvdInternal.h"

namespace vek {

namespace {

// Golub-Reinsch on 1-based views of the storage. The matrices are tiny
// (3 x 3 in use), so the loops stay as plain as the method.
struct SvdView {
    double* ad;
    int lda, m, n;
    double* wd;
    double* vd;
    int ldv;
    double* rvd;  // the super-diagonal, rv1(2..n), rv1(1) = 0

    double& a(int i, int j) { return ad[static_cast<std::size_t>(i - 1) * lda + (j - 1)]; }
    double& v(int i, int j) { return vd[static_cast<std::size_t>(i - 1) * ldv + (j - 1)]; }
    double& w(int i) { return wd[i - 1]; }
    double& rv1(int i) { return rvd[i - 1]; }
};

// Householder reduction to bidiagonal form: the diagonal into w, the
// super-diagonal into rv1, the reflectors left in A. Returns the norm the
// convergence tests compare with.
double bidiagonalize(SvdView& x) {
    const int m = x.m, n = x.n;
    int l = 1;
    double g = 0.0, scale = 0.0, anorm = 0.0, s, f, h;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // Stores the super-diagonal element made by the previous pass's row step. On the first
        // pass both factors are zero, so rv1(1) = 0, which is what stops the split search in
        // diagonalize at l = 1.
        x.rv1(i) = scale * g;
        g = s = scale = 0.0;
        if (i <= m) {
            // Dividing by the sum of magnitudes keeps the squares below from overflowing or
            // underflowing; a zero sum means there is nothing to reflect.
            for (int k = i; k <= m; ++k) scale += std::fabs(x.a(k, i));
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    x.a(k, i) /= scale;
                    s += x.a(k, i) * x.a(k, i);
                }
                f = x.a(i, i);
                // g takes the sign opposite to f so that f - g adds magnitudes and loses no
                // digits. For the column (3, 4), scale is 7, f = 3/7, s = 25/49 and g = -5/7, so
                // w(i) becomes 7 * -5/7 = -5.
                g = -SignOf(std::sqrt(s), f);
                h = f * g - s;
                x.a(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = i; k <= m; ++k) s += x.a(k, i) * x.a(k, j);
                    f = s / h;
                    for (int k = i; k <= m; ++k) x.a(k, j) += f * x.a(k, i);
                }
                for (int k = i; k <= m; ++k) x.a(k, i) *= scale;
            }
        }
        x.w(i) = scale * g;
        g = s = scale = 0.0;
        // The last column has nothing to its right, so it needs no row reflection.
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(x.a(i, k));
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    x.a(i, k) /= scale;
                    s += x.a(i, k) * x.a(i, k);
                }
                f = x.a(i, l);
                g = -SignOf(std::sqrt(s), f);
                h = f * g - s;
                x.a(i, l) = f - g;
                // rv1(l..n) serves as scratch space for the scaled row here; later passes
                // overwrite it with the real super-diagonal.
                for (int k = l; k <= n; ++k) x.rv1(k) = x.a(i, k) / h;
                for (int j = l; j <= m; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k) s += x.a(j, k) * x.a(i, k);
                    for (int k = l; k <= n; ++k) x.a(j, k) += s * x.rv1(k);
                }
                for (int k = l; k <= n; ++k) x.a(i, k) *= scale;
            }
        }
        // The largest |w(i)| + |rv1(i)| is the yardstick for what counts as negligible later.
        anorm = MaxOf(anorm, std::fabs(x.w(i)) + std::fabs(x.rv1(i)));
    }
    return anorm;
}

// The right-hand transformations accumulated into V.
void accumulateRight(SvdView& x) {
    const int n = x.n;
    int l = n + 1;
    double g = 0.0, s;
    // Runs backwards so that each reflector acts only on the trailing block already built. On
    // entry to a pass, g and l still hold rv1(i+1) and i + 1 from the pass before.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                // Two divisions keep the quotient from underflowing.
                for (int j = l; j <= n; ++j) x.v(j, i) = (x.a(i, j) / x.a(i, l)) / g;
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k) s += x.a(i, k) * x.v(k, j);
                    for (int k = l; k <= n; ++k) x.v(k, j) += s * x.v(k, i);
                }
            }
            // Borders the trailing block with zeros; together with the 1 on the diagonal this is
            // also the whole step when g is zero and there is no reflector.
            for (int j = l; j <= n; ++j) x.v(i, j) = x.v(j, i) = 0.0;
        }
        x.v(i, i) = 1.0;
        g = x.rv1(i);
        l = i;
    }
}

// The left-hand transformations accumulated into A, which becomes U.
void accumulateLeft(SvdView& x) {
    const int m = x.m, n = x.n;
    double g, s, f;
    // There are only min(m, n) column reflectors, and they are applied last to first.
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        g = x.w(i);
        // This wipes the row reflector stored right of the diagonal, so accumulateRight must have
        // read it before.
        for (int j = l; j <= n; ++j) x.a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                s = 0.0;
                for (int k = l; k <= m; ++k) s += x.a(k, i) * x.a(k, j);
                f = (s / x.a(i, i)) * g;
                for (int k = i; k <= m; ++k) x.a(k, j) += f * x.a(k, i);
            }
            for (int j = i; j <= m; ++j) x.a(j, i) *= g;
        } else {
            // With w(i) = 0 the column is cleared, and the 1 added below turns it into a unit
            // vector.
            for (int j = i; j <= m; ++j) x.a(j, i) = 0.0;
        }
        x.a(i, i) += 1.0;
    }
}

// Cancels rv1(l..k) when w(l-1) = w(nm) is negligible.
void cancelSuperdiagonal(SvdView& x, int l, int k, int nm, double anorm) {
    // With c = 0 and s = 1 the first pass takes the whole of rv1(l) into f and leaves zero in its
    // place; later passes chase the remainder down towards k.
    double c = 0.0, s = 1.0, f, g, h;
    for (int i = l; i <= k; ++i) {
        f = s * x.rv1(i);
        x.rv1(i) = c * x.rv1(i);
        // The remainder no longer changes anorm when added, so the rest of the chase can be
        // dropped.
        if (std::fabs(f) + anorm == anorm) break;
        g = x.w(i);
        h = Pythag(f, g);
        x.w(i) = h;
        h = 1.0 / h;
        c = g * h;
        s = -f * h;
        // The rotation mixes rows of the bidiagonal matrix, so only the columns nm and i of U
        // follow it; V is untouched.
        for (int j = 1; j <= x.m; ++j) {
            const double y = x.a(j, nm), z = x.a(j, i);
            x.a(j, nm) = y * c + z * s;
            x.a(j, i) = z * c - y * s;
        }
    }
}

// One QR sweep over l..k with the shift from the trailing 2 x 2 block.
void qrSweep(SvdView& x, int l, int k) {
    double z = x.w(k);
    double xx = x.w(l);
    int nm = k - 1;
    double y = x.w(nm);
    double g = x.rv1(nm);
    double h = x.rv1(k);
    // Divides by rv1(k) and w(k-1). diagonalize gets here only with l < k, after its search found
    // both of them not negligible.
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = Pythag(f, 1.0);
    f = ((xx - z) * (xx + z) + h * ((y / (f + SignOf(g, f))) - h)) / xx;
    double c = 1.0, s = 1.0;
    for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = x.rv1(i);
        y = x.w(i);
        h = s * g;
        g = c * g;
        z = Pythag(f, h);
        x.rv1(j) = z;
        c = f / z;
        s = h / z;
        f = xx * c + g * s;
        g = g * c - xx * s;
        h = y * s;
        y *= c;
        // Rotation from the right: columns j and i of V follow it. The second rotation below acts
        // from the left and goes into U.
        for (int jj = 1; jj <= x.n; ++jj) {
            xx = x.v(jj, j);
            z = x.v(jj, i);
            x.v(jj, j) = xx * c + z * s;
            x.v(jj, i) = z * c - xx * s;
        }
        z = Pythag(f, h);
        x.w(j) = z;
        // When z is zero any rotation would do, so the previous c and s are kept and the division
        // is avoided.
        if (z != 0.0) {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
        }
        f = c * g + s * y;
        xx = c * y - s * g;
        for (int jj = 1; jj <= x.m; ++jj) {
            y = x.a(jj, j);
            z = x.a(jj, i);
            x.a(jj, j) = y * c + z * s;
            x.a(jj, i) = z * c - y * s;
        }
    }
    // The first pass of the loop wrote its z into rv1(l), which lies outside the block; it has to
    // be zero again for the next split search.
    x.rv1(l) = 0.0;
    x.rv1(k) = f;
    x.w(k) = xx;
}

// Diagonalisation of the bidiagonal form: 30 sweeps for each value, and a
// last look whether the 30th settled it. False when they do not.
bool diagonalize(SvdView& x, double anorm) {
    // Values settle from the last to the first; once w(k) stands alone, the work goes on with k -
    // 1.
    for (int k = x.n; k >= 1; --k) {
        for (int its = 1;; ++its) {
            bool flag = true;
            int nm = 0, l;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                // Negligible means lost in rounding when added to anorm: with anorm = 1, a value
                // of 1e-17 passes the test. Since rv1(1) is zero, the search ends here at l = 1 at
                // the latest and w(0) is not read.
                if (std::fabs(x.rv1(l)) + anorm == anorm) {
                    flag = false;
                    break;
                }
                // A negligible w(l-1) also splits the matrix, but rv1(l) must first be cancelled,
                // so flag stays true.
                if (std::fabs(x.w(nm)) + anorm == anorm) break;
            }
            if (flag) cancelSuperdiagonal(x, l, k, nm, anorm);
            const double z = x.w(k);
            if (l == k) {
                // Singular values are reported as non-negative; the sign moves into the column of
                // V.
                if (z < 0.0) {
                    x.w(k) = -z;
                    for (int j = 1; j <= x.n; ++j) x.v(j, k) = -x.v(j, k);
                }
                break;
            }
            if (its > 30) return false;
            qrSweep(x, l, k);
        }
    }
    return true;
}

// Returns false, with partial results, when the iterations do not converge.
bool decompose(double* ad, int lda, int m, int n, double* wd, double* vd, int ldv) {
    std::vector<double> rv(static_cast<std::size_t>(n), 0.0);
    SvdView x{ad, lda, m, n, wd, vd, ldv, rv.data()};
    const double anorm = bidiagonalize(x);
    // NaN or overflow: the tests against anorm below would never hold, and
    // the search for a split would run past w(1).
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(x.w(i)) || !std::isfinite(x.rv1(i))) return false;
    accumulateRight(x);
    accumulateLeft(x);
    return diagonalize(x, anorm);
}

}  // namespace

double detail::Bidiagonalize(double* a, int lda, int m, int n, double* diag, double* super) {
    // V can be null because the reduction does not touch it. The input in a is overwritten by the
    // reflectors, and diag and super each need room for n values.
    SvdView x{a, lda, m, n, diag, nullptr, 0, super};
    return bidiagonalize(x);
}

SvdResult SingularValueDecomp(Tmatrix A, int m, int n) {
    const int k = std::max(n, 0);
    SvdResult r{std::move(A), TVect(k), Tmatrix("Right", Tkind::Rectangular, k, k)};
    // An empty problem returns before any check of A's storage or size.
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
    // Values already in order, ties included, return r as it is, with U in A's full size and under
    // its own name. Only a real reordering builds the new m x n and n x n matrices.
    if (ordered) return r;
    TiVect index(n);
    for (int i = 1; i <= n; ++i) index.Puti(i, i);
    SortDescending(w, index, n);
    Tmatrix u("Left - sorted", Tkind::Rectangular, m, n);
    Tmatrix v("Right - sorted", Tkind::Rectangular, n, n);
    for (int j = 1; j <= n; ++j) {
        // index(j) is the old column of the j-th largest value: w = (1, 3, 2) gives index = (2, 3,
        // 1), so the new first column is the old second. U and V must move alike to stay paired
        // with w.
        const int from = index.geti(j);
        for (int i = 1; i <= m; ++i) u.Putij(i, j, r.U.Getij(i, from));
        for (int i = 1; i <= n; ++i) v.Putij(i, j, r.V.Getij(i, from));
    }
    return {std::move(u), std::move(w), std::move(v)};
}

}  // namespace vek
