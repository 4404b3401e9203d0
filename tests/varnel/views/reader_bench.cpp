// tests/varnel/views/reader_bench.cpp: the reader on a generated project of 1,000 tasks (or
// --tasks=N), at scale 2 in the benchmarks' rig, each kind as its 50th and 99th percentile and
// worst frame: switching the selection to a task with a 20 KB and with a 1 MiB body (the frame
// that opens it, and the frames until its body is whole; the parse alone is timed apart) and
// the wheel's steps over its body afterwards, down and back. With --title=BYTES (or --body=BYTES)
// it times instead one task of a title (or a body) of that size among 50 small ones, in each
// view: the frame that first shows it, the 200 frames at rest after it with the text shapings
// they asked for, and the peak memory that showing it added to the process.
// Run by hand: target/bench/reader_bench [FRAMES] [--tasks=N] [--size=WxH] [--scale=S]
//              target/bench/reader_bench [--title=BYTES | --body=BYTES] [--size=WxH] [--scale=S]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "renderer/renderer_internal.h"
#include "tests/varnel/shell/frame_series.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/views/long_words.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/views/reader.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;
using frame_series::Series;
using frame_series::print;

double ms(int64_t a, int64_t b) { return double(b - a) / 1e6; }

// The calling thread's processor time in nanoseconds.
int64_t thread_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A task body of about `bytes`: sections with a heading, paragraphs with emphasis, code and
// links to forty other tasks, a list, a table and a code block.
std::string body_of(size_t bytes) {
    std::string out;
    for (int section = 1; out.size() < bytes; section++) {
        out += base::format("## Section %d\n\n", section);
        out += base::format("The reader shows **this** paragraph with `inline code`, a [link](%04d-task-%d.md) to "
                            "another task and enough words to wrap over a few lines in the preview pane.\n\n",
                            section % 40 + 3, section % 40 + 3);
        out += "- a first item\n- a second item with *emphasis*\n  - a nested item\n\n";
        out += "| Field | Rule |\n|---|---|\n| name | required |\n| size | at most 40 |\n\n";
        out += "```\nint main() {\n    return 0;\n}\n```\n\n";
    }
    return out;
}

int64_t task_index(const Project& project, int64_t id) {
    for (size_t i = 0; i < project.tasks.size(); i++)
        if (project.tasks[i].fields.id == id) return int64_t(i);
    return -1;
}

// Switching to the task `id` from a small one, `count` times (the frame that opens it, and
// the frames until nothing more is asked for, which is when its body is whole), then the
// wheel over its body, 40 pixels a step.
void run(Bench_Rig& rig, App_State& app, int64_t id, const char* name, int count, int frames) {
    const Project& project = app.store.snapshot.projects[0];
    const int64_t big = task_index(project, id), small = task_index(project, 500);
    const Task& task = project.tasks[size_t(big)];
    const std::string_view body = std::string_view(task.text).substr(size_t(task.body));

    Series open, settling;
    std::vector<double> parse, whole;
    for (int i = 0; i < count; i++) {
        select_task(app, small);
        bench_settle(rig, app, 400);
        select_task(app, big);
        const int64_t start = base::monotonic_raw_ns();
        open.add(bench_one(rig, app));
        for (int n = 0; n < 400 && ui::context_needs_frame(rig.ui.get()); n++) settling.add(bench_one(rig, app));
        whole.push_back(ms(start, base::monotonic_raw_ns()));
        Reader reader;
        const auto a = base::monotonic_raw_ns();
        markdown_document(&reader, task.path, body, project.path);
        parse.push_back(ms(a, base::monotonic_raw_ns()));
        reader_destroy(&reader);
    }
    ui::Element* preview = nullptr;
    bench_one(rig, app, {}, &preview);
    bench_settle(rig, app, 400);

    Series wheel;
    const uint64_t view = preview ? preview->id : 0;
    const ui::Rect box = preview ? preview->bounds : ui::Rect{};
    const ui::Scroll_Session* session = ui::context_scroll_session(rig.ui.get(), view);
    float direction = 1;
    for (int i = 0; i < frames; i++) {
        ui::Input_Event e;
        e.kind = ui::Input_Event_Kind::Wheel;
        e.position = {int32_t(box.l + (box.r - box.l) / 2), int32_t(box.t + (box.b - box.t) / 2)};
        e.delta_y = direction * 40;
        wheel.add(bench_one(rig, app, {e}));
        const double largest = double(session->content_height - ui::rect_height(session->viewport));
        if (session->target_y >= largest) direction = -1;
        if (session->target_y <= 0) direction = 1;
        // The scroll glides to its target over the next frames; they are wheel frames too.
        for (int k = 0; k < 3 && ui::context_needs_frame(rig.ui.get()); k++) wheel.add(bench_one(rig, app));
    }
    std::printf("%s body (parse alone %.3f ms median; whole after %.1f ms median, %zu frames)\n", name,
                frame_series::median(parse), frame_series::median(whole), settling.total.size());
    print("open: the frame that shows it", open, 100);
    print("open: the frames after it", settling, 16);
    print("wheel over the body, every frame", wheel, 8);
    std::printf("  %-40s %lld px\n", "body height", static_cast<long long>(session->content_height));
}

