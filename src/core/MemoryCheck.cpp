/*
 * Works out how much memory the process may use and refuses a request that exceeds it.
 * UsableMemory starts from physical RAM and lowers it to a cgroup or address-space limit, with
 * zero meaning unknown; RequireMemory compares a planned size with that figure and throws. A
 * figure set for tests replaces all of these sources.
 */
#include "MemoryCheck.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "EvekException.h"
#include "Format.h"

namespace vek {

namespace {

std::optional<std::uint64_t>& fake() {
    static std::optional<std::uint64_t> bytes;
    return bytes;
}

// A cgroup (v2, then v1) limit; nothing when there is none.
std::optional<std::uint64_t> cgroupLimit() {
    for (const char* file : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream in(file);
        std::string text;
        if (!(in >> text) || text == "max") continue;
        try {
            const std::uint64_t v = std::stoull(text);
            // cgroup v1 has no word for unlimited and reports a huge number instead, so figures
            // from 2^60 up count as no limit.
            if (v > 0 && v < (std::uint64_t(1) << 60)) return v;
        } catch (...) {
        }
    }
    return std::nullopt;
}

}  // namespace

void SetUsableMemoryForTesting(std::optional<std::uint64_t> bytes) { fake() = bytes; }

std::uint64_t UsableMemory() {
    if (fake()) return *fake();
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    std::uint64_t total = pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
    // A total of zero means sysconf gave nothing, and then the limit stands in for it.
    if (const auto limit = cgroupLimit(); limit && (total == 0 || *limit < total)) total = *limit;
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && (total == 0 || as.rlim_cur < total))
        total = as.rlim_cur;
    return total;
}

std::string MemoryText(double bytes) {
    if (bytes >= 1e9) return Format("%.1f GB", bytes / 1e9);
    if (bytes >= 1e6) return Format("%.1f MB", bytes / 1e6);
    return Format("%.1f kB", bytes / 1e3);
}

void RequireMemory(double bytes, const std::string& what, const std::string& advice) {
    const std::uint64_t usable = UsableMemory();
    // An unknown total lets the request through.
    if (usable == 0 || bytes <= static_cast<double>(usable)) return;
    throw EvekException(what + " needs " + MemoryText(bytes) + "; this machine has " +
                        MemoryText(static_cast<double>(usable)) + " in all; " + advice);
}

}  // namespace vek
