// varnel/store/selection.h: the multi-selection: several tasks of the selected project selected at
// once (Ctrl-click, Shift-click, select all) besides the one selected task. It is a list of
// task indices in the order the user built it, plus an anchor for Shift ranges; ranges and
// "all" follow the order the current view shows. Fewer than two tasks never survive an
// operation: the selection then collapses to the plain selected task.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/input.h"

namespace varnel {

struct App_State;

// The selected project's tasks in the order the current view shows them: the board's
// expanded open columns, else the list's rows.
std::vector<int64_t> selection_view_order(const App_State& app);

// What an action on the selection covers: the selected tasks the view shows, in view order,
// then the hidden ones in selection order; without a multi-selection the selected task alone.
std::vector<int64_t> selection_tasks(const App_State& app);

// A click on a task row or card: Shift extends, Control toggles. True only for a plain click,
// which the caller handles itself.
bool selection_click(App_State& app, int64_t task, ui::Modifiers modifiers);

void selection_toggle(App_State& app, int64_t task, const std::vector<int64_t>& view_order);
void selection_extend(App_State& app, int64_t task, bool add, const std::vector<int64_t>& view_order);

// Every open task of the view, in view order.
void selection_select_all(App_State& app);

// Makes the plain selection a multi-selection of one, when there is none yet.
void selection_begin(App_State& app, const std::vector<int64_t>& view_order);
void selection_reset(App_State& app);

// Across a reload: the selected tasks' paths, and the selection made again from them.
std::vector<std::string> selection_paths(const App_State& app);
void selection_restore(App_State& app, const std::vector<std::string>& paths);

}  // namespace varnel
