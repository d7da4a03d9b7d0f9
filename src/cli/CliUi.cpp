#include "CliUi.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "core/StopRequest.h"
#include "io/FileWriter.h"

namespace vek {

namespace {

// The first Ctrl-C or SIGTERM asks the run to stop at its next check; a
// second ends the program at once, removing the temporary files of the
// outputs (no target has been touched: they are put in place at the end).
extern "C" void onStopSignal(int signal) {
    if (StopRequested()) {
        RemoveTemporaryFilesNow();
        ::_exit(128 + signal);
    }
    RequestStop(signal);
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
void RequestInterrupt() { RequestStop(SIGINT); }
void ClearInterrupt() { ClearStopRequest(); }

bool CliUi::IsCancelRequested() const { return StopRequested(); }

std::string CliUi::TakeError() {
    std::string e;
    e.swap(lastError_);
    return e;
}

void CliUi::SetMessage(const std::string& text) {
    message_ = text == " " ? std::string() : text;
    if (!message_.empty()) lastTask_ = message_;
    if (percent_ >= 0) draw();
}

void CliUi::SetProgress(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == percent_) return;
    percent_ = percent;
    draw();
}

void CliUi::HideProgress() {
    if (!showProgress_ || percent_ < 0) return;
    percent_ = -1;
    err_ << "\r\033[K" << std::flush;
}

void CliUi::draw() {
    if (!showProgress_) return;
    const int width = 30;
    const int filled = percent_ * width / 100;
    err_ << "\r\033[K[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(width - filled), ' ') << "] " << percent_ << "% " << message_
         << std::flush;
}

}  // namespace vek
