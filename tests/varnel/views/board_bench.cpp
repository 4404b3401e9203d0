// tests/varnel/views/board_bench.cpp: the Kanban board's frames on a generated project of 1,000
// open tasks (or --tasks=N) over six statuses, at scale 2: build + layout + paint (no raster) of
// a frame at rest, of a frame during a drag (the card tilting as it is lifted, then the pointer
// moving over another column) and of a frame with 40 cards flying, and the raster of each
// (during the drag only around the moving card), each as its 50th and 99th percentile and
// worst frame, and the longest frames by their place in the series. The raster is spread over
// the window's raster threads, as the window spreads it (--threads=1: the calling thread alone).
// Run by hand: target/bench/board_bench [FRAMES] [--tasks=N] [--size=WxH] [--scale=S] [--threads=N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "renderer/renderer.h"
#include "tests/varnel/shell/frame_series.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/render_config.h"
#include "varnel/views/board.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/moves.h"

namespace {

using namespace varnel;

constexpr const char* statuses[] = {"proposed", "ready", "in-progress", "review", "testing", "staged"};

double ms(int64_t a, int64_t b) { return double(b - a) / 1e6; }

struct Timings {
    frame_series::Series frame, raster;
    std::vector<double> pixels;
};

// One frame as the window draws it, with build + layout + paint and the raster timed apart.
void frame(shell_test::Shell& s, Timings& t, int32_t width, int32_t height, float scale) {
    Native_Runner& runner = *s.runner;
    ui::Context* ctx = &runner.ui;
    s.recorder.clock_ns += 16'000'000;
    renderer::set_scale(runner.renderer.get(), scale);
    renderer::begin(runner.renderer.get(), runner.frame.get(), runner.surface);
    const auto a = base::monotonic_raw_ns();
    app_build(ctx, s.app, {0, width, 0, height}, {}, 0);
    ui::context_paint(ctx, runner.frame.get());
    const auto b = base::monotonic_raw_ns();
    renderer::end(runner.renderer.get(), runner.frame.get());
    const auto c = base::monotonic_raw_ns();
    t.frame.add_ms(ms(a, b));
    t.raster.add_ms(ms(b, c));
    t.pixels.push_back(double(runner.renderer->last_stats.composed_pixels));
}

void report(const char* name, const Timings& t, double raster_aim = 0) {
    std::printf("%s (%.0f px rastered, median)\n", name, frame_series::median(t.pixels));
    frame_series::print("build + layout + paint", t.frame, 16);
    frame_series::print("raster", t.raster, raster_aim);
    // The longest frames by their place in the series, to tell a first frame or a periodic
    // one from the load's.
    std::vector<size_t> order(t.raster.total.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    const auto slower = [&](size_t a, size_t b) {
        return t.raster.total[a] + t.frame.total[a] > t.raster.total[b] + t.frame.total[b];
    };
    std::sort(order.begin(), order.end(), slower);
    std::printf("  longest:");
    for (size_t k = 0; k < std::min<size_t>(order.size(), 4); k++)
        std::printf(" #%zu %.2f+%.2f ms %.0f px", order[k], t.frame.total[order[k]], t.raster.total[order[k]],
                    t.pixels[order[k]]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const frame_series::Bench_Args args = frame_series::bench_args(argc, argv);
    int frames = 100;
    uint32_t threads = window_raster_threads;
    for (const std::string& arg : args.rest)
        if (arg.rfind("--threads=", 0) == 0)
            threads = uint32_t(std::clamp(std::atoi(arg.c_str() + 10), 1, 64));
        else
            frames = std::max(1, std::atoi(arg.c_str()));
    const int tasks = args.tasks >= 10 ? int(args.tasks) : 1000;
    const int32_t width = int32_t(args.width), height = int32_t(args.height);
    shell_test::Shell s(false);
    s.runner->renderer->thread_count = threads;
    std::string index = "{\"next_id\": 1001, \"statuses\": [";
    for (size_t i = 0; i < std::size(statuses); i++) index += base::format("%s\"%s\"", i ? ", " : "", statuses[i]);
    s.tree.file("projects/big/docs/tasks/tasks.json", index + ", \"done\", \"canceled\"]}");
    for (int id = 1; id <= tasks; id++)
        s.tree.file(base::format("projects/big/docs/tasks/%04d-task-%d.md", id, id),
                    base::format("---\n{\"id\": %d, \"title\": \"Generated task number %d with a longer title\", "
                                 "\"status\": \"%s\", \"area\": \"area-%d\", \"hardness\": \"medium\", \"order\": %d}\n"
                                 "---\nBody of task %d.\n",
                                 id, id, statuses[id % std::size(statuses)], id % 7, id, id));
    s.discover();
    s.app.views.view_mode = View_Mode::Board;
    for (int i = 0; i < 30; i++) s.frame(width, height, true, args.scale);

    Timings rest;
    for (int i = 0; i < frames; i++) {
        s.app.shell.rebuild = true;
        frame(s, rest, width, height, args.scale);
    }
    std::printf("board over %d tasks at %dx%d, scale %.1f, raster on %u threads\n", tasks, int(width), int(height),
                double(args.scale), unsigned(threads));
    report("board at rest", rest);

    // A drag of the first "proposed" card, its pointer sweeping over the "ready" column.
    const Project& project = s.app.store.snapshot.projects[0];
    const Task* dragged = nullptr;
    for (const Task& task : project.tasks)
        if (task.fields.status == "proposed") dragged = &task;
    Board_Drag& drag = s.app.views.board.drag;
    drag = {.active = true, .path = dragged->path, .status = dragged->fields.status, .grab = {20, 20}, .height = 62,
            .target_column = 1, .target_index = 0};
    // The card tilts as it is lifted, as a press that starts a drag makes it.
    if (s.app.views.moves.paints != 0) s.app.views.moves.armed = true;
    moves_lift_start(s.app, dragged->path);
    Timings dragging;
    for (int i = 0; i < frames; i++) {
        drag.point = {300 + (i % 40), 200 + 5 * (i % 80)};
        s.app.shell.rebuild = true;
        frame(s, dragging, width, height, args.scale);
    }
    report("board during a drag", dragging, 2);
    drag = {};
    for (int i = 0; i < 10; i++) s.frame(width, height, true, args.scale);

    // Forty cards flying in from far to the right, started again every frame.
    Timings flying;
    Moves& moves = s.app.views.moves;
    for (int i = 0; i < frames; i++) {
        int n = 0;
        for (const Task& task : project.tasks) {
            if (n == 40) break;
            const uint64_t key = moves_key(task.path);
            const auto place = moves.places.find(key);
            if (place == moves.places.end() || place->second.seen != moves.paints) continue;
            place->second.rect = {1000, 1216, 100 + 4 * n, 162 + 4 * n};
            moves.changed.insert(key);
            n++;
        }
        moves.armed = true;
        s.app.shell.rebuild = true;
        frame(s, flying, width, height, args.scale);
    }
    report("board with 40 cards flying", flying);
    return 0;
}
