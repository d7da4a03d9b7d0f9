#pragma once
// The threads of the heavy computations and the choice of their kernels:
// the one header through which the analyses, the plots, the session and the
// programs reach them.
//
// Work is cut into tasks whose results do not depend on which thread runs
// them or how many there are, so every thread count gives the same numbers
// bit for bit. The kernel choice is another matter: the fused multiply-add
// forms round each product-sum once, so they may differ from the portable
// forms in the last bits.
#include <cstdint>
#include <functional>
#include <string>

namespace vek {

// ---- Thread count -----------------------------------------------------------

// Program-wide number of threads for the heavy kernels; 0 or less restores
// the default, the cores this process may use (UsableCores()).
void SetThreadCount(int count);
int ThreadCount();
// The count as set: 0 for the default.
int ThreadCountSetting();

// The cores this process may run on: CPU affinity, capped by a cgroup quota.
int UsableCores();

// ---- The pool -----------------------------------------------------------------

// Runs body(t) for every t in [0, tasks) and returns when all are done. The
// calling thread takes part; tasks run on it alone when one thread is set,
// when called from inside a task, or when another thread's job holds the
// pool, or when helpers have lately been slower than the caller alone (a busy
// machine). work: about how many multiply-adds the job holds, by which the
// pool compares its speed with and without helpers (0: unknown, the job is
// not weighed). The first exception of a task is rethrown here once all have
// ended.
void ParallelFor(int tasks, const std::function<void(int)>& body, double work = 0.0);

// Whether a job of about this many multiply-adds is worth waking the pool for.
inline bool WorthThreads(double multiplyAdds) { return multiplyAdds >= 4.0e6; }

// Whether a job started now would have helpers: not inside a task, not with
// one thread, not while the pool runs alone on a busy machine. Kernels that
// cut their work by the thread count cut it for one thread otherwise.
bool HelpersLikely();

// ---- Kernel choice ------------------------------------------------------------

// Which kernels run: the AVX2/FMA forms (and AVX-512 ones for the product)
// on processors that have them, the portable two-lane forms elsewhere.
bool HasVectorKernels();  // the processor supports the AVX2/FMA forms
bool UseVectorKernels();  // they are supported and allowed
bool HasWideKernels();    // the processor supports the AVX-512 forms
bool UseWideKernels();    // they are supported and allowed
// Allows or forbids the AVX2/FMA and AVX-512 forms (they are allowed by
// default); for comparing the two forms.
void AllowVectorKernels(bool allow);

namespace detail {

// What UsableCores reads: cores allowed by a cgroup v2 "cpu.max" text ("max
// 100000", "150000 100000"), or by v1 quota and period texts, rounded up; 0
// when there is no limit.
int CoresFromCpuMax(const std::string& text);
int CoresFromCfsQuota(const std::string& quotaText, const std::string& periodText);

// Tests: jobs always take their helpers, whatever the pool has found of
// their speed; and how many tasks helpers (not callers) have run so far.
void PinHelpersForTesting(bool pinned);
std::uint64_t HelperTasksRun();

}  // namespace detail
}  // namespace vek
