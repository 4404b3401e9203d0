// varnel/store/goals.cpp: goal progress, the goal rules of archiving, and leaving goals out.
#include "varnel/store/goals.h"

#include "base/format.h"
#include "varnel/store/connections.h"
#include "varnel/store/store_state.h"

namespace varnel {

namespace {

// An id as "%d", or nothing for an id of 0 or less.
std::string id_text(int64_t id) { return id > 0 ? std::to_string(id) : std::string(); }

}  // namespace

// The zero test comes first, so "0 of 0 done" is not shown. A total of 5 with 2 done and 1 running
// gives "2 of 5 done · 1 running".
std::string goal_progress_text(const Goal_Progress& progress) {
    if (progress.total == 0) return "No tasks yet";
    std::string text = base::format("%lld of %lld done", (long long)progress.done, (long long)progress.total);
    if (progress.running > 0) text = base::format("%s \u00b7 %lld running", text.c_str(), (long long)progress.running);
    return text;
}

Goal_Progress goal_progress(const Project& project, int64_t goal) {
    Goal_Progress progress;
    // 0 marks a task outside every goal, so without this return those tasks would be counted as
    // one goal's.
    if (goal == 0) return progress;
    for (const Task& task : project.tasks) {
        if (task.goal != goal) continue;
        progress.total++;
        if (status_is_closed(task.fields.status)) progress.done++;
        // Counted apart from `done`: a closed task that still has a running mark adds to both.
        if (!task.fields.running.empty()) progress.running++;
    }
    return progress;
}

// The id must belong to a task with `is_goal` set; a plain task with the same id does not count.
// task_view uses the 0 to fall back to the tasks outside goals.
int64_t existing_goal(const Project& project, int64_t goal) {
    if (goal == 0) return 0;
    for (const Task& task : project.tasks)
        if (task.is_goal && task.fields.id == goal) return goal;
    return 0;
}


// An empty result means no goal rule objects, and it is also the answer for a project or task that
// is not found. `connections` must describe the same snapshot as `store`, because the tasks it
// names are looked up there.
std::string goal_refusal(const Connections& connections, const Store_State& store, int64_t project, int64_t task) {
    const Project* found = snapshot_project(store.snapshot, project);
    const Task* goal_task = found ? project_task(*found, task) : nullptr;
    if (!goal_task) return {};
    const Project& p = *found;
    const Task& goal = *goal_task;
    // Comes before the is_goal test, so a task inside a goal is refused whatever its own status.
    if (goal.goal != 0) return "it moves with its goal";
    if (!goal.is_goal) return {};
    const int64_t id = goal.fields.id;
    for (size_t t = 0; t < p.tasks.size(); t++) {
        const Task& member = p.tasks[t];
        if (member.goal != id) continue;
        if (!status_is_closed(member.fields.status))
            return base::format("its task %s is still open", id_text(member.fields.id).c_str());
        const auto dependent = connections_dependent(connections, store, project, int64_t(t));
        if (!dependent) continue;
        const Task& needing = *snapshot_task(store.snapshot, dependent->task);
        if (needing.goal == id) continue;
        return base::format("%s %s its task %s", id_text(needing.fields.id).c_str(),
                            dependent->waits_on ? "waits on" : "links to", id_text(member.fields.id).c_str());
    }
    return {};
}

std::vector<int64_t> goals_left_out(const Project& project, const std::vector<int64_t>& tasks) {
    std::vector<int64_t> kept;
    kept.reserve(tasks.size());
    for (int64_t t : tasks) {
        const Task* task = project_task(project, t);
        // An index without a task passes through here; handoff_tasks skips it when it makes the
        // records.
        if (!task || !task->is_goal) kept.push_back(t);
    }
    return kept;
}

}  // namespace varnel
