// varnel/shell/shortcut_handlers.cpp: what the bound rows of the shortcut table do, with their
// guards (a text caret, an open overlay, the view shown), the one-time binding of the table
// and the focus tests the handlers share.
#include <algorithm>
#include <iterator>

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/timeline.h"
#include "varnel/prefs/preferences.h"
#include "varnel/shell/dialogs.h"
#include "varnel/shell/shortcut_handlers.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/skills/skills.h"
#include "varnel/store/goals.h"
#include "varnel/store/handoff.h"
#include "varnel/views/multi_selection.h"
#include "varnel/views/pick_view.h"
#include "varnel/store/selection.h"
#include "varnel/views/board.h"
#include "varnel/views/store_requests.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

bool caret_active(ui::Context* ctx) { return ui::context_text_input_target(ctx).active; }
bool overlay_open(const ui::Context* ctx) { return !ctx->overlays.empty(); }
// Home and Timeline are tested together because the filter row, the copies, the step back to a
// goal and the task row test below all decline in both.
bool home_or_timeline(const App_State& app) {
    return app.views.view_mode == View_Mode::Home || app.views.view_mode == View_Mode::Timeline;
}
// The plain keys of the title strip and the Timeline act only where typing cannot reach them.
bool blocked(ui::Context* ctx) { return caret_active(ctx) || overlay_open(ctx); }

// Shared by the five view keys. False comes back only when a caret or an overlay blocks the key;
// otherwise the key counts as handled, even if the view did not change.
bool view_show(ui::Context* ctx, App_State& app, View_Mode mode) {
    if (blocked(ctx)) return false;
    // When view_mode_set reports false, the key still has an effect: the focus goes back to the
    // list or the board.
    if (!view_mode_set(app, mode)) list_refocus(app);
    app.shell.rebuild = true;
    return true;
}

// Has no guards of its own, so each caller must first decide that the key is meant for tasks and
// not for text. What is copied is whatever selection_tasks yields at this moment.
void copy(ui::Context* ctx, App_State& app, Handoff_Kind kind) {
    handoff_copy(app, clipboard_hook(*ctx), selection_tasks(app), kind);
    app.shell.rebuild = true;
}


}  // namespace

bool shortcut_view_home(ui::Context* ctx, App_State& app) { return view_show(ctx, app, View_Mode::Home); }
bool shortcut_view_list(ui::Context* ctx, App_State& app) { return view_show(ctx, app, View_Mode::List); }
bool shortcut_view_board(ui::Context* ctx, App_State& app) { return view_show(ctx, app, View_Mode::Board); }
bool shortcut_view_plan(ui::Context* ctx, App_State& app) { return view_show(ctx, app, View_Mode::Plan); }
bool shortcut_view_timeline(ui::Context* ctx, App_State& app) { return view_show(ctx, app, View_Mode::Timeline); }

// Unguarded, unlike the plain keys: the search opens even from a text field or over an overlay,
// and the key is always taken.
bool shortcut_find(ui::Context*, App_State& app) {
    search_open(app);
    return true;
}

bool shortcut_open_project(ui::Context*, App_State& app) {
    picker_open(app);
    return true;
}

// The result of pick_for_me is passed on, so a pick it reports as not handled lets the key go on.
bool shortcut_pick_task(ui::Context* ctx, App_State& app) { return pick_for_me(*ctx, app, app.store.pick_random); }

bool shortcut_filter_row(ui::Context* ctx, App_State& app) {
    if (blocked(ctx) || home_or_timeline(app)) return false;
    // Flipped before preferences_save, which gets only `app` and so can see no other value than
    // the one set here.
    app.views.filter_row.open = !app.views.filter_row.open;
    app.shell.rebuild = true;
    preferences_save(app);
    return true;
}

bool shortcut_sheet_toggle(ui::Context* ctx, App_State& app) {
    if (caret_active(ctx)) return false;
    // An open sheet is closed before the overlay test below; the other way round, an overlay on
    // screen would keep this key from closing the sheet.
    if (app.shell.shortcut_sheet_open) {
        app.shell.shortcut_sheet_open = false;
        app.shell.rebuild = true;
        return true;
    }
    if (overlay_open(ctx)) return false;
    // These flags are separate from ctx->overlays, which was tested above, so they are lowered
    // here too and the next build does not bring one of them up beside the sheet.
    app.shell.picker.palette.open = false;
    app.shell.search_palette.open = false;
    app.shell.about.open = false;
    shortcut_sheet_show(app);
    return true;
}

// Takes one step back per press, the nearest first. With tasks in the selection, the focus in the
// preview and a goal to return to, the first press clears the selection, the second moves the
// focus to the list and the third shows the goal. When no step applies the key goes on.
bool shortcut_back_out(ui::Context* ctx, App_State& app) {
    if (overlay_open(ctx)) return false;
    if (!app.store.selection.empty()) {
        app.store.selection.clear();
        app.shell.rebuild = true;
        return true;
    }
    if (preview_has_focus(ctx, app)) {
        list_refocus(app);
        app.shell.rebuild = true;
        return true;
    }
    if (home_or_timeline(app)) return false;
    if (!goal_show(app)) return false;
    // Selecting the goal's task asked the preview for the keys; leaving the goal keeps them
    // in the list, on that task's row.
    list_refocus(app);
    return true;
}

