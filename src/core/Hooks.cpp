#include "Hooks.h"

#include <iostream>

namespace vek {

namespace {
NoticeHook g_notice;
BusyHook g_busy;
}  // namespace

void SetNoticeHook(NoticeHook hook) { g_notice = std::move(hook); }
const NoticeHook& NoticeHookInForce() { return g_notice; }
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
