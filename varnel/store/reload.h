// varnel/store/reload.h: replacing the application's snapshot with a fresh discovery while keeping
// the user's place: the selected project (by name), the selected task (by label) and the
// multi-selection (by path). The store's step gives back what changed; the views' step
// (views/reload_view.h) makes the moves, the slide and the preview's place of it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/views/moves.h"

namespace varnel {

struct App_State;
struct Snapshot;

// Installs a new snapshot and renews everything derived from it, in this one order: the
// readers that show the old task texts are reset, the snapshot takes the old one's place, the
// search results are dropped, the connections and the Home index are rebuilt and the open
// reference is read again. Every place that installs a snapshot calls this. The selection and
// the watch signature stay the caller's: a reload restores the place by name, the start picks
// one, and each takes its own signature.
void snapshot_replace(App_State& app, Snapshot snapshot);

// The start's discovery: discover_roots of the configured roots and tasks folder (with the
// task reuse, and `beside` run on the calling thread while the workers read), installed as
// snapshot_replace installs one. The workers that read the projects also work out each one's
// part of the connections and of the Home index right after reading it, so that what follows
// the discovery only puts the parts together; the result is the one discover_roots and
// snapshot_replace give in order.
void snapshot_discover(App_State& app, const std::function<void()>& beside = {});

// The project to select in a snapshot: the one of that name (when the name is not empty),
// else the first project with an open task, else the first project; -1 without projects.
int64_t project_to_select(const Snapshot& snapshot, std::string_view name);

// What a reload is to tell of the tasks as they were.
enum class Reload_Trace {
    None,      // nothing
    Changes,   // how they changed, when the same project stays selected
    Baseline,  // every task as it was (the window is hidden: the changes are shown later)
};

// What a reload did.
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

    bool same_project() const { return had_project == has_project && project_before == project; }
};

// The store's step: discovers the projects of the configured roots and tasks folder again
// (only what the folder watch reported, where it can), installs the snapshot
// (snapshot_replace) and restores the selection. It does not take the watch signature: its
// callers store a fresh one. A batch of the program's own writes still on the disk's way is
// waited for first.
Reload_Result reload_store(App_State& app, Reload_Trace trace);

// Why the projects are read again, which the views' step shows differently: a change on disk
// from outside (the changed cards are tinted), the program's own write (its cards glide
// untinted), or a change of what discovery looks at (a root or the tasks folder: nothing is
// animated).
enum class Reload_Cause : uint8_t { Outside, Own_Edit, Discovery_Changed };

// The whole reload as every caller wants it: reload_store, then the views follow its result
// (reload_view_apply in views/reload_view.h, where this is defined).
void reload_projects(App_State& app, Reload_Cause cause = Reload_Cause::Outside);

// The store's step of a change the program makes itself before it is on disk: `change` edits
// the snapshot in place (what it rewrites must lose its stamp, so that the next discovery reads
// it again), then the snapshot is installed as a reload installs one and the place kept by
// name. The watch signature is not touched.
Reload_Result reload_store_in_memory(App_State& app, Reload_Trace trace,
                                     const std::function<void(Snapshot*)>& change);

// The same with the views following it, the differences animated as the application's own edit
// (defined in views/reload_view.h's file).
void reload_in_memory(App_State& app, const std::function<void(Snapshot*)>& change);

}  // namespace varnel
