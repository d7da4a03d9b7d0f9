#pragma once
// What the main window shows: the loading stage with the enabled state of its
// buttons and menu items, check marks and label texts. The loading workflow
// sets it; the window (or a test) reads it.
#include <string>

namespace vek {

enum class Stage {
    R0,  // reference mode, no reference
    R1,  // reference processed
    R2,  // data loaded
    C0,  // consensus mode, waiting for data
    C1,  // consensus processed
};

const char* StageName(Stage s);

struct MainControls {
    Stage stage = Stage::R0;
    bool RefButton = true;  // also "Load &reference..."
    bool DataButton = false;  // also "Load &data..."
    bool PlotRefButton = false;
    bool PrinWarpsButton = false;
    bool PlotDataButton = false;
    bool SplinesButton = false;
    bool SavereferenceMenu = false;
    bool ComputereferenceChecked = false;
    bool UsealigneddataChecked = false;
    bool ComputedistancemxsChecked = false;
    std::string Ref_lab = "<-select file";
    std::string Ref_lab2;
    std::string Data_lab = "<-select file";
    std::string Data_lab2;
    std::string MsgLabel;
    std::string OtherLab;

    // Sets the enabled states of the stage's row; labels stay as they are.
    void Enter(Stage s);
};

}  // namespace vek
