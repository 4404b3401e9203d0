// varnel/views/moves.cpp: the traces of a snapshot, comparing them with the next one, and the marks
// a change list leaves for the move animation.
#include "varnel/views/moves.h"

#include <unordered_map>

#include "base/fnv.h"
#include "varnel/app_state.h"

namespace varnel {

namespace {

// More changed, added and removed tasks than this slide the whole view in instead of moving cards.
constexpr size_t moves_card_limit = 12;

struct New_Entry {
    const Task* task;
    const std::string* project;
    bool seen = false;
};

}  // namespace

uint64_t moves_key(std::string_view path) { return base::fnv1a(path); }

const std::vector<uint64_t>& moves_task_keys(App_State& app, int64_t project) {
    Moves& moves = app.views.moves;
    const std::vector<Task>& tasks = app.store.snapshot.projects[size_t(project)].tasks;
    if (moves.task_keys_project == project && moves.task_keys_generation == app.store.snapshot_generation &&
        moves.task_keys.size() == tasks.size())
        return moves.task_keys;
    moves.task_keys.clear();
    moves.task_keys.reserve(tasks.size());
    for (const Task& task : tasks) moves.task_keys.push_back(moves_key(task.path));
    moves.task_keys_project = project;
    moves.task_keys_generation = app.store.snapshot_generation;
    return moves.task_keys;
}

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

void moves_apply_changes(App_State& app, const Task_Changes& changes, bool own_edit) {
    Moves& moves = app.views.moves;
    if (moves.paints == 0) return;
    for (const Task_Rename& rename : changes.renames) {
        const auto place = moves.places.find(moves_key(rename.from));
        if (place == moves.places.end()) continue;
        const Move_Place copy = place->second;  // an insertion may rehash the map
        moves.places[moves_key(rename.to)] = copy;
    }
    if (changes.changed.size() + changes.added.size() + changes.removed.size() > moves_card_limit) {
        app.views.scene_from = app.views.view_mode;
        app.views.scene_pending = true;
        return;
    }
    for (std::string_view path : changes.changed) {
        moves.changed.insert(moves_key(path));
        if (!own_edit) moves.tint_next.insert(moves_key(path));
    }
    if (!own_edit)
        for (std::string_view path : changes.added) moves.tint_next.insert(moves_key(path));
    moves.armed = true;
}

void moves_baseline_clear(Moves* moves) { moves->baseline.clear(); }

void moves_destroy(Moves* moves) {
    std::unordered_map<uint64_t, Move_Place>().swap(moves->places);
    std::unordered_map<uint64_t, Move>().swap(moves->active);
    std::unordered_set<uint64_t>().swap(moves->tinted);
    std::unordered_set<uint64_t>().swap(moves->changed);
    std::unordered_set<uint64_t>().swap(moves->tint_next);
    std::vector<Task_Trace>().swap(moves->baseline);
    moves->held = false;
}

}  // namespace varnel
