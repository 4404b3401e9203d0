// varnel/shell/store_steps.h: the store's steps that end in a reload, as the frame runs them: the
// queued edits and archives handed to the write-back and shown at once, the take-in of the
// finished batches, and new discovery roots. Each runs the store's step and acts on what it
// gives back (the status line, the reload, the watch signature and the saved settings).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/store/task_write_queue.h"

namespace varnel {

struct App_State;

// Hands every queued edit to the write-back as one batch and empties the queue; the window
// shows the edits at once. When the batch is done, its failures are on the status line, and the
// projects are reloaded as the application's own edit and the watch signature renewed; without
// a window that happens before this returns.
void task_edits_apply(App_State& app);

// Checks every queued archive as it stands now and hands the moves to the write-back as one
// batch; the tasks leave the board at once. When the batch is done, the status line says what
// moved and the first failure, the projects are reloaded as the application's own change and
// the watch signature renewed.
void task_archives_apply(App_State& app);

// Hands a job over; with `in_frame`, waits for it and takes it in at once.
void task_writes_hand(App_State& app, Write_Job job);

// While jobs are out: once they were out task_writes_told_after_ms, the status line says so
// ("Saving 600 tasks…", "Archiving 3 tasks…"; the text goes again when they are done, unless
// something else took its place). Answers the milliseconds until that is due: 0 when it was
// said now (a frame is wanted), -1 for nothing due. `now_ns` is the monotonic clock.
int64_t task_writes_tell(App_State& app, int64_t now_ns);

// The frame's take-in of the jobs the worker has done: their failures go to the status line,
// and once no job is out any more, the projects are reloaded as the application's own edit and
// the watch signature renewed. Cheap when nothing is out.
void task_writes_poll(App_State& app);

// Adds a folder the user dropped or chose, unless it is in the list already (by resolved,
// cleaned path; then the status reads "%s is already in the list"). After adding it reloads
// without animation, renews the watch signature and saves the settings. True when added.
bool discovery_roots_add(App_State& app, std::string_view path);

// Adds several folders at once (dropped together): each as discovery_roots_add would, but
// with one reload, one watch signature and one settings save for all. The number added.
size_t discovery_roots_add_all(App_State& app, const std::vector<std::string>& paths);

}  // namespace varnel
