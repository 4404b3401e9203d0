// tests/varnel/views/reader_bench.cpp: the reader on a generated project of 1,000 tasks (or
// --tasks=N), at scale 2 in the benchmarks' rig, each kind as its 50th and 99th percentile and
// worst frame: switching the selection to a task with a 20 KB and with a 1 MiB body (the frame
// that opens it, and the frames until its body is whole; the parse alone is timed apart) and
// the wheel's steps over its body afterwards, down and back.
// Run by hand: target/bench/reader_bench [FRAMES] [--tasks=N] [--size=WxH] [--scale=S]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "tests/varnel/shell/frame_series.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/views/reader.h"
#include "varnel/views/select.h"

namespace {

using namespace varnel;
using frame_series::Series;
using frame_series::print;

double ms(int64_t a, int64_t b) { return double(b - a) / 1e6; }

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

}  // namespace

int main(int argc, char** argv) {
    const frame_series::Bench_Args args = frame_series::bench_args(argc, argv);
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
