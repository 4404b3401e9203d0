// varnel/store/reload.cpp: the reload of the projects and the restore of the selection across it.
// What it remembers is small: one name, one label, a list of paths and the old traces.
#include "varnel/store/reload.h"

#include <unordered_set>

#include "varnel/app_state.h"
#include "varnel/store/connections.h"
#include "varnel/overview/dashboard.h"
#include "varnel/store/discovery.h"
#include "varnel/views/moves.h"
#include "varnel/shell/project_memory.h"
#include "varnel/views/reference.h"
#include "varnel/store/selection.h"
#include "varnel/store/task_write_queue.h"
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

// The move detection after reports of a few project folders alone: only those projects are
// traced and compared. Every other project is taken over as it was, so each of its old traces
// finds its own path unchanged and none is left to match a rename: leaving them out on both
// sides gives the same change list, in the same order.
struct Narrow_Moves {
    bool on = false;
    std::vector<std::string> old_paths;          // every project before, in order
    std::unordered_set<std::string> taken_over;  // by the discovery, as it chose them
};

std::vector<Task_Trace> reported_traces(const Snapshot& snapshot, const Watch_Changes& changes) {
    std::vector<Task_Trace> traces;
    for (const Project& project : snapshot.projects)
        if (changes.projects.contains(project.path))
            for (const Task& task : project.tasks)
                traces.push_back({task.path, project.name, task.fields.status, task.fields.id});
    return traces;
}

// Whether every project left out before was taken over: else the narrow list is not the whole one.
bool narrow_holds(const Narrow_Moves& narrow, const Watch_Changes& changes) {
    for (const std::string& path : narrow.old_paths)
        if (!changes.projects.contains(path) && !narrow.taken_over.contains(path)) return false;
    return true;
}

// Compares the old traces with the projects not taken over and applies the list; the projects
// are lent to a snapshot of their own for the comparison and its marks, then put back.
void apply_narrow_moves(App_State& app, const std::vector<Task_Trace>& old_traces, const Narrow_Moves& narrow,
                        bool own_edit) {
    std::vector<Project>& projects = app.store.snapshot.projects;
    Snapshot part;
    std::vector<size_t> lent;
    for (size_t p = 0; p < projects.size(); p++)
        if (!narrow.taken_over.contains(projects[p].path)) {
            lent.push_back(p);
            part.projects.push_back(std::move(projects[p]));
        }
    moves_apply_changes(app, task_changes_compare(old_traces, part), own_edit);
    for (size_t i = 0; i < lent.size(); i++) projects[lent[i]] = std::move(part.projects[i]);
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
    app.store.snapshot_generation++;
    app.store.search.results_valid = false;
    connections_build(&app.store.connections, app.store.snapshot);
    home_index_build(&app.overview.home, app);
    reference_reload(app);
}

void reload_projects(App_State& app) {
    // A batch of the program's own writes still going on lands first: a discovery in its
    // middle would show its files half written.
    task_writes_wait(app);

    // Remember the place.
    const Place before = place_of(app);
    if (before.has_project && !before.task.empty()) remember_project_task(app, before.project, before.task);
    const bool had_selection = !app.store.selection.empty();
    const std::vector<std::string> paths = selection_paths(app);

    // What changed since the last reload: the projects to discover again.
    const Watch_Changes changes = watch_changes_take(app);
    Store_State& store = app.store;
    const bool again = store.incremental && !changes.all;

    // The old traces for the animation; while hidden, the first reload's are held.
    std::vector<Task_Trace> old_traces;
    bool traced = false;
    Narrow_Moves narrow;
    if (!app.views.moves.skip_next) {
        if (app.views.moves.hidden) {
            if (!app.views.moves.held) {
                app.views.moves.baseline = task_traces(app.store.snapshot);
                app.views.moves.held = true;
            }
        } else if (again && changes.roots.empty() && changes.listings.empty()) {
            narrow.on = true;
            for (const Project& project : store.snapshot.projects) narrow.old_paths.push_back(project.path);
            old_traces = reported_traces(store.snapshot, changes);
            traced = true;
        } else {
            old_traces = task_traces(app.store.snapshot);
            traced = true;
        }
    }

    // Discover again; tasks whose files did not change are taken over unread, and so are
    // whole projects whose folders reported nothing since the last reload.
    if (again) {
        const auto keep = [&](const std::string& path, size_t root) {
            const bool kept = !changes.roots.contains(root) && !changes.projects.contains(path);
            if (kept && narrow.on) narrow.taken_over.insert(path);
            return kept;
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
    } else if (!app.views.moves.hidden && same_project && traced && narrow.on && narrow_holds(narrow, changes)) {
        apply_narrow_moves(app, old_traces, narrow, own_edit);
    } else if (!app.views.moves.hidden && same_project && traced && narrow.on) {
        // A project went without a report, so its old traces were not taken: the view slides
        // in whole, as after a change too large to show card by card.
        if (app.views.moves.paints != 0) {
            app.views.scene_from = app.views.view_mode;
            app.views.scene_pending = true;
        }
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

void reload_in_memory(App_State& app, const std::function<void(Snapshot*)>& change) {
    // Remember the place and the old traces, as a reload does.
    const Place before = place_of(app);
    if (before.has_project && !before.task.empty()) remember_project_task(app, before.project, before.task);
    const bool had_selection = !app.store.selection.empty();
    const std::vector<std::string> paths = selection_paths(app);
    Moves& moves = app.views.moves;
    std::vector<Task_Trace> old_traces;
    if (!moves.hidden) {
        old_traces = task_traces(app.store.snapshot);
    } else if (!moves.held) {
        moves.baseline = task_traces(app.store.snapshot);
        moves.held = true;
    }

    // The change, on the snapshot itself: it is taken out and put back whole.
    Snapshot snapshot = std::move(app.store.snapshot);
    change(&snapshot);
    snapshot_replace(app, std::move(snapshot));

    // The place by name, the multi-selection by path, the moves as the program's own.
    app.store.selected_project = project_to_select(app.store.snapshot, before.project);
    app.store.selected_task = app.store.selected_project >= 0 ? project_task_restore(app, app.store.selected_project) : 0;
    if (had_selection || !paths.empty()) selection_restore(app, paths);
    const Place after = place_of(app);
    const bool same_project = before.has_project == after.has_project && before.project == after.project;
    if (!moves.hidden && same_project) moves_apply_changes(app, task_changes_compare(old_traces, app.store.snapshot), true);
    if (!same_project) {
        preview_restore_prepare(app);
    } else if (after.task != before.task) {
        if (!after.task.empty()) remember_project_task(app, after.project, after.task);
        preview_scroll_forget(app);
    }
}

}  // namespace varnel
