#pragma once
// What the loading workflow asks of the interface that runs it: the main
// window in the desktop program, a terminal front end in the command-line
// tool, a recorder in tests. The analyses' own needs (progress, message line,
// busy cursor, error box) come with AnalysisUi.
#include <string>

#include "analysis/AnalysisUi.h"
#include "core/Progress.h"

namespace vek {

class WorkflowUi : public AnalysisUi {
public:
    // Closes the named windows when they are open.
    virtual void CloseWindows(bool specimenPlot, bool principalWarps, bool spline) {
        (void)specimenPlot, (void)principalWarps, (void)spline;
    }
    // Any error that is not the program's own (the standard error display).
    virtual void ShowStandardError(const std::string& message) { ShowError(message); }
    // Labels or enabled states of the main window changed: show them now.
    virtual void ControlsChanged() {}
    // Sliding, its method or the sliders changed: an open spline window computes again.
    virtual void SplineSettingsChanged() {}
    // The progress bar and Cancel of the running command; null when there is none.
    virtual ProgressCallback* Progress() { return nullptr; }
};

}  // namespace vek
