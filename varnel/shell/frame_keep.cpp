// varnel/shell/frame_keep.cpp: the rule by which a quiet frame keeps the last picture.
#include "varnel/shell/frame_keep.h"

#include <algorithm>

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/shell/native_runner.h"
#include "varnel/store/dates.h"

namespace varnel {

namespace {

// Judges by the record in runner.keep whether a frame may reuse the last picture. frame_steady
// compares the present inputs with that record, frame_keeps adds the time limits, and
// frame_quiet_wait_ms turns the same limits into a sleep. frame_keep_note overwrites the record
// after a build, so steadiness has to be judged before it: afterwards the record would be compared
// with itself.
bool same_info(const Native_Window_Info& a, const Native_Window_Info& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.x == b.x && a.y == b.y &&
           a.restore_width == b.restore_width && a.restore_height == b.restore_height &&
           a.has_position == b.has_position && a.maximized == b.maximized && a.fullscreen == b.fullscreen &&
           a.viewable == b.viewable && a.appearance == b.appearance;
}

// The ordinary advance of both clocks cancels out: wall 5 s at monotonic 1 s and wall 15 s at 11 s
// both give 4 s. Setting the wall clock 2 s ahead gives 6 s, a step past the 1 s limit.
int64_t wall_offset(const Native_Runner& runner, uint64_t now_ns) {
    return ui::context_wall_ns(&runner.ui) - int64_t(now_ns);
}

// What the last build left that a frame of its own may change: something moving, an
// overlay, a blinking caret, or the debug tray's figures and log.
bool toolkit_quiet(Native_Runner& runner) {
    ui::Context* ctx = &runner.ui;
    return !runner.keep.moving && ctx->overlays.empty() && !ui::context_focused_caret(ctx) && !ctx->debug.open &&
           !ctx->debug.log_frames;
}

bool inputs_held(Native_Runner& runner, const Native_Window_Info& info, bool news, uint64_t now_ns) {
    const Frame_Keep& k = runner.keep;
    if (news || !k.built || !runner.surface) return false;
    if (!same_info(info, k.info) || runner.state->store.snapshot_generation != k.generation) return false;
    // Midnight passing leaves the clock offset as it was, so the date needs a test of its own.
    if (date_today_cached() != k.today) return false;
    const int64_t step = wall_offset(runner, now_ns) - k.wall_offset_ns;
    if (step > frame_keep_clock_step_ns || step < -frame_keep_clock_step_ns) return false;
    return toolkit_quiet(runner);
}

}  // namespace

bool frame_steady(Native_Runner& runner, const Native_Window_Info& info, bool news, uint64_t now_ns) {
    const bool is = inputs_held(runner, info, news, now_ns);
    if (!is) runner.keep.still_ns = now_ns;
    return is;
}

bool frame_keeps(const Native_Runner& runner, bool steady, uint64_t now_ns) {
    const Frame_Keep& k = runner.keep;
    // After a change, the first build draws new pixels and does not settle; a second, steady build
    // that draws none settles, and only a frame after that can keep.
    return k.mode != Frame_Keep_Mode::Off && steady && k.settled && now_ns < k.due_ns &&
           now_ns - k.built_ns < frame_keep_longest_ns;
}

int64_t frame_quiet_wait_ms(const Native_Runner& runner, bool kept, uint64_t now_ns, int64_t watch_left_ns) {
    const Frame_Keep& k = runner.keep;
    if (!kept || k.mode != Frame_Keep_Mode::On || watch_left_ns <= 0 || now_ns < k.still_ns ||
        now_ns - k.still_ns < frame_still_ns)
        return -1;
    const auto until = [now_ns](uint64_t due) { return due > now_ns ? due - now_ns : 0; };
    // With 4.2 s to the clock text, 50 s to the keep's limit and 7 s to the watch, the wait is
    // 4,200 ms.
    uint64_t left = std::min<uint64_t>({uint64_t(frame_quiet_ms) * 1'000'000, until(k.due_ns),
                                        until(k.built_ns + frame_keep_longest_ns), uint64_t(watch_left_ns)});
    // Woken no earlier than what is due, so that the frame finds it changed.
    return int64_t((left + 999'999) / 1'000'000);
}

void frame_keep_note(Native_Runner& runner, const Native_Window_Info& info, bool steady, bool could_keep,
                     uint64_t now_ns) {
    Frame_Keep& k = runner.keep;
    // Reads the result of the renderer's last frame, so this must be called after the drawing.
    const bool same = runner.renderer && runner.renderer->last_result == renderer::Renderer_Result::No_Changes;
    if (could_keep && !same) k.misses++;
    k.built = runner.surface && runner.renderer && runner.frame;
    k.settled = steady && same;
    k.info = info;
    k.generation = runner.state->store.snapshot_generation;
    k.today = date_today_cached();
    k.built_ns = now_ns;
    k.due_ns = runner.ui.redraw_due_ns;
    k.wall_offset_ns = wall_offset(runner, now_ns);
}

}  // namespace varnel
