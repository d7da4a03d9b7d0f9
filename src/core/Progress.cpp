/*
 * Maps the step counts of nested computations onto one percentage bar. A scope turns its step into
 * a fraction of its span, Steps hands a callee a smaller span, and the last percentage sent is
 * kept in the callback, so nested scopes do not repeat it.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>

namespace vek {

ProgressSpan ProgressSpan::Part(double a, double b) const {
    ProgressSpan p = *this;
    a = std::clamp(a, 0.0, 1.0);
    // Clamped from a upwards, so a part never runs backwards.
    b = std::clamp(b, a, 1.0);
    p.from = from + (to - from) * a;
    p.to = from + (to - from) * b;
    p.outermost = false;
    return p;
}

void ProgressSpan::CheckCancel() const {
    if (callback && callback->IsCancelRequested()) throw CancelledException();
}

ProgressScope::ProgressScope(ProgressSpan span, std::int64_t totalSteps)
    : span_(span), total_(std::max<std::int64_t>(totalSteps, 1)) {
    if (!span_.callback) return;
    if (span_.outermost) {
        // Forgets the last run, so that Set(0) sends its first value again.
        span_.callback->shown_ = -1;
        span_.callback->Start();
    }
    Set(0);
}

ProgressScope::~ProgressScope() {
    if (span_.callback && span_.outermost) span_.callback->Stop();
}

void ProgressScope::Set(std::int64_t done) {
    done_ = std::clamp<std::int64_t>(done, 0, total_);
    if (!span_.callback) return;
    const double f = static_cast<double>(done_) / static_cast<double>(total_);
    // floor keeps 100 for the true end: 999 of 1000 steps on a full bar shows 99.
    const int percent = std::clamp(static_cast<int>(std::floor(span_.from + (span_.to - span_.from) * f)), 0, 100);
    if (percent != span_.callback->shown_) {
        span_.callback->shown_ = percent;
        span_.callback->Update(percent);
    }
    span_.CheckCancel();
}

ProgressSpan ProgressScope::Steps(std::int64_t fromStep, std::int64_t toStep) const {
    const double t = static_cast<double>(total_);
    return span_.Part(static_cast<double>(fromStep) / t, static_cast<double>(toStep) / t);
}

}  // namespace vek
