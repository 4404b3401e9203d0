// varnel/overview/home.h: the Home dashboard - running cards, ready rows, recent activity, the
// projects table and the statistics card over all projects - built every frame in the
// content panel, with the keyboard focus moving between its groups, and the jump from a
// dashboard item to its task.
#pragma once
#include <cstdint>

#include "ui/geometry.h"

namespace ui {
struct Context;
struct Element;
}  // namespace ui

namespace varnel {

struct App_State;

// Builds the dashboard under `content` and applies what its items reported last frame.
void build_home(ui::Element* content, App_State& app);

// Shows a task in the List view of its project: selected when the list shows it, else in the
// reference pane (in the task dialog on a viewport narrower than pick_narrow_width, which has
// no preview pane). Out-of-range indices do nothing.
void home_open_task(ui::Context* ctx, App_State& app, int64_t project, int64_t task);

// A right click on a task item: the task becomes the selection (the multi-selection emptied)
// and its item menu opens at the point.
void home_task_menu(App_State& app, int64_t project, int64_t task, ui::Point at);

// The focus group an item belongs to and the move of a navigation key: -2 / 2 to the
// previous or next group, -1 / 1 within it, ±1,000,000 to its first or last item. Returns the
// target entry's index, or -1 when `current` is not an entry.
int64_t home_focus_target(const int64_t* groups, int64_t count, int64_t current, int64_t move);

}  // namespace varnel
