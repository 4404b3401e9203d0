// ui/caret_blink.cpp: the caret's blink phase and the wait until it next changes.
#include "ui/caret_blink.h"

#include <cmath>

#include "ui/context.h"

namespace ui {

constexpr double blink_period = 1.06;

double caret_blink_phase(const Context* ctx, uint64_t blink_start) {
    uint64_t now = context_now_ns(ctx);
    double seconds = now > blink_start ? double(now - blink_start) / 1e9 : 0;
    return std::fmod(seconds, blink_period);
}

int64_t caret_blink_wait_ms(Context* ctx) {
    if (!ctx) return -1;
    Caret_Motion* caret = context_focused_caret(ctx);
    if (!caret) return -1;
    double p = caret_blink_phase(ctx, caret->blink_start);
    double edge = 0;
    if (ctx->motion_mode == Motion_Mode::Off) {
        edge = p < 0.53 ? 0.53 : blink_period;
    } else if (p < 0.43) {
        edge = 0.43;
    } else if (p < 0.58 || p >= 0.91) {
        return 16;  // fading
    } else {
        edge = 0.91;
    }
    if (edge <= p) return 16;
    return std::max<int64_t>(int64_t(std::ceil((edge - p) * 1000)), 1);
}

}  // namespace ui
