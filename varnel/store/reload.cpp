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

namespace varnel {

namespace {

struct Place {
    bool has_project = false;
    std::string project;  // the selected project's name
    std::string task;     // the selected task's label; empty for none
};

Place place_of(const App_State& app) {
    Place place;
    const int64_t p = app.selected_project;
    if (p < 0 || p >= int64_t(app.snapshot.projects.size())) return place;
    const Project& project = app.snapshot.projects[size_t(p)];
    place.has_project = true;
    place.project = project.name;
    if (app.selected_task >= 0 && app.selected_task < int64_t(project.tasks.size()))
        place.task = project.tasks[size_t(app.selected_task)].label;
    return place;
}

int64_t project_to_select(const App_State& app, const Place& before) {
    const auto& projects = app.snapshot.projects;
    if (before.has_project)
        for (size_t p = 0; p < projects.size(); p++)
            if (projects[p].name == before.project) return int64_t(p);
    for (size_t p = 0; p < projects.size(); p++)
        for (const Task& task : projects[p].tasks)
            if (!status_is_closed(task.fields.status)) return int64_t(p);
    return projects.empty() ? -1 : 0;
}

}  // namespace

void reload_projects(App_State& app) {
    // 1. Remember the place.
    const Place before = place_of(app);
    if (before.has_project && !before.task.empty()) remember_project_task(app, before.project, before.task);
    const bool had_selection = !app.selection.empty();
    const std::vector<std::string> paths = selection_paths(app);

    // 2. The old traces for the animation; while hidden, the first reload's are held.
    std::vector<Task_Trace> old_traces;
    bool traced = false;
    if (!app.moves.skip_next) {
        if (app.moves.hidden) {
            if (!app.moves.held) {
                app.moves.baseline = task_traces(app.snapshot);
                app.moves.held = true;
            }
        } else {
            old_traces = task_traces(app.snapshot);
            traced = true;
        }
    }

    // 3.-4. The old snapshot goes; discover again.
    task_reuse_keep(&app.task_reuse, &app.snapshot);
    destroy_snapshot(&app.snapshot);
    markdown_reset(&app.reader);
    markdown_reset(&app.board.reader);
    app.snapshot = discover_roots(app.discovery_roots, app.tasks_folder, &app.task_reuse);

    // 5.-7. What is derived from the snapshot.
    app.search.results_valid = false;
    connections_build(&app.connections, app);
    home_index_build(&app.home, app);
    reference_reload(app);

    // 8.-9. The project by name, the task by label.
    app.selected_project = project_to_select(app, before);
    app.selected_task = app.selected_project >= 0 ? project_task_restore(app, app.selected_project) : 0;

    // 10. The multi-selection by path.
    if (had_selection || !paths.empty()) selection_restore(app, paths);

    // 11. The animation.
    const Place after = place_of(app);
    const bool same_project = before.has_project == after.has_project && before.project == after.project;
    const bool own_edit = app.moves.own_edit;
    app.moves.own_edit = false;
    if (app.moves.skip_next) {
        app.moves.skip_next = false;
    } else if (!app.moves.hidden && same_project && traced) {
        moves_apply_changes(app, task_changes_compare(old_traces, app.snapshot), own_edit);
    }

    // 12. The preview follows the place.
    if (!same_project) {
        preview_restore_prepare(app);
    } else if (after.task != before.task) {
        if (!after.task.empty()) remember_project_task(app, after.project, after.task);
        preview_scroll_forget(app);
    }
}

}  // namespace varnel
