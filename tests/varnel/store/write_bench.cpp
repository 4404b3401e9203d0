// tests/varnel/store/write_bench.cpp: the window's frames while a batch of task writes goes on,
// headless at 1280 x 760 with the real renderer: a Shift+Right into a board-ordered column of
// 3,000 cards whose last 566 share one order (the move renumbers them: 566 files), the same
// with every card of the column renumbered (3,000 files), and an archive of 500 closed tasks.
// For each: the longest frame from the key (or the archive's request) until the batch is taken
// in, the batch's time from the key to its reload, and, on fresh copies of the tree, the time
// the same writes take alone (task_write_all) and one file after another (task_write, as the
// frame wrote them before). Frames are paced at 60 a second, as the window runs them while
// something moves; run by hand: target/bench/write_bench [--in-frame] (--in-frame writes each
// batch within its frame, as a run without a window does).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "varnel/store/archive.h"
#include "varnel/store/task_write.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/views/board.h"
#include "varnel/views/store_requests.h"

namespace {

using namespace varnel;

double ms(int64_t a, int64_t b) { return double(b - a) / 1e6; }

// The main thread's processor time, to tell a frame's own work from the waits of a loaded machine.
double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

constexpr int64_t column_cards = 3000;

// The project: `cards` ready tasks in board order, the last `shared` of them with one order, and
// one proposed task to move; or `closed` tasks done long ago.
void make_project(store_tree::Tree& tree, int64_t cards, int64_t shared, int64_t closed) {
    const std::string folder = "projects/big/docs/tasks/";
    for (int64_t i = 0; i < cards; i++) {
        const int64_t order = i < cards - shared ? i : cards - shared;
        tree.file(base::format("%s%04lld-task.md", folder.c_str(), (long long)(i + 1)),
                  base::format("---\n{\"id\": %lld, \"title\": \"Task %lld of the long column\", \"status\": \"ready\", "
                               "\"order\": %lld}\n---\nBody of task %lld.\n",
                               (long long)(i + 1), (long long)(i + 1), (long long)order, (long long)(i + 1)));
    }
    if (cards > 0)
        tree.file(folder + "9001-moved.md",
                  "---\n{\"id\": 9001, \"title\": \"The moved card\", \"status\": \"proposed\"}\n---\nBody.\n");
    for (int64_t i = 0; i < closed; i++)
        tree.file(base::format("%s%04lld-closed.md", folder.c_str(), (long long)(i + 1)),
                  base::format("---\n{\"id\": %lld, \"title\": \"Closed task %lld\", \"status\": \"done\", "
                               "\"finished\": \"2024-01-02\"}\n---\nBody.\n",
                               (long long)(i + 1), (long long)(i + 1)));
    // An open task, so that the project is the one selected.
    if (closed > 0) tree.file(folder + "9001-open.md", "---\n{\"id\": 9001, \"status\": \"ready\"}\n---\n");
}

struct Figures {
    double longest_frame = 0, batch = 0;
    double first_frame = 0;  // the frame of the key (or the request): the batch handed over
    double end_frame = 0;    // the frame that took the batch in: its reload
    double between = 0;      // the longest frame while the files were written
    double first_cpu = 0, between_cpu = 0, end_cpu = 0;  // the same by the three kinds of frame
    int64_t frames = 0;
};

// Frames at 60 a second from the one that takes `start` in until the write-back has taken the
// batch in, and two more.
Figures frames_through(shell_test::Shell& s, const std::function<void()>& start) {
    Figures f;
    const int64_t began = base::monotonic_raw_ns();
    int64_t tick = base::monotonic_ns();
    bool started = false;
    int64_t after = 0;
    while (after < 2) {
        s.recorder.clock_ns += 16'000'000;
        if (!started) start();
        const double cpu = thread_ms();
        const auto a = base::monotonic_raw_ns();
        s.frame();
        const auto b = base::monotonic_raw_ns();
        const double used = thread_ms() - cpu;
        const double took = ms(a, b);
        f.longest_frame = std::max(f.longest_frame, took);
        f.frames++;
        const bool busy = task_writes_busy(s.app.queued.writes);
        if (!started) {
            f.first_frame = took, f.first_cpu = used;
        } else if (busy) {
            f.between = std::max(f.between, took), f.between_cpu = std::max(f.between_cpu, used);
        } else if (after == 0) {
            f.end_frame = took, f.end_cpu = used;
        }
        started = true;
        if (!busy) {
            if (after++ == 0) f.batch = ms(began, b);
        }
        tick += 16'667'000;
        if (const int64_t wait = tick - base::monotonic_ns(); wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        if (ms(began, base::monotonic_raw_ns()) > 600'000) break;
    }
    return f;
}

// The edits a batch wrote, read back from the files that differ from a fresh copy of the tree:
// the new status where it changed, and the order.
std::vector<Task_Edit> edits_written(const store_tree::Tree& written, const store_tree::Tree& fresh) {
    std::vector<Task_Edit> edits;
    std::vector<base::File_Info> entries;
    base::list_folder(written.path("projects/big/docs/tasks"), &entries);
    for (const auto& e : entries) {
        const std::string relative = "projects/big/docs/tasks/" + e.name;
        if (!e.name.ends_with(".md") || written.read(relative) == fresh.read(relative)) continue;
        const Task now = read_task(written.path(relative)), before = read_task(fresh.path(relative));
        Task_Edit edit{.path = written.path(relative), .order = now.fields.order};
        if (now.fields.status != before.fields.status) edit.status = now.fields.status;
        edits.push_back(edit);
    }
    return edits;
}

void press_shift_right(shell_test::Shell& s) {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Key_Down;
    e.key = ui::Key::Right;
    e.modifiers = {ui::Modifier::Shift};
    s.runner->input.push_back(e);
}

// The same edits written straight, on a fresh copy of the tree: all together, or one by one.
double writes_alone(const std::vector<Task_Edit>& edits, const std::string& from_root, const std::string& to_root,
                    bool one_by_one) {
    std::vector<Task_Edit> moved = edits;
    for (Task_Edit& e : moved) e.path = to_root + e.path.substr(from_root.size());
    const auto a = base::monotonic_raw_ns();
    if (one_by_one) {
        std::string reason;
        for (const Task_Edit& e : moved) task_write(e, "2026-03-04", &reason);
    } else {
        task_write_all(moved, "2026-03-04");
    }
    return ms(a, base::monotonic_raw_ns());
}

void report(const char* name, size_t files, const Figures& f, double together, double serial) {
    std::printf("%-34s %5zu files  longest frame %8.1f ms (the key's %.1f, while writing %.1f, the take-in's %.1f; "
                "processor time %.1f, %.1f, %.1f)  batch %8.1f ms (%lld frames)  writes alone %8.1f ms, one by one %8.1f ms\n",
                name, files, f.longest_frame, f.first_frame, f.between, f.end_frame, f.first_cpu, f.between_cpu, f.end_cpu, f.batch, (long long)f.frames,
                together, serial);
}

void bench_reorder(bool in_frame, int64_t shared, const char* name) {
    shell_test::Shell s(false);
    make_project(s.tree, column_cards, shared, 0);
    s.discover();
    s.app.queued.writes.in_frame = in_frame;
    s.app.views.view_mode = View_Mode::Board;
    const Project& p = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)];
    for (size_t t = 0; t < p.tasks.size(); t++)
        if (varnel::task_name(p.tasks[t]) == "9001-moved.md") s.app.store.selected_task = int64_t(t);
    board_focus_reset(s.app);
    for (int i = 0; i < 10; i++) s.frame();

    const Figures f = frames_through(s, [&] { press_shift_right(s); });

    store_tree::Tree a, b;
    make_project(a, column_cards, shared, 0);
    make_project(b, column_cards, shared, 0);
    const std::vector<Task_Edit> edits = edits_written(s.tree, a);
    if (edits.empty()) {
        std::printf("%s: the move wrote nothing\n", name);
        return;
    }
    const double together = writes_alone(edits, s.tree.root(), a.root(), false);
    const double serial = writes_alone(edits, s.tree.root(), b.root(), true);
    report(name, edits.size(), f, together, serial);
}

void bench_archive(bool in_frame) {
    constexpr int64_t closed = 500;
    shell_test::Shell s(false);
    make_project(s.tree, 0, 0, closed);
    s.discover();
    s.app.queued.writes.in_frame = in_frame;
    s.app.views.view_mode = View_Mode::List;
    for (int i = 0; i < 10; i++) s.frame();
    std::vector<std::string> paths;
    for (const Task& t : s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks)
        if (t.fields.status == "done") paths.push_back(t.path);
    const Figures f = frames_through(s, [&] { task_archive_queue(s.app, paths); });
    std::printf("%-34s %5zu files  longest frame %8.1f ms (the request's %.1f, while writing %.1f, the take-in's "
                "%.1f; processor time %.1f, %.1f, %.1f)  batch %8.1f ms (%lld frames)  status \"%s\"\n",
                "archive of 500 closed tasks", paths.size(), f.longest_frame, f.first_frame, f.between, f.end_frame,
                f.first_cpu, f.between_cpu, f.end_cpu, f.batch, (long long)f.frames, s.app.shell.status_message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const bool in_frame = argc > 1 && std::strcmp(argv[1], "--in-frame") == 0;
    std::printf("write-back %s\n", in_frame ? "within the frame" : "on its worker thread");
    bench_reorder(in_frame, 566, "reorder, 566 cards renumbered");
    bench_reorder(in_frame, column_cards, "reorder, 3,000 cards renumbered");
    bench_archive(in_frame);
    return 0;
}
