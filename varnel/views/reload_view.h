// varnel/views/reload_view.h: what the window makes of a reload (store/reload.h): the cards that
// changed move, a view changed too much to show card by card slides in whole, and the preview
// keeps or forgets its place. The whole reload in its order is reload_projects
// (shell/reload.h): the store's step, then reload_view_apply.
#pragma once

#include "varnel/store/reload.h"

namespace varnel {

struct App_State;

// What the moves want the store's step to tell: nothing right after a change of what is looked
// at (a new root or tasks folder), the baseline while the window is hidden, else the changes.
Reload_Trace reload_trace_wanted(const App_State& app);

// Applies a reload's result: the moves' flags are taken (`skip_next`, `own_edit`), a
// baseline is held while hidden, the changes mark their cards, and the preview returns to the
// project's remembered place, or starts at the top when the selected task changed.
void reload_view_apply(App_State& app, Reload_Result& result);

// The same for a change the program shows before it is on disk: what to tell (the changes,
// or the baseline while hidden), and the result followed as the application's own edit, the
// moves' flags left for the next reload.
Reload_Trace reload_trace_in_memory(const App_State& app);
void reload_view_apply_in_memory(App_State& app, Reload_Result& result);

}  // namespace varnel
