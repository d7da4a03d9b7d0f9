#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "app/desktop/CommandRunner.h"
#include "core/EvekException.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;

// The window's front end: what reaches it, in order.
class Front : public vek::SessionUi {
public:
    void Report(const std::string& line) override { seen.push_back("report " + line); }
    void ShowError(const std::string& message) override { seen.push_back("error " + message); }
    void CloseWindows(bool, bool, bool) override {
        seen.push_back("close");
        closedOnWindowThread = QThread::currentThread() == qApp->thread();
    }
    std::vector<std::string> seen;
    bool closedOnWindowThread = false;
};

struct Fixture {
    QObject context;
    vek::SessionState state;
    Front front;
    vek::ui::CommandRunner runner{&context, state, front};
    std::vector<bool> after;
    std::vector<bool> running;
    Fixture() {
        runner.onRunningChanged = [this](bool on) { running.push_back(on); };
    }
    void run(vek::ui::CommandRunner::Work work) {
        ASSERT_TRUE(runner.run(std::move(work), [this](bool completed) { after.push_back(completed); }));
    }
};

// Completed: the copy replaces the state, then the report lines and error
// boxes of the command reach the window in their order.
TEST(CommandRunner, CompletedCommandCommitsItsCopyThenShowsWhatItSaid) {
    Fixture f;
    f.state.RefFn = "before";
    f.run([](vek::SessionState& s, vek::SessionUi& ui) {
        ui.Report("first");
        ui.CloseWindows(true, true, true);
        s.RefFn = "after";
        ui.ShowError("a handled error");
        ui.Report("second");
    });
    EXPECT_FALSE(f.runner.run([](vek::SessionState&, vek::SessionUi&) {}));  // one at a time
    f.runner.waitUntilIdle();
    EXPECT_EQ(f.state.RefFn, "after");
    EXPECT_EQ(f.front.seen, (std::vector<std::string>{"close", "report first", "error a handled error",
                                                      "report second"}));
    EXPECT_TRUE(f.front.closedOnWindowThread);
    EXPECT_EQ(f.after, std::vector<bool>{true});
    EXPECT_EQ(f.running, (std::vector<bool>{true, false}));
    EXPECT_FALSE(f.runner.lastCancelled());
}

// Cancelled: the copy and what the command said are dropped.
TEST(CommandRunner, CancelledCommandLeavesTheStateAndTheReport) {
    Fixture f;
    f.state.RefFn = "before";
    std::atomic<bool> changed{false};
    f.run([&](vek::SessionState& s, vek::SessionUi& ui) {
        s.RefFn = "half done";
        ui.Report("half a report");
        changed = true;
        // Works on until the cancel reaches it (its progress check throws).
        vek::ProgressScope scope(ui.Progress(), 1000);
        for (;;) {
            scope.Set(1);
            std::this_thread::yield();
        }
    });
    while (!changed) QCoreApplication::processEvents();
    // The window thread sees the state as it was while the worker changes its copy.
    EXPECT_EQ(f.state.RefFn, "before");
    f.runner.cancel();
    f.runner.waitUntilIdle();
    EXPECT_EQ(f.state.RefFn, "before");
    EXPECT_TRUE(f.front.seen.empty());
    EXPECT_EQ(f.after, std::vector<bool>{false});
    EXPECT_TRUE(f.runner.lastCancelled());
}

// An error the command did not handle: the state stays, the lines written
// before it stay in the report, and the error is shown.
TEST(CommandRunner, FailedCommandKeepsTheStateAndShowsItsLinesAndTheError) {
    Fixture f;
    f.state.RefFn = "before";
    SeenBox box;
    ModalAnswers answers({RecordBox(box)});
    f.run([](vek::SessionState& s, vek::SessionUi& ui) {
        ui.Report("Reference = 0, target = 1");
        s.RefFn = "half done";
        throw vek::EvekException("Landmarks 2 and 3 are identical in position.");
    });
    f.runner.waitUntilIdle();
    EXPECT_EQ(f.state.RefFn, "before");
    EXPECT_EQ(f.front.seen, std::vector<std::string>{"report Reference = 0, target = 1"});
    EXPECT_EQ(box.text, "Landmarks 2 and 3 are identical in position.");
    EXPECT_EQ(f.after, std::vector<bool>{false});
    EXPECT_FALSE(f.runner.lastCancelled());
}

// Abandoned (it has said why it cannot go on): the state stays, what it
// said is shown, and no other box follows; it was not cancelled.
TEST(CommandRunner, AnAbandonedCommandKeepsTheStateAndShowsWhatItSaid) {
    Fixture f;
    f.state.RefFn = "before";
    f.run([](vek::SessionState& s, vek::SessionUi& ui) {
        s.RefFn = "half done";
        ui.ShowError("the file is gone");
        throw vek::CommandAbandoned();
    });
    f.runner.waitUntilIdle();
    EXPECT_EQ(f.state.RefFn, "before");
    EXPECT_EQ(f.front.seen, std::vector<std::string>{"error the file is gone"});
    EXPECT_EQ(f.after, std::vector<bool>{false});
    EXPECT_FALSE(f.runner.lastCancelled());
}

// A notice raised on the worker (a reader's) goes in the box of the error
// that follows it, or alone in one box; raised on the window thread it is
// the caller's to show.
TEST(CommandRunner, NoticesOfTheWorkerShareTheBoxOfTheirError) {
    Fixture f;
    EXPECT_FALSE(f.runner.noticeFromWorker("not from the worker"));
    bool taken = false;
    f.run([&](vek::SessionState&, vek::SessionUi& ui) {
        taken = f.runner.noticeFromWorker("a notice");
        f.runner.noticeFromWorker("another");
        ui.Report("a line");
        ui.ShowError("the error");
        f.runner.noticeFromWorker("a last notice");
    });
    f.runner.waitUntilIdle();
    EXPECT_TRUE(taken);
    EXPECT_EQ(f.front.seen, (std::vector<std::string>{"report a line", "error a notice\nanother\n\nthe error",
                                                      "error a last notice"}));
}

}  // namespace
