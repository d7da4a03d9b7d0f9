/*
 * Projects a specimen's differences from a reference onto the columns of E and derives measures,
 * weight rows and spline coefficients from the resulting scores. PartialWarpScores does the
 * projection for both RelativePartialWarpScores and ComputeWeights; its result is also the S that
 * MeasurePartialWarps and PartialWarpCoefs expect. Sizes are checked ahead of the loops that read
 * raw storage, because data() is indexed directly there. Spline coefficients keep n weights first,
 * then the constant at index n and the linear part at n + 1 and n + 2.
 */
#include "PartialWarps.h"

#include <algorithm>
#include <cmath>

#include "Detail.h"
#include "core/Subscript.h"

namespace vek {

namespace {

// The first element of E the scores read (column by column) that E lacks.
void requireWarps(const Tmatrix& E, int n) {
    // The Getij calls serve only for their subscript error. With n = 10, E needs 10 rows and 7
    // columns; if it has 6 columns, element (1, 7) is asked for.
    if (n < 4) return;
    if (E.nRows() < n) (void)E.Getij(E.nRows() + 1, 1);
    if (E.nCols() < n - 3) (void)E.Getij(1, E.nCols() + 1);
}

void requirePoints(const Txy& W, int n, const char* label) {
    if (W.n() < n) RaiseSubscript(label, W.n() + 1, 1);
}

// Scores into sx, sy (n-3 entries each): the sums run over the landmarks in
// ascending order, row by row of E.
void scores(const TSpecimen& X, const TSpecimen& R, const Tmatrix& E, int n, double* sx, double* sy) {
    const int k = n - 3;
    std::fill_n(sx, k, 0.0);
    std::fill_n(sy, k, 0.0);
    const Tcoords* x = X.xy()->data();
    const Tcoords* r = R.xy()->data();
    for (int i = 0; i < n; ++i) {
        const double dx = x[i].x - r[i].x, dy = x[i].y - r[i].y;
        // Packed kinds go through Getij, since their storage is not full rows; others are read
        // directly with a stride of nCols, which may exceed k. Both branches add in the same
        // order.
        if (IsPacked(E.kind())) {
            for (int j = 0; j < k; ++j) {
                const double e = E.Getij(i + 1, j + 1);
                sx[j] += dx * e;
                sy[j] += dy * e;
            }
        } else {
            const double* row = E.data() + static_cast<std::size_t>(i) * E.nCols();
            for (int j = 0; j < k; ++j) {
                sx[j] += dx * row[j];
                sy[j] += dy * row[j];
            }
        }
    }
}

}  // namespace

Txy PartialWarpScores(const TSpecimen& X, const TSpecimen& R, const Tmatrix& E) {
    const int n = R.nLM();
    // Returns before the checks, so X and E are not examined for so few landmarks.
    if (n < 4) return Txy(0);
    detail::RequireLandmarks(R, n);
    detail::RequireLandmarks(X, n);
    requireWarps(E, n);
    std::vector<double> sx(static_cast<std::size_t>(n - 3)), sy(static_cast<std::size_t>(n - 3));
    scores(X, R, E, n, sx.data(), sy.data());
    Txy S(n - 3);
    for (int j = 0; j < n - 3; ++j) S.data()[j] = {sx[j], sy[j]};
    return S;
}

// Needs c > 0. With c = 4 a score of 6 becomes 3, and MeasurePartialWarps given the same c returns
// the magnitude 4 * 9 = 36, the square of the undivided score.
Txy RelativePartialWarpScores(const TSpecimen& X, const TSpecimen& first, const Tmatrix& E, double c) {
    Txy S = PartialWarpScores(X, first, E);
    const double f = 1.0 / std::sqrt(c);
    for (int j = 0; j < first.nLM() - 3; ++j) S.data()[j] = {S.data()[j].x * f, S.data()[j].y * f};
    return S;
}

// A count of 0 gives 0, so a caller that divides by the factor needs at least one specimen.
double WeightingFactor(int nSpec) { return nSpec == 1 ? 2.0 : static_cast<double>(nSpec); }

// With c = 2, s = (3, 4) and lambda 0.5, the magnitude is 50 and the energy 25; if the other warps
// add 75, the share is 25.
PartialWarpMeasures MeasurePartialWarps(const Txy& S, const TVect& lambda, int n, double c) {
    PartialWarpMeasures m;
    const int k = std::max(n - 3, 0);
    if (k == 0) return m;
    requirePoints(S, k, "TXY.get");
    if (lambda.n() < k) (void)lambda.geti(lambda.n() + 1);
    m.magnitude.resize(k);
    m.energy.resize(k);
    m.share.assign(k, 0.0);
    for (int j = 0; j < k; ++j) {
        const Tcoords s = S.data()[j];
        m.magnitude[j] = c * (s.x * s.x + s.y * s.y);
        m.energy[j] = lambda.data()[j] * m.magnitude[j];
        m.totalEnergy += m.energy[j];
    }
    // Shares need the finished total, hence a second pass; a zero total keeps the zeros assigned
    // above instead of dividing by it.
    if (m.totalEnergy != 0.0)
        for (int j = 0; j < k; ++j) m.share[j] = 100.0 * m.energy[j] / m.totalEnergy;
    return m;
}

// Copies just the constant and the linear part; the n weights stay at the zeros the new Txy starts
// with.
Txy AffinePart(const Txy& F, int n) {
    requirePoints(F, n + 3, "TXY.get");
    Txy out(n + 3);
    for (int i = n; i < n + 3; ++i) out.data()[i] = F.data()[i];
    return out;
}

Txy NonAffinePart(const Txy& F, int n) {
    requirePoints(F, n + 3, "TXY.get");
    Txy out(n + 3);
    // The bound includes index n on purpose: that point is the constant, kept along with the
    // weights.
    for (int i = 0; i <= n; ++i) out.data()[i] = F.data()[i];
    out.data()[n + 1] = {1.0, 0.0};
    out.data()[n + 2] = {0.0, 1.0};
    return out;
}

// j is 1-based here, unlike the 0-based loops above. With c = 2, lambda 0.5, e = 0.1 and s = (3,
// 4), f is 1 and the weight is (0.3, 0.4).
Txy PartialWarpCoefs(const Txy& F, int n, const Tmatrix& E, const TVect& lambda, const Txy& S, int j, double c) {
    const Tcoords s = S.GetXY(j);
    const double f = c * lambda.geti(j);
    // E's row count and column j are tested before F is touched, so an error in E is reported
    // ahead of one in F.
    if (E.nRows() < n) (void)E.Getij(E.nRows() + 1, j);
    (void)E.Getij(1, j);
    // Supplies the constant and the identity linear part; the loop below replaces all n weights.
    Txy out = NonAffinePart(F, n);
    for (int i = 0; i < n; ++i) {
        const double e = E.Getij(i + 1, j);
        out.data()[i] = {f * e * s.x, f * e * s.y};
    }
    return out;
}

void ComputeWeights(const TdataList& DataList, const TSpecimen& RefSpecimen, const Tmatrix& PrinWarps,
                    WeightsResult& result, ProgressSpan progress) {
    const int n = RefSpecimen.nLM();
    const int k = std::max(n - 3, 0);
    const int nSpec = DataList.Count();
    result.rows = 0;
    result.WeightMx = std::make_unique<Tmatrix>("Weight matrix (rows are specimens, cols are x,y pairs)",
                                                Tkind::Rectangular, nSpec, 2 * k);
    ProgressScope scope(progress, nSpec);
    for (int s = 1; s <= nSpec; ++s) {
        const Txy S = PartialWarpScores(DataList[s - 1], RefSpecimen, PrinWarps);
        // Each warp takes two neighbouring columns: for n = 10 a row has 14 entries, and the warp
        // at j = 2 fills entries 4 and 5, counted from 0.
        double* row = result.WeightMx->data() + static_cast<std::size_t>(s - 1) * result.WeightMx->nCols();
        for (int j = 0; j < k; ++j) {
            row[2 * j] = S.data()[j].x;
            row[2 * j + 1] = S.data()[j].y;
        }
        // Advanced only once the row is complete, so if PartialWarpScores throws, rows still
        // counts just the filled ones.
        result.rows = s;
        scope.Set(s);
    }
}

}  // namespace vek
