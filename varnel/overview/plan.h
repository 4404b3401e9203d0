// varnel/overview/plan.h: the plan model - the open tasks of a project arranged by their open
// blockers into dependency steps and chains, the loose tasks outside every chain, the user's
// pick of tasks (the plan) in dependency order with its phases - and the plan's hand-off text
// copied for a coding agent. The procedures work everything but the pick out anew from the
// snapshot; the Plan view keeps what they give for as long as its inputs stay (plan_model.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;
struct Handoff_Task;
struct Project;
struct Task_Links;
struct Task_View;

// The user's pick: task ids of one project, in the order they were set. Not saved: every run
// starts with an empty plan.
struct Plan {
    std::string project;  // the name of the project whose tasks the ids are
    std::vector<int64_t> ids;
    // The view's chains whose cards held the focus or the press at the end of the last build
    // (element ids of the chains' cards): made whole wherever they lie.
    std::vector<uint64_t> held_chains;
};

// Replaces the plan with the project's ids (an empty list keeps the name) and asks for a
// rebuild.
void plan_set(App_State& app, std::string_view project, const std::vector<int64_t>& ids);

// The plan's ids when the plan is the project's (its name byte for byte), else none.
const std::vector<int64_t>& plan_ids_of(const App_State& app, const Project& project);

void plan_destroy(Plan* plan);

// The shape of one project's open tasks in view. Indices are task indices of the project.
struct Plan_Layout {
    std::vector<std::vector<int64_t>> steps;  // per dependency step, in display order
    std::vector<int64_t> loose;               // open tasks in no chain, in open-list order
    std::vector<std::vector<int64_t>> blockers;  // per task index: its open blockers in view, stored order
    std::vector<int64_t> step;                // per task index: its step, -1 outside every step
};

// The layout of the open tasks that `open` lists (the List view's open order) with the
// project's links (none: connections not built, every task loose). A blocker cycle never
// hangs and deep chains use no recursion; ranks keep their order past any step size.
Plan_Layout plan_layout_of(const Project& project, const std::vector<Task_Links>* links,
                           const std::vector<int64_t>& open);
// The layout of a project of the snapshot in its view (its filter and goal scope).
Plan_Layout plan_layout(const App_State& app, int64_t project, const Task_View& view);

// The tasks of the steps grouped by blocker relations: chains in the order of their first
// task, each listing its tasks by step, then by their order within the step.
std::vector<std::vector<int64_t>> plan_chains(const Plan_Layout& layout);

// The task and everything it waits on, transitively, in visit order.
std::vector<int64_t> plan_chain(const Plan_Layout& layout, int64_t task);

// The open tasks in view whose id is among `ids`, steps first, then the loose ones.
std::vector<int64_t> plan_ordered(const Plan_Layout& layout, const Project& project, const std::vector<int64_t>& ids);

// Per planned task: its phase (1 or more), the ids of the planned blockers it waits on,
// ascending, each once, and whether an agent already runs it. Parallel to `ordered`.
struct Plan_Step {
    int64_t phase = 1;
    std::vector<int64_t> after;
    bool running = false;
};
std::vector<Plan_Step> plan_steps(const Plan_Layout& layout, const Project& project,
                                  const std::vector<int64_t>& ordered);

// An open task that a planned task waits on and the plan leaves out: its id and its status as
// the header has it (a view into the snapshot).
struct Plan_Wait {
    int64_t id = 0;
    std::string_view status;
};
// Per entry of `ordered` (task indices of the project): its live blockers that are open and
// not in `ordered` - picked by nobody, hidden by the filter or the goal, or a goal left out of
// the text - in header order, each once. The phases never count them; the text must say them.
std::vector<std::vector<Plan_Wait>> plan_waits_outside(const App_State& app, int64_t project,
                                                       const std::vector<int64_t>& ordered);

// The hand-off text for the records, their steps and their waits outside the plan (parallel
// lists; no waits: none outside): the single, parallel or phased form; empty without records.
// A running task's line says so in place of its start command, so that no agent starts it
// twice; the phases after it still wait on it. A task that waits on an open task outside the
// plan names that task in place of its start command, so that no agent starts it before it
// can start.
std::string plan_text_make(const std::vector<Handoff_Task>& records, const std::vector<Plan_Step>& steps,
                           const std::vector<std::vector<Plan_Wait>>& waits = {});

// Copies the selected project's plan (goals left out) to the clipboard and reports it on the
// status line; false, changing nothing, without a project, a clipboard or a task to copy.
bool plan_text(App_State& app, ui::Context* ctx);

}  // namespace varnel
