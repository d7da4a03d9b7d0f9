/*
 * Switches the process-wide settings to those of a run and, when the scope ends, back to the ones
 * read beforehand.
 */
#include "RunSettings.h"

#include "core/EvekException.h"
#include "core/Format.h"
#include "linalg/Threads.h"

namespace vek {

namespace {

void apply(const RunSettings& s) {
    SetDecimalSeparator(s.decimalSeparator);
    SetThreadCount(s.threads);
    SetNoticeHook(s.notice);
}

}  // namespace

// before_ is filled before the body runs, so it holds the earlier settings and not the run's.
ScopedRunSettings::ScopedRunSettings(const RunSettings& settings)
    : before_{DecimalSeparator(), ThreadCountSetting(), NoticeHookInForce()} {
    apply(settings);
}

ScopedRunSettings::~ScopedRunSettings() { apply(before_); }

int StoredThreadCount(const TSettingsStore& store) {
    try {
        const int count = IniReadInt(store, "Options", "Threads", 0);
        return count > 0 ? count : 0;
    } catch (const EvekException&) {
        return 0;  // not a number: the default
    }
}

}  // namespace vek
