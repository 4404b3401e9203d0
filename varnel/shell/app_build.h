// varnel/shell/app_build.h: the build step of every frame: the frame's input goes through the
// board's pan filter, the interface is built once and the toolkit dispatches the input, and
// then whatever the interaction queued is applied (task edits, archive moves, the tasks
// folder, a removed root, menu commands), building again in the same frame while anything
// asks for it, at most eight times more. Every build ends with the debug tray, which F12
// shows and hides.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/geometry.h"
#include "ui/input.h"

namespace ui {
struct Context;
struct Element;
}  // namespace ui

namespace varnel {

struct App_State;

constexpr int app_build_max_rebuilds = 8;
constexpr float app_build_time_step = 1.0f / 60.0f;
// Shows and hides the toolkit's renderer diagnostics tray.
constexpr ui::Key debug_tray_key = ui::Key::F12;

// What builds the window's tree: build_ui, or a stand-in in tests.
using Window_Build = ui::Element* (*)(ui::Context* ctx, App_State& app, int64_t title_height);

// One frame's build and apply step over the window rectangle (window pixels). `title_height`
// 0 means the default. Returns the preview pane's scroll view of the last build, or none.
// The events stay the caller's.
ui::Element* app_build(ui::Context* ctx, App_State& app, ui::Rect window, const std::vector<ui::Input_Event>& events,
                       int64_t title_height = 0, Window_Build build = nullptr);

// The board's pan gesture: the events the elements are to see, in order, with the pan's
// own presses, releases and Space taps taken out.
std::vector<ui::Input_Event> board_pan_route(ui::Context* ctx, App_State& app,
                                             const std::vector<ui::Input_Event>& events);

// Applies the settings dialog's tasks folder: a valid new folder reloads the projects and is
// saved; a refused one leaves the error for the dialog.
void tasks_folder_apply(App_State& app);
// Removes the root that `root_remove` names, unless it is the last one, then reloads and saves.
void discovery_roots_apply(App_State& app);

}  // namespace varnel
