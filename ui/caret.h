// ui/caret.h: the animated caret of a text field - its displayed and target positions in
// text coordinates and its blink clock.
#pragma once
#include <cstdint>

namespace ui {

struct Caret_Motion {
    float x = 0, y = 0;                // displayed position, pixels from the text start
    float target_x = 0, target_y = 0;  // where the caret is heading
    bool ready = false;                // placed at least once since the last reset
    uint64_t blink_start = 0;          // monotonic nanoseconds
};

}  // namespace ui
