/*
 * Keeps the pending stop request as a signal number, with a pipe beside it for waiting in poll:
 * the number decides, the byte only wakes.
 */
#include "StopRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace vek {

namespace {
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers store to it");

// Made before main runs, so that a handler never finds it half made.
struct WakePipe {
    int read = -1, write = -1;
    WakePipe() {
        int fds[2];
        // Not blocking, so that a handler never hangs on a full pipe and draining ends at an empty
        // one.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
};
const WakePipe g_wake;

void drainWakePipe() {
    if (g_wake.read < 0) return;
    char buf[64];
    while (::read(g_wake.read, buf, sizeof buf) > 0) {
    }
}
}  // namespace

void RequestStop(int signal) {
    // Stored before the byte is written, so that a woken reader finds it; 0 means no request,
    // hence SIGINT instead.
    g_signal.store(signal > 0 ? signal : SIGINT);
    if (g_wake.write >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_wake.write, &byte, 1);
    }
}
bool StopRequested() { return g_signal.load() != 0; }
int StopSignal() {
    const int s = g_signal.load();
    return s != 0 ? s : SIGINT;
}
void ClearStopRequest() {
    g_signal.store(0);
    drainWakePipe();
}
int StopRequestFd() { return g_wake.read; }

}  // namespace vek
