#pragma once
// The figures of vekwarp-cli: for each --plot, the computing step the window
// would run (with its report lines), the window's label texts in the report,
// and the figure file, written whole or not at all.
#include <string>

#include "FigureOptions.h"
#include "plot/PlotOptions.h"
#include "session/AnalysisOptions.h"
#include "session/SessionState.h"
#include "session/SessionUi.h"

namespace vek {

// The four plot option records from the --plot-options file (defaults
// without one). Raises when the file cannot be read.
PlotOptionsSet LoadCliPlotOptions(const FigureOptions& options);

// Computes and draws one figure. Raises the analyses' and the writers' errors.
void MakeFigure(SessionState& s, const AnalysisOptions& analysis, PlotOptionsSet& plotOptions, SessionUi& ui,
                const FigureOptions& options, const PlotRequest& request);

}  // namespace vek
