#include <gtest/gtest.h>

#include "app/Workspace.h"

namespace {

TEST(MainControls, StageTable) {
    struct Row {
        vek::Stage stage;
        bool ref, data, plotRef, prinWarps, plotData, splines, saveRef;
    };
    const Row rows[] = {
        {vek::Stage::R0, true, false, false, false, false, false, false},
        {vek::Stage::R1, true, true, true, true, false, false, false},
        {vek::Stage::R2, true, true, true, true, true, true, false},
        {vek::Stage::C0, false, true, false, false, false, false, false},
        {vek::Stage::C1, false, true, true, true, true, true, true},
    };
    for (const Row& r : rows) {
        vek::MainControls c;
        c.Enter(r.stage);
        EXPECT_EQ(c.stage, r.stage);
        const bool got[] = {c.RefButton, c.DataButton, c.PlotRefButton, c.PrinWarpsButton,
                            c.PlotDataButton, c.SplinesButton, c.SavereferenceMenu};
        const bool want[] = {r.ref, r.data, r.plotRef, r.prinWarps, r.plotData, r.splines, r.saveRef};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], want[k]) << vek::StageName(r.stage) << " control " << k;
    }
}

TEST(Workspace, ResetsWorkOnAnEmptyWorkspaceAndKeepTheSliders) {
    vek::Workspace ws;
    ws.InitForNewReference();
    ws.ResetDataBtn();
    EXPECT_FALSE(ws.RefSpecimen || ws.DataList || ws.ref.RefLmx);
    EXPECT_EQ(ws.SplineLmxOf, 999);

    ws.RefSpecimen = std::make_unique<vek::TSpecimen>(3, 2);
    ws.ConsensusIsReference = true;
    ws.DataList = std::make_unique<vek::TdataList>();
    ws.links.LinksMx = std::make_unique<vek::Tmatrix>("Links matrix", vek::Tkind::Rectangular, 1, 2);
    ws.links.nLinks = 1;
    ws.links.SlidersMx = std::make_unique<vek::Tmatrix>("Sliders matrix", vek::Tkind::Rectangular, 1, 3);
    ws.links.nSliders = 1;
    ws.links.SlideMethod = 4;
    ws.nRefLM = 3;
    ws.SplineLmxOf = 0;
    ws.InitForNewReference();
    EXPECT_EQ(ws.Consensus(), nullptr);
    EXPECT_FALSE(ws.RefSpecimen || ws.DataList);
    EXPECT_EQ(ws.nRefLM, 0);
    EXPECT_EQ(ws.links.nLinks, 0);
    EXPECT_FALSE(ws.links.LinksMx);
    EXPECT_EQ(ws.links.nSliders, 1);  // a new reference keeps the sliders and the method
    EXPECT_TRUE(ws.links.SlidersMx);
    EXPECT_EQ(ws.links.SlideMethod, 4u);
    EXPECT_EQ(ws.SplineLmxOf, 999);
}

}  // namespace
