#pragma once
// The threads of the heavy kernels. Work is cut into tasks whose results do
// not depend on which thread runs them or how many there are, so every count
// gives the same numbers bit for bit.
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
// machine). The first exception of a task is rethrown here once all have
// ended.
void ParallelFor(int tasks, const std::function<void(int)>& body);

// Whether a job of about this many multiply-adds is worth waking the pool for.
inline bool WorthThreads(double multiplyAdds) { return multiplyAdds >= 4.0e6; }

}  // namespace detail
}  // namespace vek
