// varnel/views/reload_view.cpp: the views' step of a reload, and the whole reload in its order.
#include "varnel/views/reload_view.h"

#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/views/moves.h"
#include "varnel/views/select.h"

namespace varnel {

Reload_Trace reload_trace_wanted(const App_State& app) {
    const Moves& moves = app.views.moves;
    if (moves.skip_next) return Reload_Trace::None;
    if (moves.hidden) return moves.held ? Reload_Trace::None : Reload_Trace::Baseline;
    return Reload_Trace::Changes;
}

namespace {

// The moves' part: the animation of what changed, or the baseline held while hidden.
void moves_follow(App_State& app, Reload_Result& result, bool own_edit) {
    Moves& moves = app.views.moves;
    const bool same_project = result.same_project();
    if (moves.hidden) {
        // While hidden the traces from before the first such reload are held as the baseline
        // that the window compares with when it shows again.
        if (!moves.held) {
            moves.baseline = std::move(result.traces);
            moves.held = true;
        }
    } else if (same_project && result.changes_known) {
        moves_apply_changes(app, result.changes, own_edit);
    } else if (same_project) {
        // A project went without a report, so its old traces were not taken: the view slides
        // in whole, as after a change too large to show card by card.
        if (moves.paints != 0) {
            app.views.scene_from = app.views.view_mode;
            app.views.scene_pending = true;
        }
    }
}

// The preview follows the place.
void preview_follow(App_State& app, const Reload_Result& result) {
    if (!result.same_project()) {
        preview_restore_prepare(app);
    } else if (result.task != result.task_before) {
        if (!result.task.empty()) remember_project_task(app, result.project, result.task);
        preview_scroll_forget(app);
    }
}

}  // namespace

void reload_view_apply(App_State& app, Reload_Result& result) {
    Moves& moves = app.views.moves;
    const bool own_edit = moves.own_edit;
    moves.own_edit = false;
    if (moves.skip_next)
        moves.skip_next = false;
    else
        moves_follow(app, result, own_edit);
    preview_follow(app, result);
}

Reload_Trace reload_trace_in_memory(const App_State& app) {
    const Moves& moves = app.views.moves;
    return !moves.hidden ? Reload_Trace::Changes : (moves.held ? Reload_Trace::None : Reload_Trace::Baseline);
}

void reload_view_apply_in_memory(App_State& app, Reload_Result& result) {
    moves_follow(app, result, true);
    preview_follow(app, result);
}

}  // namespace varnel
