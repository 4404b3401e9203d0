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

// A "Shared files" row as it is kept: the task it leads to, the hash of its label (its element
// key is made of it, and a repeated label shows by it) and the digits of the task's id (the
// number column is as wide as the first of the longest numbers).
struct Shared_Row {
    Task_Ref task;
    uint64_t label_hash = 0;
    uint32_t digits = 0;  // 0: the task has no id
};

// The rows of one task as they were collected for a snapshot and its connections. The few of
// its own groups are made at once; the "Shared files" rows, which end the list and for a
// document every task names are the whole project, are kept as their tasks in order and made
// when a frame shows them (`connection_row`), so that a collection costs one pass over those
// tasks and a frame what it shows.
struct Connection_Rows {
    uint64_t generation = 0;  // the snapshot's (Store_State::snapshot_generation)
    uint64_t builds = 0;      // the connections' (Connections::builds)
    std::string path;
    Task_Ref self;
    std::vector<std::string> self_files;  // the files the task named: while they stay, its shared rows do
    std::vector<Connection_Item> own;     // the rows of every other group, made
    std::vector<std::string> own_keys;
    std::vector<Shared_Row> shared;
    // The shared rows made so far, by their index in `shared`; forgotten when the rows change.
    std::unordered_map<uint32_t, Connection_Item> made;
    // The shared rows whose numbers are longer than every number before them (the own rows'
    // too): the only ones the number column measures.
    std::vector<uint32_t> number_marks;
    // The element ids of the own rows under the block of id `ids_parent`, worked out once a
    // block id; the shared rows' only when a frame asks whether an element out of view is one
    // of them.
    uint64_t ids_parent = 0;
    std::vector<uint64_t> own_ids;
    std::vector<uint64_t> shared_ids;  // empty until asked
    // No two shared rows' labels have one hash, so no row was left out for a repeated label and
    // a patch can follow the connections' patch row by row.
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
