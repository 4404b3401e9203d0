// base/thread_name.h: the name a thread shows the system (top -H, perf, /proc/PID/task/*/comm),
// so that a thread's time can be told apart from the others'.
#pragma once

namespace base {

// Names the calling thread; the system keeps the first 15 bytes.
void thread_name_set(const char* name);

}  // namespace base
