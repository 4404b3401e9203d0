// base/clock.cpp: the monotonic clock.
#include "base/clock.h"

#include <time.h>

namespace base {

// Folds a kernel clock's seconds and nanoseconds into one signed 64-bit count: 2 s and 5 ns become
// 2000000005.
int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + int64_t(ts.tv_nsec);
}

int64_t monotonic_raw_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + int64_t(ts.tv_nsec);
}

}  // namespace base
