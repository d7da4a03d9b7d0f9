#pragma once
// The plot steps that need the session: each gathers its inputs from the
// session state, runs what has not run yet for the data set (comparisons,
// weights, the principal warps report) and hands the rest to the plot steps
// of src/plot.
#include "AnalysisOptions.h"
#include "SessionState.h"
#include "SessionUi.h"
#include "SplineComputation.h"
#include "plot/PlotComputations.h"

namespace vek {

// Plot spline: copies of both forms, the report lines, sliding, the spline
// matrices of the first form, energy, distance and, the first time for a
// data set, the comparisons (see ComputeSpline).
inline SplineResult PlotSpline(SessionState& s, const AnalysisOptions& options, SessionUi& ui, int refNo,
                               int targetNo) {
    return ComputeSpline(s, options, ui, refNo, targetNo);
}

// The spline plot's exaggeration: B = SplineRefSpec (also for the vector
// plot, so that the arrows start where the exaggerated target was built
// from), with the spline matrices held for it. Raises without a spline.
ExaggeratedSpline ExaggerateComputedSpline(const SessionState& s, double factor);

// The partial warps of the last spline (SplineRefNo to TargetNo): the
// weights are computed and reported once per data set. Raises when there is
// no spline or both forms are the same.
PartialWarpInput PartialWarpsOfSpline(SessionState& s, SessionUi& ui);

// Principal warp warpNo of the reference, whatever the spline window's last
// first form was; writes the principal warps report the first time. Raises
// without a processed reference.
PrincipalWarpPlot WarpPlot(SessionState& s, SessionUi& ui, int warpNo, double scale, bool vectors);

}  // namespace vek