bool shortcut_show_tab(ui::Context* ctx, App_State& app, Preview_Tab tab, bool guard_overlay) {
    if (app.views.view_mode != View_Mode::List || app.views.reference.path.empty()) return false;
    if (guard_overlay && overlay_open(ctx)) return false;
    // The tab is already shown: the key is still taken, but nothing is rebuilt and the focus stays
    // where it is.
    if (app.views.preview_tab == tab) return true;
    // The focus follows to the new tab only if the preview held it; someone moving through the
    // list keeps the keys there.
    const bool focused = preview_has_focus(ctx, app);
    app.views.preview_tab = tab;
    app.shell.rebuild = true;
    // Each tab has its own pending flag. The focus is requested and not set here, because the new
    // tab's content comes only with the rebuild asked for above.
    if (focused) {
        if (tab == Preview_Tab::Task) app.views.preview_focus_pending = true;
        else app.views.reference.focus_pending = true;
    }
    return true;
}

bool shortcut_show_task(ui::Context* ctx, App_State& app) { return shortcut_show_tab(ctx, app, Preview_Tab::Task, true); }
bool shortcut_show_reference(ui::Context* ctx, App_State& app) {
    return shortcut_show_tab(ctx, app, Preview_Tab::Reference, true);
}

// Checks neither the view nor overlays; the key's handler does that before calling. A new caller
// has to bring its own guard.
void board_group_toggle(App_State& app) {
    Board& board = app.views.board;
    board.group = board.group == Board_Group::Status ? Board_Group::Readiness : Board_Group::Status;
    if (app.views.moves.paints != 0) app.views.moves.armed = true;
    board_focus_reset(app);
    app.shell.rebuild = true;
    preferences_save(app);
}

bool shortcut_group_readiness(ui::Context* ctx, App_State& app) {
    if (app.views.view_mode != View_Mode::Board || blocked(ctx)) return false;
    board_group_toggle(app);
    return true;
}

// The guard leaves only two views, so anything but Home here is Timeline and goes back to Home.
// Unlike view_show, this returns what view_mode_set reports.
bool shortcut_timeline_toggle(ui::Context* ctx, App_State& app) {
    if (!home_or_timeline(app) || blocked(ctx)) return false;
    return view_mode_set(app, app.views.view_mode == View_Mode::Home ? View_Mode::Timeline : View_Mode::Home);
}

// Moves the end of the shown span by `days`, so -1 asks for the day before the present end. The
// key is taken even when timeline_end_set reports no change; only the rebuild is spared then. The
// shift is not saved, while the zoom is.
bool timeline_shift(ui::Context* ctx, App_State& app, int64_t days) {
    if (app.views.view_mode != View_Mode::Timeline || blocked(ctx)) return false;
    if (timeline_end_set(app.overview.timeline, app.overview.timeline.end + days)) app.shell.rebuild = true;
    return true;
}

bool shortcut_timeline_earlier(ui::Context* ctx, App_State& app) { return timeline_shift(ctx, app, -1); }
bool shortcut_timeline_later(ui::Context* ctx, App_State& app) { return timeline_shift(ctx, app, 1); }

// A direction of 1 zooms out and -1 zooms in. If the step gives the same zoom again, nothing is
// rebuilt or saved, but the key is still taken.
bool timeline_zoom(ui::Context* ctx, App_State& app, int direction) {
    if (app.views.view_mode != View_Mode::Timeline || blocked(ctx)) return false;
    // A reference, so the assignment below changes the application state itself.
    Timeline_Zoom& zoom = app.overview.timeline.zoom;
    const Timeline_Zoom next = timeline_zoom_step(zoom, direction);
    if (next != zoom) {
        zoom = next;
        app.shell.rebuild = true;
        preferences_save(app);
    }
    return true;
}

bool shortcut_timeline_zoom_out(ui::Context* ctx, App_State& app) { return timeline_zoom(ctx, app, 1); }
bool shortcut_timeline_zoom_in(ui::Context* ctx, App_State& app) { return timeline_zoom(ctx, app, -1); }

// Tries the plan, then a focused task row, then the selected tasks. The row comes before the text
// test, so text left selected elsewhere does not stop a copy from the list. In the Plan view
// plan_text stands last in its condition, so it runs only once the guards have passed.
bool shortcut_copy_task(ui::Context* ctx, App_State& app) {
    // The Plan view copies its plan first, and the selected tasks only when the plan has none.
    if (app.views.view_mode == View_Mode::Plan && !overlay_open(ctx) && !caret_active(ctx) && plan_text(app, ctx))
        return true;
    if (task_row_focused(ctx, app)) {
        copy(ctx, app, Handoff_Kind::Task_List);
        return true;
    }
    const ui::Rich_Selection& rich = ctx->rich_selection;
    // Equal ends mean nothing is marked: anchor 5 and focus 5 do not count as selected text, 5 and
    // 9 do. With real text selected the handler declines below, which leaves the key to the text.
    const bool text_selected = rich.id != 0 && rich.anchor != rich.focus;
    if (overlay_open(ctx) || text_selected || caret_active(ctx) || home_or_timeline(app)) return false;
    copy(ctx, app, Handoff_Kind::Task_List);
    return true;
}

