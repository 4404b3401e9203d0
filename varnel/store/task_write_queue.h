// varnel/store/task_write_queue.h: the write-back off the main thread. What the apply step of a
// frame writes (a batch of task edits, a batch of archive moves) goes to one worker thread as a
// job, and the jobs are carried out in the order they were handed over. The window shows each
// batch's result at once from memory (reload_in_memory) and goes on drawing and taking keys
// while the files are written; when the worker has done every job, the main thread takes the
// results in: the failures go to the status line, then one reload as the application's own
// edit and a fresh watch signature, as after a write within the frame. While jobs are out the
// watch takes no signature, so the program's own writes are never taken for outside changes,
// and a reload waits for them, so it never reads a batch half written.
//
//     task_writes_hand(app, std::move(job));   // the apply step
//     task_writes_poll(app);                   // every frame, before the watch's step
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "varnel/store/archive.h"
#include "varnel/store/task_write.h"

namespace varnel {

struct Store_Queues;
struct Store_State;

// What one apply step hands over: its edits (with the day they are dated), or its archive
// moves; the worker fills in the results.
struct Write_Job {
    std::vector<Task_Edit> edits;
    std::string today;
    std::vector<Task_Write_Result> results;  // one an edit
    std::vector<Archive_Step> archives;
};

// The worker that carries the jobs out. Its thread starts with the first job; when the writer
// goes, it carries out every job handed over before the thread ends, so that a quit never
// leaves a batch half written (each file is replaced whole or not at all in any case).
class Task_Writer {
public:
    Task_Writer();
    ~Task_Writer();
    Task_Writer(const Task_Writer&) = delete;
    Task_Writer& operator=(const Task_Writer&) = delete;

    void submit(Write_Job job);
    // The jobs done since the last call, in the order they were handed over.
    std::vector<Write_Job> take();
    // Returns once every job handed over is done.
    void wait();
    // From now on (the program ends) no write waits for another program: a file that one holds
    // open for writing is refused at once, and the rest are written. The writer's end does it.
    void hurry();
    // Called on the worker's thread after each job (the run loop's wake); null for none. The
    // call never overlaps a change of it.
    void wake_set(void (*wake)(void* user), void* user);

    // Tests only, set before the first job: the hooks of every write (called on the worker).
    Task_Write_Hooks hooks;

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

// The store's side of it, one per application (in Store_Queues).
struct Write_Back {
    Task_Writer writer;
    uint64_t handed = 0;  // jobs handed to the writer
    uint64_t taken = 0;   // jobs whose results were taken in
    std::vector<Task> written;  // the tasks the jobs taken in saved, for the reload to take over
    // What the snapshot showed of the tasks the last take-over replaced, until the reload after
    // it: a reader may read a body of theirs until then (markdown_keep_lent).
    std::vector<Task> displaced;
    // Every batch is written within its frame, as a run without a window needs it (the
    // snapshot and benchmark modes, tests); the window's run clears it.
    bool in_frame = true;
    // While jobs are out: since when (the monotonic clock), how many files they save or move,
    // whether any of them saves edits, and the status line's text once it said so.
    int64_t out_since_ns = 0;
    size_t out_files = 0;
    bool out_edits = false;
    std::string out_status;
};

// How long jobs may be out before the status line says that they still are.
constexpr int64_t task_writes_told_after_ms = 400;

// Every queued edit as one batch for the write-back, dated today, the queue emptied; none when
// nothing is queued. Handing it over and showing the edits at once is the caller's
// (task_edits_apply, shell/store_steps.h).
std::optional<Write_Job> task_edits_job(Store_Queues& queued);

// Hands a job over to the worker, counting what is out for task_writes_tell. Taking it in, at
// once with `in_frame`, is the caller's (task_writes_hand, shell/store_steps.h).
void task_writes_submit(Write_Back& w, Write_Job job);

// What taking in the jobs the worker has done gives the caller.
struct Writes_Taken {
    bool out = false;    // jobs were out
    bool taken = false;  // some of them were taken in
    // The status line's text: a later failure replaces an earlier one, a success leaves it;
    // empty: the status stays.
    std::string status;
    // No job is out any more: the saved tasks went into the snapshot in place of what it showed
    // of them; the projects are to be reloaded as the application's own edit and the watch
    // signature renewed, and the saving note (`told`, task_writes_tell's) goes from the status
    // line unless what the jobs reported took its place.
    bool all_in = false;
    std::string told;
};
// Takes in the jobs the worker has done. Cheap when nothing is out.
Writes_Taken task_writes_take(Store_State& store, Write_Back& w);

// Whether jobs are out that were not taken in yet; the watch takes no signature meanwhile.
bool task_writes_busy(const Write_Back& w);

// While jobs are out: once they were out task_writes_told_after_ms, the status line is to say
// so (`out_status`: "Saving 600 tasks…", "Archiving 3 tasks…"; the text goes again when they
// are done, unless something else took its place). Answers the milliseconds until that is
// due: 0 when `out_status` was made now (the caller shows it; a frame is wanted), -1 for
// nothing due. `now_ns` is the monotonic clock.
int64_t task_writes_tell(Write_Back& w, int64_t now_ns);

// Returns once the worker has done every job handed over (taken in by the next take).
void task_writes_wait(Write_Back& w);

// The run loop's wake for the worker (null to stop waking it).
void task_writes_wake(Write_Back& w, void (*wake)(void* user), void* user);

// At the end of the run, when the window is gone: carries out what is still out, waiting on no
// other program (Task_Writer::hurry), and prints each failure on standard error ("Varnel could
// not save NAME: REASON").
void task_writes_finish(Write_Back& w);

// The status line's text for a batch of edits with failures; empty when all were saved.
std::string task_writes_status(const Write_Job& job);

// The edits of a batch as their files will read once written, made in `snapshot` (the store's,
// taken out for reload_in_memory): the tasks' texts edited, unstamped so the next discovery
// reads them again, their projects put in order and marked for that reload in the watch.
void task_edits_preview_change(Store_State& store, const std::vector<Task_Edit>& edits, std::string_view today,
                               Snapshot* snapshot);

}  // namespace varnel
