// varnel/store/task_changes.cpp: the traces of a snapshot and their comparison with the next one.
#include "varnel/store/task_changes.h"

#include <unordered_map>

#include "varnel/store/task.h"

namespace varnel {

namespace {

struct New_Entry {
    const Task* task;
    const std::string* project;
    bool seen = false;
};

}  // namespace

std::vector<Task_Trace> task_traces(const Snapshot& snapshot) {
    std::vector<Task_Trace> traces;
    traces.reserve(64);
    for (const Project& project : snapshot.projects)
        for (const Task& task : project.tasks)
            traces.push_back({task.path, project.name, task.fields.status, task.fields.id});
    return traces;
}

Task_Changes task_changes_compare(const std::vector<Task_Trace>& old_traces, const Snapshot& snapshot) {
    Task_Changes changes;
    // The entries in snapshot order; the map finds them by path. Renames walk the entries in
    // this order, which keeps the matching deterministic.
    std::vector<New_Entry> entries;
    std::unordered_map<std::string_view, size_t> by_path;
    by_path.reserve(old_traces.size() + 8);
    for (const Project& project : snapshot.projects)
        for (const Task& task : project.tasks) {
            if (by_path.try_emplace(task.path, entries.size()).second)
                entries.push_back({&task, &project.name});
        }
    std::vector<const Task_Trace*> missing;
    missing.reserve(4);
    for (const Task_Trace& trace : old_traces) {
        auto found = by_path.find(trace.path);
        if (found == by_path.end()) {
            missing.push_back(&trace);
            continue;
        }
        New_Entry& entry = entries[found->second];
        entry.seen = true;
        if (entry.task->fields.status != trace.status) changes.changed.push_back(trace.path);
    }
    for (const Task_Trace* trace : missing) {
        New_Entry* match = nullptr;
        if (trace->id != 0)
            for (New_Entry& entry : entries)
                if (!entry.seen && *entry.project == trace->project && entry.task->fields.id == trace->id) {
                    match = &entry;
                    break;
                }
        if (!match) {
            changes.removed.push_back(trace->path);
            continue;
        }
        match->seen = true;
        changes.renames.push_back({trace->path, match->task->path});
        if (match->task->fields.status != trace->status) changes.changed.push_back(match->task->path);
    }
    for (const New_Entry& entry : entries)
        if (!entry.seen) changes.added.push_back(entry.task->path);
    return changes;
}

}  // namespace varnel
