// varnel/views/pick_view.cpp: pick for me with the view switch before it and the showing after it.
#include "varnel/views/pick_view.h"

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/views/board.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace varnel {

// Runs a pick in the selected project and brings the result into view. The first three functions
// add that project's goal to the store's calls. pick_for_me draws first, then leaves Home or
// Timeline, selects the task, and last opens the dialog or asks for the row to be revealed.
std::vector<int64_t> pick_startable(const App_State& app) {
    return pick_startable(app.store, project_goal(app, app.store.selected_project));
}

bool pick_available(const App_State& app) {
    return pick_available(app.store, project_goal(app, app.store.selected_project));
}

int64_t pick_draw(const App_State& app, const Random_Source& random) {
    return pick_draw(app.store, project_goal(app, app.store.selected_project), random);
}

const Task& pick_select(ui::Context& ctx, App_State& app, int64_t task) {
    if (!app.store.selection.empty()) {
        app.store.selection.clear();
        app.shell.rebuild = true;
    }
    select_task(app, task);
    // The task must exist in the selected project's snapshot, since the lookup is dereferenced
    // directly.
    const Task& picked = *snapshot_task(app.store.snapshot, app.store.selected_project, task);
    if (ctx.clipboard_set) {
        ctx.clipboard_set(ctx.clipboard_user_data, picked.label);
        set_status(app, "");
    }
    return picked;
}

bool pick_for_me(ui::Context& ctx, App_State& app, const Random_Source& random) {
    const int64_t task = pick_draw(app, random);
    // A negative draw means nothing to pick, and returns before view, selection or clipboard
    // change.
    if (task < 0) return false;
    if (app.views.view_mode == View_Mode::Home || app.views.view_mode == View_Mode::Timeline)
        view_mode_set(app, View_Mode::List);
    const Task& picked = pick_select(ctx, app, task);
    app.views.pick_rolled = true;
    // Tested after the switch, so a pick from Home in a narrow window still opens the dialog.
    if (app.views.view_mode == View_Mode::Board || ui::rect_width(ctx.viewport) < pick_narrow_width) {
        board_open(app, picked);
    } else {
        app.views.focus_pane = Focus_Pane::Tasks;
        app.views.reveal_selection = true;
        app.views.preview_focus_pending = false;
    }
    app.shell.rebuild = true;
    return true;
}

}  // namespace varnel