// Looser than shortcut_copy_task: neither an open overlay nor selected text holds these copies
// back.
bool copy_other(ui::Context* ctx, App_State& app, Handoff_Kind kind) {
    if (caret_active(ctx) || home_or_timeline(app)) return false;
    copy(ctx, app, kind);
    return true;
}

bool shortcut_copy_start_command(ui::Context* ctx, App_State& app) { return copy_other(ctx, app, Handoff_Kind::Start_Command); }
bool shortcut_copy_prompt(ui::Context* ctx, App_State& app) { return copy_other(ctx, app, Handoff_Kind::Prompt); }
bool shortcut_copy_full_task(ui::Context* ctx, App_State& app) { return copy_other(ctx, app, Handoff_Kind::Full_Task); }

bool shortcut_select_all(ui::Context* ctx, App_State& app) {
    // The board holds no text to select: there the keys select the cards wherever its focus
    // lies (a header, a strip, the archive line), as the menu command does.
    const bool board = app.views.view_mode == View_Mode::Board && !overlay_open(ctx) && !caret_active(ctx);
    // Outside the board a task row must hold the focus; otherwise the key goes on and can still
    // select text.
    if (!board && !task_row_focused(ctx, app)) return false;
    selection_select_all(app);
    app.shell.rebuild = true;
    return true;
}

// Works from a text field or an overlay as well. The flags of the other dialogs are lowered before
// settings_show raises its own.
bool shortcut_settings(ui::Context*, App_State& app) {
    app.shell.picker.palette.open = false;
    app.shell.about.open = false;
    app.shell.shortcut_sheet_open = false;
    settings_show(app);
    app.shell.rebuild = true;
    return true;
}

// ---- binding, navigation, focus ----

namespace {

// The one callback behind all bound chords: `user` is the Shortcut_Target given at binding, and
// the handler is looked up by its id on each press. A row without a handler returns false.
bool shortcut_target_run(ui::Context* ctx, ui::Element*, void* user) {
    const auto* target = static_cast<const Shortcut_Target*>(user);
    const Shortcut_Handler handler = shortcut_entry(target->id).handler;
    return handler && handler(ctx, *target->state);
}

// Climbs from the focused element through its parents, so the ancestor itself counts as well as
// anything inside it. An id of 0 or a focus without an element gives false.
bool within(ui::Context* ctx, uint64_t ancestor) {
    if (ancestor == 0) return false;
    for (ui::Element* e = ui::context_element(ctx, ctx->focused_id); e; e = e->parent)
        if (e->id == ancestor) return true;
    return false;
}

}  // namespace

void shortcuts_bind(ui::Context* ctx, App_State& app) {
    // Binds once per context. Any shortcut already in the context, whoever bound it, makes this
    // return, so nothing else may bind before it.
    if (!ctx->shortcuts.empty()) return;
    for (const Shortcut_Entry& row : shortcut_table()) {
        if (row.id == Shortcut_Id::None || !row.handler) continue;
        // The context keeps this address, and all chords of the row share it. `app` must therefore
        // stay in place for as long as the context can run shortcuts.
        Shortcut_Target& target = app.shell.shortcut_targets[size_t(row.id)];
        target = {&app, row.id};
        for (const ui::Key_Chord& chord : shortcut_chords(row.chords)) ui::context_bind_shortcut(ctx, chord, shortcut_target_run, &target);
    }
}

bool preview_has_focus(ui::Context* ctx, const App_State& app) { return within(ctx, app.views.preview_pane); }

// The focus must be on the row or card itself: the names are compared exactly and parents are not
// searched, so a focused control inside a row does not count.
bool task_row_focused(ui::Context* ctx, const App_State& app) {
    if (home_or_timeline(app) || overlay_open(ctx)) return false;
    const ui::Element* focused = ui::context_element(ctx, ctx->focused_id);
    // The board draws its cards itself; they are its task rows.
    return focused && (focused->struct_name == "Task_Row" || focused->struct_name == "Board_Card");
}

void list_refocus(App_State& app) {
    if (app.views.view_mode == View_Mode::Board) {
        board_focus_reset(app);
    } else {
        app.views.focus_pane = Focus_Pane::Tasks;
        app.views.reveal_selection = true;
        // Withdraws a focus request still waiting for the preview; left set, it would compete with
        // the list for the focus in the next build.
        app.views.preview_focus_pending = false;
    }
    app.shell.rebuild = true;
}

}  // namespace varnel
