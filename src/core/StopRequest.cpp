/*
 * Holds the stop request in one lock-free atomic where 0 means none, so a zero or negative signal
 * is stored as SIGINT.
 */
#include "StopRequest.h"

#include <atomic>
#include <csignal>

namespace vek {

namespace {
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers store to it");
}  // namespace

void RequestStop(int signal) { g_signal.store(signal > 0 ? signal : SIGINT); }
bool StopRequested() { return g_signal.load() != 0; }
int StopSignal() {
    const int s = g_signal.load();
    return s != 0 ? s : SIGINT;
}
void ClearStopRequest() { g_signal.store(0); }

}  // namespace vek
