/*
 * Keeps one notice hook for the whole process; notices go to standard error while none is set.
 */
#include "Hooks.h"

#include <iostream>

namespace vek {

namespace {
NoticeHook g_notice;
}  // namespace

void SetNoticeHook(NoticeHook hook) { g_notice = std::move(hook); }
const NoticeHook& NoticeHookInForce() { return g_notice; }
void ShowNotice(const std::string& message) {
    if (g_notice)
        g_notice(message);
    else
        std::cerr << message << '\n';
}

}  // namespace vek
