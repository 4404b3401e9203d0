// base/clock.h: the one monotonic clock every package reads times from (frame timings, the run
// loop's deadlines, animation and debounce times).
#pragma once
#include <cstdint>

namespace base {

// Nanoseconds of CLOCK_MONOTONIC: never steps back, starts at an arbitrary point.
int64_t monotonic_ns();
// Nanoseconds of CLOCK_MONOTONIC_RAW: the hardware clock without time synchronisation's slewing,
// for benchmark timings.
int64_t monotonic_raw_ns();

}  // namespace base
