// varnel/store/task_write_queue.cpp: the write-back's worker thread and its jobs, the main
// thread's hand-over and take-in, and the edits shown from memory while they are written.
#include "varnel/store/task_write_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/clock.h"
#include "base/format.h"
#include "base/path.h"
#include "base/thread_name.h"
#include "varnel/store/discovery.h"
#include "varnel/store/store_state.h"
#include "varnel/store/watch.h"

namespace varnel {

// Everything the worker and the main thread share, under the mutex.
struct Task_Writer::Shared {
    std::mutex mutex;
    std::condition_variable work;  // a job came, or the writer goes
    std::condition_variable done;  // a job is done
    std::deque<Write_Job> queue;   // handed over, not started
    std::vector<Write_Job> finished;
    bool running = false;          // the worker carries a job out
    bool stop = false;
    std::atomic<bool> hurry{false};  // the program ends: nothing waits on other programs
    void (*wake)(void* user) = nullptr;
    void* wake_user = nullptr;
    std::thread thread;
};

namespace {

// The tasks the batches saved go into the snapshot in place of what it shows of them, so that
// the reload takes them over unread wherever their files are still as the saves left them.
void written_take_over(Store_State& store, Write_Back& w) {
    std::vector<Task>& written = w.written;
    if (written.empty()) return;
    std::unordered_map<std::string_view, Task*> where;
    for (Project& project : store.snapshot.projects)
        for (Task& task : project.tasks) where.emplace(task.path, &task);
    // Found first, then moved: the map's keys are the shown tasks' own paths. A file saved
    // twice takes its later task.
    std::vector<std::pair<Task*, Task*>> moves;
    for (Task& task : written)
        if (auto it = where.find(task.path); it != where.end()) moves.push_back({it->second, &task});
    for (auto [shown, task] : moves) {
        task->goal = shown->goal;
        task->is_goal = shown->is_goal;
        std::swap(*shown, *task);
    }
    w.displaced = std::move(written);
    std::vector<Task>().swap(written);
    store.snapshot_generation++;
}

void job_run(Write_Job* job, const Task_Write_Hooks& hooks, const std::atomic<bool>* hurry) {
    if (!job->edits.empty()) job->results = task_write_all(job->edits, job->today, hooks, hurry);
    if (!job->archives.empty())
        archive_steps_move(&job->archives, {.held = hooks.archive_held, .no_lease = hooks.no_lease}, hurry);
}

}  // namespace

Task_Writer::Task_Writer() : shared_(std::make_unique<Shared>()) {}

Task_Writer::~Task_Writer() {
    Shared& s = *shared_;
    s.hurry = true;
    {
        std::lock_guard lock(s.mutex);
        s.stop = true;
        s.wake = nullptr;
    }
    s.work.notify_all();
    if (s.thread.joinable()) s.thread.join();
}

void Task_Writer::submit(Write_Job job) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        s.queue.push_back(std::move(job));
        if (!s.thread.joinable()) {
            s.thread = std::thread([this] {
                base::thread_name_set("task writes");
                Shared& w = *shared_;
                std::unique_lock lock(w.mutex);
                for (;;) {
                    // Every job handed over is carried out, also once the writer is going.
                    w.work.wait(lock, [&] { return !w.queue.empty() || w.stop; });
                    if (w.queue.empty()) return;
                    Write_Job next = std::move(w.queue.front());
                    w.queue.pop_front();
                    w.running = true;
                    lock.unlock();
                    job_run(&next, hooks, &w.hurry);
                    lock.lock();
                    w.running = false;
                    w.finished.push_back(std::move(next));
                    w.done.notify_all();
                    if (w.wake) w.wake(w.wake_user);
                }
            });
        }
    }
    s.work.notify_one();
}

std::vector<Write_Job> Task_Writer::take() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->finished, {});
}

void Task_Writer::wait() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    s.done.wait(lock, [&] { return s.queue.empty() && !s.running; });
}

void Task_Writer::hurry() { shared_->hurry = true; }

void Task_Writer::wake_set(void (*wake)(void* user), void* user) {
    std::lock_guard lock(shared_->mutex);
    shared_->wake = wake;
    shared_->wake_user = user;
}

std::string task_writes_status(const Write_Job& job) {
    size_t failed = 0, last = 0;
    for (size_t i = 0; i < job.results.size(); i++)
        if (!job.results[i].saved) failed++, last = i;
    if (failed == 0) return {};
    const std::string_view name = base::path_base(job.edits[last].path);
    const std::string& reason = job.results[last].reason;
    std::string text = base::format("Could not save %.*s: %s", int(name.size()), name.data(), reason.c_str());
    if (job.edits.size() == 1) return text;
    // A batch says how much of it stands; the last failure is named, as a save alone names it.
    text[0] = 'c';
    std::string out = base::format("Saved %zu of %zu tasks; %s", job.edits.size() - failed, job.edits.size(), text.c_str());
    if (failed > 1) out += base::format(" (%zu more could not be saved)", failed - 1);
    return out;
}

