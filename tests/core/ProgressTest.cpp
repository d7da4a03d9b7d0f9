// Progress scopes: mapping steps onto the bar, throttling, Start/Stop on every
// path and cancellation at progress points.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Progress.h"

namespace vek {
namespace {

// Keeps all calls in one list, percentages as plain numbers, so a test can check the order of
// start, updates and stop together.
class Recorder : public ProgressCallback {
public:
    void Start() override { events.push_back("start"); }
    void Stop() override { events.push_back("stop"); }
    void Update(int percent) override { events.push_back(std::to_string(percent)); }
    bool IsCancelRequested() const override { return cancel.load(); }

    std::vector<std::string> events;
    std::atomic<bool> cancel{false};
};

TEST(ProgressTest, StepsFillTheSpanAndRepeatedValuesAreNotSent) {
    Recorder r;
    {
        // 1000 steps cover only 101 different percentages, so most calls of Advance send nothing.
        // The scope has its own block because its end sends the stop that is counted below;
        // percentage p then stands at index p + 1.
        ProgressScope scope(&r, 1000);
        for (int i = 0; i < 1000; ++i) scope.Advance();
    }
    ASSERT_EQ(r.events.size(), 103u);  // start, 0..100, stop
    EXPECT_EQ(r.events.front(), "start");
    EXPECT_EQ(r.events[1], "0");
    EXPECT_EQ(r.events[51], "50");
    EXPECT_EQ(r.events[101], "100");
    EXPECT_EQ(r.events.back(), "stop");
}

TEST(ProgressTest, NestedPartsMapIntoTheirShareWithoutStartingAgain) {
    Recorder r;
    {
        // Each of the 4 steps is worth 25 percent. The inner scope splits 25..75 into two halves.
        ProgressScope outer(&r, 4);
        outer.Set(1);  // 25
        {
            // Steps 1..3 of the outer scope, i.e. 25..75 percent.
            ProgressScope inner(outer.Steps(1, 3), 2);
            inner.Advance();  // 50
            inner.Advance();  // 75
        }
        // Step 3 to 4 is 75..100 and its second half starts at 87.5, which is sent as 87. Values
        // already on the bar are not sent again, and only the outer scope sends start and stop.
        ProgressScope tail(outer.Steps(3, 4).Part(0.5, 1.0), 1);  // 87.5..100
        tail.Advance();
    }
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "0", "25", "50", "75", "87", "100", "stop"}));
}

TEST(ProgressTest, CancelSurfacesAtTheNextProgressPointAndStopStillComes) {
    Recorder r;
    int reached = 0;
    try {
        ProgressScope scope(&r, 10);
        for (int i = 0; i < 10; ++i) {
            // The flag is set before the fourth Advance, which throws instead of returning, so the
            // counter stays at 3.
            if (i == 3) r.cancel = true;
            scope.Advance();
            ++reached;
        }
        FAIL() << "no cancel";
    } catch (const CancelledException& e) {
        EXPECT_STREQ(e.what(), "Cancelled");
    }
    EXPECT_EQ(reached, 3);
    // The stop is sent while the exception unwinds the scope, before the handler runs.
    EXPECT_EQ(r.events.back(), "stop");
    // Not a std::exception, so that handlers showing errors let it through.
    EXPECT_FALSE((std::is_base_of_v<std::exception, CancelledException>));
}

TEST(ProgressTest, StopComesAlsoWhenTheComputationFails) {
    Recorder r;
    EXPECT_THROW(
        {
            ProgressScope scope(&r, 2);
            scope.Advance();
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    // One of two steps was done, so 50 is the last value; a failed run is not shown as 100.
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "0", "50", "stop"}));
}

TEST(ProgressTest, NoCallbackMeansNoReportsAndNoCancel) {
    ProgressScope scope(nullptr, 0);  // zero steps is one step
    // Advancing by 5 stops at the total of one step. The default-made span below has no callback
    // either, so its cancel check has nothing to ask.
    scope.Advance(5);
    EXPECT_EQ(scope.Done(), 1);
    EXPECT_NO_THROW(ProgressSpan().CheckCancel());
}

}  // namespace
}  // namespace vek
