#pragma once
// Hands the analyses' window requests to the front end while keeping the
// workspace's record of the main window (message line, enabled commands) in
// step with them.
#include "Workspace.h"
#include "WorkflowUi.h"

namespace vek {

class ControlsUi : public AnalysisUi {
public:
    ControlsUi(Workspace& ws, WorkflowUi& ui) : ws_(ws), ui_(ui) {}

    void SetMessage(const std::string& text) override {
        ws_.controls.MsgLabel = text;
        ui_.SetMessage(text);
        ui_.ControlsChanged();
    }
    void SetBusy(bool busy) override { ui_.SetBusy(busy); }
    void EnableCommand(UiCommand command, bool enabled) override {
        switch (command) {
            case UiCommand::PlotReference: ws_.controls.PlotRefButton = enabled; break;
            case UiCommand::PrincipalWarps: ws_.controls.PrinWarpsButton = enabled; break;
            case UiCommand::ThinPlateSplines: ws_.controls.SplinesButton = enabled; break;
            default: break;
        }
        ui_.EnableCommand(command, enabled);
        ui_.ControlsChanged();
    }
    void SetRunning(UiActivity activity, bool running) override { ui_.SetRunning(activity, running); }
    void ShowError(const std::string& message) override { ui_.ShowError(message); }

private:
    Workspace& ws_;
    WorkflowUi& ui_;
};

}  // namespace vek
