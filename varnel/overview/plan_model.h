// varnel/overview/plan_model.h: the Plan view's model of the selected project - the layout of
// its open tasks in view and their chains, and the plan's tasks in order with their phases -
// gathered once for each snapshot, project, filter, goal, sort and pick instead of in every
// frame, with the heights of its cards (plan_heights.h). What it holds is exactly what the plan
// procedures (plan.h) give afresh.
#pragma once
#include <cstdint>
#include <vector>

#include "varnel/overview/plan.h"
#include "varnel/overview/plan_heights.h"
#include "varnel/views/task_list_model.h"

namespace varnel {

struct App_State;

struct Plan_Model {
    bool valid = false;
    List_Model_Key key;  // what the layout is of: the List's view of the project
    Plan_Layout layout;
    std::vector<std::vector<int64_t>> chains;
    // The pick the order was worked out for, and its order and steps (parallel lists).
    bool ordered_valid = false;
    std::vector<int64_t> ids;
    std::vector<int64_t> ordered;
    std::vector<Plan_Step> steps;
    // The page's heights for the layout, measured as the view reaches them; begun again with a
    // new layout.
    Plan_Heights heights;
    // Every card made wherever it lies, as the partial build must show it (for comparing the two).
    bool every_card = false;
};

// The selected project's layout and chains, worked out again when the snapshot, the project,
// its filter, goal or sort changed; none without a selected project.
const Plan_Model* plan_model_update(App_State& app);

// The plan's tasks of `ids` in order with their steps, through the model (brought up to date
// first); none without a selected project.
const Plan_Model* plan_model_ordered(App_State& app, const std::vector<int64_t>& ids);

}  // namespace varnel
