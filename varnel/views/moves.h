// varnel/views/moves.h: what changed between the snapshot before and after a reload, and the marks
// the move animation takes from it. Tasks are followed across reloads by their file path;
// the animation keys everything by the 64-bit FNV-1a hash of that path. The animation's
// scene (places, running moves, tints) joins this record with the views.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ui/geometry.h"

namespace ui {
struct Element;
}

namespace varnel {

struct App_State;
struct Snapshot;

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

struct Moves {
    std::unordered_set<uint64_t> changed;    // keys whose status changed in the last applied list
    std::unordered_set<uint64_t> tint_next;  // keys to tint at the next armed paint
    uint64_t paints = 0;    // completed paints of the move scene; 0 until the first
    bool armed = false;     // a change list was applied; the next scene paint starts the moves
    bool skip_next = false; // the next reload compares nothing (a new root or tasks folder)
    bool own_edit = false;  // the next reload follows the application's own write
    std::vector<Task_Trace> baseline;  // traces from before the first reload while hidden
    bool held = false;      // `baseline` is held
    bool hidden = false;    // the window is not viewable

    // the scene, rewritten by every build
    ui::Element* scene = nullptr;  // the content panel
    float scene_t = 1;             // the view slide's progress, 1 at rest
    ui::Element* lifted = nullptr; // the card being dragged, drawn again under the pointer
    bool* lifted_dimmed = nullptr; // that card's dimmed look, cleared while its copy is drawn
    ui::Point lifted_at = {};      // where the lifted copy's top-left corner goes
};

// The FNV-1a hash of a task path: the key of its marks and of its painted card.
uint64_t moves_key(std::string_view path);

// One trace per live task, projects in snapshot order and tasks in project order.
std::vector<Task_Trace> task_traces(const Snapshot& snapshot);

// The old traces against the new snapshot, matched by path, then renames by project and id.
Task_Changes task_changes_compare(const std::vector<Task_Trace>& old_traces, const Snapshot& snapshot);

// Turns a change list into marks and arms the animation; nothing before the scene was first
// painted. More than 12 changed, added and removed paths slide the whole view instead.
void moves_apply_changes(App_State& app, const Task_Changes& changes, bool own_edit);

void moves_baseline_clear(Moves* moves);
void moves_destroy(Moves* moves);

}  // namespace varnel
