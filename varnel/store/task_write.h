// varnel/store/task_write.h: writing a person's changes back into task files. An edit is queued
// during a build and written after it: the file is read again, the edit applied to the
// header found there, the header written in one canonical layout with the body kept byte for
// byte, and the file replaced atomically only if nobody changed it meanwhile.
//
//     task_edit_queue(app, {.path = task.path, .status = "done"});
//     ...after the build: task_edits_apply(app);   // "Could not save 0007-x.md: ..." on failure
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_replace.h"
#include "varnel/store/task.h"

namespace varnel {

struct Store_Queues;

// One queued change to one task file; empty texts and an absent order leave a field alone.
// Every member has an initializer, so an edit written with designated initializers may name
// only the fields it changes.
struct Task_Edit {
    std::string path = {};      // Task.path in the snapshot
    std::string status = {};    // the new status
    std::string hardness = {};  // the new hardness
    std::optional<int64_t> order = {};
    std::string reason = {};    // the cancel reason; used only with the status "canceled"
    bool clear_running = false;  // empty `running` and `branch`
};

// Appends a copy of the edit to the queue; the caller asks for another build in this frame.
void task_edit_queue(Store_Queues& queued, const Task_Edit& edit);

// A task put at place `index` (clamped) among the other tasks of its column in board order,
// as edits: `column` holds the column's task indices into `project` in card order (the moved
// task among them or not), `status` the task's new status (empty: it stays in its status).
// The moved task keeps its `order` when it stays, else it takes one more than the project's
// largest (1 when none is above 0). The values are then sorted and made strictly increasing,
// and each task whose value changes gets an edit, the moved one also when its status does.
struct Task_Reorder {
    std::vector<Task_Edit> edits;  // in card order
    size_t at = 0;                 // the moved task's place in the column
    size_t count = 0;              // the column's tasks, the moved one included
};
Task_Reorder task_reorder(const Project& project, const std::vector<int64_t>& column, int64_t task,
                          std::string_view status, int64_t index);

// Writes one edit, with `today` as YYYY-MM-DD: up to three attempts, each of which undoes
// itself when the file changed between its read and its replace, and starts again on what
// the other writer left. The file is held from its read until after the replace
// (base/file_replace.h); a file another program has open for writing is waited for briefly.
// A file that vanished is never recreated; a symbolic link, a file with more than one name
// (hard links), a sparse file, a read-only file, a file larger than task_file_limit (or one
// the save would make larger) and a header that is not valid UTF-8 are never rewritten. On
// failure `*reason` is the text that follows "Could not save NAME: " and the file is as it was.
bool task_write(const Task_Edit& edit, std::string_view today, std::string* reason);

// The test hooks of one write: the replace's, and holding the file without its lease (so that
// a hook may write it in place); also what a move into the archive runs once it holds its file
// and found it closed, before its rename.
struct Task_Write_Hooks {
    base::Replace_Options replace = {};
    bool no_lease = false;
    std::function<void()> archive_held = {};
};

// Holds a task file as a save holds it (base::Held_File: read whole, with its lease where the
// file system grants one, and its lock). A file that another program has open for writing, or
// is saving, is waited for a moment (not at all once `hurry` is set) and then refused. False
// with the reason, which follows "Could not save NAME: ", when it cannot be held.
bool task_file_hold(const std::string& path, bool lease, const std::atomic<bool>* hurry, base::Held_File* held,
                    std::string* reason);

// The same, with the test hooks; tests use them to play another writer.
bool task_write(const Task_Edit& edit, std::string_view today, std::string* reason, const Task_Write_Hooks& hooks);

struct Task_Write_Result {
    bool saved = false;
    std::string reason;  // why not, after "Could not save NAME: "
    // Saved: the task as its file now reads, stamped with the file's status as the save left
    // it, so that the next discovery takes it over instead of reading the file again.
    Task written;
};

// The most files a batch replaces at once; a group holds three descriptors a file.
constexpr size_t task_write_group = 64;

// Writes the edits in their order, each as task_write would (the same checks, attempts and
// reasons), with the files of a group of up to task_write_group edits of different files
// replaced together (base::file_replace_all): their new texts flushed to disk in one go and
// the wait after the exchanges shared. A second edit of a file goes to a later group, so it
// applies to what the first one wrote. One result an edit, in the same order. The tasks of
// the results (`written`) come without their goal; discovery gives them that. The files of a
// group that other programs hold open for writing are waited for side by side, the wait of one
// file for all of them; once `hurry` is set (the program is ending) they are refused at once.
std::vector<Task_Write_Result> task_write_all(std::span<const Task_Edit> edits, std::string_view today,
                                              const Task_Write_Hooks& hooks = {},
                                              const std::atomic<bool>* hurry = nullptr);

// The file's new text: its header with the edit applied, in the canonical layout, and its body
// unchanged. False with the reason when the text has no frontmatter, its header does not read,
// or the new text would be larger than task_file_limit.
bool task_edit_text(const Task_Edit& edit, std::string_view text, std::string_view today,
                    std::string* out, std::string* reason);

// The edit's rules on the header's fields: a status change with its dates, then hardness,
// order and the running mark.
void task_edit_apply(const Task_Edit& edit, std::string_view today, Task_Fields* fields);

void task_edit_destroy(Task_Edit* edit);

}  // namespace varnel
