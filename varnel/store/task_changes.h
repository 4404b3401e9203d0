// varnel/store/task_changes.h: what changed between two snapshots: each live task's trace taken
// before a reload, and the traces compared with the snapshot after it. Tasks are followed by
// their file path, then by project and id across a rename.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct Project;
struct Snapshot;
struct Task;

// What is remembered of one task across a reload.
struct Task_Trace {
    std::string path;
    std::string project;  // the project's name
    std::string status;
    int64_t id = 0;
};

struct Task_Rename {
    std::string_view from;  // the old path
    std::string_view to;    // the new path
};

// The result of comparing traces with a new snapshot. The texts refer to the traces and to
// the snapshot's tasks: use the changes before either goes.
struct Task_Changes {
    std::vector<std::string_view> changed;  // paths whose status differs
    std::vector<std::string_view> added;    // new paths without a counterpart before
    std::vector<std::string_view> removed;  // old paths without a counterpart after
    std::vector<Task_Rename> renames;       // tasks found again under another path
};

// One trace per live task, projects in snapshot order and tasks in project order.
std::vector<Task_Trace> task_traces(const Snapshot& snapshot);

// The old traces against the new snapshot, matched by path, then renames by project and id.
Task_Changes task_changes_compare(const std::vector<Task_Trace>& old_traces, const Snapshot& snapshot);

// One task a comparison looks at, with its project.
struct Compared_Task {
    const Project* project;
    const Task* task;
};

// As task_changes_compare over some of the new snapshot's tasks alone, given in snapshot order
// (projects in order, each project's tasks by index): the tasks left out are not there as far
// as the comparison goes. Where the old traces leave out the same ones, it gives the changes
// among the others.
Task_Changes task_changes_compare_tasks(const std::vector<Task_Trace>& old_traces,
                                        const std::vector<Compared_Task>& tasks);

}  // namespace varnel
