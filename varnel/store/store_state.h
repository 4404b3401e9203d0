// varnel/store/store_state.h: the task store's two parts of the application state: what
// discovery found, what derives from it and the selection into it (`Store_State`), and the
// changes a build queues for the store to apply after it (`Store_Queues`). Both are members
// of the application's state, which the store never sees: its functions take these parts. A
// new snapshot is installed only by snapshot_install (varnel/store/reload.h), which renews
// everything the store derives from it in one sequence.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "varnel/store/archive.h"
#include "varnel/store/connections.h"
#include "varnel/store/discovery.h"
#include "varnel/store/pick.h"
#include "varnel/store/search.h"
#include "varnel/store/task.h"
#include "varnel/store/task_write.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"

namespace varnel {

struct Store_State {
    // What discovery found, replaced as a whole, and what is derived from it. Members go in
    // the reverse of their order here: the derived records before the snapshot.
    Snapshot snapshot;
    // Counts the snapshots installed: what the views keep between frames from the snapshot is
    // gathered again when it changes. Whoever changes the snapshot in place counts it too.
    uint64_t snapshot_generation = 0;
    Connections connections;
    Task_Reuse task_reuse;         // the tasks the next discovery may take over unread
    uint64_t watch_signature = 0;  // the folder watch signature that belongs to `snapshot`
    Folder_Watch watch;            // the kernel's reports and the scans the signature is folded from
    // false: the store as it would be without the kernel's reports, for comparing in
    // benchmarks: the signature taken afresh every frame and every reload reading everything
    // (VARNEL_STORE_INCREMENTAL=0 in the environment of the program).
    bool incremental = true;
    Task_Search search;            // its results hold indexes into `snapshot`

    // What discovery looks at, in the user's order; paths as the user gave them.
    std::vector<Discovery_Root> discovery_roots;
    std::string tasks_folder;  // cleaned and relative; empty means "docs/tasks"

    // The selection, as indexes into `snapshot`; kept by name and path across a reload.
    int64_t selected_project = -1;  // into snapshot.projects; -1: none
    int64_t selected_task = 0;      // into the selected project's tasks; -1: none
    std::vector<int64_t> selection; // the multi-selection: task indexes, in selection order
    int64_t selection_anchor = 0;   // the anchor of a range selection
    // What pick for me draws from, seeded with the state: the dice button, the shortcut and
    // the menu command all hand it on, and none of them may find it empty.
    Random_Source pick_random = random_source_default();
};

// The selected project and its selected task; none when nothing is selected or the index lies
// outside the snapshot.
const Project* selected_project_of(const Store_State& store);
const Task* selected_task_of(const Store_State& store);

// What the interaction asked of the store during a build, applied after it in the same frame.
struct Store_Queues {
    Write_Back writes;  // the batches on their way to the disk; goes last, once they are written
    std::vector<Task_Edit> edits;
    std::vector<std::string> archives;   // task paths to archive
};

}  // namespace varnel
