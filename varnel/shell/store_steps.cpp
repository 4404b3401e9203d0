// varnel/shell/store_steps.cpp: the write-back's hand-over and take-in and the new roots, each with
// the reload after it.
#include "varnel/shell/store_steps.h"

#include "base/clock.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/shell/reload.h"
#include "varnel/store/archive.h"
#include "varnel/store/roots.h"
#include "varnel/store/watch.h"

namespace varnel {

// Moves queued edits and archives through the write-back and brings the window up to date around
// it. A step makes a job, shows its effect in memory, and hands it over; task_writes_poll later
// takes in finished jobs and reloads the projects once none is out. With `in_frame` the preview is
// skipped, because task_writes_hand waits for the job and polls at once. New discovery roots share
// the reload and the renewed watch signature but go through no job.
void task_edits_apply(App_State& app) {
    std::optional<Write_Job> job = task_edits_job(app.queued);
    if (!job) return;
    if (!app.queued.writes.in_frame)
        reload_in_memory(app, [&](Snapshot* snapshot) {
            task_edits_preview_change(app.store, job->edits, job->today, snapshot);
        });
    // The job is moved away only here, after the preview has read its edits by reference.
    task_writes_hand(app, std::move(*job));
}

void task_archives_apply(App_State& app) {
    std::optional<Write_Job> job = task_archives_job(app.store, app.queued);
    if (!job) return;
    if (!app.queued.writes.in_frame)
        reload_in_memory(app, [&](Snapshot* snapshot) { archives_preview_change(app.store, job->archives, snapshot); });
    task_writes_hand(app, std::move(*job));
}

void task_writes_hand(App_State& app, Write_Job job) {
    Write_Back& w = app.queued.writes;
    task_writes_submit(w, std::move(job));
    if (!w.in_frame) return;
    w.writer.wait();
    task_writes_poll(app);
}

int64_t task_writes_tell(App_State& app, int64_t now_ns) {
    const int64_t due_ms = task_writes_tell(app.queued.writes, now_ns);
    // Only 0 means that the text is due now; a positive wait or -1 leaves the status line alone.
    if (due_ms == 0) {
        set_status(app, app.queued.writes.out_status);
        app.shell.rebuild = true;
    }
    return due_ms;
}

void task_writes_poll(App_State& app) {
    const Writes_Taken taken = task_writes_take(app.store, app.queued.writes);
    if (!taken.out) return;
    // Jobs are out but none has finished, so all there is to do is perhaps show the saving note.
    if (!taken.taken) {
        task_writes_tell(app, base::monotonic_ns());
        return;
    }
    if (!taken.status.empty()) set_status(app, taken.status);
    // Some jobs came back while others are still out; the reload waits for the last one.
    if (!taken.all_in) return;
    // The saving note goes, unless what the jobs reported took its place.
    if (!taken.told.empty() && app.shell.status_message == taken.told) set_status(app, {});
    reload_projects(app, Reload_Cause::Own_Edit);
    // Swapping with a temporary frees the vector's memory, which clear() would keep.
    std::vector<Task>().swap(app.queued.writes.displaced);  // the readers took what they read
    watch_renew(app.store);
    app.shell.rebuild = true;
}

size_t discovery_roots_add_all(App_State& app, const std::vector<std::string>& paths) {
    const Roots_Added added = discovery_roots_add_all(app.store, paths);
    // Set before the early return, so a folder that was already listed is still reported although
    // nothing reloads.
    if (added.status) set_status(app, *added.status);
    if (added.added == 0) return 0;
    reload_projects(app, Reload_Cause::Discovery_Changed);
    watch_renew(app.store);
    preferences_save(app);
    return added.added;
}

bool discovery_roots_add(App_State& app, std::string_view path) {
    return discovery_roots_add_all(app, {std::string(path)}) == 1;
}

}  // namespace varnel
