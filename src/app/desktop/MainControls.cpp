/*
 * Turns a loading stage into the set of enabled commands through a fixed table, and copies the
 * check marks into the options a command runs with.
 */
#include "MainControls.h"

namespace vek::ui {

void MainControls::Enter(Stage s) {
    struct Row {
        bool ref, data, plotRef, prinWarps, plotData, splines, saveRef;
    };
    // The stage's number is the index and nothing checks its range, so the rows must stay in the
    // order of Stage, one for each value.
    static const Row rows[] = {
        {true, false, false, false, false, false, false},  // R0
        {true, true, true, true, false, false, false},     // R1
        {true, true, true, true, true, true, false},       // R2
        {false, true, false, false, false, false, false},  // C0
        {false, true, true, true, true, true, true},       // C1
    };
    const Row& r = rows[static_cast<int>(s)];
    RefButton = r.ref;
    DataButton = r.data;
    PlotRefButton = r.plotRef;
    PrinWarpsButton = r.prinWarps;
    PlotDataButton = r.plotData;
    SplinesButton = r.splines;
    SavereferenceMenu = r.saveRef;
}

AnalysisOptions MainControls::Options() const {
    AnalysisOptions o;
    o.computeReference = ComputereferenceChecked;
    o.useAlignedData = UsealigneddataChecked;
    o.distanceMatrices = ComputedistancemxsChecked;
    o.slide = SlidesemilandmarksChecked;
    o.slideMethod = SlideMethod;
    o.curvesAsSemilandmarks = CurvesassemilandmarksChecked;
    // With 0, resampleCurves keeps its initial value and the curves stay as digitized; with 15 it
    // becomes a list holding just 15.
    if (CurvePoints > 0) o.resampleCurves = {CurvePoints};
    o.negativeMissing = NegativemissingChecked;
    o.estimateMissing = EstimatemissingChecked;
    return o;
}

}  // namespace vek::ui
