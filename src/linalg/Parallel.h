#pragma once
// The threads of the heavy kernels. Work is cut into tasks whose results do
// not depend on which thread runs them or how many there are, so every count
// gives the same numbers bit for bit.
#include <cstdint>
#include <functional>
#include <string>

namespace vek {

// Program-wide number of threads for the heavy kernels; 0 or less restores
// the default, the cores this process may use (its CPU affinity and its
// control group's CPU quota).
void SetThreadCount(int count);
int ThreadCount();
// The count as set: 0 for the default.
int ThreadCountSetting();

namespace detail {

// The cores this process may run on: CPU affinity, capped by a cgroup quota.
int UsableCores();
// Cores allowed by a cgroup v2 "cpu.max" text ("max 100000", "150000 100000"),
// or by v1 quota and period texts, rounded up; 0 when there is no limit.
int CoresFromCpuMax(const std::string& text);
int CoresFromCfsQuota(const std::string& quotaText, const std::string& periodText);

// Runs body(t) for every t in [0, tasks) and returns when all are done. The
// calling thread takes part; tasks run on it alone when one thread is set,
// when called from inside a task, or when another thread's job holds the
// pool, or when helpers have lately been slower than the caller alone (a busy
// machine). work: about how many multiply-adds the job holds, by which the
// pool compares its speed with and without helpers (0: unknown, the job is
// not weighed). The first exception of a task is rethrown here once all have
// ended.
void ParallelFor(int tasks, const std::function<void(int)>& body, double work = 0.0);

// Whether a job started now would have helpers: not inside a task, not with
// one thread, not while the pool runs alone on a busy machine. Kernels that
// cut their work by the thread count cut it for one thread otherwise.
bool HelpersLikely();

// Tests: jobs always take their helpers, whatever the pool has found of
// their speed; and how many tasks helpers (not callers) have run so far.
void PinHelpersForTesting(bool pinned);
std::uint64_t HelperTasksRun();

// Whether a job of about this many multiply-adds is worth waking the pool for.
inline bool WorthThreads(double multiplyAdds) { return multiplyAdds >= 4.0e6; }

}  // namespace detail
}  // namespace vek
