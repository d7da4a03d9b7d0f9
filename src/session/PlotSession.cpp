/*
 * Checks the session state, collects what each plot step needs and passes it to the computing
 * functions. The exaggeration and the partial warps need a computed spline, the principal warp
 * plot just a processed reference. Two steps also act on the session: the weights are run when
 * they have not been reported, and the principal warps report is written once, each guarded by a
 * flag in the state.
 */
#include "PlotSession.h"

#include "Reports.h"
#include "analysis/BendingEnergy.h"
#include "core/EvekException.h"
#include "core/Format.h"

namespace vek {

ExaggeratedSpline ExaggerateComputedSpline(const SessionState& s, double factor) {
    if (!s.SplineReady || !s.SplineRefSpec || !s.SplineTargetSpec) throw EvekException("No spline has been computed");
    // The spline's own factors: a solve, nothing to show progress for.
    return SplineToExaggeratedTarget(*s.SplineRefSpec, *s.SplineTargetSpec, factor, s.spline.SplineLmx.get(),
                                     s.spline.SplineLindx.get(), NoProgress());
}

PartialWarpInput PartialWarpsOfSpline(SessionState& s, SessionUi& ui) {
    if (!s.SplineReady || !s.spline.PrinWarps || !s.spline.PrinValues || !s.ref.RefPrinWarps)
        throw EvekException("Partial warps need a spline: compute one first");
    if (s.SplineRefNo == s.TargetNo)
        throw EvekException(Format("Partial warps need two different forms (both are %d)", s.TargetNo));
    const int n = s.nLM;
    // There are n - 3 principal warps: 4 landmarks give one, 3 would give none.
    if (n < 4) throw EvekException("Partial warps need at least 4 landmarks");
    if (!s.data.WeightsReported) RunWeights(s, ui);

    PartialWarpInput in;
    in.specimen = s.SplineForms.first;
    in.target = s.SplineForms.second;
    if (!in.specimen || !in.target) throw EvekException("Partial warps need a spline: compute one first");
    in.c = WeightingFactor(s.nSpec);
    // Scores, warps, eigenvalues and the energy all belong to the forms as
    // loaded: the partial warps are drawn on them. After sliding, the spline's
    // own matrices belong to the slid, normalised copies instead.
    if (s.SplineRefNo == 0) {
        in.warps = s.ref.RefPrinWarps;
        in.values = s.ref.RefPrinValues;
        in.splineEnergy = s.spline.Slid ? BendingEnergy(*in.specimen, *in.target, *s.ref.RefLinvMx)
                                        : s.spline.SplineEnergy;
    } else if (s.spline.Slid) {
        // The slid spline's matrices do not fit the loaded first form, so that form is analysed
        // afresh as if it were the reference. The results are shared pointers and outlive this
        // local.
        const ReferenceAnalysis first = ProcessNewReference(*in.specimen, ui.Progress());
        in.warps = first.RefPrinWarps;
        in.values = first.RefPrinValues;
        in.splineEnergy = BendingEnergy(*in.specimen, *in.target, *first.RefLinvMx);
    } else {
        in.warps = s.spline.PrinWarps;
        in.values = s.spline.PrinValues;
        in.splineEnergy = s.spline.SplineEnergy;
    }
    if (s.SplineRefNo != 0) {
        in.scores = RelativePartialWarpScores(*in.target, *in.specimen, *in.warps, in.c);
        // Brought to n entries, the length the weight matrix branch below uses too, although there
        // are n - 3 warps.
        in.scores.Resize(n);
    } else if (s.TargetNo > s.nSpec) {
        // A group mean has no row of the weight matrix: its scores as a row is made.
        in.scores = PartialWarpScores(*in.target, *in.specimen, *in.warps);
        in.scores.Resize(n);
    } else {
        in.scores = Txy(n);
        if (!s.data.WeightMx) throw EvekException("No weight matrix");
        // Warp j has its x score in column 2j - 1 and its y score in column 2j: with n = 5, warps
        // 1 and 2 fill columns 1 to 4.
        for (int j = 1; j <= n - 3; ++j)
            in.scores.PutXY(j, {s.data.WeightMx->Getij(s.TargetNo, 2 * j - 1), s.data.WeightMx->Getij(s.TargetNo, 2 * j)});
    }
    return in;
}

PrincipalWarpPlot WarpPlot(SessionState& s, SessionUi& ui, int warpNo, double scale, bool vectors) {
    if (!s.RefSpecimen || !s.ref.RefPrinWarps || !s.ref.RefPrinValues)
        throw EvekException("No reference has been processed");
    PrincipalWarpPlot plot =
        PrincipalWarpCoefs(*s.RefSpecimen, *s.ref.RefPrinWarps, *s.ref.RefPrinValues, warpNo, scale, vectors);
    plot.reference = s.RefSpecimen;
    // Reached only when the coefficients were computed, so a refused warpNo neither writes the
    // report nor uses up its one turn.
    if (!s.PrinWarpsReported) {
        ReportPrincipalWarps(ui.ReportSink(), *s.ref.RefPrinValues, s.RefSpecimen->nLM());
        s.PrinWarpsReported = true;
    }
    return plot;
}

}  // namespace vek
