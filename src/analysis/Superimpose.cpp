/*
 * Fits configurations by closed-form least squares: in the plane from two sums that give rotation
 * and scale together, in space from the singular value decomposition of a 3 x 3 product matrix.
 * The public functions allocate the result and leave the work to the Into variants in detail,
 * which write to storage the caller supplies and check sizes before writing to it.
 * SuperimposeScaled also changes both of its inputs, since they are normalised in place.
 */
#include "Superimpose.h"

#include <algorithm>

#include "Detail.h"
#include "core/EvekException.h"
#include "core/Subscript.h"
#include "linalg/Products.h"
#include "linalg/Svd.h"

namespace vek {

namespace {

const char* const kCoincident = "All landmarks of the configuration coincide: it cannot be fitted.";

// Expansion along the first row. Only the sign is used: a negative one marks an orthogonal factor
// as containing a reflection.
double det3(const Tmatrix& m) {
    auto a = [&m](int i, int j) { return m.Getij(i, j); };
    return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) - a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
           a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
}

// Negating one column reverses the sign of the determinant and keeps the columns orthonormal.
void negateColumn3(Tmatrix& m) {
    for (int i = 1; i <= 3; ++i) m.Putij(i, 3, -m.Getij(i, 3));
}

}  // namespace

Txy FitConfiguration(const Txy& t, const TSpecimen& target) {
    Txy out(t.n());
    detail::FitConfigurationInto(t, target, out);
    return out;
}

std::unique_ptr<TSpecimen> SuperimposeScaled(TSpecimen& P, TSpecimen& Q) {
    detail::RequireLandmarks(Q, P.nLM());
    auto R = std::make_unique<TSpecimen>(P.nLM(), 2);
    detail::SuperimposeScaledInto(P, Q, *R);
    return R;
}

Txyz FitRotate3D(int n, const Txyz& X, const Txyz& Y) {
    // A negative n gives an empty result, as FitRotate3DInto returns at once for n <= 0.
    Txyz out(std::max(n, 0));
    detail::FitRotate3DInto(n, X, Y, out);
    return out;
}

namespace detail {

void FitConfigurationInto(const Txy& t, const TSpecimen& target, Txy& out) {
    const int n = t.n();
    if (n == 0) return;
    if (!target.xy()) RaiseSubscript("TSpecimen.GetXYc", 1);
    if (target.nLM() < n) RaiseSubscript("TSpecimen.GetXYc", target.nLM() + 1);
    if (out.n() < n) RaiseSubscript("TXY.putXY", out.n() + 1);
    if (detail::AllCoincide(t)) throw EvekException(kCoincident);

    const Tcoords* tp = t.data();
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < n; ++i) {
        mx += tp[i].x;
        my += tp[i].y;
    }
    mx /= n;
    my /= n;
    // The centred t sums to zero, so a stored centroid that differs from the mean of these n
    // points shifts the result but leaves a and b as they are, apart from rounding.
    const Tcoords3 c = target.Centroid();
    const Tcoords* pp = target.xy()->data();
    double s = 0.0, sa = 0.0, sb = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xc = tp[i].x - mx, yc = tp[i].y - my;
        const double xp = pp[i].x - c.x, yp = pp[i].y - c.y;
        s += xc * xc + yc * yc;
        sa += xp * xc + yp * yc;
        sb += yp * xc - xp * yc;
    }
    // Distinct points can still give s = 0 when their squares underflow, and the negated test also
    // catches NaN; either would spoil the divisions below.
    if (!(s > 0.0)) throw EvekException(kCoincident);
    // a is scale times cosine and b scale times sine of the rotation. Centred points (1,0), (-1,0)
    // fitted to (0,2), (0,-2) give s = 2, sa = 0, sb = 4, so a = 0, b = 2 and (1,0) goes to (0,2):
    // a quarter turn at double size.
    const double a = sa / s, b = sb / s;
    // Each point is read before it is written, so out may be t.
    Tcoords* op = out.data();
    for (int i = 0; i < n; ++i) {
        const double xc = tp[i].x - mx, yc = tp[i].y - my;
        op[i] = {c.x + a * xc - b * yc, c.y + b * xc + a * yc};
    }
}

void SuperimposeScaledInto(TSpecimen& P, TSpecimen& Q, TSpecimen& R) {
    const int n = P.nLM();
    // Everything is checked before P or Q change.
    detail::RequireLandmarks(P, n);
    detail::RequireLandmarks(Q, n);
    if (&R != &P) {
        if (!R.xy()) RaiseSubscript("TSpecimen.putXY", 1);
        if (R.nLM() < n) RaiseSubscript("TSpecimen.putXY", R.nLM() + 1);
    }
    // Must precede the sums, which neither subtract centroids nor divide by a size. When Q is P
    // turned by 90 degrees, they then give a = 0 and b = 1.
    P.Normalize();
    Q.Normalize();
    const Tcoords* p = P.xy() ? P.xy()->data() : nullptr;
    const Tcoords* q = Q.xy() ? Q.xy()->data() : nullptr;
    double a = 0.0, b = 0.0;
    for (int i = 0; i < n; ++i) {
        a += q[i].x * p[i].x + q[i].y * p[i].y;
        b += q[i].y * p[i].x - q[i].x * p[i].y;
    }
    Tcoords* r = R.xy() ? R.xy()->data() : nullptr;
    for (int i = 0; i < n; ++i) {
        // Copied first because r and p are the same storage when R is P.
        const Tcoords v = p[i];
        r[i] = {a * v.x - b * v.y, b * v.x + a * v.y};
    }
    if (&R != &P) {
        R.setID(P.ID());
        R.setComment(P.comment());
        R.setVariables(P.Variables());
    }
}

void FitRotate3DInto(int n, const Txyz& X, const Txyz& Y, Txyz& out) {
    if (n <= 0) return;
    if (X.n() < n) RaiseSubscript("TXYZ.get", X.n() + 1, 1);
    if (Y.n() < n) RaiseSubscript("TXYZ.get", Y.n() + 1, 1);
    if (out.n() < n) RaiseSubscript("TXYZ.put", out.n() + 1, 1);
    const Tcoords3* x = X.data();
    const Tcoords3* y = Y.data();
    // Entry (i, j) sums coordinate i of Y times coordinate j of X. Neither set is centred, so the
    // rotation is about the origin.
    Tmatrix M("YtX", Tkind::Rectangular, 3, 3);
    auto comp = [](const Tcoords3& p, int i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += comp(y[k], i) * comp(x[k], j);
            M.data()[i * 3 + j] = s;
        }
    SvdResult svd = SingularValueDecomp(std::move(M), 3, 3);
    // With both determinants made positive, the product H is a proper rotation. If both factors
    // were reflections, the two sign changes cancel in H.
    if (det3(svd.U) < 0.0) negateColumn3(svd.U);
    if (det3(svd.V) < 0.0) negateColumn3(svd.V);
    const Tmatrix H = MultABt(svd.V, svd.U);
    const double* h = H.data();
    Tcoords3* o = out.data();
    for (int k = 0; k < n; ++k) {
        const Tcoords3 p = x[k];  // read before written: out may be X
        double r[3];
        // The point is a row vector multiplied by H from the right, so component j takes column j
        // of the row-major h.
        for (int j = 0; j < 3; ++j) r[j] = p.x * h[j] + p.y * h[3 + j] + p.z * h[6 + j];
        o[k] = {r[0], r[1], r[2]};
    }
}

}  // namespace detail
}  // namespace vek
