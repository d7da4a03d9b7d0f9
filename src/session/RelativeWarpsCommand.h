#pragma once
// Relative warps of the workspace: the command the relative-warps window
// and vekwarp-cli run, on the thread that runs commands.
#include <memory>

#include "AnalysisOptions.h"
#include "SessionState.h"
#include "SessionUi.h"
#include "analysis/RelativeWarps.h"

namespace vek {

// Relative warps (alpha = 0: shape PCA) of the GPA-aligned specimens about
// the consensus. Needs consensus mode with data loaded; the aligned
// specimens are the data (options.useAlignedData), the kept aligned list,
// or else the data superimposed once more on the consensus. Writes the
// report section, stores the result in s.data.RelWarps and returns it.
// Progress and Cancel come through ui.Progress(); the analysis' refusals
// are raised as EvekException, and nothing in s changes then.
std::shared_ptr<const RelativeWarpsResult> RunRelativeWarps(SessionState& s, const AnalysisOptions& options,
                                                            double alpha, SessionUi& ui);

// The aligned specimens RunRelativeWarps works on (see there); raises
// outside consensus mode or without data.
std::shared_ptr<const TdataList> AlignedForRelativeWarps(const SessionState& s, const AnalysisOptions& options);
// Raises outside consensus mode or without data, the message beginning
// with what (the analysis' name).
void RequireConsensusData(const SessionState& s, const std::string& what);
// The same for another analysis, whose name (what) the refusal begins with.
std::shared_ptr<const TdataList> AlignedSpecimens(const SessionState& s, const AnalysisOptions& options,
                                                  const std::string& what);

// The spline from the consensus to the shape at sd standard deviations
// along component j (0-based) of result: the consensus, the shape and the
// spline coefficients, for the deformation-grid and arrow plots. Raises
// for a component that is not there.
struct RelativeWarpShape {
    std::shared_ptr<const TSpecimen> consensus;
    std::shared_ptr<const TSpecimen> shape;
    std::shared_ptr<const Txy> coefs;
};
// With magnification m the shape's departure from the consensus is m times
// as large (the grid exaggerated as the spline window's scale factor does).
RelativeWarpShape ShapeAlongRelativeWarp(const RelativeWarpsResult& result, int j, double sd, double m = 1.0);

// The shape at a point of the morphospace: the consensus plus each axis'
// loadings times its score there (sx on component jx, sy on jy, 0-based),
// magnified m times. Raises for a component that is not there.
RelativeWarpShape ShapeAtScores(const RelativeWarpsResult& result, int jx, double sx, int jy, double sy,
                                double m = 1.0);
// The spline from the consensus to shape (k landmarks in the consensus'
// frame, an aligned specimen), its departure magnified m times.
RelativeWarpShape ShapeFromConsensus(const RelativeWarpsResult& result, const TSpecimen& shape, double m = 1.0);

}  // namespace vek
