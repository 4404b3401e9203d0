// varnel/overview/plan_model.cpp: keeping the Plan view's model of the selected project.
#include "varnel/overview/plan_model.h"

#include "varnel/app_state.h"
#include "varnel/store/filter.h"

namespace varnel {

// Keeps one plan model in the app state and refreshes it in two stages, each skipped while its
// inputs are unchanged: layout and chains under the list key, then order and steps under the
// picked ids. The second stage runs the first before it looks at its own.
const Plan_Model* plan_model_update(App_State& app) {
    Plan_Model& m = app.overview.plan_model;
    List_Model_Key key = list_model_key(app);
    if (key.project < 0) return nullptr;
    if (m.valid && m.key == key) return &m;
    m.key = std::move(key);
    m.layout = plan_layout(app, m.key.project, task_view(app, m.key.project));
    m.chains = plan_chains(m.layout);
    // Order and heights belong to the layout just replaced, so both must lapse with it.
    m.ordered_valid = false;
    m.heights.valid = false;
    m.valid = true;
    return &m;
}

const Plan_Model* plan_model_ordered(App_State& app, const std::vector<int64_t>& ids) {
    if (!plan_model_update(app)) return nullptr;
    Plan_Model& m = app.overview.plan_model;
    if (m.ordered_valid && m.ids == ids) return &m;
    const Project& project = app.store.snapshot.projects[size_t(m.key.project)];
    m.ids = ids;
    m.ordered = plan_ordered(m.layout, project, ids);
    m.steps = plan_steps(m.layout, project, m.ordered);
    m.ordered_valid = true;
    return &m;
}

}  // namespace varnel
