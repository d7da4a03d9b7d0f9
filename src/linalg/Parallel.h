#pragma once
// The threads of the heavy kernels. Work is cut into tasks whose results do
// not depend on which thread runs them or how many there are, so every count
// gives the same numbers bit for bit.
#include <functional>

namespace vek {

// Program-wide number of threads for the heavy kernels; 0 or less restores
// the default, the number of cores.
void SetThreadCount(int count);
int ThreadCount();
// The count as set: 0 for the default.
int ThreadCountSetting();

namespace detail {

// Runs body(t) for every t in [0, tasks) and returns when all are done. The
// calling thread takes part; tasks run on it alone when one thread is set,
// when called from inside a task, or when another thread's job holds the
// pool. The first exception of a task is rethrown here once all have ended.
void ParallelFor(int tasks, const std::function<void(int)>& body);

// Whether a job of about this many multiply-adds is worth waking the pool for.
inline bool WorthThreads(double multiplyAdds) { return multiplyAdds >= 4.0e6; }

}  // namespace detail
}  // namespace vek
