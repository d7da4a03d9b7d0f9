#pragma once
// The thread pool's judge of whether helper threads pay, apart from the pool
// so that tests can give it times of their own. Internal to linalg.

#include <algorithm>
#include <atomic>
#include <chrono>

namespace vek::detail {

// Whether the helpers pay for themselves, found by trying. On a busy
// machine (another program holding a core) a helper shares its core, the
// caller may share its own with it, and a helper that holds a task may lose
// its core for a whole time slice while the caller waits: jobs with helpers
// can then take longer than the caller alone would. No estimate made inside
// such jobs tells how fast the caller would be without them, so now and then
// the caller runs a few milliseconds of jobs each way, in turns, compares
// the work done per second (jobs say how many multiply-adds they hold), and
// keeps the faster way for a while: longer each time the answer stays the
// same. A job that would take the caller alone many times a trial's share
// (a large product) is not tried alone: one such job would cost the trial
// far more than it measures, and jobs that large keep every helper busy
// anyway. Which thread runs a task never changes a result.
class Judge {
public:
    using Clock = std::chrono::steady_clock;

    // Whether the next job takes helpers; work: its multiply-adds.
    bool helpers(Clock::time_point now, double work) {
        counted_ = true;
        if (!trial_ && now >= until_) {
            trial_ = true;
            way_ = 0;
        }
        if (!trial_ || !(work > 0.0)) return settled_;
        if (way_ == 1 && rate_ > 0.0 && work / rate_ > kLongAlone) {
            counted_ = false;
            return true;
        }
        return way_ == 0;
    }

    // A job that ran as helpers() said, its multiply-adds and wall time. In
    // a trial the two ways take turns job by job, so that both see the same
    // mix of jobs, until each has had its share of time.
    void record(Clock::time_point now, double work, double wall) {
        if (!trial_ || !(work > 0.0) || !counted_) return;
        work_[way_] += work;
        wall_[way_] += wall;
        if (wall_[1 - way_] < kTrial) way_ = 1 - way_;
        if (wall_[0] < kTrial || wall_[1] < kTrial) return;
        const bool faster = work_[0] * wall_[1] > kWorthIt * work_[1] * wall_[0];
        period_ = faster == settled_ ? std::min(2.0 * period_, kLongest) : kShortest;
        settled_ = faster;
        until_ = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period_));
        trial_ = false;
        aloneUntil_.store(settled_ ? 0 : until_.time_since_epoch().count(), std::memory_order_relaxed);
        work_[0] = work_[1] = wall_[0] = wall_[1] = 0.0;
    }

    // The caller's own share of a job with helpers: its multiply-adds and the
    // seconds it spent on them, an estimate of one thread's speed.
    void callerShare(double work, double seconds) {
        if (!(work > 0.0) || !(seconds > 0.0)) return;
        const double rate = work / seconds;
        rate_ = rate_ > 0.0 ? 0.75 * rate_ + 0.25 * rate : rate;
    }

    bool inTrial() const { return trial_; }
    bool settledOnHelpers() const { return settled_; }

    static constexpr double kTrial = 0.005;     // seconds of jobs tried each way
    static constexpr double kLongAlone = 0.02;  // a job longer than this alone is not tried alone
    static constexpr double kWorthIt = 1.05;    // helpers must be this much faster
    static constexpr double kShortest = 0.08;   // seconds before the next trial, after a change
    static constexpr double kLongest = 1.28;    // ... after the same answer again and again

    // Until when (clock ticks) jobs run alone; 0 when helpers are wanted.
    // Read without the pool's lock, to size jobs before they are started.
    std::atomic<Clock::rep> aloneUntil_{0};

private:
    bool settled_ = true;
    bool trial_ = false;
    bool counted_ = true;  // whether the job helpers() last answered counts in the trial
    int way_ = 0;          // in a trial: 0 with helpers, 1 alone
    double period_ = kShortest;
    double rate_ = 0.0;  // multiply-adds a second of one thread, 0 until known
    double work_[2] = {0.0, 0.0}, wall_[2] = {0.0, 0.0};
    Clock::time_point until_{};
};

}  // namespace vek::detail
