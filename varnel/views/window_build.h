// varnel/views/window_build.h: the main window's element tree, built every frame: the menu bar,
// the title bar, the row under it, the content of the active view with its overlays, the
// welcome screen when there is nothing to show, and the dialogs. This file holds the
// skeleton, its keys and its order; the regions' own builders plug into their slots.
#pragma once
#include <cstdint>

#include "ui/element.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

constexpr int64_t title_height_default = 34;
constexpr int64_t menu_bar_height = 30;

// Whether any project has tasks or statuses of its own.
bool snapshot_has_content(const App_State& app);

// One build under ctx->root. `title_height` 0 means 34. Returns the preview pane's scroll
// view when the build made one, else none.
ui::Element* build_ui(ui::Context* ctx, App_State& app, int64_t title_height);

// The motion key of the view switch's slide, independent of the element tree.
uint64_t scene_motion_id();

}  // namespace varnel
