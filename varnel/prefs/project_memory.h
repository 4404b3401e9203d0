// varnel/prefs/project_memory.h: what the application remembers per project (the last task, the
// preview's scroll offset, the folded closed group, collapsed board columns, the filter, the
// sort and the goal) and the recent projects. Projects are remembered by name and tasks by
// label, so the memory survives reloads and reordering. Selecting a project or a task, which
// reads and writes this memory, is views/select.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/store/filter.h"
#include "varnel/store/goals.h"

namespace varnel {

struct App_State;
struct Project;

struct Project_Task_Selection {
    std::string project;  // the project's name: the key of the entry
    std::string task;     // label of the last task selected in it
    double scroll_y = 0;  // the preview's scroll offset for that task
    bool closed_folded = false;
    std::vector<std::string> collapsed;  // keys of collapsed board columns
    Task_Filter filter;
    std::string sort;  // the stored sort word; empty: board order
    bool sort_descending = false;
    int64_t goal = 0;  // id of the goal task the list is narrowed to; 0: none
};

constexpr size_t recent_projects_max = 32;

// The project's entry, appended empty when missing. The pointer stays valid until the next
// append to project_tasks.
Project_Task_Selection* project_selection(App_State& app, std::string_view project_name);
// The project's entry, or none.
const Project_Task_Selection* project_selection_find(const App_State& app, std::string_view project_name);

// Records the label as the project's task (resetting its scroll offset when it changed);
// nothing when either text is empty.
void remember_project_task(App_State& app, std::string_view project_name, std::string_view task_label);

// The project's remembered sort; descending only for a sort other than Board_Order.
Project_Sort project_task_sort(const App_State& app, std::string_view project_name);

// The view of a project: its remembered goal in view and its filter applied.
Task_View task_view(const App_State& app, int64_t project);

// The selected project's rows with its remembered fold state; empty without a project.
std::vector<int64_t> selected_list_order(const App_State& app);

// The goal id the project's list is narrowed to, when that goal's own task still exists; 0
// otherwise.
int64_t project_goal(const App_State& app, int64_t project);

// Moves the name to the front of the recent projects (appends while the settings are read),
// keeping at most 32 names and none twice.
void remember_recent_project(App_State& app, std::string_view name, bool append);

void destroy_project_tasks(App_State& app);

}  // namespace varnel
