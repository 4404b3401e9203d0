// varnel/store/reload.h: replacing the application's snapshot with a fresh discovery while keeping
// the user's place: the selected project (by name), the selected task (by label), the
// multi-selection (by path) and the open reference; what changed goes to the move animation.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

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

// The project to select in a snapshot: the one of that name (when the name is not empty),
// else the first project with an open task, else the first project; -1 without projects.
int64_t project_to_select(const Snapshot& snapshot, std::string_view name);

// Discovers the projects of the configured roots and tasks folder again, rebuilds the
// connections and the Home index, and restores the selection. While the window is hidden the
// traces from before the first such reload are held as the animation's baseline. It does not
// take the watch signature: its callers store a fresh one. A batch of the program's own writes
// still on the disk's way is waited for first.
void reload_projects(App_State& app);

// Shows a change the program makes itself before it is on disk: `change` edits the snapshot in
// place (what it rewrites must lose its stamp, so that the next discovery reads it again), then
// the snapshot is installed as a reload installs one, the place kept by name and the
// differences animated as the application's own edit. The watch signature is not touched.
void reload_in_memory(App_State& app, const std::function<void(Snapshot*)>& change);

}  // namespace varnel
