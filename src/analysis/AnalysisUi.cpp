/*
 * Lets an analysis run without a window: messages, command switches and running marks are dropped,
 * while busy state and errors reach the program-wide hooks.
 */
#include "AnalysisUi.h"

#include "core/Hooks.h"

namespace vek {

void AnalysisUi::SetMessage(const std::string&) {}
void AnalysisUi::SetBusy(bool busy) {
    if (busy)
        BusyCursorOn();
    else
        BusyCursorOff();
}
void AnalysisUi::EnableCommand(UiCommand, bool) {}
void AnalysisUi::SetRunning(UiActivity, bool) {}
void AnalysisUi::ShowError(const std::string& message) { ShowNotice(message); }

AnalysisUi& NoAnalysisUi() {
    static AnalysisUi none;
    return none;
}

}  // namespace vek
