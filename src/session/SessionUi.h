#pragma once
// What a command asks of the front end that runs it: the desktop's windows,
// the command-line tool's terminal, or a recorder in tests. Every call comes
// from the thread that runs the command.
#include <string>

#include "core/Hooks.h"
#include "core/Progress.h"

namespace vek {

struct LoadingStatus;

// Raised by a command that has shown why it cannot go on and whose work is
// to be dropped: the front end keeps the state it had, with no further
// message. On purpose not a std::exception, as CancelledException.
class CommandAbandoned {};

class SessionUi {
public:
    virtual ~SessionUi() = default;
    // One line of the report; "@H" at the start marks a heading.
    virtual void Report(const std::string& line) { (void)line; }
    // The message line; a single blank clears it.
    virtual void SetMessage(const std::string& text) { (void)text; }
    // An error the command handled itself (the program's own messages).
    virtual void ShowError(const std::string& message) { ShowNotice(message); }
    // Any other error (the system's messages).
    virtual void ShowStandardError(const std::string& message) { ShowError(message); }
    // The stage or a label of the loading workflow changed: show it now.
    virtual void StatusChanged(const LoadingStatus& status) { (void)status; }
    // Closes the named windows when they are open.
    virtual void CloseWindows(bool specimenPlot, bool principalWarps, bool spline) {
        (void)specimenPlot, (void)principalWarps, (void)spline;
    }
    // The progress bar and Cancel of the running command; null when there is none.
    virtual ProgressCallback* Progress() { return nullptr; }

    // Report as a sink for the report writers.
    AddProc ReportSink() {
        return [this](const std::string& line) { Report(line); };
    }
};

// Clears the message line however the work ends.
class MessageScope {
public:
    MessageScope(SessionUi& ui, const std::string& text) : ui_(ui) { ui_.SetMessage(text); }
    ~MessageScope() { ui_.SetMessage(" "); }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    SessionUi& ui_;
};

}  // namespace vek
