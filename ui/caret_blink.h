// ui/caret_blink.h: the focused caret's blink: its phase, its opacity, and how long until its
// look next changes, which the application's frame uses to decide how long it may sleep.
// The phase is read on the context's clock, the same one that stamps blink_start.
#pragma once
#include <cstdint>

#include "ui/motion.h"

namespace ui {

struct Context;

constexpr double caret_blink_period = 1.06;

// Seconds since the caret's blink started (not below 0), modulo the period.
double caret_blink_phase(const Context* ctx, uint64_t blink_start);

// The caret's opacity at a phase: with motion Off on for 0.53 s and off for 0.53 s; else on,
// a 0.15 s fade out from 0.43 s, off, and a 0.15 s fade in from 0.91 s.
float caret_blink_opacity(Motion_Mode mode, double phase);

// Milliseconds until the focused caret's blink next changes, 16 while it fades; -1 without a
// focused text field whose caret is placed.
int64_t caret_blink_wait_ms(Context* ctx);

}  // namespace ui
