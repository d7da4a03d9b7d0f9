#pragma once
// The program-wide settings that a run changes: the decimal separator of
// the numbers written and read, the thread count of the heavy computations
// and where notices go. A run sets them in one place and the scope puts
// back what was in force before when it ends.
#include "core/Hooks.h"
#include "core/SettingsStore.h"

namespace vek {

struct RunSettings {
    char decimalSeparator = '.';
    int threads = 0;  // 0: the cores the process may use
    NoticeHook notice;
};

class ScopedRunSettings {
public:
    explicit ScopedRunSettings(const RunSettings& settings);
    ~ScopedRunSettings();
    ScopedRunSettings(const ScopedRunSettings&) = delete;
    ScopedRunSettings& operator=(const ScopedRunSettings&) = delete;

private:
    RunSettings before_;
};

// [Options] Threads of the settings: absent, 0, negative or not a number
// give 0 (the cores the process may use).
int StoredThreadCount(const TSettingsStore& store);

}  // namespace vek
