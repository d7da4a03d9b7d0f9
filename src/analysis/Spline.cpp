/*
 * Solves the thin-plate spline's linear system for both coordinates and evaluates the resulting
 * map at points. SplineCoefsFor factorises the source's L matrix and passes it to
 * SolveSplineCoefs; the W that results goes with the same source into EvalSpline, which
 * MappedExtent calls at eight points of a rectangle.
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
    // The affine terms at n + 1 and up are read before the weights, so for n = 5 a W of 2 points
    // reports index 6 and one of 7 points reports 8.
    if (W.n() < n + 3) RaiseSubscript("TXY.get", std::max(W.n() + 1, n + 1), 1);
}

}  // namespace

Txy SolveSplineCoefs(const TSpecimen& target, const Tmatrix& LU, const TiVect& indx) {
    const int n = LU.nRows() - 3;
    if (n < 0) return Txy(0);
    detail::RequireLandmarks(target, n);
    TVect bx(n + 3), by(n + 3);
    const Tcoords* t = n > 0 ? target.xy()->data() : nullptr;
    for (int i = 0; i < n; ++i) {
        bx.data()[i] = t[i].x;
        by.data()[i] = t[i].y;
    }
    // One factorisation serves both coordinates, as only the right-hand side differs between them.
    bx = lubksb(LU, n + 3, indx, std::move(bx));
    by = lubksb(LU, n + 3, indx, std::move(by));
    Txy W(n + 3);
    Tcoords* w = W.data();
    for (int i = 0; i < n + 3; ++i) w[i] = {bx.data()[i], by.data()[i]};
    return W;
}

std::unique_ptr<Txy> SplineCoefsFor(const TSpecimen& source, const TSpecimen& target, ProgressSpan progress) {
    const int n = source.nLM();
    // Checked here as well as in the solve, so that a short target fails before the costly
    // factorisation.
    detail::RequireLandmarks(target, n);
    const FactorisedL L = BuildLMatrix(source, progress);
    return std::make_unique<Txy>(SolveSplineCoefs(target, L.LU, L.indx));
}

Tcoords EvalSpline(const TSpecimen& source, const Txy* W, Tcoords p) {
    if (!W) return p;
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
        // At a landmark d is 0 and log(d) infinite, which would turn the sum into NaN; the term's
        // limit is 0, so it is left out.
        if (d > 0.0) {
            const double u = d * std::log(d);
            vx += w[j].x * u;
            vy += w[j].y * u;
        }
    }
    return {vx, vy};
}

MappedBounds MappedExtent(const TSpecimen& source, const Txy* W, double x1, double y1, double x2, double y2) {
    const double xm = (x1 + x2) / 2.0, ym = (y1 + y2) / 2.0;
    const Tcoords pts[8] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {xm, y1}, {xm, y2}, {x1, ym}, {x2, ym}};
    MappedBounds b;
    for (int k = 0; k < 8; ++k) {
        const Tcoords q = EvalSpline(source, W, pts[k]);
        // The first image seeds all four bounds; starting from the zeros of MappedBounds would
        // report xmin = 0 for images lying in 5..9.
        if (k == 0) {
            b.xmin = b.xmax = q.x;
            b.ymin = b.ymax = q.y;
        } else {
            b.xmin = std::min(b.xmin, q.x);
            b.xmax = std::max(b.xmax, q.x);
            b.ymin = std::min(b.ymin, q.y);
            b.ymax = std::max(b.ymax, q.y);
        }
    }
    return b;
}

}  // namespace vek
