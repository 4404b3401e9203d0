// varnel/store/reload.h: the store's step of replacing the snapshot with a fresh discovery while
// keeping the user's place: the selected project (by name), the selected task (by label) and
// the multi-selection (by path). It gives back what changed. The whole reload, with what the
// views renew around a new snapshot and make of the changes (the moves, the slide and the
// preview's place), is reload_projects in shell/reload.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/store/task_changes.h"

namespace varnel {

struct Connections_Part;
struct Project;
struct Snapshot;
struct Store_State;
struct Write_Back;

// The store's part of installing a new snapshot, in this one order: the snapshot takes the old
// one's place (counted in `snapshot_generation`), the search results are dropped and the
// connections are rebuilt, from the discovery workers' parts when they made one a project.
// What the views renew around it is snapshot_replace's (shell/reload.h), which every
// place that installs a snapshot calls.
void snapshot_install(Store_State& store, Snapshot snapshot, std::vector<Connections_Part>* parts = nullptr);

// The start's discovery: discover_roots of the configured roots and tasks folder (with the
// task reuse, and `beside` run on the calling thread while the workers read), installed by
// snapshot_install. The workers that read the projects also work out each one's part of the
// connections right after reading it, and run `also` on it (the views' parts: the Home index's),
// so that what follows the discovery only puts the parts together. Each project's read begins
// with watch_project_reading, and its tasks folder's listing is handed to watch_project_listed,
// so that watch_start's watches go on beside the reads. True when every project's parts were
// made once, so that the caller's own parts are whole too.
bool snapshot_discover(Store_State& store, const std::function<void()>& beside = {},
                       const std::function<void(size_t, const Project&)>& also = {});

// The project to select in a snapshot: the one of that name (when the name is not empty),
// else the first project with an open task, else the first project; -1 without projects.
int64_t project_to_select(const Snapshot& snapshot, std::string_view name);

// What a reload is to tell of the tasks as they were.
enum class Reload_Trace {
    None,      // nothing
    Changes,   // how they changed, when the same project stays selected
    Baseline,  // every task as it was (the window is hidden: the changes are shown later)
};

// What a reload did. The store's step restores the project; the task is the caller's to
// restore from the project's memory (reload_place_restore), which also makes the
// multi-selection again from `selection_paths`.
struct Reload_Result {
    std::string project_before, task_before;  // the selected project's name and task's label; empty: none
    std::string project, task;                // the same after the reload
    bool had_project = false, has_project = false;
    // With Reload_Trace::Changes and the same project selected: the changes, whose texts refer
    // to `traces` and to the snapshot; `changes_known` false when too much changed to tell
    // them task by task (a project went without a report).
    Task_Changes changes;
    bool changes_known = false;
    // With Baseline: every live task as it was. With Changes: the tasks the changes refer to.
    std::vector<Task_Trace> traces;
    bool had_selection = false;
    std::vector<std::string> selection_paths;  // the multi-selection before

    bool same_project() const { return had_project == has_project && project_before == project; }
};

// The selected project's name and task's label; empty when none.
struct Reload_Place {
    bool has_project = false;
    std::string project;
    std::string task;
};
Reload_Place reload_place(const Store_State& store);

// The store's step: discovers the projects of the configured roots and tasks folder again
// (only what the folder watch reported, where it can), installs the snapshot
// (snapshot_install) and selects the project again by name, with task 0 until the caller's
// reload_place_restore. It does not take the watch signature: its callers store a fresh one. A
// batch of the program's own writes still on the disk's way is waited for first.
Reload_Result reload_store(Store_State& store, Write_Back& writes, Reload_Trace trace);

// The store's step of a change the program makes itself before it is on disk: `change` edits
// the snapshot in place (what it rewrites must lose its stamp, so that the next discovery reads
// it again), then the snapshot is installed as a reload installs one and the project selected
// again by name. The watch signature is not touched.
Reload_Result reload_store_in_memory(Store_State& store, Reload_Trace trace,
                                     const std::function<void(Snapshot*)>& change);

// The rest of the place after either step: `task` (the one the project's memory gives; 0
// without a project) becomes the selected task, the multi-selection is made again by path, and
// the result takes the place after.
void reload_place_restore(Store_State& store, int64_t task, Reload_Result* result);

}  // namespace varnel
