// base/parallel.cpp: parallel_for over std::thread, the jobs handed out one at a time.
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/thread_name.h"

namespace base {

namespace {

// What the threads of one call share. A thread that starts late, when every job has been
// taken, touches only this (it holds it), never the caller's job: so the call waits for its
// jobs, not for threads that a busy machine has not yet run.
struct Shared_Jobs {
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    size_t count = 0;
    const std::function<void(size_t)>* job = nullptr;
    std::mutex lock;
    std::condition_variable finished;
};

void jobs_work(Shared_Jobs& jobs) {
    for (size_t i = jobs.next.fetch_add(1); i < jobs.count; i = jobs.next.fetch_add(1)) {
        (*jobs.job)(i);
        if (jobs.done.fetch_add(1) + 1 == jobs.count) {
            const std::lock_guard<std::mutex> hold(jobs.lock);
            jobs.finished.notify_all();
        }
    }
}

}  // namespace

void parallel_for(size_t count, size_t per_thread, const std::function<void(size_t)>& job,
                  const std::function<void()>& beside, unsigned max_threads) {
    // The processors are counted once: the count reads the system's files, and a call with a
    // few jobs, which runs them on the calling thread alone, cost more in asking than in work.
    static const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    unsigned threads = std::min(std::max(max_threads, 1u), processors);
    threads = unsigned(std::min<size_t>(threads, count / std::max<size_t>(per_thread, 1)));
    if (beside && count > 0) threads = std::max(threads, 2u);
    if (threads <= 1) {
        if (beside) beside();
        for (size_t i = 0; i < count; i++) job(i);
        return;
    }
    const auto jobs = std::make_shared<Shared_Jobs>();
    jobs->count = count;
    jobs->job = &job;
    for (unsigned t = 1; t < threads; t++) {
        try {
            std::thread([jobs] {
                thread_name_set("parallel");
                jobs_work(*jobs);
            }).detach();
        } catch (const std::system_error&) {
            break;  // no thread to be had: the calling thread does the rest
        }
    }
    if (beside) beside();
    jobs_work(*jobs);
    std::unique_lock<std::mutex> hold(jobs->lock);
    jobs->finished.wait(hold, [&] { return jobs->done.load() == count; });
}

}  // namespace base
