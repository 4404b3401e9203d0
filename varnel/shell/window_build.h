// varnel/shell/window_build.h: the main window's element tree, built every frame: the menu bar,
// the title bar, the row under it, the content of the active view with its overlays, the
// welcome screen when there is nothing to show, and the dialogs. This file holds the
// skeleton, its keys and its order, and the paint of the window's backdrop; the regions' own
// builders plug into their slots, and read their events with event_take (views/events.h).
#pragma once
#include <cstdint>

#include "ui/context.h"
#include "ui/element.h"
#include "varnel/prefs/settings_values.h"

namespace varnel {

struct App_State;
struct Project;

constexpr int64_t title_height_default = 34;
constexpr int64_t menu_bar_height = 30;
constexpr float scene_seconds = 0.1f;
constexpr float filter_row_seconds = 0.16f;

// A project shows as content when it has tasks, a status list or at least its tasks folder.
bool project_has_content(const Project& project);
// Some project of the snapshot has content: the views show, else the welcome screen.
bool any_content(const App_State& app);

// One build under ctx->root. `title_height` 0 means 34. Returns the preview pane's scroll
// view when the build made one, else none.
ui::Element* build_ui(ui::Context* ctx, App_State& app, int64_t title_height);

// Home's first frame as a switch to it builds it, under ctx->root of a context that is not the
// window's: the backdrop, the title bar and the row under it, and the dashboard at rest. For
// the work done ahead of that frame (shell/frame_ahead.h); it builds whatever view is set,
// and the caller sets Home and keeps what the build changes in the application's state.
void build_home_ahead(ui::Context* ctx, App_State& app, int64_t title_height);
// The motion key of the view switch's slide, independent of the element tree.
uint64_t scene_motion_id();
// The slide's position of a view: Home, Timeline, List, Kanban, Plan from left to right.
int view_position(View_Mode mode);

// The paint of "shell": the window backdrop over the whole viewport, clipped to each child's
// rectangle. A resting content panel that holds only a split pane is left to the split, which
// paints the backdrop around its panes itself.
void shell_paint(ui::Element* shell, ui::Painter* painter);

}  // namespace varnel
