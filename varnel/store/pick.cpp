// varnel/store/pick.cpp: choosing a startable task at random.
#include "varnel/store/pick.h"

#include <memory>
#include <random>

#include "varnel/store/connections.h"
#include "varnel/store/store_state.h"

namespace varnel {

// Narrows the selected project's tasks to those that can start, leaves out the selected one and
// draws evenly from the rest. pick_available and pick_draw both start from pick_startable, so they
// agree on when there is something to pick. Tasks travel as indices into the project's task list,
// comparable with store.selected_task.
Random_Source random_source_default() {
    // Held by shared pointer so that copies of the returned function advance one engine instead of
    // each repeating the same sequence.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return (*engine)(); };
}

uint64_t random_below(const Random_Source& random, uint64_t count) {
    // For 8 the mask is 7. A count of 0 would also land here and return the raw draw, so callers
    // rule it out first.
    if ((count & (count - 1)) == 0) return random() & (count - 1);
    // For 10 the limit ends in 610 and the six draws from there to UINT64_MAX (ending in 615) are
    // drawn again; kept, they would favour remainders 0 to 5.
    const uint64_t limit = (UINT64_MAX / count) * count;
    for (;;) {
        const uint64_t draw = random();
        if (draw < limit) return draw % count;
    }
}

std::vector<int64_t> pick_startable(const Store_State& store, int64_t goal) {
    std::vector<int64_t> out;
    const Project* project = selected_project_of(store);
    if (!project) return out;
    const auto& tasks = project->tasks;
    for (size_t t = 0; t < tasks.size(); t++) {
        const Task& task = tasks[t];
        if (goal != 0 && task.goal != goal) continue;
        if (!task.error.empty()) continue;
        if (task_can_start(store.connections, store, store.selected_project, int64_t(t))) out.push_back(int64_t(t));
    }
    return out;
}

bool pick_available(const Store_State& store, int64_t goal) {
    for (int64_t t : pick_startable(store, goal))
        if (t != store.selected_task) return true;
    return false;
}

int64_t pick_draw(const Store_State& store, int64_t goal, const Random_Source& random) {
    std::vector<int64_t> candidates = pick_startable(store, goal);
    std::erase(candidates, store.selected_task);
    // Checked after the erase, since the selected task may have been the only candidate;
    // random_below needs a count above 0.
    if (candidates.empty()) return -1;
    return candidates[size_t(random_below(random, candidates.size()))];
}

}  // namespace varnel
