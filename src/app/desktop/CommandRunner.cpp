#include "CommandRunner.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/Messages.h"

namespace vek::ui {

// The bar and Cancel: the worker reports, the window follows with the
// latest value.
class CommandRunner::Progress : public ProgressCallback {
public:
    explicit Progress(CommandRunner& r) : r_(r) {}
    void Update(int percent) override {
        percent_.store(percent);
        // A call already waiting will pick up the newest percent, so a fast loop does not flood
        // the event queue: after Update(10), Update(11) and Update(12) the window may see just 12.
        if (posted_.exchange(true)) return;
        QMetaObject::invokeMethod(
            r_.context_,
            [this] {
                // Cleared before percent_ is read: a value stored after the read then posts a call
                // of its own, where the other order could lose the last one.
                posted_.store(false);
                if (r_.running_ && r_.onProgress) r_.onProgress(percent_.load());
            },
            Qt::QueuedConnection);
    }
    void SetMessage(const std::string& text) override {
        QMetaObject::invokeMethod(r_.context_, [this, text] { r_.front_.SetMessage(text); }, Qt::QueuedConnection);
    }
    bool IsCancelRequested() const override { return cancel_.load(); }
    void Request(bool cancel) { cancel_.store(cancel); }

private:
    CommandRunner& r_;
    std::atomic<int> percent_{0};
    std::atomic<bool> posted_{false};
    std::atomic<bool> cancel_{false};
};

// The command's front end on the worker thread.
class CommandRunner::WorkerUi : public SessionUi {
public:
    explicit WorkerUi(CommandRunner& r) : r_(r) {}

    void Report(const std::string& line) override { events_.push_back({Kind::Report, line}); }
    void ShowError(const std::string& message) override { events_.push_back({Kind::Error, message}); }
    void ShowStandardError(const std::string& message) override { events_.push_back({Kind::StandardError, message}); }
    void SetMessage(const std::string& text) override { r_.progress_->SetMessage(text); }
    void StatusChanged(const LoadingStatus& status) override {
        QMetaObject::invokeMethod(
            r_.context_, [this, status] { r_.front_.StatusChanged(status); }, Qt::QueuedConnection);
    }
    // The reference capture holds because the worker is blocked until the lambda has run. It must
    // not be called on the window thread, which would wait for itself.
    void CloseWindows(bool specimenPlot, bool principalWarps, bool spline) override {
        // The windows go before the command goes on; meanwhile they paint the state as it was.
        QMetaObject::invokeMethod(
            r_.context_, [&] { r_.front_.CloseWindows(specimenPlot, principalWarps, spline); },
            Qt::BlockingQueuedConnection);
    }
    ProgressCallback* Progress() override { return r_.progress_.get(); }

    void Notice(const std::string& text) { events_.push_back({Kind::Notice, text}); }
    void Reset() { events_.clear(); }
    // The report lines and the errors, in their order, to the window's front
    // end; notices go in the box of the error that follows them, or in one
    // box of their own.
    void Replay(SessionUi& front) {
        std::string notices;
        const auto with = [&](const std::string& text) {
            return notices.empty() ? text : std::exchange(notices, {}) + "\n\n" + text;
        };
        for (const Event& e : std::exchange(events_, {})) {
            switch (e.kind) {
                case Kind::Report: front.Report(e.text); break;
                case Kind::Notice: notices += (notices.empty() ? "" : "\n") + e.text; break;
                case Kind::Error: front.ShowError(with(e.text)); break;
                case Kind::StandardError: front.ShowStandardError(with(e.text)); break;
            }
        }
        if (!notices.empty()) front.ShowError(notices);
    }

private:
    enum class Kind { Report, Notice, Error, StandardError };
    struct Event {
        Kind kind;
        std::string text;
    };
    CommandRunner& r_;
    // No lock: run clears it before the thread starts, the worker fills it, and finish reads it
    // after the join.
    std::vector<Event> events_;
};

CommandRunner::CommandRunner(QObject* context, SessionState& state, SessionUi& front)
    : context_(context),
      state_(state),
      front_(front),
      progress_(std::make_unique<Progress>(*this)),
      workerUi_(std::make_unique<WorkerUi>(*this)) {}

CommandRunner::~CommandRunner() {
    // Not joinable: no command was started, or finish has joined it already.
    if (!worker_.joinable()) return;
    // It ends at its next progress point; meanwhile it may wait for the
    // window thread to close a window.
    progress_->Request(true);
    while (!workerDone_.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker_.join();
}

bool CommandRunner::run(Work work, After after) {
    if (running_) return false;
    running_ = true;
    after_ = std::move(after);
    progress_->Request(false);
    workerUi_->Reset();
    if (onStarting) onStarting();
    // A copy is cheap: the large parts are shared, and nothing changes them.
    copy_ = std::make_unique<SessionState>(state_);
    if (onRunningChanged) onRunningChanged(true);
    workerDone_.store(false);
    worker_ = std::thread([this, work = std::move(work)] {
        workerId_.store(std::this_thread::get_id());
        Outcome outcome = Outcome::Completed;
        std::exception_ptr error;
        try {
            work(*copy_, *workerUi_);
        } catch (const CancelledException&) {
            outcome = Outcome::Cancelled;
        } catch (const CommandAbandoned&) {
            outcome = Outcome::Abandoned;
        } catch (...) {
            outcome = Outcome::Failed;
            error = std::current_exception();
        }
        workerId_.store(std::thread::id());
        workerDone_.store(true);
        QMetaObject::invokeMethod(
            context_, [this, outcome, error] { finish(outcome, error); }, Qt::QueuedConnection);
    });
    return true;
}

void CommandRunner::finish(Outcome outcome, std::exception_ptr error) {
    // Joined first: the worker's writes to copy_ and to the events are then visible here, and
    // worker_ can take a new thread when after starts the next command; assigning to a joinable
    // one would end the program.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    // Set before onRunningChanged, whose handler asks for it.
    lastCancelled_ = outcome == Outcome::Cancelled;
    if (outcome == Outcome::Completed) state_ = std::move(*copy_);
    copy_.reset();
    // The lines a failed command wrote before its error stay in the report.
    if (outcome != Outcome::Cancelled) workerUi_->Replay(front_);
    workerUi_->Reset();
    if (onRunningChanged) onRunningChanged(false);
    if (error) RunGuarded([&] { std::rethrow_exception(error); });
    // Taken out first, since after may call run, which stores a new one.
    if (After after = std::exchange(after_, {})) RunGuarded([&] { after(outcome == Outcome::Completed); });
}

bool CommandRunner::noticeFromWorker(const std::string& text) {
    if (std::this_thread::get_id() != workerId_.load()) return false;
    workerUi_->Notice(text);
    return true;
}

void CommandRunner::cancel() {
    if (running_) progress_->Request(true);
}

bool CommandRunner::cancelRequested() const { return running_ && progress_->IsCancelRequested(); }

void CommandRunner::waitUntilIdle() {
    while (running_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace vek::ui
