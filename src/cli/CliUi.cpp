#include "CliUi.h"

#include <algorithm>

namespace vek {

std::string CliUi::TakeError() {
    std::string e;
    e.swap(lastError_);
    return e;
}

void CliUi::SetMessage(const std::string& text) {
    message_ = text == " " ? std::string() : text;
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
