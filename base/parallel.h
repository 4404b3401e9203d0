// base/parallel.h: independent jobs spread over a few short-lived threads. Every job has
// finished before the call returns, so nothing a job touches outlives it (a thread that starts
// after the jobs are all taken runs none); jobs must share nothing but what they only read, and
// each writes only its own result.
//
//     base::parallel_for(files.size(), 16, [&](size_t i) { results[i] = read(files[i]); });
#pragma once
#include <cstddef>
#include <functional>

namespace base {

// The most threads a call uses, the calling thread included, unless it asks for another bound.
constexpr unsigned parallel_max_threads = 4;
// The bound the start's reads of task files and the first connections build over them ask
// for, which the first picture waits on: a read waits on the kernel's file system locks and
// copies about as long as its parse runs, and four threads left the reads of 10,000 files
// twice their floor on eight.
constexpr unsigned parallel_wide_threads = 8;

// Runs job(0) .. job(count - 1), on the calling thread alone when there are fewer than two
// threads' worth of jobs (`per_thread` each) or no thread can be had. With `beside`, the
// calling thread runs it first, once, while the other threads take the jobs, and then joins
// in the jobs that are left; `beside` shares nothing with the jobs but what both take under a
// lock of their own. With `beside` and any job, one other thread at least takes the jobs, so
// that they never wait for it. At most `max_threads` threads, and never more than the
// processors.
void parallel_for(size_t count, size_t per_thread, const std::function<void(size_t)>& job,
                  const std::function<void()>& beside = {}, unsigned max_threads = parallel_max_threads);

}  // namespace base
