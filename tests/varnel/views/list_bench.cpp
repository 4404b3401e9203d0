// tests/varnel/views/list_bench.cpp: frame costs of the List view over one generated project of
// 5,000 open and 5,000 closed tasks (a fifth waiting on the task before, wrapping titles), in
// the 1280 x 760 window at scale 2 unless asked otherwise, measured as the "--bench-" modes
// measure (build, paint and compose, a surface in memory, no present), each kind as its 50th
// and 99th percentile and worst frame: settling after the start, scrolling 40 pixels a frame
// down and back, a step of the Down key, a filter change, and an agent's rewrite of a task file
// the list shows at its top (its status flipped between "proposed" and "ready", so that its row
// flies to the other group): the main thread's CPU time from the reload to the end of its first
// frame, and of the frames until the list is still again. "--slow=MS" lists every timed frame
// longer than MS milliseconds with its parts and what the renderer drew, to find what the long
// ones spend.
// Run by hand: target/bench/list_bench [OPEN CLOSED] [--size=WxH] [--scale=S] [--slow=MS]
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "renderer/stats.h"
#include "varnel/app_state.h"
#include "tests/varnel/shell/frame_series.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/shell/program.h"
#include "varnel/shell/reload.h"
#include "varnel/store/filter.h"
#include "varnel/store/roots.h"
#include "varnel/store/watch.h"
#include "varnel/views/task_list_model.h"

