// varnel/views/search_choice.cpp: a chosen search result applied to the selection, the view
// mode, the reader's highlight, the reference pane and the board's task dialog.
#include "varnel/views/search_choice.h"

#include "varnel/app_state.h"
#include "varnel/views/board.h"
#include "varnel/views/reference.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace varnel {

void search_highlight_clear(App_State& app) {
    Task_Search& s = app.store.search;
    if (s.highlight_path.empty() && s.highlight_query.empty()) return;
    const std::string& path = s.highlight_path;
    bool on_screen = (!app.views.reference.path.empty() && path == app.views.reference.path) ||
                     (!app.views.board.open_path.empty() && path == app.views.board.open_path);
    const bool reference_shown = !app.views.reference.path.empty() && app.views.preview_tab == Preview_Tab::Reference;
    // While the Reference tab shows, the selected task's own text is not on screen, so the
    // selection counts only when that tab is not showing.
    if (!on_screen && !reference_shown)
        if (const Task* selected = selected_task_of(app.store)) on_screen = selected->path == path;
    if (on_screen) return;
    s.highlight_path.clear();
    s.highlight_query.clear();
    s.reveal_frames = 0;
}

void search_choose(App_State& app, const Search_Result& result, std::string_view query, int64_t viewport_width) {
    // The result holds indices into the snapshot; one that no longer leads to a task is ignored.
    const Task* task = snapshot_task(app.store.snapshot, result.project, result.task);
    if (!task) return;
    const std::string path = task->path;
    const bool closed = status_is_closed(task->fields.status);
    // Must come before select_task, which looks the index up in the selected project.
    select_project(app, result.project);
    // Home and Timeline are left for the List; a project opened in the Board stays there.
    if (app.views.view_mode == View_Mode::Home || app.views.view_mode == View_Mode::Timeline) view_mode_set(app, View_Mode::List);
    app.store.search.highlight_path = path;
    app.store.search.highlight_query = query;
    app.store.search.reveal_frames = search_reveal_frames;
    // A closed task is not selected but opened, as a reference or in the dialog. For an open one
    // the reference is closed here because select_task returns early, without closing it, when the
    // task is selected already.
    if (!closed) {
        reference_close(app);
        if (!app.store.selection.empty()) {
            app.store.selection.clear();
            app.shell.rebuild = true;
        }
        select_task(app, result.task);
    }
    // The reader is used when the pane has room and the Board is not showing; otherwise the task
    // opens in the board's dialog.
    if (app.views.view_mode != View_Mode::Board && viewport_width >= pick_narrow_width) {
        if (closed)
            reference_open(app, path, app.store.snapshot.projects[size_t(result.project)].path);
        else
            app.store.search.refocus = true;
    } else {
        board_open(app, app.store.snapshot.projects[size_t(result.project)].tasks[size_t(result.task)]);
    }
    app.shell.rebuild = true;
}

void search_closed(App_State& app, std::string_view query) {
    app.store.search.last_query = query;
    // Set by search_choose for an open task shown in the reader, and taken once here, when the
    // palette has gone. A closed task needs no such step, since reference_open asks for the focus
    // itself.
    if (app.store.search.refocus) {
        app.store.search.refocus = false;
        if (app.views.view_mode == View_Mode::Board) {
            board_focus_reset(app);
        } else {
            app.views.focus_pane = Focus_Pane::Tasks;
            app.views.reveal_selection = true;
            if (!app.views.reference.path.empty() && app.views.preview_tab == Preview_Tab::Reference)
                app.views.reference.focus_pending = true;
            else
                app.views.preview_focus_pending = true;
        }
    }
    app.shell.rebuild = true;
}

}  // namespace varnel
