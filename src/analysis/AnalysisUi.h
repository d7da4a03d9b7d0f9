#pragma once
// The one way the analyses reach the windows: progress indicator, message
// line, busy cursor, menu commands, the running marks that keep a window
// open, error boxes and pending-event dispatch. The GUI implements it; the
// default does nothing except forward cursor, errors and event dispatch to
// the program-wide hooks of core/Hooks.h. Implementations must not throw:
// several calls are made while an error is already on its way out.
#include <string>

namespace vek {

// Commands of the main window and the spline window that analyses switch.
enum class UiCommand {
    PlotReference,        // main window "Plot reference"
    PrincipalWarps,       // main window "Principal warps"
    ThinPlateSplines,     // main window "Thin-plate splines"
    SaveProcrustesDistance,  // spline window File|Save "Procrustes distance"
    SaveGeodesicDistance,    // spline window File|Save "Geodesic distance"
};

// Computations during which the window that shows them must stay open.
enum class UiActivity {
    Weights,      // partial warps window
    Comparisons,  // spline window
};

class AnalysisUi {
public:
    virtual ~AnalysisUi() = default;
    // Shows the progress indicator at percent (0..100).
    virtual void SetProgress(int percent);
    virtual void HideProgress();
    // The main window's message line; a single blank clears it.
    virtual void SetMessage(const std::string& text);
    virtual void SetBusy(bool busy);
    virtual void EnableCommand(UiCommand command, bool enabled);
    virtual void SetRunning(UiActivity activity, bool running);
    // A modal error box for failures the analysis handles itself.
    virtual void ShowError(const std::string& message);
    // Lets the interface handle pending events in the middle of long loops.
    virtual void ProcessEvents();
};

// A shared instance with the default behaviour.
AnalysisUi& NoAnalysisUi();

}  // namespace vek
