// tests/varnel/shell/app_load.cpp: application states for the tests of the procedures above the store.
#include "tests/varnel/shell/app_load.h"

#include "tests/varnel/store/store_load.h"
#include "varnel/shell/reload.h"
#include "varnel/store/reload.h"
#include "varnel/views/select.h"

namespace app_load {

// Puts an application state over one folder and answers look-ups on it by handing the state's
// store to the store tests' own helpers. The look-ups read whatever the store holds, so load comes
// first. select turns the name and id into indices with these same look-ups and then goes through
// the views' own procedures.
void load(varnel::App_State& app, std::string_view root, bool project) {
    app.store.discovery_roots = {{std::string(root), project}};
    // Set before the reload, so that it already stands when reload_projects runs.
    app.views.moves.skip_next = true;
    varnel::reload_projects(app);
}

int64_t project_index(const varnel::App_State& app, std::string_view name) {
    return store_load::project_index(app.store, name);
}

int64_t task_index(const varnel::App_State& app, int64_t project, int64_t id) {
    return store_load::task_index(app.store, project, id);
}

void select(varnel::App_State& app, std::string_view project, int64_t id) {
    const int64_t p = project_index(app, project);
    // A project that is selected already is not selected again; then only the task changes.
    if (p != app.store.selected_project) varnel::select_project(app, p);
    varnel::select_task(app, task_index(app, p, id));
}

std::vector<int64_t> ids(const varnel::App_State& app, int64_t project, const std::vector<int64_t>& tasks) {
    return store_load::ids(app.store, project, tasks);
}

std::vector<int64_t> ref_ids(const varnel::App_State& app, const std::vector<varnel::Task_Ref>& refs, bool archived) {
    return store_load::ref_ids(app.store, refs, archived);
}

const varnel::Task_Links& links(const varnel::App_State& app, std::string_view project, int64_t id) {
    return store_load::links(app.store, project, id);
}

}  // namespace app_load
