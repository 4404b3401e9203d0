// tests/varnel/overview/plan_bench.cpp: timings of the plan model and of a Plan frame (build,
// layout and paint, no raster) on a generated project of 5,000 open tasks, a fifth of them
// blocked by an earlier task, with one chain planned; the first frame on a new context, where no
// card was laid out before, apart. Run by hand: target/bench/plan_bench [FRAMES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "tests/ui/ui_fixture.h"
#include "varnel/app_state.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/plan_view.h"
#include "varnel/store/connections.h"

namespace {

using namespace varnel;

constexpr int64_t open_tasks = 5000;

void generate(App_State& app) {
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
        t.name = base::format("%04lld-task.md", (long long)(i + 1));
        t.path = "/bench/docs/tasks/" + t.name;
        t.label = base::format("%04lld \u2014 %s", (long long)(i + 1), t.fields.title.c_str());
        p.tasks.push_back(std::move(t));
    }
    app.store.snapshot.projects.push_back(std::move(p));
    app.store.selected_project = 0;
    connections_build(&app.store.connections, app.store.snapshot);
}

template <typename F>
double median_ms(int runs, F step) {
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    App_State app;
    generate(app);
    const Project& project = app.store.snapshot.projects[0];
    Plan_Layout layout = plan_layout(app, 0, Task_View{});
    const std::vector<std::vector<int64_t>> chains = plan_chains(layout);
    std::printf("%lld open tasks: %zu steps, %zu chains, %zu loose\n", (long long)open_tasks, layout.steps.size(),
                chains.size(), layout.loose.size());
    const double model = median_ms(frames, [&] {
        layout = plan_layout(app, 0, Task_View{});
        const auto c = plan_chains(layout);
        const auto ordered = plan_ordered(layout, project, plan_ids_of(app, project));
        (void)plan_steps(layout, project, ordered);
        (void)c;
    });
    std::printf("%-40s %8.3f ms median\n", "plan model (layout, chains, order)", model);

    // The largest chain planned.
    size_t largest = 0;
    for (size_t c = 0; c < chains.size(); c++)
        if (chains[c].size() > chains[largest].size()) largest = c;
    std::vector<int64_t> ids;
    for (int64_t t : chains[largest]) ids.push_back(project.tasks[size_t(t)].fields.id);
    plan_set(app, "bench", ids);
    std::printf("planned chain: %zu tasks\n", ids.size());

    const auto build = [&](ui::Context* ctx) { build_plan(ctx->root, app); };
    double first = 0;
    for (int run = 0; run < 5; run++) {  // the slowest of five; each on a context of its own
        ui_test::Fixture fresh(1280, 760);
        first = std::max(first, median_ms(1, [&] { fresh.step(build); }));
    }
    std::printf("%-40s %8.3f ms slowest of 5\n", "first Plan frame (a new context)", first);
    ui_test::Fixture fixture(1280, 760);
    fixture.steps(3, build);
    const double frame = median_ms(frames, [&] { fixture.step(build); });
    std::printf("%-40s %8.3f ms median\n", "Plan frame (build, layout, paint)", frame);
    return 0;
}
