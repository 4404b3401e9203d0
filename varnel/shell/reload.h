// varnel/shell/reload.h: the whole reload of the projects in its one order, above every part it
// renews: around the store's step (store/reload.h) the readers let go of the old task texts,
// the Home index is rebuilt and the open reference read again, and the selected task comes
// back from the project's memory; then the views follow (views/reload_view.h).
//
//     reload_projects(app);  // after an outside change the watch reported
#pragma once
#include <cstdint>
#include <functional>

#include "varnel/store/reload.h"

namespace varnel {

struct App_State;

// Installs a new snapshot and renews everything derived from it, in this one order: the
// readers that show the old task texts are reset, the snapshot takes the old one's place, the
// search results are dropped, the connections and the Home index are rebuilt and the open
// reference is read again. Every place that installs a snapshot calls this. The selection and
// the watch signature stay the caller's: a reload restores the place by name, the start picks
// one, and each takes its own signature.
void snapshot_replace(App_State& app, Snapshot snapshot);

// The start's discovery (store/reload.h), installed as snapshot_replace installs one; the
// workers that read the projects make each one's part of the Home index too. The result is the
// one discover_roots and snapshot_replace give in order. Then what the first frame reads of the
// project the start selects (its List model; in the List, the task's parsed body and relation
// rows) is made ahead, on the calling thread, which the start runs beside the window.
void snapshot_discover(App_State& app, const std::function<void()>& beside = {});

// Why the projects are read again, which the views' step shows differently: a change on disk
// from outside (the changed cards are tinted), the program's own write (its cards glide
// untinted), or a change of what discovery looks at (a root or the tasks folder: nothing is
// animated).
enum class Reload_Cause : uint8_t { Outside, Own_Edit, Discovery_Changed };

// The whole reload as every caller wants it: the store's step (reload_store), with the
// snapshot's renewal and the place restored around it, then the views follow its result
// (reload_view_apply).
void reload_projects(App_State& app, Reload_Cause cause = Reload_Cause::Outside);

// A change the program makes itself before it is on disk (reload_store_in_memory), with the
// views following it, the differences animated as the application's own edit.
void reload_in_memory(App_State& app, const std::function<void(Snapshot*)>& change);

}  // namespace varnel