namespace {

using varnel::Frame_Timings;

using frame_series::Series;
using frame_series::find_key;
using frame_series::print;
using frame_series::write_big_project;

// Frames longer than this many milliseconds are listed; 0 lists none.
double slow_ms = 0;

// Adds a frame to the series and lists it when it is slow.
void add(Series& series, const varnel::Bench_Rig& rig, const char* kind, const Frame_Timings& t) {
    series.add(t);
    const double total = varnel::bench_ms(t.total());
    if (!(slow_ms > 0 && total > slow_ms)) return;
    const renderer::Stats& r = rig.renderer->last_stats;
    const std::string_view whole = renderer::full_raster_reason_name(r.full_raster_reason);
    std::printf("    slow %-8s frame %4zu  total %8.3f  build %8.3f  paint %7.3f  compose %8.3f ms  "
                "%.2f Mpx in %llu of %llu tiles, %llu changed commands, whole: %.*s\n",
                kind, series.total.size() - 1, total, varnel::bench_ms(t.build), varnel::bench_ms(t.paint),
                varnel::bench_ms(t.compose), double(r.composed_pixels) / 1e6, (unsigned long long)r.dirty_tiles,
                (unsigned long long)r.tile_count, (unsigned long long)r.changed_commands, int(whole.size()), whole.data());
}

// The CPU time of the calling thread in nanoseconds.
int64_t thread_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Flips a task file's status between "proposed" and "ready"; false when it has neither.
bool flip_status(const std::string& path) {
    std::string text;
    if (base::read_entire_file(path, &text)) return false;
    size_t at = text.find("\"status\": \"proposed\"");
    if (at != std::string::npos) {
        text.replace(at, 20, "\"status\": \"ready\"");
    } else if ((at = text.find("\"status\": \"ready\"")) != std::string::npos) {
        text.replace(at, 17, "\"status\": \"proposed\"");
    } else {
        return false;
    }
    return base::write_entire_file(path, text) == 0;
}

ui::Input_Event key_event(ui::Key key) {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Key_Down;
    e.key = key;
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    frame_series::Bench_Args args = frame_series::bench_args(argc, argv);
    std::erase_if(args.rest, [](const std::string& arg) {
        if (arg.rfind("--slow=", 0) != 0) return false;
        slow_ms = std::atof(arg.c_str() + 7);
        return true;
    });
    const int open = args.rest.size() >= 2 ? std::atoi(args.rest[0].c_str()) : 5000;
    const int closed = args.rest.size() >= 2 ? std::atoi(args.rest[1].c_str()) : 5000;
    std::string root = "/tmp/varnel-list-bench-XXXXXX";
    if (!mkdtemp(root.data()) || !write_big_project(root, open, closed)) {
        std::fprintf(stderr, "list_bench: cannot write the project under %s\n", root.c_str());
        return 1;
    }
    varnel::App_State app;
    varnel::discovery_roots_set(app.store, root);
    varnel::start_discovery(app);
    varnel::bench_saving_off(app);
    app.views.view_mode = varnel::View_Mode::List;
    varnel::Bench_Rig rig;
    if (!varnel::bench_rig_open(rig, {}, args.scale, args.width, args.height)) return 1;
    std::printf("List view: %d open and %d closed tasks, %lldx%lld @ %.1fx\n", open, closed, (long long)args.width,
                (long long)args.height, double(args.scale));

    // Settling: the frames after the start until none is asked for.
    const int64_t start = varnel::bench_now();
    const varnel::Settled settled = varnel::bench_settle(rig, app, 400);
    std::printf("  %-40s %lld frames, %.1f ms in all, slowest %.3f ms, %s\n", "settle after the start",
                static_cast<long long>(settled.frames), varnel::bench_ms(varnel::bench_now() - start),
                varnel::bench_ms(settled.slowest.total()),
                ui::context_needs_frame(rig.ui.get()) ? "still asking for frames" : "settled");

    // Scrolling the list 40 pixels a frame, down and back up.
    ui::Element* list = find_key(rig.ui->root, "tasks");
    if (!list) {
        std::fprintf(stderr, "list_bench: no task list in the build\n");
        return 1;
    }
    const ui::Rect box = list->bounds;
    const uint64_t list_id = list->id;
    Series scroll;
    const int scroll_frames = 400;
    float direction = 1;
    for (int i = 0; i < scroll_frames; i++) {
        ui::Input_Event wheel;
        wheel.kind = ui::Input_Event_Kind::Wheel;
        wheel.position = {box.l + (box.r - box.l) / 2, box.t + (box.b - box.t) / 2};
        wheel.delta_y = direction * 40;
        add(scroll, rig, "scroll", varnel::bench_one(rig, app, {wheel}));
        const ui::Scroll_Session* s = ui::context_scroll_session(rig.ui.get(), list_id);
        const double largest = std::max<double>(double(s->content_height - ui::rect_height(s->viewport)), 0);
        if (s->target_y >= largest) direction = -1;
        if (s->target_y <= 0) direction = 1;
        if (i == scroll_frames - 1)
            std::printf("  %-40s %.0f of %lld px\n", "list offset at the end", s->target_y,
                        static_cast<long long>(s->content_height));
    }
    print("scroll frame, 40 px", scroll, 16);
    varnel::bench_settle(rig, app, 400);

    // The Down key: the selection steps and is scrolled into view.
    Series step;
    for (int i = 0; i < 60; i++) {
        add(step, rig, "step", varnel::bench_one(rig, app, {key_event(ui::Key::Down)}));
        varnel::bench_settle(rig, app, 400);
    }
    print("Down key step (one frame)", step, 16);

    // A filter change: the area filter on and off, each the frame that shows it.
    Series filter;
    for (int i = 0; i < 60; i++) {
        const int64_t begin = varnel::bench_now();
        varnel::task_filter_set(app, {.area = i % 2 ? "" : "ui"});
        Frame_Timings t = varnel::bench_one(rig, app);
        t.build += varnel::bench_now() - begin - t.total();
        add(filter, rig, "filter", t);
        varnel::bench_settle(rig, app, 400);
    }
    print("filter change (set + frame)", filter, 16);

    // An outside write: the first "proposed" rows' files, by turns. The watch's report is waited
    // for untimed; the reload and the frames after it are timed on this thread's CPU clock.
    std::vector<std::string> shown;
    if (const varnel::List_Model* model = varnel::list_model_find(app)) {
        const varnel::Project& project = app.store.snapshot.projects[size_t(model->key.project)];
        for (size_t i = 0; i < model->open.size() && shown.size() < 3; i++)
            if (project.tasks[size_t(model->open[i])].fields.status == "proposed")
                shown.push_back(project.tasks[size_t(model->open[i])].path);
    }
    Series reload, first, still;
    int64_t lost = 0;
    for (int round = 0; round < 30 && !shown.empty(); round++) {
        if (!flip_status(shown[size_t(round) % shown.size()])) break;
        bool reported = false;
        for (const int64_t until = varnel::bench_now() + 3'000'000'000; !reported && varnel::bench_now() < until;) {
            reported = varnel::watch_check(app.store, varnel::bench_now());
            if (!reported) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!reported) {
            lost++;
            continue;
        }
        const int64_t cpu0 = thread_cpu_ns();
        varnel::reload_projects(app);
        const int64_t cpu_reloaded = thread_cpu_ns();
        const varnel::Frame_Timings t = varnel::bench_one(rig, app);
        const int64_t cpu_drawn = thread_cpu_ns();
        reload.add_ms(double(cpu_reloaded - cpu0) / 1e6);
        first.add_parts(double(cpu_drawn - cpu0) / 1e6, varnel::bench_ms(t.build), varnel::bench_ms(t.paint),
                        varnel::bench_ms(t.compose));
        const int64_t cpu1 = thread_cpu_ns();
        const varnel::Settled after = varnel::bench_settle(rig, app, 400);
        still.add_parts(double(thread_cpu_ns() - cpu1) / 1e6, double(after.frames), 0, 0);
    }
    print("write: reload + first frame (cpu)", first, 16);
    std::printf("  %-40s p50 %8.3f  p99 %8.3f  worst %8.3f ms cpu\n", "write: the reload alone",
                frame_series::median(reload.total), frame_series::percentile(reload.total, 0.99),
                frame_series::peak(reload.total));
    std::printf("  %-40s p50 %8.3f  p99 %8.3f  worst %8.3f ms cpu, p50 %.0f frames  (%lld writes unreported)\n",
                "write: the frames after it", frame_series::median(still.total),
                frame_series::percentile(still.total, 0.99),
                frame_series::peak(still.total), frame_series::median(still.build), (long long)lost);
    base::remove_tree(root);
    return 0;
}
