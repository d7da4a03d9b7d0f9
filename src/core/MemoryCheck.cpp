/*
 * Weighs a planned allocation against the memory the process may use and throws a readable message
 * when it does not fit. The ceiling is the smallest of physical memory, cgroup limit and
 * address-space limit; the present use is read from /proc with an allowance for worker threads. A
 * figure set for tests replaces the ceiling and makes the present use zero.
 */
#include "MemoryCheck.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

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
        // A file that is missing, says "max" or does not parse passes the question on to the next
        // one.
        std::ifstream in(file);
        std::string text;
        if (!(in >> text) || text == "max") continue;
        try {
            const std::uint64_t v = std::stoull(text);
            // Version 1 has no word for "unlimited" and reports a huge number instead, so values
            // from 2^60 up count as no limit.
            if (v > 0 && v < (std::uint64_t(1) << 60)) return v;
        } catch (...) {
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> addressLimit() {
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) return as.rlim_cur;
    return std::nullopt;
}

// A line "Name:   N kB" of /proc/self/status, in bytes.
std::uint64_t statusBytes(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    // The colon in the key keeps a longer field name from matching. strtoull skips the blanks and
    // stops before the unit: "VmRSS:  2048 kB" gives 2097152.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
    return 0;
}

// What each worker thread adds, counted before the workers start (as
// measured): its stack of 8 MB and a little more of address space, about
// a megabyte of it resident.
constexpr std::uint64_t kPerWorkerAddresses = std::uint64_t(10) << 20;
constexpr std::uint64_t kPerWorkerResident = std::uint64_t(2) << 20;

}  // namespace

void SetUsableMemoryForTesting(std::optional<std::uint64_t> bytes) { fake() = bytes; }

std::uint64_t UsableMemory() {
    if (fake()) return *fake();
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    // Zero stands for unknown, so the tests below let any limit replace it, while a known total
    // can only shrink: 16 GB under a 4 GB cgroup limit gives 4 GB.
    std::uint64_t total = pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
    if (const auto limit = cgroupLimit(); limit && (total == 0 || *limit < total)) total = *limit;
    if (const auto limit = addressLimit(); limit && (total == 0 || *limit < total)) total = *limit;
    return total;
}

std::uint64_t MemoryInUse() {
    if (fake()) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which must not wrap around in the subtraction. With 8
    // cores, 7 workers add 70 MiB of address space.
    const std::uint64_t workers = cores > 1 ? cores - 1 : 0;
    if (addressLimit()) return statusBytes("VmSize") + kPerWorkerAddresses * workers;
    return statusBytes("VmRSS") + kPerWorkerResident * workers;
}

std::string MemoryText(double bytes) {
    if (bytes >= 1e9) return Format("%.1f GB", bytes / 1e9);
    if (bytes >= 1e6) return Format("%.1f MB", bytes / 1e6);
    return Format("%.1f kB", bytes / 1e3);
}

std::string UsableMemoryText() {
    return "this process may use " + MemoryText(static_cast<double>(UsableMemory())) + " in all";
}

// Only compares and reserves nothing, so allocations that live together have to be asked for as
// one sum. An unknown ceiling lets every request pass.
void RequireMemory(double bytes, const std::string& what, const std::string& advice) {
    const std::uint64_t usable = UsableMemory();
    if (usable == 0) return;
    const double inUse = static_cast<double>(MemoryInUse());
    if (bytes + inUse <= static_cast<double>(usable)) return;
    // True when the request alone would fit: with 8 GB usable and 1 GB in use, 7.5 GB is refused
    // with the program's share named, 9 GB without it.
    const bool tipped = bytes <= static_cast<double>(usable);
    throw EvekException(what + " needs " + MemoryText(bytes) + "; " + UsableMemoryText() +
                        (tipped ? ", " + MemoryText(inUse) + " of it taken by the program itself" : std::string()) +
                        "; " +
                        advice);
}

double ReferenceAnalysisBytes(int nLM) {
    const double n3 = nLM + 3.0;
    return 5.0 * n3 * n3 * sizeof(double);
}

void KeepWithinAddressLimit() {
    if (addressLimit()) ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace vek
