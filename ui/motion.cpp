// ui/motion.cpp: motion tracks and the per-frame animation step (element states, overlay
// fades, scroll smoothing, tracks).
#include "ui/motion.h"

#include <cmath>

#include "ui/context.h"
#include "ui/overlay.h"
#include "ui/scroll.h"

namespace ui {

// Advances the toolkit's animated values once per frame and keeps the keyed tracks that building
// code reads. A build calls motion_value or motion_start, frame_animate moves the tracks on, and a
// later build reads the new values. Each track carries two marks: touched decides whether it
// survives the next reap, and unread keeps motion_any_running true until a finished value has been
// fetched. Durations are in seconds, scaled by the motion mode's speed.
constexpr float motion_speeds[] = {0.0f, 0.5f, 1.0f, 1.5f};
constexpr float track_step_limit = 1.0f / 30.0f;
constexpr float overlay_show_seconds = 0.16f, overlay_hide_seconds = 0.12f;
// The time constant of an exponential approach: after each 0.045 scaled seconds about 37% of the
// distance is left.
constexpr double scroll_smoothing_seconds = 0.045;
// Per second, so a bar fades from 1 to 0 in 0.4 s at Normal speed.
constexpr float scroll_bar_fade_rate = 2.5f;

float motion_speed(Motion_Mode mode) {
    const int i = int(mode);
    return i >= 0 && i < 4 ? motion_speeds[i] : 1.0f;
}

// At t = 0.5 Ease_Out already gives 0.875, while Ease_In_Out gives 0.5. The callers' t is expected
// in 0 to 1; nothing is clamped here.
float motion_curve_apply(Motion_Curve curve, float t) {
    switch (curve) {
        case Motion_Curve::Ease_Out: {
            const float u = 1 - t;
            return 1 - u * u * u;
        }
        case Motion_Curve::Ease_In_Out: return t * t * (3 - 2 * t);
        default: return t;
    }
}

static bool motion_snaps(const Context* ctx) {
    return ctx->motion_mode == Motion_Mode::Off || ctx->motion_hidden;
}

// Setting elapsed to duration is what marks the track as no longer running.
static void track_finish(Motion_Track* t) {
    t->value = t->to;
    t->from = t->to;
    t->elapsed = t->duration;
}

float motion_value(Context* ctx, uint64_t id, float target, float duration, Motion_Curve curve) {
    bool inserted = false;
    Motion_Track& t = ctx->motion_tracks.get_or_insert(id, &inserted);
    if (inserted) {
        t = Motion_Track{target, target, target, 0, 0, curve, true, false};
        return target;
    }
    t.touched = true;
    t.unread = false;
    // A call with an unchanged target leaves a run alone, even if duration or curve differ. A new
    // target starts from the current value: a track at 0.4 on its way to 1 that is sent back to 0
    // runs from 0.4 without a jump.
    if (t.to != target) {
        t.from = t.value;
        t.to = target;
        t.elapsed = 0;
        t.duration = duration;
        t.curve = curve;
        // A zero or negative duration has nothing to animate: it lands at once.
        if (motion_snaps(ctx) || duration <= 0) {
            track_finish(&t);
            return target;
        }
    }
    return t.value;
}

void motion_start(Context* ctx, uint64_t id, float from, float to, float duration, Motion_Curve curve) {
    Motion_Track& t = ctx->motion_tracks.get_or_insert(id);
    t = Motion_Track{from, to, from, 0, duration, curve, true, false};
    if (motion_snaps(ctx) || duration <= 0) track_finish(&t);
}

void motion_snap(Context* ctx, uint64_t id, float value) {
    ctx->motion_tracks.get_or_insert(id) = Motion_Track{value, value, value, 0, 0, Motion_Curve::Ease_Out, true, false};
}

void motion_tracks_reap(Context* ctx) {
    // Erasing must come before the marks are cleared, or the next line would leave every track
    // looking untouched. A track therefore has to be used between two reaps to survive.
    ctx->motion_tracks.erase_if([](uint64_t, Motion_Track& t) { return !t.touched; });
    ctx->motion_tracks.for_each([](uint64_t, Motion_Track& t) { t.touched = false; });
}

bool motion_any_running(Context* ctx) {
    bool running = false;
    ctx->motion_tracks.for_each([&](uint64_t, Motion_Track& t) {
        // A finished track still counts until it is read, so the build that shows its end value is
        // not missed.
        if (t.elapsed < t.duration || t.unread) running = true;
    });
    return running;
}

void motion_finish_all(Context* ctx) {
    // Does not set unread, unlike a track that ends in frame_animate.
    ctx->motion_tracks.for_each([](uint64_t, Motion_Track& t) { track_finish(&t); });
}

// Moves v toward target by at most step; a value that is not a number becomes the target.
static float approach(float v, float target, float step) {
    // Both comparisons below are false for a NaN, which would otherwise stay forever.
    if (std::isnan(v)) return target;
    if (v < target) return std::min(v + step, target);
    if (v > target) return std::max(v - step, target);
    return v;
}

void frame_animate(Context* ctx) {
    const bool off = ctx->motion_mode == Motion_Mode::Off;
    // A negative or NaN delta also becomes zero here.
    const float dt = ctx->delta_seconds > 0 ? ctx->delta_seconds : 0;
    const float rate = dt * motion_speed(ctx->motion_mode);
    const uint64_t frame = ctx->frame;

    // Hover, press and focus of every element state
    const float state_step = off ? 1.0f : ctx->theme.animation_speed * rate;
    ctx->states.for_each([&](uint64_t id, std::unique_ptr<Element_State>& s) {
        s->hover_t = approach(s->hover_t, id == ctx->hovered_id ? 1.0f : 0.0f, state_step);
        s->press_t = approach(s->press_t, id == ctx->active_id ? 1.0f : 0.0f, state_step);
        s->focus_t = approach(s->focus_t, id == ctx->focused_id ? 1.0f : 0.0f, state_step);
    });

    // Overlay fades
    ctx->overlay_sessions.for_each([&](uint64_t id, Overlay_Session& s) {
        // last_seen is set while building, so this step must run under the same frame number as
        // the build.
        if (s.last_seen != frame || !s.animated) return;
        const float target = s.visible ? 1.0f : 0.0f;
        // A rate of 0.016 moves a showing overlay by 0.1 and a hiding one by about 0.133.
        const float step = off ? 1.0f : rate / (target > 0 ? overlay_show_seconds : overlay_hide_seconds);
        s.progress = approach(s.progress, target, step);
        if (Element* e = context_element(ctx, id)) static_cast<Overlay*>(e)->progress = s.progress;
    });

    // Scroll smoothing and bar fades
    const double decay = std::exp(-double(rate) / scroll_smoothing_seconds);
    ctx->scroll_sessions.for_each([&](uint64_t, std::unique_ptr<Scroll_Session>& sp) {
        Scroll_Session& s = *sp;
        if (s.last_seen != frame) return;
        if (off) {
            s.scroll_x = s.target_x;
            s.scroll_y = s.target_y;
            s.overlay_t = 0;
            return;
        }
        if (!s.dragging) {
            auto smooth = [decay](double v, double target) {
                v = target + (v - target) * decay;
                // An exponential approach never quite arrives, so the last half pixel is skipped.
                return std::fabs(target - v) < 0.5 ? target : v;
            };
            s.scroll_x = smooth(s.scroll_x, s.target_x);
            s.scroll_y = smooth(s.scroll_y, s.target_y);
        }
        if (s.overlay_t > 0) s.overlay_t = std::max(0.0f, s.overlay_t - scroll_bar_fade_rate * rate);
    });

    // Motion tracks, at most 1/30 s per frame so that a long pause does not jump
    if (rate > 0 || off || ctx->motion_hidden) {
        const bool snap = off || ctx->motion_hidden || rate <= 0;
        const float step = std::min(rate, track_step_limit);
        ctx->motion_tracks.for_each([&](uint64_t, Motion_Track& t) {
            // The negated test also passes over a track whose times are NaN.
            if (!(t.elapsed < t.duration)) return;
            if (!snap) t.elapsed += step;
            if (snap || t.elapsed >= t.duration) {
                track_finish(&t);
                t.unread = true;
                return;
            }
            const float p = std::clamp(t.elapsed / t.duration, 0.0f, 1.0f);
            t.value = t.from + (t.to - t.from) * motion_curve_apply(t.curve, p);
        });
    }

    // The focused text field's caret glide belongs to the text field, which advances
    // it from its own layout.
}

}  // namespace ui
