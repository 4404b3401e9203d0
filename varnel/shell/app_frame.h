// varnel/shell/app_frame.h: the window's frame callback. One call is one whole frame: the
// application's upkeep (the system appearance, dropped folders, changes made while the
// window was hidden, the folder watch, menu commands, the worker jobs), the render step,
// the folder choosers, the pointer shape, the title, the window placement, and the answer
// to the run loop: how long it may sleep, or -2 to end the run.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "varnel/prefs/settings_values.h"

namespace varnel {

struct App_State;
struct Native_Runner;

constexpr int32_t frame_end_loop = native_frame_end_loop;
constexpr int32_t frame_pace_ms = 16;
constexpr int32_t frame_idle_ms = 750;

// The callback: `user` is the window's Native_Runner.
int32_t app_frame(void* user, Native_Window_Info* info);

// "Varnel", or "Varnel - %s" with the selected project's name.
std::string window_title_text(const App_State& app);

// The placement the window information reports (its normal-state size), and whether it can
// be saved: a position is known and both sides are at least 64 pixels.
struct Noted_Placement {
    Window_Placement placement;
    bool usable = false;
};
Noted_Placement window_placement_from_info(const Native_Window_Info& info);

// The wait the frame answers: about 16 ms less the frame's own time while a visible window
// animates (at least 1), otherwise `idle_ms` (750 ms, longer after a still picture was kept:
// frame_quiet_wait_ms), lowered to a pending placement save or the caret's next blink change
// when either is due sooner (negative waits mean none).
int32_t frame_wait_ms(bool viewable, bool animating, int64_t frame_ms, int64_t placement_ms, int64_t caret_ms,
                      int64_t idle_ms = frame_idle_ms);

}  // namespace varnel
