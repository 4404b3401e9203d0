// varnel/views/connection_rows.h: the rows of a task's relations as the readers show them (what
// each says and where it leads), and the rows kept for the few tasks the readers show.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "varnel/prefs/value_colors.h"
#include "varnel/store/task.h"

namespace varnel {

// Where a row leads: a live task, an archived task (the index into its project's `archived`)
// or a linked document (its connections key).
struct Connection_Target {
    Task_Ref task;
    bool archived = false;
    std::string document;
};

struct Connection_Item {
    std::string group;   // "Blocked by", "Unblocks", "Links" or "Shared files"
    std::string label;   // the other task's label, a missing id or a document path
    std::string number;  // the other task's id, or empty
    std::string title;
    std::string note;    // at the row's end: status, "both ways", project name, files ...
    bool note_mono = false;
    bool dot = false;
    Status_Tone tone = Status_Tone::Other;
    bool inert = false;  // leads nowhere: a missing blocker
    Connection_Target target;
};

// The rows of one task as they were collected for a snapshot and its connections, with their
// element keys: the readers show them every frame, and collecting them walks every task that
// shares a file, which for a document every task names is the whole project.
struct Connection_Rows {
    uint64_t generation = 0;  // the snapshot's (Store_State::snapshot_generation)
    uint64_t builds = 0;      // the connections' (Connections::builds)
    std::string path;
    std::vector<Connection_Item> items;
    std::vector<std::string> keys;
    std::vector<bool> opens;  // the item opens its group (its group differs from the one before)
    // The rows' element ids under the block of id `ids_parent`, worked out once a block id: a
    // frame that makes only the rows in view still asks of every row whether it holds the
    // focus, the press or an event.
    uint64_t ids_parent = 0;
    std::vector<uint64_t> ids;
    // What a build after a change patches them from: the task they were collected for, where
    // the "Shared files" rows begin (they end the list), the task of each of those rows, and
    // how many of those rows each label hash has. Without a repeated label no row was left
    // out, and the rows can follow a patch of the connections row by row.
    Task_Ref self;
    std::vector<std::string> self_files;  // the files the task named: while they stay, its shared rows do
    size_t shared_from = 0;
    std::vector<Task_Ref> shared_tasks;
    std::unordered_map<uint64_t, uint32_t> shared_labels;
    bool patchable = false;
};

// The rows of the few tasks the readers show (the preview, the reference, the board's
// dialog), kept until the snapshot or the connections change (app.views.connection_rows); after
// a build that only patched projects in place, patched: only the rows of the tasks it rewrote
// are collected again, every other row takes its task's new index (the task's own too when it
// was rewritten but names the same files).
struct Connection_Cache {
    std::vector<Connection_Rows> kept;
    uint64_t collected = 0;  // rows collected afresh, for the tests
    uint64_t patched = 0;    // rows patched after a build, for the tests
};

}  // namespace varnel
