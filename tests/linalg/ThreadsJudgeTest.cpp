// The pool's judge, fed times of the test's own: no clock, no threads.
#include "linalg/ThreadsJudge.h"

#include <gtest/gtest.h>

namespace vek::detail {
namespace {

using Clock = Judge::Clock;

Clock::time_point At(double seconds) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// Runs one job as the judge says: `alone` and `helpers` are its seconds each
// way. Returns whether it took helpers.
bool RunJob(Judge& j, double now, double work, double alone, double helpers) {
    const bool h = j.helpers(At(now), work);
    j.record(At(now), work, h ? helpers : alone);
    return h;
}

TEST(ThreadsJudge, TrialsSettleOnTheFasterWay) {
    struct Case {
        const char* what;
        double alone, helpers;  // seconds of a job of 1e6 multiply-adds each way
        bool settlesOnHelpers;
    };
    const Case cases[] = {
        {"helpers four times faster", 0.001, 0.00025, true},
        {"helpers slower (a busy machine)", 0.001, 0.002, false},
        {"helpers barely faster: not worth it", 0.001, 0.00099, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Judge j;
        double now = 1.0;
        for (int k = 0; k < 100 && (k == 0 || j.inTrial()); ++k, now += 0.001) RunJob(j, now, 1e6, c.alone, c.helpers);
        EXPECT_FALSE(j.inTrial());
        EXPECT_EQ(j.settledOnHelpers(), c.settlesOnHelpers);
        // Until the next trial every job goes the chosen way.
        EXPECT_EQ(j.helpers(At(now), 1e6), c.settlesOnHelpers);
        EXPECT_EQ(j.aloneUntil_.load() != 0, !c.settlesOnHelpers);
    }
}

TEST(ThreadsJudge, AJobFarLongerThanATrialIsNotTriedAlone) {
    Judge j;
    j.callerShare(1e6, 0.001);                        // one thread: 1e9 multiply-adds a second
    const double big = 1e9 * Judge::kLongAlone * 10;  // ten times the limit alone
    double now = 1.0;
    // The trial opens with helpers; the alone turn then never takes a big job.
    EXPECT_TRUE(RunJob(j, now, 1e6, 0.001, 0.006));
    for (int k = 0; k < 50; ++k, now += 0.01) EXPECT_TRUE(RunJob(j, now, big, 0.2, 0.02)) << k;
    EXPECT_TRUE(j.inTrial()) << "big jobs with helpers must not count as the alone turn";
    // A short job takes the alone turn, and the trial ends on short jobs only.
    EXPECT_FALSE(RunJob(j, now, 1e6, 0.001, 0.006));
    for (int k = 0; k < 100 && j.inTrial(); ++k, now += 0.001) RunJob(j, now, 1e6, 0.001, 0.006);
    EXPECT_FALSE(j.inTrial());
    EXPECT_FALSE(j.settledOnHelpers()) << "the short jobs were faster alone";
}

TEST(ThreadsJudge, TheCallersShareIsTheSpeedOfOneThread) {
    // Just under the limit alone is still tried alone; just over is not.
    for (const double share : {0.9, 1.1}) {
        SCOPED_TRACE(share);
        Judge j;
        j.callerShare(2e6, 0.002);
        double now = 1.0;
        RunJob(j, now, 1e6, 0.001, 0.006);  // opens the trial with helpers
        EXPECT_EQ(RunJob(j, now + 0.01, 1e9 * Judge::kLongAlone * share, 0.02, 0.01), share > 1.0);
    }
}

}  // namespace
}  // namespace vek::detail
