// ui/caret.h: the animated caret of a text field - its displayed and target positions in
// text coordinates, its blink clock, and the glide toward a new target.
#pragma once
#include <cstdint>

#include "ui/geometry.h"

namespace ui {

struct Caret_Motion {
    float x = 0, y = 0;                // displayed position, pixels from the text start
    float target_x = 0, target_y = 0;  // where the caret is heading
    bool ready = false;                // placed at least once since the last reset
    uint64_t blink_start = 0;          // the context's monotonic clock, nanoseconds
};

// Moves the caret toward `target` over dt seconds. Gliding (not `snap`, and ready): a new
// target restarts the blink; each step closes min((12 + 0.12 d) dt, 1) of the distance d,
// and an axis within half a pixel lands. Otherwise the caret jumps there and is ready, the
// blink restarting when it was not ready or the target moved. `now` is the blink clock.
void caret_motion_step(Caret_Motion* caret, bool snap, Float2 target, float dt, uint64_t now);

}  // namespace ui
