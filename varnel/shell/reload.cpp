// varnel/shell/reload.cpp: installing a snapshot with what derives from it, and the whole reload.
#include "varnel/shell/reload.h"

#include <mutex>

#include "varnel/app_state.h"
#include "varnel/overview/dashboard.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/reload.h"
#include "varnel/views/preview.h"
#include "varnel/views/reference.h"
#include "varnel/views/reload_view.h"
#include "varnel/views/select.h"
#include "varnel/views/task_list_model.h"

namespace varnel {

namespace {

// Before the store installs a snapshot: the readers let go of the old task texts.
// A reader's lent body is the text of a task in the snapshot, or of one a write just replaced
// (Write_Back::displaced): the reader takes it before the snapshot lets it go.
void lent_keep(App_State& app, Reader* reader) {
    if (!reader->lent) return;
    const auto keep = [&](std::vector<Task>& tasks) {
        for (Task& task : tasks)
            if (markdown_keep_lent(reader, &task.text)) return true;
        return false;
    };
    for (Project& project : app.store.snapshot.projects)
        if (keep(project.tasks) || keep(project.archived)) return;
    keep(app.queued.writes.displaced);
}

void snapshot_leave(App_State& app) {
    lent_keep(app, &app.views.reader);
    lent_keep(app, &app.views.board.reader);
    markdown_reset(&app.views.reader);
    markdown_reset(&app.views.board.reader);
}

// After it: the Home index (from the discovery workers' parts when there are) and the open
// reference.
void snapshot_follow(App_State& app, const std::vector<Home_Part>* home_parts) {
    home_index_build(&app.overview.home, app, home_parts);
    reference_reload(app);
}

// Before a reload: the selected task is remembered as its project's.
void place_remember(App_State& app) {
    const Reload_Place before = reload_place(app.store);
    if (before.has_project && !before.task.empty()) remember_project_task(app, before.project, before.task);
}

// After the store's step: the project's remembered task comes back, and the multi-selection.
void place_restore(App_State& app, Reload_Result* result) {
    const int64_t project = app.store.selected_project;
    // Outside Home and the Timeline the title's counts gather the List's model of the new
    // snapshot in the next build anyway: gathered now, it gives the order the task is found in.
    if (project >= 0 && app.views.view_mode != View_Mode::Home && app.views.view_mode != View_Mode::Timeline)
        list_model_update(app);
    reload_place_restore(app.store, project >= 0 ? project_task_restore(app, project) : 0, result);
}

// The start's first frame reads the List model of the project the start selects and, in the
// List, the selected task's parsed body and relation rows: made where the start's snapshot is
// installed, on discovery's own thread while the window is made beside it (which touches neither
// the store nor the views), instead of in the first frame. The project is start_selection's, so
// it selects it again and finds the model, the frame the rest, current.
void first_frame_ahead(App_State& app) {
    const View_Mode view = app.views.view_mode;
    if (view == View_Mode::Home || view == View_Mode::Timeline) return;
    const int64_t chosen = project_to_select(app.store.snapshot, app.settings.restored_project);
    if (chosen < 0) return;
    app.store.selected_project = chosen;
    list_model_update(app);
    if (view == View_Mode::List) preview_prepare(app, chosen, project_task_restore(app, chosen));
}

}  // namespace

void snapshot_replace(App_State& app, Snapshot snapshot) {
    snapshot_leave(app);
    snapshot_install(app.store, std::move(snapshot));
    snapshot_follow(app, nullptr);
}

void snapshot_discover(App_State& app, const std::function<void()>& beside) {
    snapshot_leave(app);
    std::mutex lock;
    std::vector<std::pair<size_t, Home_Part>> made;
    const bool whole = snapshot_discover(app.store, beside, [&](size_t p, const Project& project) {
        Home_Part part = home_index_part(project);
        const std::lock_guard<std::mutex> hold(lock);
        made.emplace_back(p, std::move(part));
    });
    if (!whole) {
        snapshot_follow(app, nullptr);
    } else {
        std::vector<Home_Part> home_parts(app.store.snapshot.projects.size());
        for (auto& [p, part] : made) home_parts[p] = std::move(part);
        snapshot_follow(app, &home_parts);
    }
    first_frame_ahead(app);
}

void reload_projects(App_State& app, Reload_Cause cause) {
    if (cause == Reload_Cause::Own_Edit) app.views.moves.own_edit = true;
    if (cause == Reload_Cause::Discovery_Changed) app.views.moves.skip_next = true;
    const Reload_Trace trace = reload_trace_wanted(app);
    place_remember(app);
    snapshot_leave(app);
    Reload_Result result = reload_store(app.store, app.queued.writes, trace);
    snapshot_follow(app, nullptr);
    place_restore(app, &result);
    reload_view_apply(app, result);
}

void reload_in_memory(App_State& app, const std::function<void(Snapshot*)>& change) {
    const Reload_Trace trace = reload_trace_in_memory(app);
    place_remember(app);
    snapshot_leave(app);
    Reload_Result result = reload_store_in_memory(app.store, trace, change);
    snapshot_follow(app, nullptr);
    place_restore(app, &result);
    reload_view_apply_in_memory(app, result);
}

}  // namespace varnel
