// ui/caret_blink.h: the focused caret's blink: its phase and how long until its look next
// changes, which the application's frame uses to decide how long it may sleep.
#pragma once
#include <cstdint>

namespace ui {

struct Context;

// Seconds since the caret's blink started, modulo the 1.06 s period.
double caret_blink_phase(const Context* ctx, uint64_t blink_start);

// Milliseconds until the focused caret's blink next changes, 16 while it fades; -1 without a
// focused text field whose caret is placed.
int64_t caret_blink_wait_ms(Context* ctx);

}  // namespace ui
