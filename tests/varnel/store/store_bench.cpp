// tests/varnel/store/store_bench.cpp: timings of the JSON5 reader and writer, of the task file
// readers, of discovery and the folder watch over 100 projects of 100 tasks each in a
// temporary folder, and of what follows every change on disk over 100 projects of 100 tasks
// with realistic bodies: the whole reload (discovery, connections, restore), search over all
// projects and the view of a large project; run by hand: store_bench [ITERATIONS].
//
// store_bench TREE [--plain] measures what a workspace costs instead (a tree written by
// varnel/demo/scale_tree.py, one project of 10,000 tasks too): the start (discovery,
// connections, Home index, watch), the peak memory after it, the watch's work over a minute
// of idle frames, the frame's watch step after each of 30 outside changes (wall time, the
// main thread's CPU time and all threads'), the memory after those changes against after
// the start, and search as the palette runs it for each keystroke of a few queries typed
// letter by letter; --plain switches the store to its form without the kernel's reports
// (every-frame signature, full reloads, serial start), for comparison.
// store_bench TREE --idle (or --idle-plain) times the idle watch alone, the start left out;
// store_bench TREE --changes N makes N changes and nothing else (for a profiler);
// store_bench TREE --search [ROUNDS] the start and the keystrokes alone, ROUNDS times over.
// store_bench TREE --build [ROUNDS] the start, then the start's connections build alone: made
// from the projects' parts into a record of its own, ROUNDS times (the parts made untimed).
// The watch lists on its own thread, as in the window: a check that handed listings over is
// followed by the next one once they are done (the run loop's wake, or the next idle frame),
// and that wait is left out of the frame steps' times (a slow disk is timed so: the frame
// steps stay short however long a listing takes).
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/json.h"
#include "varnel/app_state.h"
#include "varnel/overview/dashboard.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/store_steps.h"
#include "varnel/store/connections.h"
#include "varnel/store/discovery.h"
#include "varnel/store/reload.h"
#include "varnel/store/roots.h"
#include "varnel/store/search.h"
#include "varnel/store/task.h"
#include "varnel/store/task_write.h"
#include "varnel/store/watch.h"
#include "varnel/views/connection_list.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace {

template <typename F>
void measure(const char* name, int iterations, size_t bytes, F step) {
    int64_t start = base::monotonic_raw_ns();
    for (int i = 0; i < iterations; i++) step();
    double seconds = double(base::monotonic_raw_ns() - start) / 1e9;
    double per = seconds / iterations;
    std::printf("%-28s %10.0f ns/op", name, per * 1e9);
    if (bytes) std::printf("  %8.1f MB/s", double(bytes) / per / 1e6);
    std::printf("\n");
}

// The median of several runs, in milliseconds.
template <typename F>
void median_ms(const char* name, int runs, F step) {
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        int64_t start = base::monotonic_raw_ns();
        step();
        times.push_back(double(base::monotonic_raw_ns() - start) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-28s %10.2f ms median of %d (min %.2f, max %.2f)\n", name, times[times.size() / 2], runs,
                times.front(), times.back());
}

// 100 projects of 100 live tasks (89 top-level tasks, a goal file and its 10 members), each
// with "tasks.json" and an archive of 20 closed tasks. Every task is the fixture with its own
// id, status and order.
bool make_projects(const std::string& root, const base::Json_Value& header, std::string_view body) {
    const char* statuses[] = {"proposed", "ready", "in-progress", "done", "canceled"};
    for (int p = 0; p < 100; p++) {
        const std::string tasks = base::format("%s/project-%03d/docs/tasks", root.c_str(), p);
        if (base::make_folders(tasks + "/01-goal") || base::make_folders(tasks + "/archive")) return false;
        base::write_entire_file(tasks + "/tasks.json", R"({"next_id": 121})");
        for (int i = 1; i <= 120; i++) {
            base::Json_Value h = base::json_object();
            base::json_add(&h, "id", base::json_int(i));
            base::json_add(&h, "status", base::json_string(statuses[i % 5]));
            base::json_add(&h, "order", base::json_int((i * 7) % 13));
            for (const auto& m : header.members)
                if (m.key != "id" && m.key != "status" && m.key != "order") base::json_add(&h, m.key, m.value);
            std::string text = "---\n" + base::json_text(h, {.indent = 2}) + "\n---\n";
            text += body;
            const std::string name = base::format("%04d-task-number-%d.md", i, i);
            const std::string path = i == 90   ? tasks + "/01-goal.md"
                                     : i < 90  ? tasks + "/" + name
                                     : i <= 100 ? tasks + "/01-goal/" + name
                                                : tasks + "/archive/" + name;
            if (base::write_entire_file(path, text)) return false;
        }
    }
    return true;
}