void task_writes_submit(Write_Back& w, Write_Job job) {
    if (w.handed == w.taken) {
        w.out_since_ns = base::monotonic_ns();
        w.out_files = 0;
        w.out_edits = false;
    }
    w.out_files += job.edits.size();
    w.out_edits = w.out_edits || !job.edits.empty();
    for (const Archive_Step& step : job.archives) w.out_files += step.move ? 1 : 0;
    w.writer.submit(std::move(job));
    w.handed++;
}

int64_t task_writes_tell(Write_Back& w, int64_t now_ns) {
    if (w.handed == w.taken || !w.out_status.empty() || w.out_files == 0) return -1;
    const int64_t due_ns = w.out_since_ns + task_writes_told_after_ms * 1000000;
    if (now_ns < due_ns) return (due_ns - now_ns) / 1000000 + 1;
    const char* verb = w.out_edits ? "Saving" : "Archiving";
    w.out_status = w.out_files == 1 ? base::format("%s 1 task\u2026", verb)
                                    : base::format("%s %zu tasks\u2026", verb, w.out_files);
    return 0;
}

Writes_Taken task_writes_take(Store_State& store, Write_Back& w) {
    Writes_Taken out;
    if (w.handed == w.taken) return out;
    out.out = true;
    std::vector<Write_Job> done = w.writer.take();
    if (done.empty()) return out;
    out.taken = true;

    for (Write_Job& job : done) {
        // A later failure replaces an earlier one on the status line; a success leaves it.
        if (std::string text = task_writes_status(job); !text.empty()) out.status = std::move(text);
        if (std::string text = archive_steps_status(job.archives); !text.empty()) out.status = std::move(text);
        for (Task_Write_Result& result : job.results)
            if (result.saved) w.written.push_back(std::move(result.written));
        w.taken++;
    }
    // Another job still out would be read half written.
    if (w.handed != w.taken) return out;
    out.told = std::move(w.out_status);
    w.out_status.clear();
    written_take_over(store, w);
    out.all_in = true;
    return out;
}

bool task_writes_busy(const Write_Back& w) { return w.handed != w.taken; }

void task_writes_wait(Write_Back& w) {
    if (task_writes_busy(w)) w.writer.wait();
}

void task_writes_wake(Write_Back& w, void (*wake)(void* user), void* user) { w.writer.wake_set(wake, user); }

void task_writes_finish(Write_Back& w) {
    if (w.handed == w.taken) return;
    w.writer.hurry();
    w.writer.wait();
    for (const Write_Job& job : w.writer.take()) {
        for (size_t i = 0; i < job.results.size(); i++) {
            if (job.results[i].saved) continue;
            const std::string_view name = base::path_base(job.edits[i].path);
            std::fprintf(stderr, "Varnel could not save %.*s: %s\n", int(name.size()), name.data(),
                         job.results[i].reason.c_str());
        }
        for (const Archive_Step& step : job.archives)
            if (!step.moved)
                std::fprintf(stderr, "Varnel could not archive %s: %s\n", std::string(base::path_base(step.path)).c_str(),
                             step.reason.c_str());
        w.taken++;
    }
}

void task_edits_preview_change(Store_State& store, const std::vector<Task_Edit>& edits, std::string_view today,
                               Snapshot* snapshot) {
    // Where each edited file's task is.
    std::unordered_map<std::string_view, Task_Ref> where;
    for (const Task_Edit& edit : edits) where.emplace(edit.path, Task_Ref{});
    for (size_t p = 0; p < snapshot->projects.size(); p++) {
        const std::vector<Task>& tasks = snapshot->projects[p].tasks;
        for (size_t t = 0; t < tasks.size(); t++)
            if (auto it = where.find(tasks[t].path); it != where.end()) it->second = {int64_t(p), int64_t(t)};
    }

    // Each edit on the text the task was read with, as the write will apply it to the file;
    // a text it cannot be applied to stays as it is (the write will fail on it too, or
    // find another text on disk, which the reload then shows).
    std::unordered_set<int64_t> touched;
    std::string text, reason;
    for (const Task_Edit& edit : edits) {
        const Task_Ref ref = where.at(edit.path);
        if (ref.project < 0) continue;
        Task& task = snapshot->projects[size_t(ref.project)].tasks[size_t(ref.task)];
        if (task.stamp.header_only || !task_edit_text(edit, task.text, today, &text, &reason)) continue;
        Task edited = parse_task(task.path, text);
        edited.goal = task.goal;
        edited.is_goal = task.is_goal;
        task = std::move(edited);
        touched.insert(ref.project);
    }
    for (int64_t p : touched) {
        Project& project = snapshot->projects[size_t(p)];
        project_tasks_sort(&project);
        watch_project_changed(store, project.path);
    }
}

}  // namespace varnel
