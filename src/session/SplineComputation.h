#pragma once
// The computation behind the spline window: the spline from one form to
// another (0 the reference, k the k-th specimen, then the group means: see
// Forms.h), with sliding of the
// semilandmarks, the matrices of the first form, the bending energy, the
// Procrustes distance and, the first time for a data set, the comparisons.
#include <memory>
#include <string>
#include <vector>

#include "AnalysisOptions.h"
#include "SessionState.h"
#include "SessionUi.h"

namespace vek {

struct SplineResult {
    std::shared_ptr<const Txy> coefs;  // nLM + 3 points, for the base SplineRefSpec
    double energy = 0.0;
    double distance = 0.0;  // Procrustes distance d
    double angle = 0.0;     // Procrustes angle rho
    bool slid = false;
    // With sliding, the same figures for the forms as they were before it.
    double energyBeforeSliding = 0.0;
    double distanceBeforeSliding = 0.0;
    std::string EnergyLabel() const;
    // The energy line for the report; with sliding a second line gives the
    // figures before sliding.
    std::vector<std::string> ReportLines() const;
};

// Recomputes everything for the pair (refNo, targetNo) and records them as
// SplineRefNo and TargetNo. Raises the analyses' errors. With reportEnergy
// the energy lines follow the spline's own report lines (the window shows
// them in its label instead).
SplineResult ComputeSpline(SessionState& s, const AnalysisOptions& options, SessionUi& ui, int refNo, int targetNo,
                           bool reportEnergy = false);

// The comparisons of every specimen with the reference and, when asked, of
// all pairs; runs once per data set.
void RunComparisons(SessionState& s, const AnalysisOptions& options, SessionUi& ui);

// The partial-warp scores of every specimen (the weight matrix) with their
// report; runs once per data set.
void RunWeights(SessionState& s, SessionUi& ui);

// Points mapped through the spline of the last computation.
Tcoords MapPoint(const SessionState& s, const SplineResult& spline, Tcoords p);

}  // namespace vek
