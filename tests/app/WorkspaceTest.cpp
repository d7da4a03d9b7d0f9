/*
 * Checks the table of enabled controls per stage, what a workspace reset clears and keeps, and the
 * life of the plot options. The options are loaded from a settings file, changed only in memory,
 * and written when ReleaseAtClose runs, which also lets them go. The same release is tried with no
 * settings file and with one that cannot be written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Settings.h"
#include "app/Workspace.h"

namespace {

TEST(MainControls, StageTable) {
    struct Row {
        vek::Stage stage;
        bool ref, data, plotRef, prinWarps, plotData, splines, saveRef;
    };
    // A row lists its flags in the order of the Row fields, which got and want below follow too; a
    // new control must be added in all of them and in the count 7.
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
    // With nothing loaded the resets meet only null pointers, and must get through them.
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
    // Set to something other than 999, so the 999 checked below can only come from the reset.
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

namespace plotoptions {

namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Workspace, HoldsThePlotOptionsFromStartToCloseAndSavesThemAtClose) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("vek_ws_options_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "vekWarp.ini";
    std::ofstream(file) << "[PlotSplineOp]\nnX=20\n[PlotSpecimensOp]\n";
    vek::TIniFile ini(file.string());
    // Declared after ini, so the workspace, which holds a pointer to it, is destroyed first.
    vek::Workspace ws;
    ws.IniFile = &ini;
    ws.LoadPlotOptions(ws.IniFile);
    ASSERT_TRUE(ws.PlotSpecimensOp && ws.PlotSplineOp && ws.PlotPrinWarpsOp && ws.PlotPartialWarpsOp);
    EXPECT_EQ(ws.PlotSplineOp->nX, 20);
    // The file has no section for this record, so it starts from the defaults.
    EXPECT_EQ(ws.PlotPrinWarpsOp->nX, 10);
    EXPECT_EQ(ws.PlotPartialWarpsOp->name, "PlotPartialWarpsOp");
    EXPECT_EQ(ws.PlotSpecimensOp->radius, 3);  // an empty section gives the defaults
    // Nothing is written before the program closes.
    ws.PlotPrinWarpsOp->radius = 7;
    EXPECT_EQ(readAll(file), "[PlotSplineOp]\nnX=20\n[PlotSpecimensOp]\n");

    ws.ReleaseAtClose();
    EXPECT_FALSE(ws.PlotSpecimensOp || ws.PlotSplineOp || ws.PlotPrinWarpsOp || ws.PlotPartialWarpsOp);
    // The fallback is 0, so reading 7 shows that the radius changed in memory was written at
    // close.
    EXPECT_EQ(vek::IniReadInt(ini, "PlotPrinWarpsOp", "Radius", 0), 7);
    EXPECT_EQ(vek::IniReadInt(ini, "PlotSplineOp", "nX", 0), 20);
    EXPECT_TRUE(vek::IniReadBool(ini, "PlotPartialWarpsOp", "SquareGrid", false));
    // The specimen record has the base keys only.
    EXPECT_TRUE(ini.ValueExists("PlotSpecimensOp", "Image"));
    EXPECT_FALSE(ini.ValueExists("PlotSpecimensOp", "nX"));
    EXPECT_TRUE(ini.ValueExists("PlotSplineOp", "MaxArrowProp"));

    // Without a settings file (the command-line tool) nothing is saved.
    vek::Workspace cli;
    cli.LoadPlotOptions(nullptr);
    EXPECT_EQ(cli.PlotSplineOp->nX, 10);
    EXPECT_EQ(cli.PlotSplineOp->name, "PlotSplineOp");
    const std::string before = readAll(file);
    // The options go here, but the file must keep the text it had before.
    cli.ReleaseAtClose();
    EXPECT_EQ(readAll(file), before);

    // A settings file that cannot be written still lets everything go, then says so.
    vek::TIniFile unwritable((dir / "missing-folder" / "vekWarp.ini").string());
    vek::Workspace broken;
    broken.IniFile = &unwritable;
    broken.LoadPlotOptions(broken.IniFile);
    // The folder of this file does not exist, so the save throws out of ReleaseAtClose.
    EXPECT_THROW(broken.ReleaseAtClose(), std::exception);
    EXPECT_FALSE(broken.PlotSplineOp);
    fs::remove_all(dir);
}

}  // namespace plotoptions

}  // namespace
