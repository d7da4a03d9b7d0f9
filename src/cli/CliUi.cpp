#include "CliUi.h"

#include <algorithm>
#include <atomic>
#include <csignal>

namespace vek {

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores to it");

extern "C" void onInterrupt(int) {
    g_interrupted.store(true);
    // A second Ctrl-C ends the program the usual way.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void InstallInterruptHandler() { std::signal(SIGINT, onInterrupt); }
void RequestInterrupt() { g_interrupted.store(true); }
void ClearInterrupt() { g_interrupted.store(false); }

bool CliUi::IsCancelRequested() const { return g_interrupted.load(); }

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
