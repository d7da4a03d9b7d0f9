/*
 * Runs numbered tasks on a lazily built pool of sleeping threads, with a plain loop as the
 * fallback. ParallelFor works out how many helpers are useful and hands the job to Pool::run,
 * which publishes it under m_ and raises generation_. The caller and the helpers then draw task
 * numbers from next_ until they run out. The job ends when running_ reaches zero, after which a
 * stored exception is rethrown in the caller.
 */
#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vek {

namespace {

std::atomic<int> gThreadCount{0};
// True while this thread is inside work(), so that a nested ParallelFor loops in place instead of
// asking for the pool again.
thread_local bool tInTask = false;

int defaultThreads() {
    const unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; that becomes one thread.
    return hw == 0 ? 1 : static_cast<int>(std::min(hw, 256u));
}

// Workers sleep between jobs; one job runs at a time, and the caller of a job
// claims tasks alongside them from a shared counter.
class Pool {
public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            // Set under m_ so that a worker between testing its wait condition and falling asleep
            // cannot miss the wake-up.
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    // False when another thread's job holds the pool.
    bool run(int tasks, int helpers, const std::function<void(int)>& body) {
        std::unique_lock<std::mutex> job(jobMutex_, std::try_to_lock);
        if (!job.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> lock(m_);
            // The pool grows to the largest helper count requested and does not shrink; surplus
            // workers sit a job out by their index.
            while (static_cast<int>(workers_.size()) < helpers) {
                const int index = static_cast<int>(workers_.size());
                workers_.emplace_back([this, index] { workerLoop(index); });
            }
            body_ = &body;
            tasks_ = tasks;
            next_.store(0);
            helpers_ = helpers;
            // Counts the helpers still to finish, not the caller. Each one reports back even if it
            // got no task, so body_ and tasks_ stay valid until the last has left work().
            running_.store(helpers);
            error_ = nullptr;
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        work();
        // The helpers usually finish within microseconds of the caller: a
        // short spin spares the sleep and wake of a short job.
        for (int spin = 0; spin < kSpins && running_.load(std::memory_order_acquire) != 0; ++spin) pause();
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return running_.load(std::memory_order_acquire) == 0; });
        body_ = nullptr;
        if (error_) std::rethrow_exception(error_);
        return true;
    }

private:
    void work() {
        tInTask = true;
        for (;;) {
            // Each number is handed out once. Every thread overshoots by one when it stops: 3
            // tasks on 2 threads leave the counter at 5.
            const int t = next_.fetch_add(1);
            if (t >= tasks_) break;
            try {
                (*body_)(t);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_);
                // Only the first exception is kept; the remaining tasks still run.
                if (!error_) error_ = std::current_exception();
            }
        }
        tInTask = false;
    }

    void workerLoop(int index) {
        unsigned long long seen = 0;
        for (;;) {
            // Kernels start jobs in quick succession: watch for the next one
            // a little while before going to sleep.
            for (int spin = 0; spin < kSpins && generation_.load(std::memory_order_acquire) == seen; ++spin) pause();
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return stop_ || generation_.load(std::memory_order_acquire) != seen; });
                if (stop_) return;
                // Recorded before the index test, so that a worker not needed for this job does
                // not wake for it again.
                seen = generation_.load(std::memory_order_acquire);
                if (index >= helpers_) continue;
            }
            work();
            if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                // Taking m_ orders the notice after the caller's test of running_: the caller has
                // either seen zero or is already waiting.
                std::lock_guard<std::mutex> lock(m_);
                done_.notify_one();
            }
        }
    }

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    static constexpr int kSpins = 20000;  // some tens of microseconds

    std::mutex jobMutex_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    const std::function<void(int)>* body_ = nullptr;
    std::atomic<int> next_{0};
    int tasks_ = 0;
    int helpers_ = 0;
    std::atomic<int> running_{0};
    std::atomic<unsigned long long> generation_{0};
    bool stop_ = false;
    std::exception_ptr error_;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

void SetThreadCount(int count) { gThreadCount.store(count > 0 ? count : 0); }

int ThreadCountSetting() { return gThreadCount.load(); }

int ThreadCount() {
    const int n = gThreadCount.load();
    return n > 0 ? n : defaultThreads();
}

namespace detail {

void ParallelFor(int tasks, const std::function<void(int)>& body) {
    // The caller is one of the threads: 8 threads and 3 tasks give 2 helpers, and a single task
    // gives none and runs in the loop below.
    const int helpers = std::min(ThreadCount(), tasks) - 1;
    if (helpers > 0 && !tInTask && pool().run(tasks, helpers, body)) return;
    for (int t = 0; t < tasks; ++t) body(t);
}

}  // namespace detail
}  // namespace vek
