// varnel/store/reload.h: replacing the application's snapshot with a fresh discovery while keeping
// the user's place: the selected project (by name), the selected task (by label), the
// multi-selection (by path) and the open reference; what changed goes to the move animation.
#pragma once

namespace varnel {

struct App_State;

// Discovers the projects of the configured roots and tasks folder again, rebuilds the
// connections and the Home index, and restores the selection. While the window is hidden the
// traces from before the first such reload are held as the animation's baseline. It does not
// take the watch signature: its callers store a fresh one.
void reload_projects(App_State& app);

}  // namespace varnel
