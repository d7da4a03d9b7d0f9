/*
 * Announces named points of a run on standard error and, at the one the environment names, polls
 * until a stop signal is caught or pending.
 */
#include "TestStage.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "StopRequest.h"

namespace vek {

namespace {

const char* stagesSetting() {
    static const char* value = std::getenv("VEK_TEST_STAGES");
    return value;
}

bool stopSignalHeld() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}

// Polled: the handler may run on any thread that takes the signal.
void waitForStop() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    // With both blocked their handler cannot run on this thread, so the signals held pending are
    // looked at instead.
    const bool blocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1;
    const timespec tick{0, 1'000'000};
    while (!(blocked ? stopSignalHeld() : StopRequested())) nanosleep(&tick, nullptr);
}

}  // namespace

void ReachStage(const char* name) {
    const char* setting = stagesSetting();
    if (!setting) return;
    // Put together first and written before any wait, so that a test sees the line before it sends
    // its signal.
    const std::string line = std::string("vekwarp: stage ") + name + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (std::strcmp(setting, name) == 0) waitForStop();
}

}  // namespace vek
