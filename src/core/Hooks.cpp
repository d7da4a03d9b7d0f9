#include "Hooks.h"

#include <iostream>

namespace vek {

namespace {
PendingEventsHook g_pending;
NoticeHook g_notice;
BusyHook g_busy;
}  // namespace

void SetPendingEventsHook(PendingEventsHook hook) { g_pending = std::move(hook); }
void ProcessPendingEvents() {
    if (g_pending) g_pending();
}

void SetNoticeHook(NoticeHook hook) { g_notice = std::move(hook); }
void ShowNotice(const std::string& message) {
    if (g_notice)
        g_notice(message);
    else
        std::cerr << message << '\n';
}

void SetBusyHook(BusyHook hook) { g_busy = std::move(hook); }
void BusyCursorOn() {
    if (g_busy) g_busy(true);
}
void BusyCursorOff() {
    if (g_busy) g_busy(false);
}

}  // namespace vek
