// varnel/shell/frame_keep.h: when a timed frame keeps the last picture instead of building,
// painting and drawing it again. A picture is made from the application's state, the
// toolkit's, the window and the clocks; a frame keeps it only when none of these has moved
// since a build that took nothing new and drew the picture before it again:
// - the frame brought nothing: no input, dropped path, menu command, worker's wake or
//   rebuild request, no reload or followed document read by the watch, no write batch or
//   download out;
// - the window's information, the snapshot's generation and today's date are those of the
//   last build, and the wall clock has not stepped against the monotonic one;
// - the last build left nothing moving (no animation, scroll, tooltip wait or queued event),
//   no overlay open, no caret blinking, and the debug tray closed with no frame log;
// - no text of the last build made from a clock (a running time, a quiet time, a stale
//   mark) has reached the time it changes (ui::context_redraw_at), and the last build is
//   less than a minute old.
// The loop still wakes as before while anything happens, and the watch and the jobs' polls
// still run. Once the picture has stood still for frame_still_ns, a frame that keeps it lets
// the loop sleep longer (frame_quiet_wait_ms): every other cause of a frame wakes the loop
// itself (input, a worker's wake, the watch's descriptor), so the wait ends only at what falls
// due with time (a clock text's change, the keep's limit, the watch's next safety step).
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace varnel {

struct Native_Runner;

enum class Frame_Keep_Mode : uint8_t {
    On,     // quiet frames keep the last picture
    Off,    // every frame builds, paints and draws
    Check,  // quiet frames build too, and count a new picture as a miss (tests)
};

// A kept picture is built again after this long whatever else holds.
constexpr uint64_t frame_keep_longest_ns = 60'000'000'000;
// How far the wall clock may drift from the monotonic one between builds.
constexpr int64_t frame_keep_clock_step_ns = 1'000'000'000;
// How long every frame must have been steady before a kept picture lets the loop sleep
// longer, and the longest such a sleep is.
constexpr uint64_t frame_still_ns = 5'000'000'000;
constexpr int64_t frame_quiet_ms = 10'000;

struct Frame_Keep {
    Frame_Keep_Mode mode = Frame_Keep_Mode::On;
    // Of the last build:
    bool built = false;     // a picture was built and drawn
    bool settled = false;   // it took nothing new and drew the picture before it again
    bool moving = false;    // the toolkit asked for another frame after it
    Native_Window_Info info = {};
    uint64_t generation = 0;
    std::string today;
    uint64_t built_ns = 0;                // monotonic
    uint64_t due_ns = 0;                  // when one of its clock texts changes
    int64_t wall_offset_ns = 0;           // wall minus monotonic clock
    uint64_t still_ns = 0;                // the last frame that was not steady
    int64_t kept = 0;                     // frames that kept (or, checking, could keep) the picture
    int64_t misses = 0;                   // checking: such frames whose build drew a new picture
};

// Whether this frame, given whether it brought anything new, has the last build's inputs;
// one that has not is noted as the last frame that was not steady.
bool frame_steady(Native_Runner& runner, const Native_Window_Info& info, bool news, uint64_t now_ns);
// Whether a steady frame keeps the last picture (in Check mode: whether it could).
bool frame_keeps(const Native_Runner& runner, bool steady, uint64_t now_ns);
// How long the loop may sleep after a frame that kept the picture (`kept`): -1 for the usual
// wait, unless the picture has stood still for frame_still_ns; then until a clock text of the
// last build changes, the keep's limit or `watch_left_ns` (the time until the watch's next
// check with work, 0 or less for every frame), whichever comes first, at most frame_quiet_ms.
int64_t frame_quiet_wait_ms(const Native_Runner& runner, bool kept, uint64_t now_ns, int64_t watch_left_ns);
// Notes a frame that built: what its picture was made from, and whether it settled.
void frame_keep_note(Native_Runner& runner, const Native_Window_Info& info, bool steady, bool could_keep,
                     uint64_t now_ns);

}  // namespace varnel
