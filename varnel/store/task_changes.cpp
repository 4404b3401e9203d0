// varnel/store/task_changes.cpp: the traces of a snapshot and their comparison with the next one:
// walked side by side where no path comes twice, which finds by path only the tasks that stand
// elsewhere than before; over every task, or over the tasks a caller names.
#include "varnel/store/task_changes.h"

#include <algorithm>
#include <unordered_map>

#include "varnel/store/task.h"

namespace varnel {

namespace {

struct New_Entry {
    const Task* task;
    const Project* project;
    bool seen = false;
};

// The old traces no path found, in order: each matched to the first task not seen yet of its
// project and id (a rename), else removed.
void renames_match(const std::vector<const Task_Trace*>& missing, std::vector<New_Entry>& entries,
                   Task_Changes* changes) {
    for (const Task_Trace* trace : missing) {
        New_Entry* match = nullptr;
        if (trace->id != 0)
            for (New_Entry& entry : entries)
                if (!entry.seen && entry.project->name == trace->project && entry.task->fields.id == trace->id) {
                    match = &entry;
                    break;
                }
        if (!match) {
            changes->removed.push_back(trace->path);
            continue;
        }
        match->seen = true;
        changes->renames.push_back({trace->path, match->task->path});
        if (match->task->fields.status != trace->status) changes->changed.push_back(match->task->path);
    }
}

}  // namespace

std::vector<Task_Trace> task_traces(const Snapshot& snapshot) {
    std::vector<Task_Trace> traces;
    traces.reserve(64);
    for (const Project& project : snapshot.projects)
        for (const Task& task : project.tasks)
            traces.push_back({task.path, project.name, task.fields.status, task.fields.id});
    return traces;
}

namespace {

// Whether no two of the entries share a path, as discovery gives them: each task's path lies
// in its project's folder, and no project's folder lies in another's (within one project the
// folders listed give each file once). The entries come in snapshot order, each project's
// together.
bool paths_apart(const std::vector<New_Entry>& entries) {
    std::vector<std::string_view> folders;
    const Project* last = nullptr;
    for (const New_Entry& entry : entries) {
        const Project& project = *entry.project;
        const std::string& path = entry.task->path;
        if (project.path.empty() || path.size() <= project.path.size() || path[project.path.size()] != '/' ||
            !path.starts_with(project.path))
            return false;
        if (&project != last) folders.push_back(project.path);
        last = &project;
    }
    std::sort(folders.begin(), folders.end());
    // Sorted, a folder that lies in another comes right after it or after one that does too.
    for (size_t i = 1; i < folders.size(); i++) {
        const std::string_view a = folders[i - 1], b = folders[i];
        if (a == b || (b.size() > a.size() && b[a.size()] == '/' && b.starts_with(a))) return false;
    }
    return true;
}

// The comparison where no path comes twice: the old traces and the new tasks walked side by
// side, in the order both keep; a task that stands elsewhere than before (it moved, came or
// went) is set aside, and only those set aside are found by path.
void compare_walked(const std::vector<Task_Trace>& old_traces, std::vector<New_Entry>& entries,
                    Task_Changes* changes) {
    std::vector<size_t> old_aside, new_aside;
    std::vector<size_t> match(old_traces.size(), SIZE_MAX);  // the entry of each old trace
    size_t i = 0, j = 0;
    const auto same = [&](size_t o, size_t n) {
        return o < old_traces.size() && n < entries.size() && old_traces[o].path == entries[n].task->path;
    };
    while (i < old_traces.size() && j < entries.size()) {
        if (same(i, j)) {
            match[i++] = j++;
        } else if (same(i + 1, j)) {
            old_aside.push_back(i++);
        } else if (same(i, j + 1)) {
            new_aside.push_back(j++);
        } else {
            old_aside.push_back(i++);
            new_aside.push_back(j++);
        }
    }
    for (; i < old_traces.size(); i++) old_aside.push_back(i);
    for (; j < entries.size(); j++) new_aside.push_back(j);
    std::vector<size_t> unfound;
    if (!old_aside.empty()) {
        std::unordered_map<std::string_view, size_t> by_path;
        by_path.reserve(new_aside.size());
        for (size_t n : new_aside) by_path.emplace(entries[n].task->path, n);
        for (size_t o : old_aside) {
            if (auto found = by_path.find(old_traces[o].path); found != by_path.end()) {
                match[o] = found->second;
            } else {
                unfound.push_back(o);
            }
        }
    }
    // A trace set aside may still name a task the walk matched (the traces held its path
    // twice): a few are looked for among all tasks, more through a map of them all.
    constexpr size_t looked_for_max = 8;
    if (unfound.size() > looked_for_max) {
        std::unordered_map<std::string_view, size_t> by_path;
        by_path.reserve(entries.size());
        for (size_t n = 0; n < entries.size(); n++) by_path.emplace(entries[n].task->path, n);
        for (size_t o : unfound)
            if (auto found = by_path.find(old_traces[o].path); found != by_path.end()) match[o] = found->second;
    } else {
        for (size_t o : unfound)
            for (size_t n = 0; n < entries.size(); n++)
                if (entries[n].task->path == old_traces[o].path) {
                    match[o] = n;
                    break;
                }
    }
    // As the map's walk does it: the old traces in order, each found or missing.
    std::vector<const Task_Trace*> missing;
    for (size_t o = 0; o < old_traces.size(); o++) {
        if (match[o] == SIZE_MAX) {
            missing.push_back(&old_traces[o]);
            continue;
        }
        New_Entry& entry = entries[match[o]];
        entry.seen = true;
        if (entry.task->fields.status != old_traces[o].status) changes->changed.push_back(old_traces[o].path);
    }
    renames_match(missing, entries, changes);
}

}  // namespace

namespace {

// The comparison over the entries, in snapshot order.
Task_Changes compare_entries(const std::vector<Task_Trace>& old_traces, std::vector<New_Entry>& entries) {
    Task_Changes changes;
    if (paths_apart(entries)) {
        compare_walked(old_traces, entries, &changes);
        for (const New_Entry& entry : entries)
            if (!entry.seen) changes.added.push_back(entry.task->path);
        return changes;
    }
    // Paths that may come twice: the map finds the first task of each.
    std::unordered_map<std::string_view, size_t> by_path;
    by_path.reserve(old_traces.size() + 8);
    std::vector<New_Entry> firsts;
    firsts.reserve(entries.size());
    for (const New_Entry& entry : entries)
        if (by_path.try_emplace(entry.task->path, firsts.size()).second) firsts.push_back(entry);
    std::vector<const Task_Trace*> missing;
    missing.reserve(4);
    for (const Task_Trace& trace : old_traces) {
        auto found = by_path.find(trace.path);
        if (found == by_path.end()) {
            missing.push_back(&trace);
            continue;
        }
        New_Entry& entry = firsts[found->second];
        entry.seen = true;
        if (entry.task->fields.status != trace.status) changes.changed.push_back(trace.path);
    }
    renames_match(missing, firsts, &changes);
    for (const New_Entry& entry : firsts)
        if (!entry.seen) changes.added.push_back(entry.task->path);
    return changes;
}

}  // namespace

Task_Changes task_changes_compare(const std::vector<Task_Trace>& old_traces, const Snapshot& snapshot) {
    // The entries in snapshot order. Renames walk the entries in this order, which keeps the
    // matching deterministic.
    std::vector<New_Entry> entries;
    entries.reserve(old_traces.size() + 8);
    for (const Project& project : snapshot.projects)
        for (const Task& task : project.tasks)
            entries.push_back({&task, &project});
    return compare_entries(old_traces, entries);
}

Task_Changes task_changes_compare_tasks(const std::vector<Task_Trace>& old_traces,
                                        const std::vector<Compared_Task>& tasks) {
    std::vector<New_Entry> entries;
    entries.reserve(tasks.size());
    for (const Compared_Task& task : tasks) entries.push_back({task.task, task.project});
    return compare_entries(old_traces, entries);
}

}  // namespace varnel
