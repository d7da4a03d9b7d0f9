/*
 * Checks MainControls without a window: entering a stage must set the enabled flags of seven
 * controls, and the check marks and slide method must come out of Options().
 */
#include <gtest/gtest.h>

#include "app/desktop/MainControls.h"

namespace {

TEST(MainControls, StageTable) {
    struct Row {
        vek::Stage stage;
        bool ref, data, plotRef, prinWarps, plotData, splines, saveRef;
    };
    // Columns follow the field order of Row. R1 to R2 turns on plotData and splines, while saveRef
    // is true in C1 alone.
    const Row rows[] = {
        {vek::Stage::R0, true, false, false, false, false, false, false},
        {vek::Stage::R1, true, true, true, true, false, false, false},
        {vek::Stage::R2, true, true, true, true, true, true, false},
        {vek::Stage::C0, false, true, false, false, false, false, false},
        {vek::Stage::C1, false, true, true, true, true, true, true},
    };
    for (const Row& r : rows) {
        // A new object for each row, so no flag can carry over from the stage before.
        vek::ui::MainControls c;
        c.Enter(r.stage);
        // Matched with want by position only: a new control needs the same place in both arrays
        // and a higher loop bound, or it goes unchecked.
        const bool got[] = {c.RefButton,      c.DataButton,    c.PlotRefButton,    c.PrinWarpsButton,
                            c.PlotDataButton, c.SplinesButton, c.SavereferenceMenu};
        const bool want[] = {r.ref, r.data, r.plotRef, r.prinWarps, r.plotData, r.splines, r.saveRef};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], want[k]) << vek::StageName(r.stage) << " control " << k;
    }
}

// Every check mark reaches the options of the commands, and nothing else does.
TEST(MainControls, CheckMarksMakeTheAnalysisOptions) {
    vek::ui::MainControls c;
    vek::AnalysisOptions o = c.Options();
    EXPECT_FALSE(o.computeReference || o.useAlignedData || o.distanceMatrices || o.applyScale || o.keepAlignedList);
    EXPECT_TRUE(o.slide);  // "Slide semilandmarks" starts checked
    EXPECT_EQ(o.slideMethod, 2u);

    c.ComputereferenceChecked = true;
    c.UsealigneddataChecked = true;
    c.ComputedistancemxsChecked = true;
    c.SlidesemilandmarksChecked = false;
    c.SlideMethod = 4;
    // Entered after the marks are set, so the test also fails if entering a stage resets them.
    c.Enter(vek::Stage::C1);
    o = c.Options();
    EXPECT_TRUE(o.computeReference && o.useAlignedData && o.distanceMatrices);
    EXPECT_FALSE(o.slide);
    EXPECT_EQ(o.slideMethod, 4u);
}

}  // namespace
