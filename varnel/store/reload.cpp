// varnel/store/reload.cpp: the reload of the projects and the restore of the selection across it.
// What it remembers is small: one name, one label, a list of paths and the old traces.
#include "varnel/store/reload.h"

#include "varnel/app_state.h"
#include "varnel/store/connections.h"
#include "varnel/overview/dashboard.h"
#include "varnel/store/discovery.h"
#include "varnel/views/moves.h"
#include "varnel/shell/project_memory.h"
#include "varnel/views/reference.h"
#include "varnel/store/selection.h"
#include "varnel/store/watch.h"

namespace varnel {

namespace {

struct Place {
    bool has_project = false;
    std::string project;  // the selected project's name
    std::string task;     // the selected task's label; empty for none
};

Place place_of(const App_State& app) {
    Place place;
    const Project* project = selected_project_of(app.store);
    if (!project) return place;
    place.has_project = true;
    place.project = project->name;
    if (const Task* task = selected_task_of(app.store)) place.task = task->label;
    return place;
}

}  // namespace

int64_t project_to_select(const Snapshot& snapshot, std::string_view name) {
    const auto& projects = snapshot.projects;
    if (!name.empty())
        for (size_t p = 0; p < projects.size(); p++)
            if (projects[p].name == name) return int64_t(p);
    for (size_t p = 0; p < projects.size(); p++)
        for (const Task& task : projects[p].tasks)
            if (!status_is_closed(task.fields.status)) return int64_t(p);
    return projects.empty() ? -1 : 0;
}

void snapshot_replace(App_State& app, Snapshot snapshot) {
    markdown_reset(&app.views.reader);
    markdown_reset(&app.views.board.reader);
    destroy_snapshot(&app.store.snapshot);
    app.store.snapshot = std::move(snapshot);
    app.store.search.results_valid = false;
    connections_build(&app.store.connections, app.store.snapshot);
    home_index_build(&app.overview.home, app);
    reference_reload(app);
}

void reload_projects(App_State& app) {
    // Remember the place.
    const Place before = place_of(app);
    if (before.has_project && !before.task.empty()) remember_project_task(app, before.project, before.task);
    const bool had_selection = !app.store.selection.empty();
    const std::vector<std::string> paths = selection_paths(app);

    // The old traces for the animation; while hidden, the first reload's are held.
    std::vector<Task_Trace> old_traces;
    bool traced = false;
    if (!app.views.moves.skip_next) {
        if (app.views.moves.hidden) {
            if (!app.views.moves.held) {
                app.views.moves.baseline = task_traces(app.store.snapshot);
                app.views.moves.held = true;
            }
        } else {
            old_traces = task_traces(app.store.snapshot);
            traced = true;
        }
    }

    // Discover again; tasks whose files did not change are taken over unread, and so are
    // whole projects whose folders reported nothing since the last reload.
    const Watch_Changes changes = watch_changes_take(app);
    Store_State& store = app.store;
    if (store.incremental && !changes.all) {
        const auto keep = [&](const std::string& path, size_t root) {
            return !changes.roots.contains(root) && !changes.projects.contains(path);
        };
        snapshot_replace(app, discover_roots_again(store.discovery_roots, store.tasks_folder, &store.task_reuse,
                                                   &store.snapshot, keep));
    } else {
        task_reuse_keep(&store.task_reuse, &store.snapshot);
        snapshot_replace(app, discover_roots(store.discovery_roots, store.tasks_folder, &store.task_reuse, store.incremental));
    }

    // The project by name, the task by label.
    app.store.selected_project = project_to_select(app.store.snapshot, before.project);
    app.store.selected_task = app.store.selected_project >= 0 ? project_task_restore(app, app.store.selected_project) : 0;

    // The multi-selection by path.
    if (had_selection || !paths.empty()) selection_restore(app, paths);

    // The animation.
    const Place after = place_of(app);
    const bool same_project = before.has_project == after.has_project && before.project == after.project;
    const bool own_edit = app.views.moves.own_edit;
    app.views.moves.own_edit = false;
    if (app.views.moves.skip_next) {
        app.views.moves.skip_next = false;
    } else if (!app.views.moves.hidden && same_project && traced) {
        moves_apply_changes(app, task_changes_compare(old_traces, app.store.snapshot), own_edit);
    }

    // The preview follows the place.
    if (!same_project) {
        preview_restore_prepare(app);
    } else if (after.task != before.task) {
        if (!after.task.empty()) remember_project_task(app, after.project, after.task);
        preview_scroll_forget(app);
    }
}

}  // namespace varnel
