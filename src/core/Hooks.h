#pragma once
// The report sink type, and the program-wide notice hook through which the
// GUI-free libraries reach the user: standard error until a front end
// installs its own (a run sets it, see session/RunSettings.h). Long work
// reports through core/Progress.h instead.
#include <functional>
#include <string>

namespace vek {

// One line of report text; "@H" at the start marks a heading.
using AddProc = std::function<void(const std::string&)>;

// A notice that does not end the operation (a message box in the GUI).
using NoticeHook = std::function<void(const std::string&)>;
void SetNoticeHook(NoticeHook hook);
const NoticeHook& NoticeHookInForce();
void ShowNotice(const std::string& message);

}  // namespace vek
