// varnel/app_state.h: the application's state, owned by main for the whole run. For now it
// holds what the task store reads and writes (the roots, the tasks folder setting, the
// snapshot, the queued edits, the watch signature, the status line); the shell adds the
// rest of its fields here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/discovery.h"
#include "varnel/task.h"
#include "varnel/task_write.h"

namespace varnel {

// The move animation's flags that a reload reads and clears.
struct Moves {
    bool skip_next = false;  // the next reload animates nothing (a new root or tasks folder)
    bool own_edit = false;   // the next reload follows the application's own write
};

struct App_State {
    // what discovery looks at, in the user's order; paths as the user gave them
    std::vector<Discovery_Root> discovery_roots;
    std::optional<int64_t> root_remove;  // a root the user asked to remove, applied after the build
    bool folder_choice_replace = false;  // the folder chooser was opened to replace the roots
    std::string tasks_folder;            // cleaned and relative; empty means "docs/tasks"
    std::string tasks_folder_draft;      // the settings dialog's field
    bool tasks_folder_pending = false;   // the user asked to apply the draft
    std::string tasks_folder_error;      // shown under the field

    // what discovery found, replaced as a whole on reload
    Snapshot snapshot;
    uint64_t watch_signature = 0;  // the folder watch signature that belongs to `snapshot`

    // changes queued during a build and applied after it, in the same frame
    std::vector<Task_Edit> edits;
    bool rebuild = false;  // build once more in this frame
    Moves moves;

    std::string status_message;    // the one-line status
    std::string preferences_path;  // the settings file
};

// Replaces the one-line status with a copy of the text.
void set_status(App_State& app, std::string_view text);

// Writes the settings file from the state; failures are silent.
void preferences_save(App_State& app);

}  // namespace varnel
