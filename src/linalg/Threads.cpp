#include "Threads.h"

#include "ThreadsJudge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <climits>
#include <cstdint>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vek {

namespace {

using Clock = detail::Judge::Clock;

std::atomic<int> gThreadCount{0};
thread_local bool tInTask = false;
std::atomic<bool> gHelpersPinned{false};
std::atomic<std::uint64_t> gHelperTasks{0};

int defaultThreads() {
    static const int cores = std::clamp(UsableCores(), 1, 256);
    return cores;
}

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Sleeps while word holds value (or wakes spuriously); wakes sleepers. The
// callers keep count of sleepers, so that no job pays for a wake nobody needs.
using Word = std::atomic<std::uint32_t>;
static_assert(sizeof(Word) == sizeof(std::uint32_t) && Word::is_always_lock_free);
#if defined(__linux__)
void sleepWhile(Word& word, std::uint32_t value) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}
void wake(Word& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
#else
void sleepWhile(Word& word, std::uint32_t value) { word.wait(value); }
void wake(Word& word) { word.notify_all(); }
#endif

// Every task on this thread; the first error afterwards, as with helpers.
void runEveryTask(int tasks, const std::function<void(int)>& body) {
    std::exception_ptr error;
    for (int t = 0; t < tasks; ++t) {
        try {
            body(t);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

// Spins while done() is false, for at most `limit`; true when done() came true.
template <class Done>
bool spinFor(Clock::duration limit, Done done) {
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (done()) return true;
            pause();
        }
        if (Clock::now() >= end) return done();
    }
}

// Helpers sleep between jobs on a futex after a short,
// time-bounded watch; one job runs at a time. Every thread, the caller
// included, claims tasks from one word holding the job's generation, its
// number of tasks and the next task, so a helper that wakes late finds the
// job taken and nobody waits for it: the caller waits only for tasks that
// have been claimed.
class Pool {
public:
    static constexpr int kMaxTasks = 0xffff;

    bool runningAlone(Clock::time_point now) const {
        if (gHelpersPinned.load(std::memory_order_relaxed)) return false;
        return now.time_since_epoch().count() < judge_.aloneUntil_.load(std::memory_order_relaxed);
    }

    ~Pool() {
        stop_.store(true);
        jobs_.fetch_add(1);
        wake(jobs_);
        for (std::thread& t : workers_) t.join();
    }

    // False when another thread's job holds the pool: the caller then runs
    // the tasks alone. work: the job's multiply-adds, 0 when unknown.
    bool run(int tasks, int helpers, const std::function<void(int)>& body, double work) {
        std::unique_lock<std::mutex> job(jobMutex_, std::try_to_lock);
        if (!job.owns_lock()) return false;
        const Clock::time_point t0 = Clock::now();
        if (!gHelpersPinned.load(std::memory_order_relaxed) && !judge_.helpers(t0, work)) {
            tInTask = true;
            try {
                runEveryTask(tasks, body);
            } catch (...) {
                tInTask = false;
                throw;
            }
            tInTask = false;
            judge_.record(Clock::now(), work, std::chrono::duration<double>(Clock::now() - t0).count());
            return true;
        }
        // A job that starts helper threads pays for their start: it does
        // not tell the judge what helpers are worth.
        const bool starting = static_cast<int>(workers_.size()) < helpers;
        while (static_cast<int>(workers_.size()) < helpers) {
            const int index = static_cast<int>(workers_.size());
            // The count as it is now, not when the thread first runs: a job
            // or a stop published before then must still wake it.
            workers_.emplace_back([this, index, seen = jobs_.load()] { workerLoop(index, seen); });
        }
        body_ = &body;
        error_ = nullptr;
        remaining_.store(tasks, std::memory_order_relaxed);
        active_.store(helpers, std::memory_order_relaxed);
        const std::uint32_t finished = finished_.load(std::memory_order_relaxed);
        ++generation_;
        claim_.store((static_cast<std::uint64_t>(generation_) << 32) | (static_cast<std::uint64_t>(tasks) << 16),
                     std::memory_order_release);
        jobs_.fetch_add(1);
        if (sleepers_.load() > 0) wake(jobs_);

        int mine = 0;
        tInTask = true;
        for (int t; (t = claim()) >= 0; ++mine) execute(t);
        tInTask = false;
        const Clock::time_point t1 = Clock::now();
        if (mine > 0) judge_.callerShare(work * mine / tasks, std::chrono::duration<double>(t1 - t0).count());
        // A helper that is running ends its task within about a task's time;
        // one that lost its core does not, and the caller then sleeps
        // instead of taking the core from it.
        const auto allDone = [this] { return remaining_.load(std::memory_order_acquire) == 0; };
        const Clock::duration perTask = mine > 0 ? (t1 - t0) / mine : Clock::duration(std::chrono::microseconds(20));
        if (!spinFor(std::clamp<Clock::duration>(perTask, std::chrono::microseconds(5), std::chrono::microseconds(500)),
                     allDone)) {
            callerAsleep_.store(true);
            for (std::uint32_t seen = finished; !allDone(); seen = finished_.load()) sleepWhile(finished_, seen);
            callerAsleep_.store(false);
        }
        const Clock::time_point t2 = Clock::now();
        if (!starting) judge_.record(t2, work, std::chrono::duration<double>(t2 - t0).count());
        body_ = nullptr;
        if (error_) std::rethrow_exception(error_);
        return true;
    }

private:
    // The next task of the current job, or -1 when all are taken.
    int claim() {
        std::uint64_t word = claim_.load(std::memory_order_acquire);
        for (;;) {
            const int next = static_cast<int>(word & 0xffff), tasks = static_cast<int>((word >> 16) & 0xffff);
            if (next >= tasks) return -1;
            if (claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                return next;
        }
    }

    // The job cannot end while a claimed task is unfinished, so body_ is the
    // claimed job's own.
    void execute(int t) {
        try {
            (*body_)(t);
        } catch (...) {
            std::lock_guard<std::mutex> lock(errorMutex_);
            if (!error_) error_ = std::current_exception();
        }
        if (remaining_.fetch_sub(1) == 1) {
            finished_.fetch_add(1);
            if (callerAsleep_.load()) wake(finished_);
        }
    }

    void workerLoop(int index, std::uint32_t seen) {
#if defined(__linux__)
        // Stop signals go to the threads that asked for the work: a helper
        // must not run their handlers, nor take a signal they hold back.
        sigset_t stops;
        sigemptyset(&stops);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stops, s);
        pthread_sigmask(SIG_BLOCK, &stops, nullptr);
#endif
        for (;;) {
            // Kernels start jobs in quick succession: watch for the next one
            // a little while before going to sleep.
            const auto newJob = [&] { return jobs_.load(std::memory_order_acquire) != seen; };
            if (!spinFor(std::chrono::microseconds(200), newJob)) {
                sleepers_.fetch_add(1);
                while (!newJob()) sleepWhile(jobs_, seen);
                sleepers_.fetch_sub(1);
            }
            // The count before the stop flag: a stop that comes after this
            // read still changes the count the next wait compares.
            seen = jobs_.load();
            if (stop_.load()) return;
            if (index >= active_.load(std::memory_order_acquire)) continue;
            tInTask = true;
            for (int t; (t = claim()) >= 0;) {
                execute(t);
                gHelperTasks.fetch_add(1, std::memory_order_relaxed);
            }
            tInTask = false;
        }
    }

    std::mutex jobMutex_;
    std::vector<std::thread> workers_;
    detail::Judge judge_;
    std::uint32_t generation_ = 0;
    const std::function<void(int)>* body_ = nullptr;
    std::mutex errorMutex_;
    std::exception_ptr error_;
    alignas(64) std::atomic<std::uint64_t> claim_{0};  // generation << 32 | tasks << 16 | next
    alignas(64) std::atomic<int> remaining_{0};        // tasks of the job not yet finished
    std::atomic<std::uint32_t> finished_{0};           // jobs finished; the caller sleeps on it
    std::atomic<bool> callerAsleep_{false};
    alignas(64) std::atomic<std::uint32_t> jobs_{0};  // jobs started; helpers sleep on it
    std::atomic<int> sleepers_{0};                    // helpers asleep or about to be
    std::atomic<int> active_{0};                      // helpers that may take part
    std::atomic<bool> stop_{false};
};

Pool& pool() {
    static Pool p;
    return p;
}

#if defined(__linux__)
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// The tightest quota of the process's control groups (v2 and v1), in cores,
// or 0 for none.
int cgroupCores() {
    int best = 0;
    const auto take = [&best](int cores) {
        if (cores > 0 && (best == 0 || cores < best)) best = cores;
    };
    std::istringstream lines(readFile("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        if (controllers.empty()) {
            // v2: the group and each group above it may carry a quota.
            for (;;) {
                take(detail::CoresFromCpuMax(readFile("/sys/fs/cgroup" + path + "/cpu.max")));
                if (path.empty() || path == "/") break;
                path.erase(path.rfind('/'));
            }
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            for (const std::string& mount : {std::string("/sys/fs/cgroup/cpu"), "/sys/fs/cgroup/" + controllers})
                for (const std::string& dir : {mount + path, mount})
                    take(detail::CoresFromCfsQuota(readFile(dir + "/cpu.cfs_quota_us"),
                                                   readFile(dir + "/cpu.cfs_period_us")));
        }
    }
    return best;
}
#endif

}  // namespace

void SetThreadCount(int count) { gThreadCount.store(count > 0 ? count : 0); }

int ThreadCountSetting() { return gThreadCount.load(); }

int ThreadCount() {
    const int n = gThreadCount.load();
    return n > 0 ? n : defaultThreads();
}

namespace detail {

int CoresFromCpuMax(const std::string& text) {
    std::istringstream in(text);
    std::string quota;
    double period = 100000.0;
    if (!(in >> quota) || quota == "max") return 0;
    in >> period;
    return CoresFromCfsQuota(quota, std::to_string(period));
}

int CoresFromCfsQuota(const std::string& quotaText, const std::string& periodText) {
    double quota = 0.0, period = 0.0;
    std::istringstream q(quotaText), p(periodText);
    if (!(q >> quota) || !(p >> period) || quota <= 0.0 || period <= 0.0) return 0;
    return std::max(1, static_cast<int>(std::ceil(quota / period - 1e-9)));
}

}  // namespace detail

int UsableCores() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) cores = CPU_COUNT(&set);
    const int quota = cgroupCores();
    if (quota > 0 && (cores <= 0 || quota < cores)) cores = quota;
#endif
    return std::max(cores, 1);
}

namespace detail {

void PinHelpersForTesting(bool pinned) { gHelpersPinned.store(pinned); }
std::uint64_t HelperTasksRun() { return gHelperTasks.load(); }

}  // namespace detail

bool HelpersLikely() { return ThreadCount() > 1 && !tInTask && !pool().runningAlone(Clock::now()); }

void ParallelFor(int tasks, const std::function<void(int)>& body, double work) {
    const int helpers = std::min(ThreadCount(), tasks) - 1;
    if (helpers > 0 && !tInTask) {
        if (tasks <= Pool::kMaxTasks) {
            if (pool().run(tasks, helpers, body, work)) return;
        } else {
            // More tasks than a job word holds: consecutive jobs.
            const double share = work / tasks;
            for (int first = 0; first < tasks; first += Pool::kMaxTasks) {
                const int count = std::min(Pool::kMaxTasks, tasks - first);
                ParallelFor(
                    count, [&body, first](int t) { body(first + t); }, share * count);
            }
            return;
        }
    }
    runEveryTask(tasks, body);
}

}  // namespace vek
