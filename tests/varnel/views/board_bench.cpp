// tests/varnel/views/board_bench.cpp: the Kanban board's frames on a generated project of 1,000
// open tasks over six statuses, at scale 2: build + layout + paint (no raster) of a frame at rest,
// of a frame during a drag (the pointer moving over another column) and of a frame with 40
// cards flying, and the raster of the drag frame (only around the moving card). Medians over
// the frames; run by hand: target/bench/board_bench [FRAMES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/format.h"
#include "renderer/renderer.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/shell/app_build.h"
#include "varnel/views/board.h"
#include "varnel/views/moves.h"

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr int32_t width = 1280, height = 760;
constexpr const char* statuses[] = {"proposed", "ready", "in-progress", "review", "testing", "staged"};

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Timings {
    std::vector<double> frame, raster, pixels;
};

// One frame as the window draws it, with build + layout + paint and the raster timed apart.
void frame(shell_test::Shell& s, Timings& t) {
    Native_Runner& runner = *s.runner;
    ui::Context* ctx = &runner.ui;
    s.recorder.clock_ns += 16'000'000;
    renderer::set_scale(runner.renderer.get(), 2);
    renderer::begin(runner.renderer.get(), runner.frame.get(), runner.surface);
    const auto a = Clock::now();
    app_build(ctx, s.app, {0, width, 0, height}, {}, 0);
    ui::context_paint(ctx, runner.frame.get());
    const auto b = Clock::now();
    renderer::end(runner.renderer.get(), runner.frame.get());
    const auto c = Clock::now();
    t.frame.push_back(ms(a, b));
    t.raster.push_back(ms(b, c));
    t.pixels.push_back(double(runner.renderer->last_stats.composed_pixels));
}

void report(const char* name, const Timings& t) {
    std::printf("%-34s %8.3f ms build+layout+paint   %8.3f ms raster of %7.0f px\n", name, median(t.frame),
                median(t.raster), median(t.pixels));
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    shell_test::Shell s(false);
    std::string index = "{\"next_id\": 1001, \"statuses\": [";
    for (size_t i = 0; i < std::size(statuses); i++) index += base::format("%s\"%s\"", i ? ", " : "", statuses[i]);
    s.tree.file("projects/big/docs/tasks/tasks.json", index + ", \"done\", \"canceled\"]}");
    for (int id = 1; id <= 1000; id++)
        s.tree.file(base::format("projects/big/docs/tasks/%04d-task-%d.md", id, id),
                    base::format("---\n{\"id\": %d, \"title\": \"Generated task number %d with a longer title\", "
                                 "\"status\": \"%s\", \"area\": \"area-%d\", \"hardness\": \"medium\", \"order\": %d}\n"
                                 "---\nBody of task %d.\n",
                                 id, id, statuses[id % std::size(statuses)], id % 7, id, id));
    s.discover();
    s.app.views.view_mode = View_Mode::Board;
    for (int i = 0; i < 30; i++) s.frame(width, height, true, 2.0);

    Timings rest;
    for (int i = 0; i < frames; i++) {
        s.app.shell.rebuild = true;
        frame(s, rest);
    }
    report("board at rest", rest);

    // A drag of the first "proposed" card, its pointer sweeping over the "ready" column.
    const Project& project = s.app.store.snapshot.projects[0];
    const Task* dragged = nullptr;
    for (const Task& task : project.tasks)
        if (task.fields.status == "proposed") dragged = &task;
    Board_Drag& drag = s.app.views.board.drag;
    drag = {.active = true, .path = dragged->path, .status = dragged->fields.status, .grab = {20, 20}, .height = 62,
            .target_column = 1, .target_index = 0};
    Timings dragging;
    for (int i = 0; i < frames; i++) {
        drag.point = {300 + (i % 40), 200 + 5 * (i % 80)};
        s.app.shell.rebuild = true;
        frame(s, dragging);
    }
    report("board during a drag", dragging);
    drag = {};
    for (int i = 0; i < 10; i++) s.frame(width, height, true, 2.0);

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
        frame(s, flying);
    }
    report("board with 40 cards flying", flying);
    return 0;
}
