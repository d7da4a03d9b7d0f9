/*
 * Works out the numbers and label texts for the plots, without drawing. The free functions stretch
 * a target away from its base form, fit the spline to it and the one back, and turn a principal
 * warp into spline coefficients. PartialWarpSelection does the fit, the measures and the sort
 * orders once in Compute; Select then picks an item from that state and fills coefficients and
 * labels, so Compute has to come first. Landmarks, warps and items are numbered from 1, the
 * standard vectors that hold them from 0.
 */
#include "PlotComputations.h"

#include <algorithm>
#include <cmath>

#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"
#include "linalg/Sort.h"

namespace vek {

std::string VectorEnergyLabel(double energy) { return Format("Energy = %-10.5f", energy); }

// A factor of 0 gives B, 1 the target and 2 twice the difference: b.x = 1 and t.x = 1.5 then give
// 2.
std::unique_ptr<TSpecimen> ExaggeratedTarget(const TSpecimen& B, const TSpecimen& target, double factor) {
    const int n = B.nLM();
    if (target.nLM() != n) throw EvekException(Format("The two forms have %d and %d landmarks", n, target.nLM()));
    auto T = std::make_unique<TSpecimen>(n, 2);
    for (int i = 1; i <= n; ++i) {
        const Tcoords b = B.GetXY(i), t = target.GetXY(i);
        T->PutXY(i, {b.x * (1.0 - factor) + t.x * factor, b.y * (1.0 - factor) + t.y * factor});
    }
    return T;
}

ExaggeratedSpline SplineToExaggeratedTarget(const TSpecimen& B, const TSpecimen& target, double factor,
                                            const Tmatrix* LU, const TiVect* indx, ProgressSpan progress) {
    ExaggeratedSpline s;
    s.target = ExaggeratedTarget(B, target, factor);
    // The spline's matrix depends on the base form alone, so its factors serve any target and only
    // the solving is left. The row count is the one check made on them; they must come from this
    // same B. Without them the spline is fitted afresh.
    if (LU && indx && LU->nRows() == B.nLM() + 3)
        s.coefs = std::make_unique<Txy>(SolveSplineCoefs(*s.target, *LU, *indx));
    else
        s.coefs = SplineCoefsFor(B, *s.target, progress);
    return s;
}

// The roles are swapped: the stretched form is the base. This is a second fit that meets B at the
// landmarks, not an exact inverse between them. inv.base is kept because the coefficients belong
// to it.
InverseSpline InverseSplineFor(const TSpecimen& B, const ExaggeratedSpline& forward, ProgressSpan progress) {
    InverseSpline inv;
    forward.target->CopyTo(inv.base);
    inv.coefs = SplineCoefsFor(*inv.base, B, progress);
    return inv;
}

// ---- Partial warps ---------------------------------------------------------

std::string SortLabel(WarpOrder order) {
    switch (order) {
        case WarpOrder::Energy: return "Sorting by energy";
        case WarpOrder::Magnitude: return "Sorting by magnitude";
        case WarpOrder::Eigenvalue: break;
    }
    return "Sorting by eigenvalue";
}

namespace {

// Warp positions 1..k by decreasing value (the heap sort of the linear algebra).
std::vector<int> decreasingOrder(const std::vector<double>& values) {
    // Values 2, 9, 5 give 2, 3, 1; values itself is not reordered.
    const int k = static_cast<int>(values.size());
    TVect v(k);
    TiVect idx(k);
    for (int j = 0; j < k; ++j) {
        v.data()[j] = values[j];
        idx.data()[j] = j + 1;
    }
    SortIndexDescending(v, idx, k);
    return std::vector<int>(idx.data(), idx.data() + k);
}

}  // namespace

void PartialWarpSelection::Compute(PartialWarpInput input, ProgressSpan progress) {
    const int n = input.specimen->nLM();
    if (n < 4) throw EvekException("Partial warps need at least 4 landmarks");
    in_ = std::move(input);
    n_ = n;
    // With 6 landmarks the items are Affine, Non-affine, 1, 2 and 3: n - 1 of them, the bound
    // Select checks.
    items_ = {"Affine", "Non-affine"};
    for (int k = 1; k <= n - 3; ++k) items_.push_back(std::to_string(k));

    // The full spline from the first form to the second. The matrices the
    // spline window holds would give the same numbers for an unslid pair, but
    // after sliding they belong to the slid, normalised copy, not to the form
    // the partial warps are drawn on.
    full_ = std::move(*SplineCoefsFor(*in_.specimen, *in_.target, progress));
    affine_ = AffinePart(full_, n);
    nonAffine_ = NonAffinePart(full_, n);

    measures_ = MeasurePartialWarps(in_.scores, *in_.values, n, in_.c);
    byMagnitude_ = decreasingOrder(measures_.magnitude);
    byEnergy_ = decreasingOrder(measures_.energy);
    coefs_ = Txy(n + 3);
    pwNo_ = 0;
    warp_ = 0;
}

void PartialWarpSelection::Select(int pwNo, WarpOrder order) {
    if (n_ < 4) throw EvekException("No partial warps have been computed");
    if (pwNo < 1 || pwNo > n_ - 1)
        throw EvekException(Format("Partial warp item %d does not exist: the items are 1 to %d", pwNo, n_ - 1));
    pwNo_ = pwNo;
    warp_ = 0;
    magnitudeLabel_.clear();
    if (pwNo == 1) {
        affine_.CopyTo(coefs_);
        pwnumLabel_.clear();
        energyLabel_ = "Energy = 0";
        return;
    }
    if (pwNo == 2) {
        nonAffine_.CopyTo(coefs_);
        pwnumLabel_ = "All partial warps";
        energyLabel_ = Format("Energy = %-10.5g", in_.splineEnergy);
        return;
    }
    // By eigenvalue the items count down from the last warp: with n_ = 6, item 3 gives k = 1 and
    // warp 3, item 5 gives warp 1. The sorted lists already hold warp numbers, at k - 1.
    const int k = pwNo - 2;
    switch (order) {
        case WarpOrder::Eigenvalue: warp_ = n_ - 2 - k; break;
        case WarpOrder::Magnitude: warp_ = byMagnitude_[k - 1]; break;
        case WarpOrder::Energy: warp_ = byEnergy_[k - 1]; break;
    }
    const double lambda = in_.values->geti(warp_);
    energyLabel_ = Format("Energy = %-10.5g", measures_.energy[warp_ - 1]);
    magnitudeLabel_ = Format("Magnitude = %-10.5g", measures_.magnitude[warp_ - 1]);
    pwnumLabel_ = Format("[%d] = %-10.5g", warp_, lambda);
    coefs_ = PartialWarpCoefs(full_, n_, *in_.warps, *in_.values, in_.scores, warp_, in_.c);
}

// The two named items match in either case, the numbers exactly. No match gives 0, which Select
// refuses.
int PartialWarpSelection::ItemNumber(const std::string& name) const {
    const std::string u = UpperCase(name);
    if (u == "AFFINE") return 1;
    if (u == "NON-AFFINE") return 2;
    for (std::size_t i = 2; i < items_.size(); ++i)
        if (items_[i] == name) return static_cast<int>(i) + 1;
    return 0;
}

// ---- Principal warps -------------------------------------------------------

PrincipalWarpPlot PrincipalWarpCoefs(const TSpecimen& reference, const Tmatrix& E, const TVect& lambdas, int warpNo,
                                     double scale, bool vectors) {
    const int n = reference.nLM();
    if (warpNo < 1 || warpNo > n - 3)
        throw EvekException(Format("Principal warp %d does not exist: the reference has warps 1 to %d", warpNo, n - 3));
    std::unique_ptr<TSpecimen> sized;
    // Centroids runs on a copy, as the reference is const, and before csize is read.
    reference.CopyTo(sized);
    sized->Centroids();
    const double csize = sized->csize();

    PrincipalWarpPlot plot;
    plot.warpNo = warpNo;
    // The columns run the other way: with n = 6, warp 1 is column 3 and warp 3 is column 1.
    plot.j = n - 2 - warpNo;
    const double lambda = lambdas.geti(plot.j);
    // Rounding can leave a tiny negative eigenvalue; its warp has no amplitude.
    const double amplitude = vectors ? scale * csize : std::sqrt(std::max(lambda, 0.0)) * scale;
    plot.coefs = std::make_unique<Txy>(n + 3);
    for (int i = 1; i <= n; ++i) {
        const double v = E.Getij(i, plot.j) * amplitude;
        plot.coefs->PutXY(i, {v, v});
    }
    // The affine rows are the identity, no shift and x and y unchanged, so the plot shows the
    // warp's bending alone.
    plot.coefs->PutXY(n + 1, {0.0, 0.0});
    plot.coefs->PutXY(n + 2, {1.0, 0.0});
    plot.coefs->PutXY(n + 3, {0.0, 1.0});
    plot.eigenvalueLabel = Format("[%d] = %-10.5g", warpNo, lambda);
    return plot;
}

}  // namespace vek
