#pragma once
// The command-line tool's side of the workflow: errors are kept for the exit
// message, progress goes to standard error as a bar when it is a terminal,
// and an interrupt (Ctrl-C) cancels at the next progress point.
#include <ostream>
#include <string>
#include <vector>

#include "session/SessionUi.h"

namespace vek {

// Ctrl-C, SIGTERM and SIGHUP: the first asks the running job to stop (exit
// status 128 + the signal), a second ends the program at once, leaving no
// temporary file. SIGPIPE and SIGXFSZ make the write that met them fail
// with its error. Installed by the program's main.
void InstallInterruptHandler();
// The signals that ask the run to stop.
const std::vector<int>& StopSignals();
// What the handler does; tests call it instead of raising the signal.
void RequestInterrupt();
void ClearInterrupt();

class CliUi : public SessionUi, public ProgressCallback {
public:
    CliUi(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}

    ProgressCallback* Progress() override { return this; }
    void Update(int percent) override { SetProgress(percent); }
    void Stop() override { HideProgress(); }
    bool IsCancelRequested() const override;

    void Report(const std::string& line) override { report_.push_back(line.rfind("@H", 0) == 0 ? line.substr(2) : line); }
    void ShowError(const std::string& message) override { lastError_ = message; }
    void ShowStandardError(const std::string& message) override { lastError_ = message; }
    void SetMessage(const std::string& text) override;
    void SetProgress(int percent);
    void HideProgress();

    // The last error shown, then forgotten.
    std::string TakeError();
    // The last task the message line named ("Computing weights ..."), kept
    // after the line is cleared, so that a failure can say what was running.
    const std::string& LastTask() const { return lastTask_; }
    // The report so far, headings as plain lines.
    const std::vector<std::string>& ReportLines() const { return report_; }

private:
    void draw();
    std::ostream& err_;
    bool showProgress_;
    std::string lastError_;
    std::vector<std::string> report_;
    std::string message_;
    std::string lastTask_;
    int percent_ = -1;
};

}  // namespace vek
