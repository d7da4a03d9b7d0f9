#pragma once
// Runs the desktop's long commands one at a time on a worker thread. A
// command works on a copy of the session state; the window thread never
// sees the copy until the command has ended, when it replaces the state
// (completed) or is dropped (cancelled, or an error the command did not
// handle). So the windows read and paint the state at any time without
// racing the worker, and Cancel leaves nothing to restore.
//
// What the command asks of the front end reaches the window's own SessionUi
// on the window thread: the message line and the workflow's labels at once,
// the report lines and the error boxes in their order once the command has
// ended (dropped with a cancelled command), and closing windows while the
// worker waits.
#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "session/SessionState.h"
#include "session/SessionUi.h"

namespace vek::ui {

class CommandRunner {
public:
    using Work = std::function<void(SessionState& state, SessionUi& ui)>;
    using After = std::function<void(bool completed)>;

    // context: the window whose thread commits; state: the committed state;
    // front: the window's own front end.
    CommandRunner(QObject* context, SessionState& state, SessionUi& front);
    // Cancels a running command and waits for it, handling events meanwhile.
    ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // Starts work on the worker; after(completed) follows on the window
    // thread once the state is committed or dropped. False when a command
    // runs already: nothing happens then. A command that raises
    // CommandAbandoned is dropped as a cancelled one, but what it said (its
    // errors) is shown.
    bool run(Work work, After after = {});
    bool running() const { return running_; }
    // Asks the command to stop at its next progress point.
    void cancel();
    bool cancelRequested() const;
    // The last command ended by Cancel.
    bool lastCancelled() const { return lastCancelled_; }
    // A notice raised on the worker (a reader's): kept with the command's
    // errors, so that a notice and the error it leads to make one box.
    // False when called on another thread (the caller shows it itself).
    bool noticeFromWorker(const std::string& text);
    // Handles events until no command runs.
    void waitUntilIdle();

    // The window's hooks, called on its thread: the bar's percent, and the
    // start and end of a command (the end before after()).
    std::function<void(int percent)> onProgress;
    std::function<void(bool running)> onRunningChanged;
    // Just before the command's copy of the state is taken: the last moment
    // for the window to change what the command starts from.
    std::function<void()> onStarting;

private:
    class Progress;
    class WorkerUi;
    enum class Outcome { Completed, Cancelled, Abandoned, Failed };
    void finish(Outcome outcome, std::exception_ptr error);

    QObject* context_;
    SessionState& state_;
    SessionUi& front_;
    std::unique_ptr<Progress> progress_;
    std::unique_ptr<WorkerUi> workerUi_;
    std::unique_ptr<SessionState> copy_;
    After after_;
    std::thread worker_;
    bool running_ = false;
    bool lastCancelled_ = false;
    std::atomic<bool> workerDone_{true};
    std::atomic<std::thread::id> workerId_{};
};

}  // namespace vek::ui
