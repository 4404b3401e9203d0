// varnel/views/pick_view.h: pick for me as the window shows it: the List takes over from Home and
// the Timeline, the store draws and selects the task (store/pick.h), and the pick is shown in
// the List with its row in view, or in the board's task dialog on the board and in a narrow
// window.
#pragma once
#include <cstdint>
#include <vector>

#include "varnel/store/pick.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;
struct Task;

// The store's pick (store/pick.h) in the selected project's remembered goal.
std::vector<int64_t> pick_startable(const App_State& app);
bool pick_available(const App_State& app);
int64_t pick_draw(const App_State& app, const Random_Source& random);

// Makes the drawn task the selected one, alone (the multi-selection cleared), and puts its
// label on the clipboard.
const Task& pick_select(ui::Context& ctx, App_State& app, int64_t task);

// Picks, selects, copies and shows; false when there is nothing to pick.
bool pick_for_me(ui::Context& ctx, App_State& app, const Random_Source& random);

}  // namespace varnel
