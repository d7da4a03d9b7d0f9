#pragma once
// The command-line tool's side of the workflow: errors are kept for the exit
// message, progress goes to standard error as a bar when it is a terminal.
#include <ostream>
#include <string>

#include "app/WorkflowUi.h"

namespace vek {

class CliUi : public WorkflowUi {
public:
    CliUi(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}

    void ShowError(const std::string& message) override { lastError_ = message; }
    void ShowStandardError(const std::string& message) override { lastError_ = message; }
    void SetMessage(const std::string& text) override;
    void SetProgress(int percent) override;
    void HideProgress() override;

    // The last error shown, then forgotten.
    std::string TakeError();

private:
    void draw();
    std::ostream& err_;
    bool showProgress_;
    std::string lastError_;
    std::string message_;
    int percent_ = -1;
};

}  // namespace vek
