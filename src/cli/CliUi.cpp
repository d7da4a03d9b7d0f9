#include "CliUi.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "core/StopRequest.h"
#include "io/FileWriter.h"

namespace vek {

namespace {

// The first Ctrl-C, SIGTERM or SIGHUP asks the run to stop at its next
// check; a second ends the program at once, removing the temporary files of
// the outputs (no target has been touched: they are put in place at the end),
// unless that end has begun: then the program finishes it first.
extern "C" void onStopSignal(int signal) {
    // While the outputs go in place, even a second signal waits for the end.
    if (StopRequested() && !CommitInProgress()) {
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
    for (const int s : StopSignals()) sigaddset(&action.sa_mask, s);
    // No SA_RESTART: a wait in a system call (a lock, a FIFO) ends with EINTR
    // and sees the request.
    action.sa_flags = 0;
    for (const int s : StopSignals()) sigaction(s, &action, nullptr);
    // A reader gone (SIGPIPE) or the file size limit reached (SIGXFSZ) fails
    // the write that met it, which says so and stops the run like any write
    // error, instead of ending the program without a word.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

const std::vector<int>& StopSignals() {
    static const std::vector<int> signals{SIGINT, SIGTERM, SIGHUP};
    return signals;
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
