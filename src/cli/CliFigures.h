#pragma once
// The figures of vekwarp-cli: for each --plot, the computing step the window
// would run (with its report lines), the window's label texts in the report,
// and the figure file, written whole or not at all.
#include <string>

#include "FigureOptions.h"
#include "app/Workspace.h"
#include "app/WorkflowUi.h"

namespace vek {

// Loads the workspace's four plot option records from the --plot-options
// file (defaults without one). Raises when the file cannot be read.
void LoadCliPlotOptions(Workspace& ws, const FigureOptions& options);

// Computes and draws one figure. Raises the analyses' and the writers' errors.
void MakeFigure(Workspace& ws, WorkflowUi& ui, const FigureOptions& options, const PlotRequest& request);

}  // namespace vek
