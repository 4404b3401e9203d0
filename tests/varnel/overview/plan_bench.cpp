// tests/varnel/overview/plan_bench.cpp: timings of the plan model and of a Plan frame (build,
// layout and paint; the first frame also rastered) on a generated project of 5,000 open tasks
// (or --tasks=N), a fifth of them blocked by an earlier task, with one chain planned, each as
// its 50th and 99th percentile and worst: the model alone, the first frame on a new context
// (where no card was laid out before) after the snapshot changed and with the model kept, the
// first frame after another view on a context already drawing (as a view switch meets it),
// the frames after it, wheel steps down the chains and through the loose card, and the zoom
// stepped up and down; a new context's first frame of an empty build is printed beside them
// (the fonts' and the surface's start, which every first frame there pays). Run by hand:
// target/bench/plan_bench [FRAMES] [--tasks=N] [--size=WxH] [--scale=S]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "tests/ui/ui_fixture.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "tests/varnel/shell/frame_series.h"
#include "varnel/app_state.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/plan_view.h"
#include "varnel/store/connections.h"

namespace {

using namespace varnel;

void generate(App_State& app, int64_t open_tasks) {
    app.store.snapshot.root = "/bench";
    Project p;
    p.name = "bench";
    p.path = "/bench";
    uint64_t seed = 12345;
    const auto next = [&] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
    static const char* statuses[] = {"in-progress", "ready", "proposed"};
    for (int64_t i = 0; i < open_tasks; i++) {
        Task t;
        t.fields.id = i + 1;
        t.fields.title = base::format("Generated task number %lld with a title", (long long)(i + 1));
        t.fields.status = statuses[std::min<int64_t>(2, i * 3 / open_tasks)];
        t.fields.area = i % 2 ? "core" : "ui";
        if (i % 5 == 4) t.fields.blocked_by.push_back(int64_t(next() >> 33) % i + 1);
        t.path = "/bench/docs/tasks/" + base::format("%04lld-task.md", (long long)(i + 1));
        t.label = base::format("%04lld \u2014 %s", (long long)(i + 1), t.fields.title.c_str());
        p.tasks.push_back(std::move(t));
    }
    app.store.snapshot.projects.push_back(std::move(p));
    app.store.selected_project = 0;
    connections_build(&app.store.connections, app.store.snapshot);
}

const ui::Element* keyed(const ui::Element* e, std::string_view key) {
    if (e->key == key) return e;
    for (const ui::Element* c = e->children.head; c; c = c->node.next)
        if (const ui::Element* found = keyed(c, key)) return found;
    return nullptr;
}

template <typename F>
void time_into(frame_series::Series& series, int runs, F step) {
    for (int i = 0; i < runs; i++) {
        const int64_t start = base::monotonic_raw_ns();
        step();
        series.add_ms(double(base::monotonic_raw_ns() - start) / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const frame_series::Bench_Args args = frame_series::bench_args(argc, argv);
    const int frames = !args.rest.empty() ? std::max(1, std::atoi(args.rest[0].c_str())) : 30;
    const int64_t open_tasks = args.tasks >= 10 ? args.tasks : 5000;
    App_State app;
    generate(app, open_tasks);
    const Project& project = app.store.snapshot.projects[0];
    Plan_Layout layout = plan_layout(app, 0, Task_View{});
    const std::vector<std::vector<int64_t>> chains = plan_chains(layout);
    std::printf("%lld open tasks: %zu steps, %zu chains, %zu loose; %lldx%lld @ %.1fx\n", (long long)open_tasks,
                layout.steps.size(), chains.size(), layout.loose.size(), (long long)args.width, (long long)args.height,
                double(args.scale));
    frame_series::Series model;
    time_into(model, frames, [&] {
        layout = plan_layout(app, 0, Task_View{});
        const auto c = plan_chains(layout);
        const auto ordered = plan_ordered(layout, project, plan_ids_of(app, project));
        (void)plan_steps(layout, project, ordered);
        (void)c;
    });
    frame_series::print("plan model (layout, chains, order)", model);

    // The largest chain planned.
    size_t largest = 0;
    for (size_t c = 0; c < chains.size(); c++)
        if (chains[c].size() > chains[largest].size()) largest = c;
    std::vector<int64_t> ids;
    for (int64_t t : chains[largest]) ids.push_back(project.tasks[size_t(t)].fields.id);
    plan_set(app, "bench", ids);
    std::printf("planned chain: %zu tasks\n", ids.size());

    const auto build = [&](ui::Context* ctx) { build_plan(ctx->root, app); };
    const ui_test::Step_Options raster{.raster = true};
    frame_series::Series floor, first_new, first_kept;
    for (int run = 0; run < 10; run++) {
        ui_test::Fixture empty(args.width, args.height, args.scale);
        time_into(floor, 1, [&] { empty.step([](ui::Context*) {}, raster); });
    }
    frame_series::print("first frame of an empty build on a new context", floor);
    for (int run = 0; run < 10; run++) {  // each on a context of its own
        app.store.snapshot_generation++;
        ui_test::Fixture fresh(args.width, args.height, args.scale);
        time_into(first_new, 1, [&] { fresh.step(build, raster); });
        ui_test::Fixture again(args.width, args.height, args.scale);
        time_into(first_kept, 1, [&] { again.step(build, raster); });
    }
    frame_series::print("first Plan frame (new snapshot), rastered", first_new, 16);
    frame_series::print("first Plan frame (model kept), rastered", first_kept, 16);
    // As a view switch meets it: one context that drew another view (an empty one here)
    // for a while, its surface and caches warm, the Plan's elements gone.
    {
        ui_test::Fixture warm(args.width, args.height, args.scale);
        const auto other = [&](ui::Context*) {};
        frame_series::Series switched_new, switched_kept;
        for (int run = 0; run < 10; run++) {
            warm.steps(3, other, raster);
            if (run % 2 == 0) app.store.snapshot_generation++;
            time_into(run % 2 == 0 ? switched_new : switched_kept, 1, [&] { warm.step(build, raster); });
        }
        frame_series::print("first Plan frame after another view (new snapshot)", switched_new, 16);
        frame_series::print("first Plan frame after another view (model kept)", switched_kept, 16);
    }
    // The frames that measure the rest of the page (a step a frame after the first), on a
    // new snapshot, and the frames after them.
    app.store.snapshot_generation++;
    ui_test::Fixture fixture(args.width, args.height, args.scale);
    fixture.step(build, raster);
    frame_series::Series measuring;
    for (int i = 0; ui::context_needs_frame(fixture.ui) && i < 1000; i++) time_into(measuring, 1, [&] { fixture.step(build, raster); });
    frame_series::print("frames measuring the rest of the page, rastered", measuring, 16);
    frame_series::Series frame;
    time_into(frame, frames, [&] { fixture.step(build); });
    frame_series::print("Plan frame (build, layout, paint)", frame, 16);

    // Wheel steps of three lines down the chains, then from the loose card's top on down.
    frame_series::Series wheel;
    const int64_t x = args.width / 3, y = args.height / 2;
    const auto wheel_steps = [&](int n) {
        for (int i = 0; i < n; i++) {
            fixture.wheel(x, y, 0, 120);
            time_into(wheel, 1, [&] { fixture.step(build, raster); });
        }
    };
    wheel_steps(frames);
    const ui::Element* loose = keyed(fixture.ui->root, "loose");
    const ui::Element* map = keyed(fixture.ui->root, "map");
    if (loose && map) {
        const double at = ui::context_scroll_session(fixture.ui, map->id)->scroll_y;
        ui::scroll_view_scroll_to(fixture.ui, map->id, ui::Scroll_Axis::Vertical, at + double(loose->bounds.t - map->bounds.t));
        fixture.steps(3, build, raster);
        wheel_steps(frames);
    }
    frame_series::print("wheel steps, rastered", wheel, 16);

    // The zoom up by two steps and back, each step and the frames until it settles.
    frame_series::Series zoom;
    for (ui::Key key : {ui::Key::Equal, ui::Key::Equal, ui::Key::Minus, ui::Key::Minus}) {
        fixture.key(key, {ui::Modifier::Control});
        for (int i = 0; i < 3; i++) time_into(zoom, 1, [&] { fixture.step(build, raster); });
    }
    frame_series::print("zoom steps, rastered", zoom, 16);
    return 0;
}
