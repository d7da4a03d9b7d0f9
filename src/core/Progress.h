#pragma once
// Progress and cancellation of long computations. A front end implements
// ProgressCallback; a computation receives it explicitly (it may be null) and
// reports through a ProgressScope at its progress points, where a requested
// cancel surfaces as CancelledException. Update and Start/Stop come from one
// thread at a time (a multi-threaded kernel reports from its coordinating
// thread only); IsCancelRequested may be asked from any thread.
#include <cstdint>
#include <string>

namespace vek {

// Raised at a progress point after the user asked to stop. On purpose not a
// std::exception: handlers that show errors to the user let it pass.
class CancelledException {
public:
    const char* what() const noexcept { return "Cancelled"; }
};

class ProgressCallback {
public:
    virtual ~ProgressCallback() = default;
    // The outermost computation begins and ends (also when it fails).
    virtual void Start() {}
    virtual void Stop() {}
    // Whole percent 0..100; called only when the value changes.
    virtual void Update(int percent) = 0;
    virtual bool IsCancelRequested() const { return false; }
    // What the computation is doing now, for the message line.
    virtual void SetMessage(const std::string& text) { (void)text; }

private:
    friend class ProgressScope;
    int shown_ = -1;  // the last value sent, across nested scopes
};

// The share [from, to] of the bar (percent) that one step of a computation
// fills. A span made from a callback is the whole bar and owns Start/Stop;
// its parts do not.
struct ProgressSpan {
    ProgressCallback* callback = nullptr;
    double from = 0.0;
    double to = 100.0;
    bool outermost = true;

    // No bar and no cancel: said explicitly (NoProgress()), never by leaving the argument out.
    explicit ProgressSpan() = default;
    ProgressSpan(ProgressCallback* cb) : callback(cb) {}  // NOLINT: a callback is the whole bar

    // The fractions [a, b] (0..1) of this span.
    ProgressSpan Part(double a, double b) const;
    // Raises CancelledException when a cancel was requested.
    void CheckCancel() const;
    void SetMessage(const std::string& text) const {
        if (callback) callback->SetMessage(text);
    }
};

// For callers that show no progress and never cancel.
inline ProgressSpan NoProgress() { return ProgressSpan(); }

// Counts the steps of one computation onto its span. The destructor stops
// the callback when the span is the outermost one, on every path.
class ProgressScope {
public:
    ProgressScope(ProgressSpan span, std::int64_t totalSteps);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // A progress point: moves on by steps (or to done) and raises
    // CancelledException when a cancel was requested.
    void Advance(std::int64_t steps = 1) { Set(done_ + steps); }
    void Set(std::int64_t done);
    // The span of steps [fromStep, toStep] of this computation, for a callee
    // that reports its own progress.
    ProgressSpan Steps(std::int64_t fromStep, std::int64_t toStep) const;
    std::int64_t Done() const { return done_; }

private:
    ProgressSpan span_;
    std::int64_t total_;
    std::int64_t done_ = 0;
};

}  // namespace vek