// A body as agents write them: a heading, prose with links to other tasks and to documents,
// a checklist naming source files in inline code, a fenced block, and more prose.
std::string realistic_body(int project, int i) {
    const char* words[] = {"parser", "retry", "budget", "cache", "window", "render", "queue", "schema",
                           "token", "latency", "batch", "index", "export", "theme", "layout", "sync"};
    std::string prose;
    for (int w = 0; w < 60; w++) {
        prose += words[(i * 7 + w * 3 + project) % 16];
        prose += (w % 12 == 11) ? ".\n" : " ";
    }
    const int other = i > 1 ? i - 1 : i + 1;
    return base::format(
        "## Outcome\n\n"
        "The %s path handles every case. See [the design notes](../design.md), [task %d](%04d-task-number-%d.md)\n"
        "and [the old plan](../../README.md) before starting.\n\n"
        "- [x] read `src/module_%d/file_%d.rs:12` and `src/module_%d/mod.rs`\n"
        "- [ ] keep [the sibling](./%04d-task-number-%d.md#notes) in step with `docs/api.md`\n"
        "- [ ] measure with `scripts/bench.sh` and compare against [the numbers](../numbers-%d.md)\n\n"
        "```sh\ncargo test -p module_%d -- --nocapture\n```\n\n%s",
        words[i % 16], other, other, other, i % 9, i, i % 9, other, other, i % 5, i % 9, prose.c_str());
}

// 100 projects of 100 live tasks with realistic headers and bodies, 20 archived tasks each,
// a few documents and source files; a fifth of the tasks block on the task before them.
bool make_realistic_projects(const std::string& root, int projects, int per_project) {
    const char* statuses[] = {"proposed", "ready", "in-progress", "done", "canceled", "ready"};
    const char* hardness[] = {"easy", "medium", "hard"};
    const char* areas[] = {"ui", "store", "net", "docs"};
    for (int p = 0; p < projects; p++) {
        const std::string project = base::format("%s/project-%03d", root.c_str(), p);
        const std::string tasks = project + "/docs/tasks";
        if (base::make_folders(tasks + "/archive") || base::make_folders(project + "/src/module_1")) return false;
        base::write_entire_file(project + "/README.md", "# Project\n");
        base::write_entire_file(project + "/docs/design.md", "# Design\n");
        base::write_entire_file(project + "/docs/api.md", "# API\n");
        base::write_entire_file(project + "/src/module_1/mod.rs", "\n");
        for (int i = 1; i <= per_project + 20; i++) {
            const char* status = i > per_project ? "done" : statuses[i % 6];
            std::string header = base::format(
                "{\n  \"id\": %d,\n  \"title\": \"Task number %d of the %s work\",\n  \"status\": \"%s\",\n"
                "  \"hardness\": \"%s\",\n  \"area\": \"%s\",\n  \"tags\": [\"t%d\", \"common\"],\n  \"order\": %d,\n"
                "  \"blocked_by\": [%s],\n  \"created\": \"2025-0%d-1%d\"",
                i, i, areas[i % 4], status, hardness[i % 3], areas[i % 4], i % 7, (i * 7) % 13,
                i % 5 == 0 ? base::format("%d", i - 1).c_str() : "", 1 + i % 9, i % 10);
            if (std::string_view(status) == "done" || std::string_view(status) == "canceled")
                header += ",\n  \"finished\": \"2025-03-01\"";
            if (std::string_view(status) == "in-progress" && i % 4 == 0)
                header += ",\n  \"running\": \"2025-06-01T10:00:00Z\",\n  \"branch\": \"task/x\"";
            const std::string text = "---\n" + header + "\n}\n---\n" + realistic_body(p, i);
            const std::string name = base::format("%04d-task-number-%d.md", i, i);
            const std::string path = i > per_project ? tasks + "/archive/" + name : tasks + "/" + name;
            if (base::write_entire_file(path, text)) return false;
        }
    }
    return true;
}

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The calling thread's alone: the main thread's share, worker threads left out.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double resident_mb() {
    std::string text;
    if (base::read_entire_file("/proc/self/status", &text)) return 0;
    const size_t at = text.find("VmRSS:");
    return at == std::string::npos ? 0 : double(std::strtoll(text.c_str() + at + 6, nullptr, 10)) / 1024;
}

// The median, 90th percentile and worst of a series, sorted in place.
struct Spread {
    double median = 0, p90 = 0, worst = 0;
};
Spread spread_of(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return {};
    return {values[values.size() / 2], values[values.size() * 9 / 10], values.back()};
}

