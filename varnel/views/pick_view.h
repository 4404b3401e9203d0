// varnel/views/pick_view.h: pick for me as the window shows it: the List takes over from Home and
// the Timeline, the store draws and selects the task (store/pick.h), and the pick is shown in
// the List with its row in view, or in the board's task dialog on the board and in a narrow
// window.
#pragma once
#include "varnel/store/pick.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// Picks, selects, copies and shows; false when there is nothing to pick.
bool pick_for_me(ui::Context& ctx, App_State& app, const Random_Source& random);

}  // namespace varnel
