// varnel/views/moves.cpp: the marks a change list leaves for the move animation.
#include "varnel/views/moves.h"

#include "base/fnv.h"
#include "varnel/app_state.h"
#include "varnel/views/task_ids.h"

namespace varnel {

namespace {

// More changed, added and removed tasks than this slide the whole view in instead of moving cards.
constexpr size_t moves_card_limit = 12;

}  // namespace

uint64_t moves_key(std::string_view path) { return base::fnv1a(path); }

// The reference points into `moves.task_keys`, so a later call for another project or snapshot
// replaces what it shows. `project` indexes the snapshot directly and must be valid.
const std::vector<uint64_t>& moves_task_keys(App_State& app, int64_t project) {
    Moves& moves = app.views.moves;
    const std::vector<Task>& tasks = app.store.snapshot.projects[size_t(project)].tasks;
    if (moves.task_keys_project == project && moves.task_keys_generation == app.store.snapshot_generation &&
        moves.task_keys.size() == tasks.size())
        return moves.task_keys;
    const std::string& path = app.store.snapshot.projects[size_t(project)].path;
    // A read keeps its path: a task moved to another file is read there again.
    std::vector<int32_t> from;
    // `from` stays empty unless the old keys belong to this same path. With `from` = {0, -1, 1},
    // tasks 0 and 2 take old keys 0 and 1, and only task 1 is hashed.
    if (moves.task_keys_path == path && moves.task_keys_numbers.size() == moves.task_keys.size())
        from = same_reads(moves.task_keys_numbers, tasks);
    // Filled apart from `moves.task_keys`, because the loop still reads the old keys by their old
    // indices.
    std::vector<uint64_t> keys(tasks.size());
    for (size_t t = 0; t < tasks.size(); t++)
        keys[t] = !from.empty() && from[t] >= 0 ? moves.task_keys[size_t(from[t])] : moves_key(tasks[t].path);
    moves.task_keys = std::move(keys);
    moves.task_keys_numbers = text_numbers_of(tasks);
    moves.task_keys_path = path;
    moves.task_keys_project = project;
    moves.task_keys_generation = app.store.snapshot_generation;
    return moves.task_keys;
}

void moves_apply_changes(App_State& app, const Task_Changes& changes, bool own_edit) {
    Moves& moves = app.views.moves;
    // Before the first completed paint there are no places to move from.
    if (moves.paints == 0) return;
    for (const Task_Rename& rename : changes.renames) {
        const auto place = moves.places.find(moves_key(rename.from));
        if (place == moves.places.end()) continue;
        const Move_Place copy = place->second;  // an insertion may rehash the map
        moves.places[moves_key(rename.to)] = copy;
    }
    // 5 changed, 4 added and 4 removed make 13 and slide the view; 12 still move cards. The early
    // return leaves this list without marks or tints, but the renamed places above are already
    // carried over.
    if (changes.changed.size() + changes.added.size() + changes.removed.size() > moves_card_limit) {
        app.views.scene_from = app.views.view_mode;
        app.views.scene_pending = true;
        return;
    }
    for (std::string_view path : changes.changed) {
        moves.changed.insert(moves_key(path));
        if (!own_edit) moves.tint_next.insert(moves_key(path));
    }
    // Added tasks are tinted but not put in `changed`, which holds status changes only.
    if (!own_edit)
        for (std::string_view path : changes.added) moves.tint_next.insert(moves_key(path));
    moves.armed = true;
}

void moves_baseline_clear(Moves* moves) { moves->baseline.clear(); }

// Swapping with an empty temporary releases the storage, which `clear` may keep allocated.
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
