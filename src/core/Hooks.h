#pragma once
// Program-wide hooks through which the GUI-free libraries reach the user
// interface. Each is empty (or writes to standard error) until a front end
// installs its own.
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

// Busy cursor around long work; the writers of src/io leave it to their callers.
using BusyHook = std::function<void(bool busy)>;
void SetBusyHook(BusyHook hook);
void BusyCursorOn();
void BusyCursorOff();

// Shows the busy cursor for one scope, restoring it also on exceptions.
class BusyCursorScope {
public:
    BusyCursorScope() { BusyCursorOn(); }
    ~BusyCursorScope() { BusyCursorOff(); }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;
};

}  // namespace vek
