#pragma once
// The main window's view model: which commands the loading stage enables,
// and the check marks of the Options menu, which make the analysis options
// of every command.
#include "session/AnalysisOptions.h"
#include "session/SessionState.h"

namespace vek::ui {

struct MainControls {
    // Enabled by the stage.
    bool RefButton = true;  // also "Load &reference..."
    bool DataButton = false;  // also "Load &data..."
    bool PlotRefButton = false;
    bool PrinWarpsButton = false;
    bool PlotDataButton = false;
    bool SplinesButton = false;
    bool SavereferenceMenu = false;

    // Check marks.
    bool ComputereferenceChecked = false;
    bool UsealigneddataChecked = false;
    bool ComputedistancemxsChecked = false;
    // "Slide semilandmarks" starts checked; it is usable only with sliders.
    bool SlidesemilandmarksChecked = true;
    unsigned SlideMethod = 2;
    // How the next file is read: its curves as semilandmarks (resampled to
    // CurvePoints each, 0 as digitized), negative coordinates as missing,
    // missing landmarks estimated.
    bool CurvesassemilandmarksChecked = false;
    int CurvePoints = 0;
    bool NegativemissingChecked = false;
    bool EstimatemissingChecked = false;

    // Sets the enabled states of the stage's row.
    void Enter(Stage s);
    AnalysisOptions Options() const;
};

}  // namespace vek::ui
