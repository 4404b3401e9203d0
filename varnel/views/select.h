// varnel/views/select.h: the two operations through which every view changes the selection,
// select_project and select_task, with what they bring back from the project's memory: the
// task to select and the preview's scroll offset.
#pragma once
#include <cstdint>

namespace varnel {

struct App_State;

// The task to select when the project becomes selected: the remembered one among the tasks
// its list shows, else the first shown task, else -1.
int64_t project_task_restore(const App_State& app, int64_t project);

// Arms the preview pane to return to the selected project's remembered scroll offset.
void preview_restore_prepare(App_State& app);
// Forgets the selected project's scroll offset so the preview starts at the top.
void preview_scroll_forget(App_State& app);

// Selects a project: its remembered task comes back, the reference and the multi-selection
// close, the project becomes the most recent one and the settings are saved.
void select_project(App_State& app, int64_t project);

// Selects a task of the selected project (-1: none), narrowing the list to the task's goal or
// widening it, closing the reference, remembering the task and saving the settings.
void select_task(App_State& app, int64_t task);

}  // namespace varnel
