// tests/varnel/views/reader_bench.cpp: the reader on a generated project of 1,000 tasks, at scale 2
// in the benchmarks' rig: switching the selection to a task with a 20 KB and with a 1 MiB body
// (the frame that parses it, makes its properties and connections and builds the reader for
// the first time; the parse alone is timed apart) and scrolling its body afterwards. Medians
// over the frames; run by hand: target/bench/reader_bench [FRAMES]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/shell/project_memory.h"
#include "varnel/views/reader.h"

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr int64_t width = 1280, height = 760;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The medians of frames timed by the shared bench rig: build (with layout), paint and
// compose (the raster).
struct Timings {
    std::vector<double> build, paint, compose;
    void add(const Frame_Timings& t) {
        build.push_back(bench_ms(t.build));
        paint.push_back(bench_ms(t.paint));
        compose.push_back(bench_ms(t.compose));
    }
};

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

// Switching to the task `id` from a small one, `count` times, then scrolling its body; the
// reader's share of a frame is what it costs over `rest`, the frame around a one-line body.
void run(Bench_Rig& rig, App_State& app, int64_t id, const char* name, int count, int frames, double rest) {
    const Project& project = app.store.snapshot.projects[0];
    const int64_t big = task_index(project, id), small = task_index(project, 500);
    const Task& task = project.tasks[size_t(big)];
    const std::string_view body = std::string_view(task.text).substr(size_t(task.body));

    Timings switching;
    std::vector<double> parse;
    for (int i = 0; i < count; i++) {
        select_task(app, small);
        bench_frames(rig, app, 3);
        select_task(app, big);
        switching.add(bench_one(rig, app));
        Reader reader;
        const auto a = Clock::now();
        markdown_document(&reader, task.path, body, project.path);
        parse.push_back(ms(a, Clock::now()));
        reader_destroy(&reader);
    }
    ui::Element* preview = nullptr;
    bench_one(rig, app, {}, &preview);
    bench_frames(rig, app, 10);

    Timings scrolling;
    const uint64_t view = preview ? preview->id : 0;
    const ui::Scroll_Session* session = ui::context_scroll_session(rig.ui.get(), view);
    double y = 0, step = 40;
    for (int i = 0; i < frames; i++) {
        const double largest = double(session->content_height - ui::rect_height(session->viewport));
        if (y + step > largest || y + step < 0) step = -step;
        y += step;
        ui::scroll_view_scroll_to(rig.ui.get(), view, ui::Scroll_Axis::Vertical, y);
        app.shell.rebuild = true;
        scrolling.add(bench_one(rig, app));
    }
    std::printf("%-6s switch: build %7.3f  paint %6.3f  compose %6.3f ms   (parse alone %7.3f ms)\n", name,
                median(switching.build), median(switching.paint), median(switching.compose), median(parse));
    std::printf("%-6s scroll: build %7.3f  paint %6.3f  compose %6.3f ms   (%.0f px a frame over %lld px)\n", name,
                median(scrolling.build), median(scrolling.paint), median(scrolling.compose), std::abs(step),
                static_cast<long long>(session->content_height));
    std::printf("%-6s the reader's share: switch %7.3f  scroll %6.3f ms\n", name, median(switching.build) - rest,
                median(scrolling.build) - rest);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    shell_test::Shell s(false);
    const std::string folder = "projects/big/docs/tasks/";
    const std::string bodies[] = {body_of(20 * 1024), body_of(1024 * 1024)};
    for (int id = 1; id <= 1000; id++) {
        const std::string body = id <= 2 ? bodies[id - 1] : base::format("Body of task %d.\n", id);
        s.tree.file(base::format("%s%04d-task-%d.md", folder.c_str(), id, id),
                    base::format("---\n{\"id\": %d, \"title\": \"Generated task number %d\", \"status\": \"ready\", "
                                 "\"area\": \"area-%d\", \"tags\": [\"t%d\", \"shared\"], \"blocked_by\": [%d, %d]}\n"
                                 "---\n",
                                 id, id, id % 7, id % 11, (id + 1) % 1000 + 1, (id + 7) % 1000 + 1) +
                        body);
    }
    s.discover();
    s.app.views.view_mode = View_Mode::List;
    Bench_Rig rig;
    if (!bench_rig_open(rig, {}, 2, width, height)) return 1;
    bench_frames(rig, s.app, 30);
    std::printf("reader over 1,000 tasks at %dx%d, scale 2 (medians)\n", int(width), int(height));
    // The window's frame around a reader with a one-line body, for what the rest of it costs.
    select_task(s.app, task_index(s.app.store.snapshot.projects[0], 500));
    bench_frames(rig, s.app, 10);
    Timings rest;
    for (int i = 0; i < frames; i++) {
        s.app.shell.rebuild = true;
        rest.add(bench_one(rig, s.app));
    }
    std::printf("small  rebuild: build %7.3f  paint %6.3f  compose %6.3f ms\n", median(rest.build), median(rest.paint),
                median(rest.compose));
    run(rig, s.app, 1, "20 KB", 40, frames, median(rest.build));
    run(rig, s.app, 2, "1 MiB", 8, frames, median(rest.build));
    return 0;
}
