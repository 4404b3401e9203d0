// varnel/views/moves.h: the marks the move animation takes from a reload's change list
// (varnel/store/task_changes.h). Tasks are followed across reloads by their file path;
// the animation keys everything by the 64-bit FNV-1a hash of that path. The scene that draws
// the moves (move_scene.h) keeps its places, running moves and this frame's registrations here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/geometry.h"
#include "varnel/store/task_changes.h"

namespace ui {
struct Element;
struct Painter;
}

namespace varnel {

struct App_State;
struct Snapshot;

// Where a key was painted last: `seen` is the paint count + 1 at the time, so a place whose
// `seen` equals `Moves::paints` was painted in the previous frame.
struct Move_Place {
    ui::Rect rect;
    uint64_t seen = 0;
};

// A running move of a key, carried by its "move" motion track from 0 to 1.
struct Move {
    ui::Rect from;          // where the element starts
    bool flying = false;    // across lists or columns: drawn above everything by the scene
    bool ghost = false;     // a stand-in card for a task no longer shown
    bool entering = false;  // not painted before: fades in, rising 6 px into place
    bool surface = false;   // grows or shrinks edge by edge instead of sliding
    float seconds = 0;
};

// One registration of this frame.
struct Move_Tracked {
    ui::Element* element = nullptr;
    uint64_t key = 0;
    void (*paint)(ui::Element*, ui::Painter*) = nullptr;  // the element's own paint
    bool surface = false, ghost = false, subtree = false;
    uint64_t strip = 0;  // a ghost's status hash: the folded column it flies to
};

struct Moves {
    std::unordered_map<uint64_t, Move_Place> places;  // for the run
    std::unordered_map<uint64_t, Move> active;        // running moves
    std::unordered_set<uint64_t> changed;    // keys whose status changed in the last applied list
    std::unordered_set<uint64_t> tint_next;  // keys to tint at the next armed paint
    std::unordered_set<uint64_t> tinted;     // keys whose tint is running
    uint64_t paints = 0;    // completed paints of the move scene; 0 until the first
    bool armed = false;     // a change list was applied; the next scene paint starts the moves
    bool skip_next = false; // the next reload compares nothing (a new root or tasks folder)
    bool own_edit = false;  // the next reload follows the application's own write
    std::vector<Task_Trace> baseline;  // traces from before the first reload while hidden
    bool held = false;      // `baseline` is held
    bool hidden = false;    // the window is not viewable

    // the scene, rewritten by every build
    std::vector<Move_Tracked> rows;                         // this frame's registrations
    std::unordered_map<const ui::Element*, size_t> by_element;  // index into rows
    std::unordered_set<uint64_t> declared;                  // keys registered this frame
    std::unordered_map<uint64_t, ui::Element*> strips;      // folded board columns by key hash
    ui::Element* ghosts = nullptr; // the hidden container of this frame's ghost cards
    ui::Element* scene = nullptr;  // the content panel
    float scene_t = 1;             // the view slide's progress, 1 at rest
    ui::Element* lifted = nullptr; // the card being dragged, drawn again under the pointer
    bool* lifted_dimmed = nullptr; // that card's dimmed look, cleared while its copy is drawn
    ui::Point lifted_at = {};      // where the lifted copy's top-left corner goes

    // The move keys of one project's tasks by task index, hashed once for each snapshot
    // (moves_task_keys): the ghosts' walk over the project and the List's rows left out read
    // them instead of hashing every path again in each frame.
    std::vector<uint64_t> task_keys;
    uint64_t task_keys_generation = 0;
    int64_t task_keys_project = -1;
    // The project's path and its tasks' text numbers the keys were made for: the next
    // snapshot's same reads of the project (same_reads, task_ids.h) take their keys over.
    std::string task_keys_path;
    std::vector<uint64_t> task_keys_numbers;
};

// The FNV-1a hash of a task path: the key of its marks and of its painted card.
uint64_t moves_key(std::string_view path);

// moves_key of each task's path of the snapshot's project `project`, by task index; made
// again only for another snapshot or project, and then hashed only for the tasks read again.
const std::vector<uint64_t>& moves_task_keys(App_State& app, int64_t project);

// Turns a change list into marks and arms the animation; nothing before the scene was first
// painted. A renamed task's last place is carried over to its new path first, so that its card
// moves from where it stood. More than 12 changed, added and removed paths slide the whole
// view instead.
void moves_apply_changes(App_State& app, const Task_Changes& changes, bool own_edit);

void moves_baseline_clear(Moves* moves);
void moves_destroy(Moves* moves);

}  // namespace varnel