double since_ms(int64_t start) {
    return double(base::monotonic_raw_ns() - start) / 1e6;
}

// One frame's watch step, as the window takes it: the check and the reload it asks for;
// then the wait for the watch's thread, left out of `step_ms` and `main_ms` (the step's wall
// time and the main thread's CPU time). True when it reloaded.
struct Frame_Step {
    double step_ms = 0, main_ms = 0;
};
bool frame_step(varnel::App_State& app, int64_t now, Frame_Step* step) {
    const int64_t at = base::monotonic_raw_ns();
    const double main_at = thread_cpu_ms();
    const bool reloaded = varnel::watch_check(app.store, now);
    if (reloaded) varnel::reload_projects(app);
    step->step_ms = since_ms(at);
    step->main_ms = thread_cpu_ms() - main_at;
    varnel::watch_wait(app.store.watch);
    return reloaded;
}

// The palette's search as it runs at each keystroke: every prefix of a few queries, in all
// projects, against the results of the keystroke before; then the same queries typed with
// slips put right (two letters taken back and typed again, a word changed in the middle, a
// paste), which shrink the query as well. `rounds` times over, with the main thread's CPU
// time and all threads'.
void search_keystrokes(varnel::App_State& app, int rounds) {
    struct Typing {
        std::vector<double> wall, main, all;
        double worst_ms = 0;
        std::string worst_query;
        void take(varnel::App_State& app, const std::string& typed) {
            const int64_t at = base::monotonic_raw_ns();
            const double main_at = thread_cpu_ms(), all_at = cpu_ms();
            varnel::search_refresh(app.store, typed);
            const double ms = since_ms(at);
            wall.push_back(ms);
            main.push_back(thread_cpu_ms() - main_at);
            all.push_back(cpu_ms() - all_at);
            if (ms > worst_ms) worst_ms = ms, worst_query = typed;
        }
        void print(const char* name) {
            const Spread w = spread_of(wall), m = spread_of(main), a = spread_of(all);
            std::printf("%-34s %10.2f ms median of %zu (p90 %.2f, worst %.2f for \"%s\")\n", name, w.median,
                        wall.size(), w.p90, w.worst, worst_query.c_str());
            std::printf("%-34s %10.2f ms median (p90 %.2f); all threads %.2f ms (p90 %.2f)\n", "  main thread cpu",
                        m.median, m.p90, a.median, a.p90);
        }
    };
    const char* queries[] = {"render queue", "latency", "design notes", "cargo test", "nothing-like-this", "task 42"};
    Typing typing, slips;
    app.store.search.scope = varnel::Search_Scope::All;
    for (int round = 0; round < rounds; round++) {
        for (const char* query : queries) {
            app.store.search.results_valid = false;
            const std::string_view full = query;
            for (size_t n = 1; n <= full.size(); n++) typing.take(app, std::string(full.substr(0, n)));
        }
        for (const char* query : queries) {
            app.store.search.results_valid = false;
            const std::string full = query;
            for (size_t n = 1; n <= full.size(); n++) {
                slips.take(app, full.substr(0, n));
                if (n % 4 == 0 && n >= 2) {
                    slips.take(app, full.substr(0, n - 1));
                    slips.take(app, full.substr(0, n - 2));
                    slips.take(app, full.substr(0, n - 1));
                    slips.take(app, full.substr(0, n));
                }
            }
            if (const size_t space = full.find(' '); space != std::string::npos && space > 2) {
                std::string edited = full;
                edited.erase(space - 1, 1);
                slips.take(app, edited);
                slips.take(app, full);
            }
            slips.take(app, "");
            slips.take(app, full);
        }
    }
    typing.print("search, a keystroke");
    slips.print("  with slips put right");
}

