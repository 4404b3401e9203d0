// varnel/store/goals.h: the rules goals share. A goal is a task file paired with a folder of the
// same name; its own task has `is_goal` set and every task of its folder carries its id in
// `goal`. Here: the progress caption, why a goal or one of its tasks cannot be archived,
// leaving goals out of what is handed to agents. Showing a goal's own task (goal_show) and the
// title bar's crumb painters belong to the views.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

struct Store_State;
struct Connections;
struct Project;

struct Goal_Progress {
    int64_t done = 0;     // the goal's tasks that are closed
    int64_t total = 0;    // all its tasks
    int64_t running = 0;  // its tasks with a running mark
};

// "No tasks yet", "%d of %d done", and " · %d running" when some run.
std::string goal_progress_text(const Goal_Progress& progress);

// The counts of the goal with this id in the project.
Goal_Progress goal_progress(const Project& project, int64_t goal);

// The goal id a task lies in, when that goal's own task exists in the project; 0 otherwise.
int64_t existing_goal(const Project& project, int64_t goal);

// Why the task cannot be archived for goal reasons: "it moves with its goal" for a task in a
// goal folder; for a goal's own task its first open task, or the first of its tasks that an
// open task outside the goal still needs; empty otherwise.
std::string goal_refusal(const Connections& connections, const Store_State& store, int64_t project, int64_t task);

// The indexes that do not name a goal's own task, in order; an index outside the project's
// tasks is kept.
std::vector<int64_t> goals_left_out(const Project& project, const std::vector<int64_t>& tasks);

}  // namespace varnel
