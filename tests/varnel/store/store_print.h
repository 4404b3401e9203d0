// tests/varnel/store/store_print.h: the task store's records as JSON values, for store_dump and the
// golden tests. One function a record kind; the keys are the records' field names.
#pragma once
#include "base/json.h"
#include "varnel/store/task.h"

namespace store_print {

// The fourteen header keys in their fixed order.
base::Json_Value task_fields(const varnel::Task_Fields& fields);

// "fields", "label", "name", "body" and "error" of a task: what reading one file gives,
// without the parts that depend on where the file lies (path) or repeat it (text).
base::Json_Value task(const varnel::Task& task);

// A task as discovery lists it: "fields", "label", "name", "goal", "is_goal" and "error".
base::Json_Value listed_task(const varnel::Task& task);

// "name", "path", "error", "statuses", "tasks_folder_found", "tasks" and "archived".
base::Json_Value project(const varnel::Project& project);

// "root", "tasks_folder", "projects" and "error".
base::Json_Value snapshot(const varnel::Snapshot& snapshot);

// The layout every dump is printed in: two spaces a level, a newline at the end.
std::string print(const base::Json_Value& value);

}  // namespace store_print
