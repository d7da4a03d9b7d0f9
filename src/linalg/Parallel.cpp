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
thread_local bool tInTask = false;

int defaultThreads() {
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : static_cast<int>(std::min(hw, 256u));
}

// Workers sleep between jobs; one job runs at a time, and the caller of a job
// claims tasks alongside them from a shared counter.
class Pool {
public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_);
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
            while (static_cast<int>(workers_.size()) < helpers) {
                const int index = static_cast<int>(workers_.size());
                workers_.emplace_back([this, index] { workerLoop(index); });
            }
            body_ = &body;
            tasks_ = tasks;
            next_.store(0);
            helpers_ = helpers;
            running_ = helpers;
            error_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return running_ == 0; });
        body_ = nullptr;
        if (error_) std::rethrow_exception(error_);
        return true;
    }

private:
    void work() {
        tInTask = true;
        for (;;) {
            const int t = next_.fetch_add(1);
            if (t >= tasks_) break;
            try {
                (*body_)(t);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_);
                if (!error_) error_ = std::current_exception();
            }
        }
        tInTask = false;
    }

    void workerLoop(int index) {
        unsigned long long seen = 0;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            if (index >= helpers_) continue;
            lock.unlock();
            work();
            lock.lock();
            if (--running_ == 0) done_.notify_one();
        }
    }

    std::mutex jobMutex_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    const std::function<void(int)>* body_ = nullptr;
    std::atomic<int> next_{0};
    int tasks_ = 0;
    int helpers_ = 0;
    int running_ = 0;
    unsigned long long generation_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

void SetThreadCount(int count) { gThreadCount.store(count > 0 ? count : 0); }

int ThreadCount() {
    const int n = gThreadCount.load();
    return n > 0 ? n : defaultThreads();
}

namespace detail {

void ParallelFor(int tasks, const std::function<void(int)>& body) {
    const int helpers = std::min(ThreadCount(), tasks) - 1;
    if (helpers > 0 && !tInTask && pool().run(tasks, helpers, body)) return;
    for (int t = 0; t < tasks; ++t) body(t);
}

}  // namespace detail
}  // namespace vek
