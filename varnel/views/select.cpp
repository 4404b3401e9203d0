// varnel/views/select.cpp: selecting a project or a task, and the preview's remembered offset.
#include "varnel/views/select.h"

#include <vector>

#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/views/board.h"
#include "varnel/views/reference.h"
#include "varnel/views/task_list_model.h"
#include "varnel/views/view.h"

namespace varnel {

// Gives the task's index in the project: the remembered task if it is still listed, else the first
// row, or -1 when the project is missing or lists nothing.
int64_t project_task_restore(const App_State& app, int64_t project) {
    const Project* found = snapshot_project(app.store.snapshot, project);
    if (!found) return -1;
    const Project& p = *found;
    const Project_Task_Selection* entry = project_selection_find(app, p.name);
    // While the closed rows are folded they are not candidates, so a remembered task among them
    // gives way to the first open row.
    const bool folded = entry && entry->closed_folded;
    // The List's model of the project as the application stands holds the list order already:
    // its open rows, then its recently closed ones (list_order over the same view).
    std::vector<int64_t> rows;
    const List_Model* model = list_model_find(app);
    // The model may belong to another project, as it does while select_project is moving to a new
    // one; its rows are indices and would then point at the wrong tasks.
    if (model && model->key.project == project) {
        rows.reserve(model->open.size() + (folded ? 0 : model->closed.size()));
        rows = model->open;
        if (!folded) rows.insert(rows.end(), model->closed.begin(), model->closed.end());
    } else {
        rows = list_order(p, folded, task_view(app, project));
    }
    if (rows.empty()) return -1;
    // Matched on the label as shown, not on an index. If two tasks show the same label, the first
    // in list order wins.
    if (entry && !entry->task.empty())
        for (int64_t t : rows)
            if (shown_text_string(p.tasks[size_t(t)].label) == entry->task) return t;  // as remembered
    return rows.front();
}

void preview_restore_prepare(App_State& app) {
    const Project* project = selected_project_of(app.store);
    const Project_Task_Selection* entry = project ? project_selection_find(app, project->name) : nullptr;
    // No entry, or an offset that is not positive, means the top.
    app.views.preview_restore_y = entry && entry->scroll_y > 0 ? entry->scroll_y : 0;
    app.views.preview_restore_pending = true;
}

void preview_scroll_forget(App_State& app) {
    // The remembered offset is cleared along with the pending one, or the old task's place would
    // come back with the next preview_restore_prepare.
    if (const Project* project = selected_project_of(app.store))
        for (auto& entry : app.settings.project_tasks)
            if (entry.project == project->name) entry.scroll_y = 0;
    app.views.preview_restore_y = 0;
    app.views.preview_restore_pending = true;
}

void select_project(App_State& app, int64_t project) {
    const Project* chosen = snapshot_project(app.store.snapshot, project);
    if (!chosen || project == app.store.selected_project) return;
    set_status(app, "");
    reference_close(app);
    // Has to run before selected_project changes: it files the old task under the old project's
    // name.
    if (const Task* task = selected_task_of(app.store)) remember_project_task(app, selected_project_of(app.store)->name, task->label);
    if (!app.store.selection.empty()) {
        app.store.selection.clear();
        app.shell.rebuild = true;
    }
    app.store.selected_project = project;
    app.store.selected_task = project_task_restore(app, project);
    remember_recent_project(app, chosen->name, false);
    // Reads the selected project, so it comes after the new one is set.
    preview_restore_prepare(app);
    app.views.preview_focus_pending = true;
    app.shell.rebuild = true;
    preferences_save(app);
}

void select_task(App_State& app, int64_t task) {
    const Project* project = selected_project_of(app.store);
    if (!project) return;
    // Done before the test for an unchanged task, so choosing the selected task again can still
    // switch the view to that task's goal.
    if (const Task* chosen = project_task(*project, task)) {
        const int64_t goal = existing_goal(*project, chosen->goal);
        if (goal != project_goal(app, app.store.selected_project)) goal_set(app, goal);
    }
    if (task == app.store.selected_task) return;
    reference_close(app);
    // Any negative index is stored as -1, the value for no task.
    app.store.selected_task = task < 0 ? -1 : task;
    if (const Task* selected = selected_task_of(app.store)) remember_project_task(app, project->name, selected->label);
    // A newly selected task starts at the top, unlike a project change, which returns to the
    // remembered offset.
    preview_scroll_forget(app);
    app.views.preview_focus_pending = true;
    app.shell.rebuild = true;
    preferences_save(app);
}

}  // namespace varnel
