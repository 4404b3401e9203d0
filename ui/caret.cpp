// ui/caret.cpp: the caret's glide toward its target.
#include "ui/caret.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Moves the displayed caret part of the way to its target on each call, or straight onto it. The
// stored target tells a new destination, which restarts the blink, from a repeated one.
void caret_motion_step(Caret_Motion* caret, bool snap, Float2 target, float dt, uint64_t now) {
    const bool moved = target.x != caret->target_x || target.y != caret->target_y;
    if (!snap && caret->ready) {
        if (moved) {
            caret->target_x = target.x;
            caret->target_y = target.y;
            caret->blink_start = now;
        }
        const float dx = target.x - caret->x, dy = target.y - caret->y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // At distance 100 and dt 0.016 this is 24 * 0.016 = 0.384, a step of 38.4 pixels. The cap
        // at 1 keeps a long frame from overshooting.
        const float k = std::min((12.0f + 0.12f * d) * std::max(dt, 0.0f), 1.0f);
        caret->x += dx * k;
        caret->y += dy * k;
        if (std::fabs(target.x - caret->x) <= 0.5f) caret->x = target.x;
        if (std::fabs(target.y - caret->y) <= 0.5f) caret->y = target.y;
        return;
    }
    if (!caret->ready || moved) caret->blink_start = now;
    caret->x = caret->target_x = target.x;
    caret->y = caret->target_y = target.y;
    caret->ready = true;
}

}  // namespace ui
