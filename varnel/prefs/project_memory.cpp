// varnel/prefs/project_memory.cpp: the per-project memory and the recent projects.
#include "varnel/prefs/project_memory.h"

#include <algorithm>

#include "varnel/app_state.h"
#include "varnel/prefs/text_fit.h"

namespace varnel {

// Keeps one entry per project name in app.settings.project_tasks and a recent-projects list, and
// answers questions about a project from them. Writers go through project_selection, which appends
// a missing entry, while the const readers use project_selection_find and fall back to defaults,
// so merely drawing a project adds nothing. Readers given a project id first look it up in the
// store's snapshot to get the name that keys the entry.
Project_Task_Selection* project_selection(App_State& app, std::string_view project_name) {
    for (auto& entry : app.settings.project_tasks)
        if (entry.project == project_name) return &entry;
    Project_Task_Selection& entry = app.settings.project_tasks.emplace_back();
    entry.project = project_name;
    return &entry;
}

const Project_Task_Selection* project_selection_find(const App_State& app, std::string_view project_name) {
    for (const auto& entry : app.settings.project_tasks)
        if (entry.project == project_name) return &entry;
    return nullptr;
}

void remember_project_task(App_State& app, std::string_view project_name, std::string_view task_label) {
    if (project_name.empty() || task_label.empty()) return;
    // A label past shown_text_limit (its title a file made megabytes long) is kept, compared
    // and saved as the head the views show: it is compared in every frame. The restore by label
    // (project_task_restore) compares the same head.
    Project_Task_Selection* entry = project_selection(app, project_name);
    // A short label is compared directly, without building a string. An equal label returns here,
    // so selecting the same task again keeps its scroll offset.
    if (task_label.size() > shown_text_limit ? entry->task == shown_text_string(task_label) : entry->task == task_label)
        return;
    entry->task = shown_text_string(task_label);
    entry->scroll_y = 0;
}


Project_Sort project_task_sort(const App_State& app, std::string_view project_name) {
    const Project_Task_Selection* entry = project_selection_find(app, project_name);
    if (!entry) return {};
    return project_sort_parse(entry->sort, entry->sort_descending);
}

Task_View task_view(const App_State& app, int64_t project) {
    const Project* found = snapshot_project(app.store.snapshot, project);
    if (!found) return {};
    const Project_Task_Selection* entry = project_selection_find(app, found->name);
    // Built once and alive until the program exits, unlike a temporary, which would die with the
    // return statement.
    static const Task_Filter no_filter;
    if (!entry) return task_view(app.store, project, no_filter, {}, 0);
    return task_view(app.store, project, entry->filter, project_sort_parse(entry->sort, entry->sort_descending),
                     entry->goal);
}

std::vector<int64_t> selected_list_order(const App_State& app) {
    const Project* project = selected_project_of(app.store);
    if (!project) return {};
    const Project_Task_Selection* entry = project_selection_find(app, project->name);
    // Without an entry the closed group counts as unfolded.
    return list_order(*project, entry && entry->closed_folded, task_view(app, app.store.selected_project));
}

int64_t project_goal(const App_State& app, int64_t project) {
    const Project* p = snapshot_project(app.store.snapshot, project);
    if (!p) return 0;
    const Project_Task_Selection* entry = project_selection_find(app, p->name);
    return entry ? existing_goal(*p, entry->goal) : 0;
}

void remember_recent_project(App_State& app, std::string_view name, bool append) {
    if (name.empty()) return;
    auto& recent = app.settings.recent_projects;
    if (recent.capacity() == 0) recent.reserve(8);
    auto found = std::find(recent.begin(), recent.end(), name);
    if (found != recent.end()) {
        if (append) return;
        // Moves one name and keeps the order of the rest: with A, B, C and the name C the list
        // becomes C, A, B.
        std::rotate(recent.begin(), found, found + 1);
        return;
    }
    // Names are read front first, so when the list is full an appended name is dropped, while a
    // newly used one pushes out the last.
    if (recent.size() >= recent_projects_max) {
        if (append) return;
        recent.pop_back();
    }
    if (append)
        recent.emplace_back(name);
    else
        recent.emplace(recent.begin(), name);
}



// Swapping with an empty vector releases the storage too, which clear() would keep; pointers to
// entries die here.
void destroy_project_tasks(App_State& app) { std::vector<Project_Task_Selection>().swap(app.settings.project_tasks); }



}  // namespace varnel
