// varnel/views/multi_selection.h: building the multi-selection (store/selection.h) as the views
// show the tasks: Ctrl-click toggles, Shift-click extends a range, select all takes every open
// task; ranges and "all" follow the order the current view shows.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/input.h"
#include "varnel/store/selection.h"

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

}  // namespace varnel