// The process's resident and peak resident memory in bytes (/proc/self/status).
struct Memory {
    int64_t rss = 0, peak = 0;
};
Memory memory_now() {
    Memory m;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long long kb = 0;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmRSS: %lld kB", &kb) == 1) m.rss = kb * 1024;
            if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) m.peak = kb * 1024;
        }
        std::fclose(f);
    }
    return m;
}
// Starts the peak over from the resident memory of now.
void memory_peak_reset() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
double mib(int64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Where a long body's memory and first frame go: the reader's copy of the body, the parsed
// document and the view's cache as they stand after the views showed it, and the parse alone
// (a reader of its own, so warm: the thread's arrays are the shown document's size already).
void body_shares(const App_State& app, int64_t big) {
    const Reader& reader = app.views.reader;
    const markdown::Document& doc = reader.document;
    // Every array of the document, and its owned strings (destinations and titles).
    const auto bytes_of = [](const auto& a, bool capacity) {
        return double((capacity ? a.capacity() : a.size()) * sizeof(a.data()[0]));
    };
    // The spans are packed 4 bytes each, the few that do not fit kept whole beside them.
    const auto span_bytes = [&](bool capacity) {
        return double(capacity ? doc.spans.capacity_bytes() : doc.spans.size() * sizeof(doc.spans.data()[0]));
    };
    // The blocks kept whole and the runs that hold the others.
    const auto block_bytes = [&](bool capacity) {
        return double(capacity ? doc.blocks.capacity_bytes() : doc.blocks.size_bytes());
    };
    const auto all = [&](bool capacity) {
        const double strings = bytes_of(doc.strings, capacity) + bytes_of(doc.titles, capacity);
        return bytes_of(doc.text, capacity) + block_bytes(capacity) + span_bytes(capacity) +
               bytes_of(doc.links, capacity) + bytes_of(doc.cells, capacity) + bytes_of(doc.row_starts, capacity) +
               bytes_of(doc.tables, capacity) +
               bytes_of(doc.numbers, capacity) + bytes_of(doc.code_infos, capacity) +
               double(capacity ? doc.infos.capacity() : doc.infos.size()) + strings;
    };
    const double document = all(true), used = all(false);
    const markdown_view::Cache& c = reader.cache;
    double view = double(c.heights.capacity() * sizeof(c.heights[0]) + c.measured.capacity() / 8 +
                         c.row_heights.capacity() * sizeof(c.row_heights[0]) +
                         c.table_columns.capacity() * sizeof(c.table_columns[0]) +
                         c.table_columns_at.capacity() * sizeof(c.table_columns_at[0]));
    const auto placement = [](const markdown_view::Cache::Placement& p) {
        return double(p.blocks.capacity() * sizeof(p.blocks[0]) + p.starts.capacity() * sizeof(int64_t) + p.gaps.capacity());
    };
    view += placement(c.placement);
    for (const auto& [block, p] : c.child_placements) view += placement(p);
    const Project& project = app.store.snapshot.projects[0];
    const Task& task = project.tasks[size_t(big)];
    const std::string_view body = std::string_view(task.text).substr(size_t(task.body));
    std::vector<double> parse;
    for (int i = 0; i < 3; i++) {
        Reader alone;
        const int64_t a = base::monotonic_raw_ns();
        markdown_document(&alone, task.path, body, project.path);
        parse.push_back(ms(a, base::monotonic_raw_ns()));
        reader_destroy(&alone);
    }
    std::printf("the body's shares (%zu blocks, %zu tables, %zu cells, %zu spans)\n", doc.blocks.size(), doc.tables.size(),
                doc.cells.size(), doc.spans.size());
    std::printf("  %-40s %8.1f MiB\n", "the reader's copy of the body", mib(int64_t(reader.text.capacity())));
    std::printf("  %-40s %8.1f MiB (%.1f MiB used)\n", "the parsed document", mib(int64_t(document)),
                mib(int64_t(used)));
    std::printf("  %-40s %8.1f MiB (%zu layouts cached)\n", "the view's heights, columns, placements",
                mib(int64_t(view)), c.layouts.entries.size());
    std::printf("  %-40s %8.1f ms median of 3\n", "copy, hash and parse alone", frame_series::median(parse));
}

// One task of a long title (or body) among 50 small ones, shown in each view in turn.
int run_long(const frame_series::Bench_Args& args, size_t title_bytes, size_t body_bytes) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a frame may take minutes: each line as it comes
    const Memory at_start = memory_now();
    shell_test::Shell s(false);
    const std::string folder = "projects/big/docs/tasks/";
    for (int id = 1; id <= 50; id++) {
        const std::string title = id == 1 && title_bytes ? long_words::words_of(title_bytes) : base::format("Task %d", id);
        const std::string body = id == 1 && body_bytes ? body_of(body_bytes) : base::format("Body of task %d.\n", id);
        s.tree.file(base::format("%s%04d-task-%d.md", folder.c_str(), id, id),
                    base::format("---\n{\"id\": %d, \"title\": \"", id) + title +
                        base::format("\", \"status\": \"ready\", \"area\": \"area-%d\", \"created\": \"2025-03-01\"}\n---\n",
                                     id % 7) +
                        body);
    }
    const int64_t discover_start = base::monotonic_raw_ns();
    s.discover();
    const double discover_ms = ms(discover_start, base::monotonic_raw_ns());
    s.app.views.view_mode = View_Mode::List;
    Bench_Rig rig;
    if (!bench_rig_open(rig, {}, args.scale, args.width, args.height)) return 1;
    const Project& project = s.app.store.snapshot.projects[0];
    const int64_t big = task_index(project, 1), small = task_index(project, 30);
    select_task(s.app, small);
    bench_frames(rig, s.app, 30);
    std::printf("a task of a %zu-byte title and a %zu-byte body among 50, at %lldx%lld, scale %.1f (discovery %.1f ms)\n",
                title_bytes, body_bytes, (long long)args.width, (long long)args.height, double(args.scale), discover_ms);
    const Memory before = memory_now();
    std::printf("  %-40s %8.1f MiB resident (%.1f MiB at the start)\n", "after discovery", mib(before.rss),
                mib(at_start.rss));
    memory_peak_reset();
    const View_Mode modes[] = {View_Mode::List, View_Mode::Board, View_Mode::Home, View_Mode::Plan, View_Mode::Timeline};
    const char* names[] = {"List", "Kanban", "Home", "Plan", "Timeline"};
    int64_t added_by_view[std::size(modes)] = {};
    for (size_t m = 0; m < std::size(modes); m++) {
        const int64_t resident_before = memory_now().rss;
        select_task(s.app, small);
        view_mode_set(s.app, modes[m]);
        bench_settle(rig, s.app, 400);
        select_task(s.app, big);
        Series first, rest;
        const int64_t start = base::monotonic_raw_ns();
        first.add(bench_one(rig, s.app));
        for (int n = 0; n < 400 && ui::context_needs_frame(rig.ui.get()); n++) bench_one(rig, s.app);
        const double settled = ms(start, base::monotonic_raw_ns());
        added_by_view[m] = memory_now().rss - resident_before;
        // The frames at rest, with the text shapings they asked for (none is the aim: a
        // slow frame that shaped nothing was the machine's, not the program's work).
        // The thread's own processor time of each frame beside it: a frame much slower than its
        // processor time waited for a core.
        const uint64_t shaped = renderer::shapings_count();
        size_t slowest = 0;
        std::vector<double> processor;
        for (int n = 0; n < 200; n++) {
            const int64_t cpu = thread_cpu_ns();
            rest.add(bench_one(rig, s.app));
            processor.push_back(ms(cpu, thread_cpu_ns()));
            if (rest.total.back() > rest.total[slowest]) slowest = rest.total.size() - 1;
        }
        const uint64_t shaped_at_rest = renderer::shapings_count() - shaped;
        std::printf("%s (settled after %.1f ms)\n", names[m], settled);
        print("the frame that shows it", first, 100);
        print("frames at rest", rest, 2);
        std::printf("  %-40s %llu shapings; processor time p50 %.3f  worst %.3f ms; the slowest frame: build %.3f  "
                    "paint %.3f  compose %.3f ms, %.3f ms of processor time\n",
                    "at rest", static_cast<unsigned long long>(shaped_at_rest), frame_series::median(processor),
                    frame_series::peak(processor), rest.build[slowest], rest.paint[slowest], rest.compose[slowest],
                    processor[slowest]);
    }
    const Memory after = memory_now();
    if (body_bytes) body_shares(s.app, big);
    // What each view added to the resident memory, from switching to it with a small task
    // shown to showing the long one at rest: the first view parses the body; a later one adds
    // what it keeps of its own, whatever the body (run with --body=1000 for the views' share
    // alone). The renderer keeps a copy of the window's pixels once a
    // frame begins with enough unchanged commands to pay for it: a cost of the window's size.
    std::printf("  %-40s", "resident added by each view's showing");
    for (size_t m = 0; m < std::size(modes); m++) std::printf(" %s %.1f", names[m], mib(added_by_view[m]));
    std::printf(" MiB\n  %-40s %8.1f MiB\n", "the renderer's kept window pixels",
                mib(int64_t(rig.renderer->prefix.pixels.size() * sizeof(uint32_t))));
    const size_t file = title_bytes + body_bytes;
    std::printf("  %-40s %8.1f MiB added at the peak (%.2fx the %.1f MiB file; aim under 4x)\n", "memory",
                mib(after.peak - before.rss), double(after.peak - before.rss) / double(std::max<size_t>(file, 1)),
                mib(int64_t(file)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const frame_series::Bench_Args args = frame_series::bench_args(argc, argv);
    for (const std::string& arg : args.rest) {
        if (arg.rfind("--title=", 0) == 0) return run_long(args, size_t(std::atoll(arg.c_str() + 8)), 0);
        if (arg.rfind("--body=", 0) == 0) return run_long(args, 0, size_t(std::atoll(arg.c_str() + 7)));
    }
    const int frames = !args.rest.empty() ? std::max(1, std::atoi(args.rest[0].c_str())) : 100;
    const int tasks = args.tasks >= 501 ? int(args.tasks) : 1000;
    shell_test::Shell s(false);
    const std::string folder = "projects/big/docs/tasks/";
    const std::string bodies[] = {body_of(20 * 1024), body_of(1024 * 1024)};
    for (int id = 1; id <= tasks; id++) {
        const std::string body = id <= 2 ? bodies[id - 1] : base::format("Body of task %d.\n", id);
        s.tree.file(base::format("%s%04d-task-%d.md", folder.c_str(), id, id),
                    base::format("---\n{\"id\": %d, \"title\": \"Generated task number %d\", \"status\": \"ready\", "
                                 "\"area\": \"area-%d\", \"tags\": [\"t%d\", \"shared\"], \"blocked_by\": [%d, %d]}\n"
                                 "---\n",
                                 id, id, id % 7, id % 11, (id + 1) % tasks + 1, (id + 7) % tasks + 1) +
                        body);
    }
    s.discover();
    s.app.views.view_mode = View_Mode::List;
    Bench_Rig rig;
    if (!bench_rig_open(rig, {}, args.scale, args.width, args.height)) return 1;
    bench_frames(rig, s.app, 30);
    std::printf("reader over %d tasks at %lldx%lld, scale %.1f\n", tasks, (long long)args.width, (long long)args.height,
                double(args.scale));
    run(rig, s.app, 1, "20 KB", 20, frames);
    run(rig, s.app, 2, "1 MiB", 8, frames);
    return 0;
}
