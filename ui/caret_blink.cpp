// ui/caret_blink.cpp: the caret's blink phase, its opacity and the wait until it next changes.
#include "ui/caret_blink.h"

#include <algorithm>
#include <cmath>

#include "ui/context.h"

namespace ui {

// Turns the time since a caret's blink started into a phase, the phase into an opacity, and the
// focused caret's phase into a wait. A start later than now gives phase 0. The opacity and the
// wait test the same edges, 0.43, 0.58 and 0.91, or 0.53 with motion Off, so an edge moved in one
// must move in the other.
double caret_blink_phase(const Context* ctx, uint64_t blink_start) {
    const uint64_t now = context_now_ns(ctx);
    const double seconds = now > blink_start ? double(now - blink_start) / 1e9 : 0;
    return std::fmod(seconds, caret_blink_period);
}

static float smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return float(t * t * (3 - 2 * t));
}

float caret_blink_opacity(Motion_Mode mode, double p) {
    if (mode == Motion_Mode::Off) return p < 0.53 ? 1.0f : 0.0f;
    if (p < 0.43) return 1;
    if (p < 0.58) return 1 - smoothstep((p - 0.43) / 0.15);
    if (p < 0.91) return 0;
    return smoothstep((p - 0.91) / 0.15);
}

int64_t caret_blink_wait_ms(Context* ctx) {
    if (!ctx) return -1;
    Caret_Motion* caret = context_focused_caret(ctx);
    if (!caret) return -1;
    const double p = caret_blink_phase(ctx, caret->blink_start);
    double edge = 0;
    if (ctx->motion_mode == Motion_Mode::Off) {
        edge = p < 0.53 ? 0.53 : caret_blink_period;
    } else if (p < 0.43) {
        edge = 0.43;
    } else if (p < 0.58 || p >= 0.91) {
        return 16;  // fading
    } else {
        edge = 0.91;
    }
    if (edge <= p) return 16;
    // Rounded up so that the wake-up does not fall before the edge: with 0.0005 s left the wait is
    // 1 ms, not 0.
    return std::max<int64_t>(int64_t(std::ceil((edge - p) * 1000)), 1);
}

}  // namespace ui
