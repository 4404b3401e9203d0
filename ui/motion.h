// ui/motion.h: motion modes, easing curves and the keyed motion tracks that application
// code starts and reads while building, and the per-frame animation step that moves every
// animated value of the toolkit.
#pragma once
#include <cstdint>

namespace ui {

struct Context;

enum class Motion_Mode : uint8_t { Off = 0, Slow = 1, Normal = 2, Fast = 3 };
enum class Motion_Curve : uint8_t { Ease_Out = 0, Ease_In_Out = 1, Linear = 2 };

// Off 0 (snap), Slow 0.5, Normal 1, Fast 1.5.
float motion_speed(Motion_Mode mode);
// Ease_Out 1 - (1 - t)^3, Ease_In_Out t^2 (3 - 2t), Linear (and any other value) t.
float motion_curve_apply(Motion_Curve curve, float t);

struct Motion_Track {
    float from = 0, to = 0, value = 0;
    float elapsed = 0, duration = 0;  // seconds; runs while elapsed < duration
    Motion_Curve curve = Motion_Curve::Ease_Out;
    bool touched = false;  // read or written since the last reap
    bool unread = false;   // finished and not yet read by motion_value
};

// The track's current value, retargeted when `target` changed. A new track starts settled
// at the target; a duration of zero or less reaches the target at once.
float motion_value(Context* ctx, uint64_t id, float target, float duration, Motion_Curve curve);
// Replaces the track with a run from `from` to `to`.
void motion_start(Context* ctx, uint64_t id, float from, float to, float duration, Motion_Curve curve);
// Replaces the track with one settled at `value`.
void motion_snap(Context* ctx, uint64_t id, float value);
// Removes tracks nobody touched since the last reap; clears the mark of the others.
void motion_tracks_reap(Context* ctx);
// Some track is running or holds a finished value not yet read.
bool motion_any_running(Context* ctx);
// Finishes every track at once (the window was hidden).
void motion_finish_all(Context* ctx);

// Moves hover, press and focus values, overlay fades, scroll offsets and bar fades, the
// motion tracks and the focused caret one frame toward their targets.
void frame_animate(Context* ctx);

}  // namespace ui
