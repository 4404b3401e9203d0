// base/parallel.cpp: parallel_for over std::thread, the jobs handed out one at a time.
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

void parallel_for(size_t count, size_t per_thread, const std::function<void(size_t)>& job,
                  const std::function<void()>& beside) {
    unsigned threads = std::min(parallel_max_threads, std::max(1u, std::thread::hardware_concurrency()));
    threads = unsigned(std::min<size_t>(threads, count / std::max<size_t>(per_thread, 1)));
    if (beside && count > 0) threads = std::max(threads, 2u);
    if (threads <= 1) {
        if (beside) beside();
        for (size_t i = 0; i < count; i++) job(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; t++) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the calling thread does the rest
        }
    }
    if (beside) beside();
    work();
    for (auto& h : helpers) h.join();
}

}  // namespace base
