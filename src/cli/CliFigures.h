#pragma once
// The figures of vekwarp-cli: for each --plot, the computing step the window
// would run (with its report lines), the window's label texts in the report,
// and the figure file, written whole or not at all.
#include <string>
#include <vector>

#include "FigureOptions.h"
#include "plot/PlotOptions.h"
#include "session/AnalysisOptions.h"
#include "session/SessionState.h"
#include "session/SessionUi.h"

namespace vek {

// Sets options.plotSet to the --style records, overridden by the
// --plot-options file. Returns the error that refuses the file (a usage
// error: nothing has run yet), or an empty text; warnings get the file's
// lesser faults.
std::string LoadCliPlotOptions(FigureOptions& options, std::vector<std::string>& warnings);

// Computes and draws one figure. Raises the analyses' and the writers' errors.
void MakeFigure(SessionState& s, const AnalysisOptions& analysis, PlotOptionsSet& plotOptions, SessionUi& ui,
                const FigureOptions& options, const PlotRequest& request);

}  // namespace vek
