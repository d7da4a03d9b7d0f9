/*
 * Solves for a thin-plate spline that carries one landmark set onto another, and evaluates it.
 * SplineCoefsFor builds and factorises the L matrix of the source and hands the factors to
 * SolveSplineCoefs, which solves for x and y in turn. EvalSpline adds up the resulting
 * coefficients at one point, and MappedExtent calls it around the outline of a rectangle.
 */
#include "Spline.h"

#include <algorithm>

#include "BendingEnergy.h"
#include "Detail.h"
#include "core/Subscript.h"
#include "linalg/LU.h"

namespace vek {

namespace {

// The error of the first coefficient EvalSpline reads that W lacks.
void requireCoefs(const Txy& W, int n) {
    // The affine terms, from n + 1 counted from 1, are read before the weights. With n = 5, a W of
    // 3 points therefore reports 6 and a W of 6 points reports 7.
    if (W.n() < n + 3) RaiseSubscript("TXY.get", std::max(W.n() + 1, n + 1), 1);
}

}  // namespace

void SolveSplineCoefs(const TSpecimen& target, const Tmatrix& LU, const TiVect& indx, Txy& W) {
    const int n = LU.nRows() - 3;
    if (n < 0) return;
    detail::RequireLandmarks(target, n);
    if (W.n() < n + 3) RaiseSubscript("TXY.put", W.n() + 1, 1);
    // The loop fills just the first n entries. The last three belong to the side conditions on the
    // weights and must be zero from construction.
    TVect bx(n + 3), by(n + 3);
    const Tcoords* t = n > 0 ? target.xy()->data() : nullptr;
    for (int i = 0; i < n; ++i) {
        bx.data()[i] = t[i].x;
        by.data()[i] = t[i].y;
    }
    // The factors depend on the source alone, so both coordinates share them. W is written after
    // both solves.
    lubksb(LU, n + 3, indx, bx);
    lubksb(LU, n + 3, indx, by);
    Tcoords* w = W.data();
    for (int i = 0; i < n + 3; ++i) w[i] = {bx.data()[i], by.data()[i]};
}

void SplineCoefsFor(const TSpecimen& source, const TSpecimen& target, std::unique_ptr<Txy>& W, ProgressSpan progress) {
    const int n = source.nLM();
    detail::RequireLandmarks(target, n);
    std::unique_ptr<Tmatrix> L = std::make_unique<Tmatrix>("L", Tkind::Rectangular, n + 3, n + 3);
    std::unique_ptr<TiVect> indx = std::make_unique<TiVect>(n + 3);
    BuildLMatrix(source, L, indx, progress);
    if (!W) W = std::make_unique<Txy>(n + 3);
    SolveSplineCoefs(target, *L, *indx, *W);
}

void EvalSpline(const TSpecimen& source, const Txy* W, Tcoords p, Tcoords& out) {
    if (!W) return;
    const int n = source.nLM();
    detail::RequireLandmarks(source, n);
    requireCoefs(*W, n);
    const Tcoords* w = W->data();
    double vx = w[n].x + w[n + 1].x * p.x + w[n + 2].x * p.y;
    double vy = w[n].y + w[n + 1].y * p.x + w[n + 2].y * p.y;
    const Tcoords* s = n > 0 ? source.xy()->data() : nullptr;
    for (int j = 0; j < n; ++j) {
        const double dx = s[j].x - p.x, dy = s[j].y - p.y;
        const double d = dx * dx + dy * dy;
        // At a landmark d is 0 and 0 * log(0) would give NaN, while the true limit is 0, so the
        // term is skipped. A distance of 2 gives d = 4 and u = 4 * log(4), about 5.545.
        if (d > 0.0) {
            const double u = d * std::log(d);
            vx += w[j].x * u;
            vy += w[j].y * u;
        }
    }
    out = {vx, vy};
}

void MappedExtent(const TSpecimen& source, const Txy* W, double x1, double y1, double x2, double y2, double& xmin,
                  double& ymin, double& xmax, double& ymax) {
    const double xm = (x1 + x2) / 2.0, ym = (y1 + y2) / 2.0;
    const Tcoords pts[8] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {xm, y1}, {xm, y2}, {x1, ym}, {x2, ym}};
    for (int k = 0; k < 8; ++k) {
        // Preset to the unmapped point, because EvalSpline leaves q alone when W is absent.
        Tcoords q = pts[k];
        EvalSpline(source, W, pts[k], q);
        if (k == 0) {
            xmin = xmax = q.x;
            ymin = ymax = q.y;
        } else {
            xmin = std::min(xmin, q.x);
            xmax = std::max(xmax, q.x);
            ymin = std::min(ymin, q.y);
            ymax = std::max(ymax, q.y);
        }
    }
}

}  // namespace vek
