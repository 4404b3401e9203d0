// tests/varnel/overview/timeline_bench.cpp: timings of the Timeline over a generated snapshot of
// 10,000 tasks in five projects (closed, running and idle bars over a quarter, areas, dates
// before and inside the range): the model alone, and whole window frames (build, layout,
// dispatch and paint, then with the raster) while a chart is dragged. Run by hand:
// target/bench/timeline_bench [FRAMES]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/arena.h"
#include "base/clock.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/overview/timeline.h"
#include "varnel/overview/timeline_chart.h"
#include "varnel/shell/app_build.h"
#include "varnel/store/dates.h"

namespace {

using namespace varnel;

// The start has to come from base::monotonic_raw_ns() too, since the two readings are subtracted;
// nanoseconds over 1e6 are milliseconds.
double ms_since(int64_t start) { return double(base::monotonic_raw_ns() - start) / 1e6; }

// Takes the samples by value, so sorting leaves the caller's vector in its order. It needs at
// least one sample: front(), back() and the index have nothing to read in an empty vector. For an
// even count the median is the upper middle one, so 200 samples print the one at index 100.
void report(const char* name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s %8.3f ms median (min %.3f, max %.3f)\n", name, times[times.size() / 2], times.front(), times.back());
}

// Builds the same tasks on each run apart from the dates, which are counted back from `today`, so
// the bars keep their place relative to the range whatever day the bench runs.
Snapshot generated(const std::string& today) {
    constexpr const char* statuses[] = {"done", "done", "canceled", "in-progress", "ready", "proposed"};
    constexpr const char* areas[] = {"api", "ui", "store", "docs", ""};
    Snapshot s;
    // A linear congruential generator with a fixed seed, wrapping in 64 bits. The shift drops the
    // low bits, which repeat in short cycles and would show up in the small remainders taken
    // below. One more or one fewer call to next() changes each value drawn after it.
    uint64_t seed = 12345;
    const auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    for (int p = 0; p < 5; p++) {
        Project project;
        project.name = "project-" + std::to_string(p);
        for (int t = 0; t < 2000; t++) {
            Task task;
            Task_Fields& f = task.fields;
            f.id = t + 1;
            f.status = statuses[next() % std::size(statuses)];
            f.area = areas[next() % std::size(areas)];
            // Zero to 119 days ago, so part of the tasks began before the four-week and the
            // quarter range.
            const int64_t start = int64_t(next() % 120);
            f.created = date_add_days(today, -start - 3);
            f.started = date_add_days(today, -start);
            // The bar spans up to nine further days and may end after today: started 2 days ago
            // with a draw of 9 finishes 7 days from now.
            if (f.status == "done" || f.status == "canceled") f.finished = date_add_days(today, -start + int64_t(next() % 10));
            if (f.status == "in-progress" && next() % 2) f.running = "2025-01-01T00:00:00Z";
            f.title = "Generated task " + std::to_string(t);
            task.path = "/bench/" + project.name + "/" + std::to_string(t + 1) + "-generated.md";
            task.label = std::to_string(t + 1);
            project.tasks.push_back(std::move(task));
        }
        s.projects.push_back(std::move(project));
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, and the lower bound of 1 then still leaves report()
    // a sample.
    const int frames = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 120;
    const std::string today = date_today();

    shell_test::Shell shell(false);
    shell.app.store.snapshot = generated(today);
    int64_t bars = 0;
    {
        base::Arena arena;
        std::vector<double> times;
        for (Timeline_Zoom zoom : {Timeline_Zoom::Four_Weeks, Timeline_Zoom::Quarter}) {
            Timeline_Range range;
            range.zoom = zoom;
            times.clear();
            for (int i = 0; i < 200; i++) {
                // The reset frees the previous round's Timeline, so `t` must not be kept beyond
                // its round. It comes before the clock is read and is not timed.
                arena.reset();
                const int64_t start = base::monotonic_raw_ns();
                const Timeline* t = timeline_compute(shell.app.store.snapshot, range, today, arena);
                times.push_back(ms_since(start));
                // Counted after the sample is taken, and from zero each round, or the 200 rounds
                // would add up.
                bars = 0;
                for (const Timeline_Lane& lane : t->lanes) bars += lane.bar_count();
            }
            std::printf("%s: %lld bars of 10000 tasks\n", zoom == Timeline_Zoom::Quarter ? "quarter" : "four weeks",
                        (long long)bars);
            report(zoom == Timeline_Zoom::Quarter ? "timeline_compute, quarter" : "timeline_compute, four weeks", times);
        }
    }

    // Frames of the window while the first chart is dragged back and forth, a pixel a frame.
    shell.app.views.view_mode = View_Mode::Timeline;
    shell.app.overview.timeline.zoom = Timeline_Zoom::Four_Weeks;
    ui::Context* ctx = &shell.runner->ui;
    const ui::Rect window{0, 1280, 0, 760};
    for (int i = 0; i < 30; i++) app_build(ctx, shell.app, window, {});
    ui::Element* chart = nullptr;
    // The table's order does not matter: the chart with the smallest top edge wins, which is the
    // first one on screen.
    ctx->id_table.for_each([&](uint64_t, ui::Element*& e) {
        if (e && e->struct_name == "Timeline_Chart" && (!chart || e->bounds.t < chart->bounds.t)) chart = e;
    });
    if (!chart) {
        std::printf("no chart\n");
        return 1;
    }
    const ui::Point at{(chart->bounds.l + chart->bounds.r) / 2, chart->bounds.t + 20};
    const auto event = [](ui::Input_Event_Kind kind, ui::Point p) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = p;
        return e;
    };
    // Move and press arrive in one frame, and no release is ever sent, so the drag lasts through
    // the measured frames.
    app_build(ctx, shell.app, window, {event(ui::Input_Event_Kind::Pointer_Move, at), event(ui::Input_Event_Kind::Pointer_Down, at)});
    renderer::Surface* surface = renderer::surface_create(1280, 760);
    renderer::Context* r = shell.runner->renderer.get();
    renderer::Frame* frame = shell.runner->frame.get();
    std::vector<double> times, painted;
    for (int i = 0; i < frames; i++) {
        // A triangle wave in steps of 3 pixels: 8 at frame 0, 305 at 99, 308 at 100, back to 11 at
        // 199, then 8 again. It starts at 8, so the first measured move already leaves the press
        // point.
        const int64_t dx = 8 + (i % 200 < 100 ? i % 100 : 100 - i % 100) * 3;
        const int64_t start = base::monotonic_raw_ns();
        // The recorder's clock gains 16 ms a frame however long the frame really took, so its time
        // does not depend on the machine's speed.
        shell.recorder.clock_ns += 16'000'000;
        base::temp_arena().reset();  // as each frame of the program starts
        app_build(ctx, shell.app, window, {event(ui::Input_Event_Kind::Pointer_Move, {at.x + dx, at.y})});
        renderer::begin(r, frame, surface);
        ui::context_paint(ctx, frame);
        times.push_back(ms_since(start));
        renderer::end(r, frame);
        // Both samples share one start, so this one contains the build and paint time as well; the
        // difference between the two is renderer::end.
        painted.push_back(ms_since(start));
    }
    // Printed so that the reader can tell whether the drag moved the range; timings of a chart
    // standing still would mean something else.
    std::printf("dragged to end = %lld\n", (long long)shell.app.overview.timeline.end);
    report("Timeline frame while dragging (build+paint)", times);
    report("... with the raster", painted);
    renderer::surface_destroy(surface);
    return 0;
}
