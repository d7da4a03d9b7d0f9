/*
 * Applies a loading stage to the main window's buttons and menu items by looking up one table row
 * per stage.
 */
#include "MainControls.h"

namespace vek {

const char* StageName(Stage s) {
    switch (s) {
        case Stage::R0: return "R0";
        case Stage::R1: return "R1";
        case Stage::R2: return "R2";
        case Stage::C0: return "C0";
        case Stage::C1: return "C1";
    }
    return "";
}

void MainControls::Enter(Stage s) {
    struct Row {
        bool ref, data, plotRef, prinWarps, plotData, splines, saveRef;
    };
    static const Row rows[] = {
        {true, false, false, false, false, false, false},  // R0
        {true, true, true, true, false, false, false},     // R1
        {true, true, true, true, true, true, false},       // R2
        {false, true, false, false, false, false, false},  // C0
        {false, true, true, true, true, true, true},       // C1
    };
    // The enumerator's value is the row index, so the rows must stay in the order of Stage: C0 is
    // 3 and picks the fourth row, where the Data button alone is enabled.
    const Row& r = rows[static_cast<int>(s)];
    stage = s;
    RefButton = r.ref;
    DataButton = r.data;
    PlotRefButton = r.plotRef;
    PrinWarpsButton = r.prinWarps;
    PlotDataButton = r.plotData;
    SplinesButton = r.splines;
    SavereferenceMenu = r.saveRef;
}

}  // namespace vek
