// varnel/store/pick.cpp: choosing a startable task at random.
#include "varnel/store/pick.h"

#include <memory>
#include <random>

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/connections.h"
#include "varnel/views/select.h"

namespace varnel {

Random_Source random_source_default() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return (*engine)(); };
}

uint64_t random_below(const Random_Source& random, uint64_t count) {
    if ((count & (count - 1)) == 0) return random() & (count - 1);
    const uint64_t limit = (UINT64_MAX / count) * count;
    for (;;) {
        const uint64_t draw = random();
        if (draw < limit) return draw % count;
    }
}

std::vector<int64_t> pick_startable(const App_State& app) {
    std::vector<int64_t> out;
    const Project* project = selected_project_of(app.store);
    if (!project) return out;
    const int64_t goal = project_goal(app, app.store.selected_project);
    const auto& tasks = project->tasks;
    for (size_t t = 0; t < tasks.size(); t++) {
        const Task& task = tasks[t];
        if (goal != 0 && task.goal != goal) continue;
        if (!task.error.empty()) continue;
        if (task_can_start(app.store.connections, app, app.store.selected_project, int64_t(t))) out.push_back(int64_t(t));
    }
    return out;
}

bool pick_available(const App_State& app) {
    for (int64_t t : pick_startable(app))
        if (t != app.store.selected_task) return true;
    return false;
}

int64_t pick_draw(const App_State& app, const Random_Source& random) {
    std::vector<int64_t> candidates = pick_startable(app);
    std::erase(candidates, app.store.selected_task);
    if (candidates.empty()) return -1;
    return candidates[size_t(random_below(random, candidates.size()))];
}

const Task& pick_select(ui::Context& ctx, App_State& app, int64_t task) {
    if (!app.store.selection.empty()) {
        app.store.selection.clear();
        app.shell.rebuild = true;
    }
    select_task(app, task);
    const Task& picked = *snapshot_task(app.store.snapshot, app.store.selected_project, task);
    if (ctx.clipboard_set) {
        ctx.clipboard_set(ctx.clipboard_user_data, picked.label);
        set_status(app, "");
    }
    return picked;
}

}  // namespace varnel
