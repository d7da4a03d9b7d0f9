/*
 * Decides at run time which kernels may be used, combining processor support, detected once and
 * cached, with a process-wide switch that is read afresh on each query.
 */
#include "Threads.h"

#include <atomic>

namespace vek {

namespace {
std::atomic<bool> gAllowed{true};
}

bool HasVectorKernels() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
#else
    return false;
#endif
}

bool HasWideKernels() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // HasVectorKernels() must come first: it runs __builtin_cpu_init(), and wide kernels also
    // require AVX2 and FMA.
    static const bool has = HasVectorKernels() && __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

bool UseWideKernels() { return gAllowed.load(std::memory_order_relaxed) && HasWideKernels(); }

bool UseVectorKernels() { return gAllowed.load(std::memory_order_relaxed) && HasVectorKernels(); }

void AllowVectorKernels(bool allow) { gAllowed.store(allow); }

}  // namespace vek
