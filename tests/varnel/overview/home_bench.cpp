// tests/varnel/overview/home_bench.cpp: timings of Home over a generated tree of 100 projects with
// 100 tasks each (two running in each, a fifth done over the last weeks, ready tasks with
// blockers, ten areas): the index after a reload, the dashboard's lists, the statistics over
// all projects and over one, and a Home frame (build, layout and paint, no raster) in the
// window. Run by hand: target/bench/home_bench [ITERATIONS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "renderer/renderer.h"
#include "renderer/surface.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/overview/dashboard.h"
#include "varnel/overview/stats.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/render_config.h"
#include "varnel/shell/window_build.h"
#include "varnel/store/dates.h"
#include "varnel/store/reload.h"
#include "varnel/views/task_row.h"

namespace {

using namespace varnel;

template <typename F>
void measure(const char* name, int iterations, F step) {
    std::vector<double> times;
    for (int i = 0; i < iterations; i++) {
        const int64_t start = base::monotonic_raw_ns();
        step(i);
        times.push_back(double(base::monotonic_raw_ns() - start) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s %9.3f ms median (min %.3f)\n", name, times[times.size() / 2], times.front());
}

std::string stamp_text(int64_t time_ns) {
    const time_t t = time_t(time_ns / 1000000000);
    tm parts{};
    gmtime_r(&t, &parts);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return stamp;
}

// Task i of a project, by its number: a fifth done over the last weeks, one in twenty
// canceled, two running (one of them quiet for hours), others in review since some days,
// two fifths ready (every third of those waiting on the task before), the rest proposed.
std::string task_file(int64_t i, const std::string& today, int64_t now_ns) {
    static const char* areas[] = {"ui", "core", "docs", "build", "api", "data", "tests", "ops", "infra", "other"};
    static const char* hardness[] = {"easy", "medium", "hard", "xl", ""};
    const int64_t kind = i % 20;
    const int64_t hour = int64_t(3600) * 1000000000;
    std::string status = "proposed", extra;
    if (kind < 4) {
        status = "done";
        extra = base::format(", \"started\": \"%s\", \"finished\": \"%s\"", date_add_days(today, -(i % 80) - 3).c_str(),
                             date_add_days(today, -(i % 80)).c_str());
    } else if (kind == 4) {
        status = "canceled";
        extra = base::format(", \"finished\": \"%s\"", date_add_days(today, -(i % 9)).c_str());
    } else if (kind < 7 && (i == 5 || i == 26)) {
        status = "in-progress";
        extra = base::format(", \"started\": \"%s\", \"running\": \"%s\", \"branch\": \"task-%lld\"", today.c_str(),
                             stamp_text(now_ns - (i == 5 ? 1 : 9) * hour).c_str(), (long long)i);
    } else if (kind < 7) {
        status = "review";
        extra = base::format(", \"started\": \"%s\"", date_add_days(today, -(i % 30)).c_str());
    } else if (kind < 15) {
        status = "ready";
        if (kind % 3 == 0 && i > 1) extra = base::format(", \"blocked_by\": [%lld]", (long long)(i - 1));
    }
    return base::format(
        "---\n{\"id\": %lld, \"title\": \"Generated task %lld with a title of some length\", \"status\": \"%s\", "
        "\"area\": \"%s\", \"hardness\": \"%s\", \"created\": \"%s\"%s}\n---\nBody of task %lld.\n",
        (long long)i, (long long)i, status.c_str(), areas[i % 10], hardness[i % 5], date_add_days(today, -(i % 120)).c_str(),
        extra.c_str(), (long long)i);
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 50;
    const std::string today = date_today();
    const int64_t now = wall_clock_ns();
    shell_test::Shell s(false);
    for (int p = 0; p < 100; p++)
        for (int64_t t = 1; t <= 100; t++)
            s.tree.file(base::format("projects/project-%03d/docs/tasks/%04lld-task.md", p, (long long)t),
                        task_file(t, today, now));
    s.discover();
    App_State& app = s.app;
    int64_t tasks = 0;
    for (const Project& p : app.store.snapshot.projects) tasks += int64_t(p.tasks.size());
    std::printf("%zu projects, %lld tasks, %zu running in the index\n", app.store.snapshot.projects.size(),
                (long long)tasks, app.overview.home.modified.size());

    measure("reload (discovery, connections, index)", std::max(3, iterations / 10), [&](int) { reload_projects(app); });
    measure("home_index_build", iterations, [&](int) { home_index_build(&app.overview.home, app); });
    measure("home lists (running, ready, recent, projects)", iterations, [&](int) {
        const std::vector<Home_Running> running = home_running(app, now);
        const std::vector<Home_Ready> ready = home_ready(app);
        const std::vector<Home_Day> recent = home_recent(app, today);
        home_projects(app, running, ready);
    });
    measure("stats_compute, all projects", iterations, [&](int) { stats_compute(app, -1, today); });
    measure("stats_compute, one project", iterations, [&](int) { stats_compute(app, 0, today); });
    measure("index + lists + statistics", iterations, [&](int) {
        home_index_build(&app.overview.home, app);
        const std::vector<Home_Running> running = home_running(app, now);
        const std::vector<Home_Ready> ready = home_ready(app);
        home_recent(app, today);
        home_projects(app, running, ready);
        stats_compute(app, -1, today);
    });

    // Home frames in the 1280 x 760 window: build, layout and paint into the frame's commands.
    app.views.view_mode = View_Mode::Home;
    renderer::Context renderer;
    renderer::context_init(&renderer, render_config({}, 0));
    ui::Context ctx;
    ui::context_init(&ctx, &renderer);
    renderer::Surface* surface = renderer::surface_create(1280, 760);
    renderer::Frame frame;
    auto home_frame = [&] {
        renderer::begin(&renderer, &frame, surface);
        app_build(&ctx, app, {0, 1280, 0, 760}, {}, title_height_default);
        ui::context_paint(&ctx, &frame);
    };
    for (int i = 0; i < 30; i++) home_frame();  // past the view's opening slide
    measure("Home frame (build, layout, paint)", iterations, [&](int) { home_frame(); });
    renderer::frame_destroy(&frame);
    renderer::surface_destroy(surface);
    ui::context_destroy(&ctx);
    renderer::context_destroy(&renderer);
    return 0;
}
