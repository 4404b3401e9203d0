// tests/varnel/shell/app_load.h: an application state over a folder, as start-up leaves it, and
// small look-ups by name and id for the tests of the procedures above the store.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/app_state.h"

namespace app_load {

// Makes `root` the only discovery root (a folder of projects unless `project`) and reloads.
void load(varnel::App_State& app, std::string_view root, bool project = false);

int64_t project_index(const varnel::App_State& app, std::string_view name);
// The first task of the project with this id; -1 when none.
int64_t task_index(const varnel::App_State& app, int64_t project, int64_t id);
// Selects the project and the task with this id the way the views do.
void select(varnel::App_State& app, std::string_view project, int64_t id);

// The ids of task indices of a project (-1 for an index out of range).
std::vector<int64_t> ids(const varnel::App_State& app, int64_t project, const std::vector<int64_t>& tasks);
// The ids that a list of references names.
std::vector<int64_t> ref_ids(const varnel::App_State& app, const std::vector<varnel::Task_Ref>& refs,
                             bool archived = false);

// The links of a task by project name and id.
const varnel::Task_Links& links(const varnel::App_State& app, std::string_view project, int64_t id);

}  // namespace app_load