// The tree mode: what a workspace costs the running program.
int bench_tree(const std::string& tree, bool plain, int changes = 30, bool changes_only = false,
               int search_rounds = 0, int build_rounds = 0) {
    varnel::App_State app;
    app.store.discovery_roots = {{tree, false}};
    app.store.incremental = !plain;
    app.store.watch.notify = !plain;
    app.store.watch.in_frame = false;

    // The start, in the program's order: the watch taken, discovery, the snapshot installed
    // (connections, the Home index); each step's time and the heap in use after it.
    struct Phase {
        const char* name;
        double ms;
        size_t heap;
        double peak_mb;
    };
    std::vector<Phase> phases;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::printf("%-34s %10.1f MB\n", "peak memory before the start", double(before.ru_maxrss) / 1024);
    int64_t start = base::monotonic_raw_ns();
    int64_t phase_start = start;
    const auto phase_end = [&](const char* name) {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        phases.push_back({name, since_ms(phase_start), mallinfo2().uordblks, double(now.ru_maxrss) / 1024});
        phase_start = base::monotonic_raw_ns();
    };
    double cpu = cpu_ms();
    varnel::watch_renew(app.store);
    varnel::watch_changes_take(app.store);
    phase_end("  watch");
    if (plain) {
        varnel::Snapshot snapshot = varnel::discover_roots(app.store.discovery_roots, "", &app.store.task_reuse, false);
        phase_end("  discovery");
        varnel::snapshot_replace(app, std::move(snapshot));
        phase_end("  connections and Home index");
    } else {
        // As the program starts: the projects' parts of the connections and the Home index
        // made by the workers that read them.
        varnel::snapshot_discover(app);
        phase_end("  discovery, connections, Home index");
    }
    const double start_ms = since_ms(start), start_cpu = cpu_ms() - cpu;
    size_t tasks = 0, archived = 0;
    for (const auto& p : app.store.snapshot.projects) tasks += p.tasks.size(), archived += p.archived.size();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %zu projects, %zu live and %zu archived tasks (%s)\n", tree.c_str(),
                app.store.snapshot.projects.size(), tasks, archived, plain ? "plain" : "incremental");
    std::printf("%-34s %10.1f ms (cpu %.1f ms)\n", "start", start_ms, start_cpu);
    std::printf("%-34s %10.1f MB, %.2f KB a task\n", "peak memory after the start", double(usage.ru_maxrss) / 1024,
                double(usage.ru_maxrss) / double(tasks + archived));
    for (const Phase& p : phases)
        std::printf("%-34s %10.1f ms, then heap %.1f MB, peak %.1f MB\n", p.name, p.ms, double(p.heap) / 1e6, p.peak_mb);
    std::printf("%-34s %10zu bytes a record\n", "  Task", sizeof(varnel::Task));
    if (build_rounds > 0) {
        const varnel::Connections_Base made_for = varnel::connections_base(tree, app.store.tasks_folder);
        std::vector<double> wall, cpu_all;
        for (int round = 0; round < build_rounds; round++) {
            std::vector<varnel::Connections_Part> parts;
            for (const varnel::Project& project : app.store.snapshot.projects)
                parts.push_back(varnel::connections_part(made_for, project));
            varnel::Connections fresh;
            const double cpu_at = cpu_ms();
            const int64_t at = base::monotonic_raw_ns();
            varnel::connections_build(&fresh, app.store.snapshot, &parts);
            wall.push_back(since_ms(at));
            cpu_all.push_back(cpu_ms() - cpu_at);
            if (fresh.from_parts != 1) std::printf("the build did not take the parts\n");
            else if (fresh.from_decided != 1) std::printf("the build decided the parts' bodies again\n");
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu_all.begin(), cpu_all.end());
        std::printf("%-34s %10.2f ms median of %d (min %.2f, max %.2f), cpu %.1f ms\n",
                    "connections_build, from parts", wall[wall.size() / 2], build_rounds, wall.front(), wall.back(),
                    cpu_all[cpu_all.size() / 2]);
        return 0;
    }
    if (search_rounds > 0) {
        search_keystrokes(app, search_rounds);
        return 0;
    }

    // A minute of idle frames, 750 ms apart, on a clock of its own.
    int64_t now = 0;
    cpu = cpu_ms();
    double idle_main = 0;
    for (int frame = 0; frame < 80; frame++, now += 750'000'000) {
        Frame_Step step;
        frame_step(app, now, &step);
        idle_main += step.main_ms;
    }
    const double idle_cpu = cpu_ms() - cpu;
    std::printf("%-34s %10.1f ms cpu a minute, %.3f %% of a core (main thread %.3f %%)\n", "idle watch", idle_cpu,
                idle_cpu / 600, idle_main / 600);

    // An agent rewrites one task file of a project, turn by turn, and the next frame's watch
    // step follows it: its order flips between two values, so that the task moves. Then the
    // same for a status toggled in place (between "proposed" and "ready": the task moves
    // between the status groups) and for a title rewritten through a new file renamed over
    // the old one, as agents' editors save. With the step, the relation rows of the selected
    // task as the preview asks for them after the change (`connection_rows`), timed apart.
    const double start_heap = double(mallinfo2().uordblks) / 1e6, start_rss = resident_mb();
    app.store.selected_project = 0;
    varnel::select_task(app, 1);
    const auto rows_ms = [&] {
        const int64_t at = base::monotonic_raw_ns();
        const varnel::Task* task = varnel::selected_task_of(app.store);
        const varnel::Task_Links* links = varnel::connections_links(app.store.connections, app.store.snapshot,
                                                                     app.store.selected_project, app.store.selected_task);
        if (task && links)
            varnel::connection_rows(app, {app.store.selected_project, app.store.selected_task}, *links, task->path);
        return since_ms(at);
    };
    // The first collection for the snapshot: in one project whose tasks all name one document,
    // every task shares a file with the selected one.
    std::printf("%-34s %10.2f ms\n", "the preview's relation rows, first", rows_ms());
    enum class Kind { Order, Status, Rename };
    const struct {
        Kind kind;
        const char* name;
    } kinds[] = {{Kind::Order, "watch step after a change"},
                 {Kind::Status, "  a status toggled"},
                 {Kind::Rename, "  a title rewritten by rename"}};
    for (const auto& kind : kinds) {
        std::vector<double> steps, main_cpus, cpus, rows, shown;
        for (int round = 0; round < changes; round++) {
            const auto& project = app.store.snapshot.projects[size_t(round * 7) % app.store.snapshot.projects.size()];
            const std::string path = project.tasks[size_t(round) % std::min<size_t>(project.tasks.size(), 15)].path;
            std::string text;
            base::read_entire_file(path, &text);
            if (kind.kind == Kind::Order) {
                const size_t at = text.find("\"order\": ");
                if (at != std::string::npos) text[at + 9] = text[at + 9] == '1' ? '2' : '1';
                base::write_entire_file(path, text);
            } else if (kind.kind == Kind::Status) {
                size_t at = text.find("\"status\": \"proposed\"");
                if (at != std::string::npos) {
                    text.replace(at, 20, "\"status\": \"ready\"");
                } else if ((at = text.find("\"status\": \"ready\"")) != std::string::npos) {
                    text.replace(at, 17, "\"status\": \"proposed\"");
                }
                base::write_entire_file(path, text);
            } else {
                const size_t at = text.find("\"title\": \"");
                if (at != std::string::npos) text.insert(at + 10, base::format("Rewrite %d of ", round));
                base::write_entire_file(path + ".tmp", text);
                base::rename_path(path + ".tmp", path);
            }
            now += 750'000'000;
            // The frame that takes the report in, and the frames after it until one reloads.
            int64_t step = base::monotonic_raw_ns();
            cpu = cpu_ms();
            double main_cpu = 0, worst = 0;
            for (int frame = 0; frame < 3; frame++, now += 16'000'000) {
                Frame_Step one;
                const bool reloaded = frame_step(app, now, &one);
                main_cpu += one.main_ms;
                worst = std::max(worst, one.step_ms);
                if (reloaded) break;
            }
            if (std::getenv("TRIM")) malloc_trim(0);
            shown.push_back(since_ms(step));
            steps.push_back(worst);
            main_cpus.push_back(main_cpu);
            cpus.push_back(cpu_ms() - cpu);
            rows.push_back(rows_ms());
        }
        if (changes_only) continue;
        const Spread wall = spread_of(steps), main_cpu = spread_of(main_cpus), all_cpu = spread_of(cpus),
                     row = spread_of(rows), seen = spread_of(shown);
        std::printf("%-34s %10.2f ms median of %zu (p90 %.2f, worst %.2f)\n", kind.name, wall.median, steps.size(),
                    wall.p90, wall.worst);
        std::printf("%-34s %10.2f ms median (p90 %.2f, worst %.2f)\n", "  from the change to its reload", seen.median,
                    seen.p90, seen.worst);
        std::printf("%-34s %10.2f ms median (p90 %.2f, worst %.2f); all threads %.2f ms\n", "  main thread cpu",
                    main_cpu.median, main_cpu.p90, main_cpu.worst, all_cpu.median);
        std::printf("%-34s %10.2f ms median (p90 %.2f, worst %.2f)\n", "  then the preview's relation rows", row.median,
                    row.p90, row.worst);
    }
    if (changes_only) return 0;
    std::printf("%-34s %10.1f MB heap, %.1f MB resident; after the start %.1f and %.1f (%+.1f %%, %+.1f %%)\n",
                "memory after the changes", double(mallinfo2().uordblks) / 1e6, resident_mb(), start_heap, start_rss,
                100 * (double(mallinfo2().uordblks) / 1e6 / start_heap - 1), 100 * (resident_mb() / start_rss - 1));
    std::printf("%-34s %10llu of %llu\n", "  connections built afresh",
                (unsigned long long)app.store.connections.fresh_builds, (unsigned long long)app.store.connections.builds);
    // What a build costs when nothing changed: the statuses of the named files asked again.
    median_ms("  connections_build, as it was", 15, [&] { varnel::connections_build(&app.store.connections, app.store.snapshot); });
    median_ms("  home_index_build, every file", 15, [&] { varnel::home_index_build(&app.overview.home, app); });
    median_ms("  connections_build, afresh", 3, [&] {
        varnel::Connections fresh;
        varnel::connections_build(&fresh, app.store.snapshot);
    });

    search_keystrokes(app, 1);
    return 0;
}

