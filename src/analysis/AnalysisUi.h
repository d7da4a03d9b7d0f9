#pragma once
// How the analyses reach the windows besides progress (core/Progress.h):
// message line, busy cursor, menu commands, the running marks that keep a
// window open and error boxes. The GUI implements it; the default does
// nothing except forward cursor and errors to the program-wide hooks of
// core/Hooks.h. Implementations must not throw: several calls are made while
// an error is already on its way out.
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
    // The main window's message line; a single blank clears it.
    virtual void SetMessage(const std::string& text);
    virtual void SetBusy(bool busy);
    virtual void EnableCommand(UiCommand command, bool enabled);
    virtual void SetRunning(UiActivity activity, bool running);
    // A modal error box for failures the analysis handles itself.
    virtual void ShowError(const std::string& message);
};

// A shared instance with the default behaviour.
AnalysisUi& NoAnalysisUi();

}  // namespace vek
