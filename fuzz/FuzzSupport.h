#pragma once
// Shared by the libFuzzer harnesses: quiet hooks, a findings channel that
// libFuzzer records as a crash, and a bound on the heap a reader may hold
// for a given input size.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Format.h"
#include "core/Hooks.h"

namespace vek::fuzz {

// A fault the sanitizers cannot see (a wrong result, too much memory):
// abort, so that libFuzzer keeps the input like any other crash.
[[noreturn]] inline void Fault(const std::string& what) {
    std::fprintf(stderr, "==vek-fuzz== FAULT: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

#define VEK_FUZZ_CHECK(cond, what)                                         \
    do {                                                                   \
        if (!(cond)) ::vek::fuzz::Fault(std::string(#cond ": ") + (what)); \
    } while (0)

// Notices would flood the output.
inline void Quiet() {
    SetNoticeHook([](const std::string&) {});
}

// Peak of the heap allocated while a Heap scope is open. Frees of blocks from
// before the scope count against it, which can only under-report.
namespace heap {
inline bool g_on = false;
inline long long g_live = 0;
inline long long g_peak = 0;

inline void OnMalloc(const volatile void*, std::size_t size) {
    if (!g_on) return;
    g_live += static_cast<long long>(size);
    if (g_live > g_peak) g_peak = g_live;
}
inline void OnFree(const volatile void* p) {
    if (!g_on || !p) return;
    g_live -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}
inline void Install() {
    static const bool done = [] {
        __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        return true;
    }();
    (void)done;
}
}  // namespace heap

// While open, the heap held at any moment may not exceed factor x the input
// size plus a fixed allowance (the copy of the input, messages, small tables).
class HeapBound {
public:
    HeapBound(std::size_t inputSize, long long factor = 64, long long allowance = 256 << 10)
        : limit_(static_cast<long long>(inputSize) * factor + allowance) {
        heap::Install();
        heap::g_live = 0;
        heap::g_peak = 0;
        heap::g_on = true;
    }
    ~HeapBound() {
        heap::g_on = false;
        // VEK_FUZZ_HEAP=1 prints the peak, to see how close inputs come to the bound.
        static const bool report = std::getenv("VEK_FUZZ_HEAP") != nullptr;
        if (report) std::fprintf(stderr, "==vek-fuzz== heap peak %lld limit %lld\n", heap::g_peak, limit_);
        if (heap::g_peak > limit_)
            Fault("heap peak " + std::to_string(heap::g_peak) + " bytes exceeds the bound " + std::to_string(limit_));
    }
    HeapBound(const HeapBound&) = delete;
    HeapBound& operator=(const HeapBound&) = delete;

private:
    long long limit_;
};

// Runs fn with each decimal separator a user's locale may give.
template <class Fn>
void WithEachSeparator(Fn fn) {
    for (char sep : {'.', ','}) {
        SetDecimalSeparator(sep);
        fn(sep);
    }
    SetDecimalSeparator('.');
}

// A folder of this process for harnesses that must go through files; in
// memory when the system has a RAM disk, since every run writes there.
// Removed when the process ends normally.
inline std::filesystem::path ScratchDir(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    static fs::path dir;
    dir = base / ("vek-fuzz-" + name + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
    return dir;
}

inline bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace vek::fuzz