// The idle watch alone, without reading the tasks: a minute of idle frames as above, then
// the safety net's fresh signature by itself, timed one at a time.
int bench_idle_watch(const std::string& tree, bool plain) {
    varnel::App_State app;
    app.store.discovery_roots = {{tree, false}};
    app.store.watch.notify = !plain;
    app.store.watch.in_frame = false;
    varnel::watch_renew(app.store);
    int64_t now = 0;
    double cpu = cpu_ms(), main = 0;
    std::vector<double> frames;
    for (int frame = 0; frame < 80; frame++, now += 750'000'000) {
        Frame_Step step;
        frame_step(app, now, &step);
        main += step.main_ms;
        frames.push_back(step.step_ms);
    }
    const double idle_cpu = cpu_ms() - cpu;
    const Spread frame = spread_of(frames);
    std::printf("%-34s %10.1f ms cpu a minute, %.3f %% of a core, main thread %.3f %% (%s)\n", "idle watch", idle_cpu,
                idle_cpu / 600, main / 600, plain ? "plain" : "incremental");
    std::printf("%-34s %10.3f ms median of %zu (p90 %.3f, worst %.3f)\n", "  an idle frame's watch step", frame.median,
                frames.size(), frame.p90, frame.worst);
    std::vector<double> nets;
    for (int round = 0; round < 9; round++) {
        now += varnel::watch_fresh_interval_ns;
        cpu = cpu_ms();
        varnel::watch_check(app.store, now);
        varnel::watch_wait(app.store.watch);
        nets.push_back(cpu_ms() - cpu);
    }
    std::sort(nets.begin(), nets.end());
    std::printf("%-34s %10.2f ms cpu median of %zu (min %.2f, max %.2f)\n", "safety net's fresh signature",
                nets[nets.size() / 2], nets.size(), nets.front(), nets.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && base::is_folder(argv[1]) && std::string_view(argv[2]).starts_with("--idle"))
        return bench_idle_watch(argv[1], std::string_view(argv[2]) == "--idle-plain");
    if (argc > 3 && base::is_folder(argv[1]) && std::string_view(argv[2]) == "--changes")
        return bench_tree(argv[1], false, std::max(1, std::atoi(argv[3])), true);
    if (argc > 2 && base::is_folder(argv[1]) && std::string_view(argv[2]) == "--search")
        return bench_tree(argv[1], false, 0, false, argc > 3 ? std::max(1, std::atoi(argv[3])) : 1);
    if (argc > 2 && base::is_folder(argv[1]) && std::string_view(argv[2]) == "--build")
        return bench_tree(argv[1], false, 0, false, 0, argc > 3 ? std::max(1, std::atoi(argv[3])) : 9);
    if (argc > 1 && base::is_folder(argv[1]))
        return bench_tree(argv[1], argc > 2 && std::string_view(argv[2]) == "--plain");
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    const std::string fixture = VARNEL_FIXTURES "/tasks/0001-full.md";
    std::string text;
    if (base::read_entire_file(fixture, &text)) {
        std::fprintf(stderr, "store_bench: cannot read %s\n", fixture.c_str());
        return 1;
    }
    const varnel::Frontmatter fm = varnel::split_frontmatter(text);
    const std::string header(fm.header);

    // A larger document: many headers in one array.
    std::string big = "[";
    for (int i = 0; i < 1000; i++) big += header + ",";
    big += "]";

    size_t sink = 0;
    measure("split_frontmatter", n, text.size(), [&] { sink += size_t(varnel::split_frontmatter(text).body); });
    measure("json_parse header", n, header.size(), [&] {
        base::Json_Value v;
        sink += base::json_parse(header, &v).ok();
    });
    measure("read_task_fields", n, header.size(), [&] {
        varnel::Task_Fields f;
        sink += varnel::read_task_fields(header, &f).ok();
    });
    base::Json_Value value;
    base::json_parse(header, &value);
    measure("json_write header indent 2", n, header.size(), [&] { sink += base::json_text(value, {.indent = 2}).size(); });
    measure("parse_task", n, text.size(), [&] { sink += varnel::parse_task(fixture, text).label.size(); });
    measure("read_task", n, text.size(), [&] { sink += varnel::read_task(fixture).label.size(); });
    measure("read_task_header", n, size_t(fm.body), [&] { sink += varnel::read_task_header(fixture).label.size(); });
    measure("json_parse 1000 headers", n / 1000 + 1, big.size(), [&] {
        base::Json_Value v;
        sink += base::json_parse(big, &v).ok();
    });

    // Discovery and the watch signature over a generated tree.
    std::string tmp = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string root = tmp + "/store-bench-XXXXXX";
    if (!mkdtemp(root.data())) {
        std::fprintf(stderr, "store_bench: cannot make a folder in %s\n", tmp.c_str());
        return 1;
    }
    if (!make_projects(root, value, std::string_view(text).substr(size_t(fm.body)))) {
        std::fprintf(stderr, "store_bench: cannot write the projects into %s\n", root.c_str());
        base::remove_tree(root);
        return 1;
    }
    const std::vector<varnel::Discovery_Root> roots = {{root, false}};
    size_t tasks = 0, archived = 0;
    for (const auto& p : varnel::discover_roots(roots, "").projects) tasks += p.tasks.size(), archived += p.archived.size();
    std::printf("tree: 100 projects, %zu live tasks, %zu archived\n", tasks, archived);
    median_ms("discover_roots", 15, [&] { sink += varnel::discover_roots(roots, "").projects.size(); });
    median_ms("watch_roots_signature", 51, [&] { sink += varnel::watch_roots_signature(roots, ""); });
    const std::string one = root + "/project-000/docs/tasks/0001-task-number-1.md";
    int flip = 0;
    median_ms("task_write", 51, [&] {
        std::string reason;
        sink += varnel::task_write({.path = one, .status = (flip++ % 2) ? "done" : "ready"}, "2026-03-04", &reason);
    });
    base::remove_tree(root);

    // What follows a change on disk, over realistic task files.
    root = tmp + "/store-bench-XXXXXX";
    if (!mkdtemp(root.data()) || !make_realistic_projects(root, 100, 100)) {
        std::fprintf(stderr, "store_bench: cannot write the realistic projects into %s\n", root.c_str());
        base::remove_tree(root);
        return 1;
    }
    {
        varnel::App_State app;
        app.store.discovery_roots = {{root, false}};
        varnel::reload_projects(app);
        size_t bodies = 0, links = 0;
        for (const auto& p : app.store.snapshot.projects)
            for (const auto& t : p.tasks) bodies += t.text.size() - size_t(t.body);
        for (const auto& p : app.store.connections.tasks)
            for (const auto& l : p) links += l.links.size() + l.files.size();
        std::printf("realistic tree: %zu projects, %zu live tasks, %.1f MB of bodies, %zu links and files\n",
                    app.store.snapshot.projects.size(), size_t(100 * 100), double(bodies) / 1e6, links);
        app.store.selected_project = 42;
        varnel::select_task(app, 7);
        median_ms("reload_projects, first", 7, [&] {
            varnel::App_State first;
            first.store.discovery_roots = app.store.discovery_roots;
            varnel::reload_projects(first);
            sink += first.store.snapshot.projects.size();
        });
        median_ms("reload_projects, unchanged", 15, [&] { varnel::reload_projects(app); });
        const std::string changed = root + "/project-042/docs/tasks/0002-task-number-2.md";
        std::string changed_text;
        base::read_entire_file(changed, &changed_text);
        int round = 0;
        median_ms("reload_projects, one changed", 15, [&] {
            std::string text = changed_text;
            text.replace(text.find("\"in-progress\""), 13, (round++ % 2) ? "\"in-progress\"" : "\"ready\"      ");
            base::write_entire_file(changed, text);
            varnel::reload_projects(app);
        });
        median_ms("  discover_roots, all read", 15, [&] {
            sink += varnel::discover_roots(app.store.discovery_roots, "").projects.size();
        });
        median_ms("  discover_roots, taken over", 15, [&] {
            varnel::task_reuse_keep(&app.store.task_reuse, &app.store.snapshot);
            app.store.snapshot = varnel::discover_roots(app.store.discovery_roots, "", &app.store.task_reuse);
        });
        median_ms("  connections_build", 15, [&] { varnel::connections_build(&app.store.connections, app.store.snapshot); });
        median_ms("  connections_build cold", 7, [&] {
            varnel::Connections fresh;
            varnel::connections_build(&fresh, app.store.snapshot);
            sink += fresh.by_path.size();
        });
        median_ms("  watch_roots_signature", 15, [&] { sink += varnel::watch_roots_signature(app.store); });
        std::vector<varnel::Search_Result> results;
        for (const char* query : {"parser", "retry budget", "nothing-like-this", "12"}) {
            median_ms(base::format("search_run all \"%s\"", query).c_str(), 21, [&] {
                varnel::search_run(app.store.snapshot, query, true, 42, &results);
            });
            std::printf("%28s %zu results\n", "", results.size());
        }
        varnel::project_selection(app, "project-042")->sort = "hardness";
        median_ms("task_view, 100 tasks", 101, [&] { sink += varnel::task_view(app, 42).visible.size(); });
    }
    if (std::getenv("STORE_BENCH_KEEP")) std::printf("kept %s\n", root.c_str()); else base::remove_tree(root);

    // One large project.
    root = tmp + "/store-bench-XXXXXX";
    if (!mkdtemp(root.data()) || !make_realistic_projects(root, 1, 5000)) {
        std::fprintf(stderr, "store_bench: cannot write the large project into %s\n", root.c_str());
        base::remove_tree(root);
        return 1;
    }
    {
        varnel::App_State app;
        app.store.discovery_roots = {{root, false}};
        varnel::reload_projects(app);
        const varnel::Project& project = app.store.snapshot.projects[0];
        std::printf("large project: %zu live tasks\n", project.tasks.size());
        median_ms("task_view, no filter", 101, [&] { sink += varnel::task_view(app, 0).visible.size(); });
        auto* entry = varnel::project_selection(app, project.name);
        entry->filter.state = "can-start";
        entry->filter.area = "ui";
        median_ms("task_view, can-start in ui", 101, [&] { sink += varnel::task_view(app, 0).visible.size(); });
        entry->sort = "hardness";
        median_ms("task_view and list_order", 101, [&] {
            sink += varnel::list_order(project, false, varnel::task_view(app, 0)).size();
        });
    }
    base::remove_tree(root);

    // Folders that are not what a tasks folder should be: 100,000 empty files in one, two files
    // of 1 GB (sparse: they cost no disk, only what reading them would cost), and 300 folders
    // dropped at once.
    root = tmp + "/store-bench-XXXXXX";
    if (!mkdtemp(root.data()) || base::make_folders(root + "/empty/docs/tasks") ||
        base::make_folders(root + "/huge/docs/tasks")) {
        std::fprintf(stderr, "store_bench: cannot make the degenerate folders in %s\n", root.c_str());
        return 1;
    }
    for (int i = 0; i < 100000; i++) base::write_entire_file(base::format("%s/empty/docs/tasks/%06d.md", root.c_str(), i), "");
    for (int i = 0; i < 2; i++) {
        const std::string huge = base::format("%s/huge/docs/tasks/%04d-huge.md", root.c_str(), i);
        base::write_entire_file(huge, "---\n{}\n---\n");
        if (truncate(huge.c_str(), int64_t(1) << 30) != 0) std::fprintf(stderr, "store_bench: no 1 GB file\n");
    }
    {
        varnel::App_State app;
        app.store.discovery_roots = {{root + "/empty", true}};
        median_ms("reload, 100000 empty files", 3, [&] {
            varnel::App_State first;
            first.store.discovery_roots = app.store.discovery_roots;
            varnel::reload_projects(first);
            sink += first.store.snapshot.projects[0].tasks.size();
        });
        median_ms("  discover_roots", 3, [&] { sink += varnel::discover_roots(app.store.discovery_roots, "").projects.size(); });
        app.store.discovery_roots = {{root + "/huge", true}};
        median_ms("reload, two 1 GB files", 3, [&] {
            varnel::App_State first;
            first.store.discovery_roots = app.store.discovery_roots;
            varnel::reload_projects(first);
            sink += first.store.snapshot.projects[0].tasks.size();
        });
    }
    for (int i = 0; i < 300; i++) base::make_folders(base::format("%s/dropped/%03d/docs/tasks", root.c_str(), i));
    median_ms("300 folders dropped at once", 3, [&] {
        varnel::App_State app;
        app.settings.preferences_path = root + "/settings.json";
        std::vector<std::string> paths;
        for (int i = 0; i < 300; i++) paths.push_back(base::format("%s/dropped/%03d", root.c_str(), i));
        sink += varnel::discovery_roots_add_all(app, paths);
    });
    base::remove_tree(root);

    std::printf("(%zu)\n", sink % 10);
    return 0;
}
