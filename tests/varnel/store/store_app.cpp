// tests/varnel/store/store_app.cpp: application states for the task store's tests.
#include "tests/varnel/store/store_app.h"

#include <gtest/gtest.h>

#include "varnel/shell/reload.h"
#include "varnel/store/reload.h"
#include "varnel/views/select.h"

namespace store_app {

// With `project` true the root is itself the one project, as for a tree with docs/tasks directly
// in it; with false its subfolders are searched for projects.
void load(varnel::App_State& app, std::string_view root, bool project) {
    app.store.discovery_roots = {{std::string(root), project}};
    app.views.moves.skip_next = true;
    varnel::reload_projects(app);
}

// An unknown name fails the test without stopping it, so callers go on with -1.
int64_t project_index(const varnel::App_State& app, std::string_view name) {
    for (size_t p = 0; p < app.store.snapshot.projects.size(); p++)
        if (app.store.snapshot.projects[p].name == name) return int64_t(p);
    ADD_FAILURE() << "no project " << name;
    return -1;
}

// Gives the position in the project's live tasks, not the archived ones. The -1 of a failed
// project_index passes through, and an unknown id gives -1 without failing the test.
int64_t task_index(const varnel::App_State& app, int64_t project, int64_t id) {
    if (project < 0) return -1;
    const auto& tasks = app.store.snapshot.projects[size_t(project)].tasks;
    for (size_t t = 0; t < tasks.size(); t++)
        if (tasks[t].fields.id == id) return int64_t(t);
    return -1;
}

void select(varnel::App_State& app, std::string_view project, int64_t id) {
    const int64_t p = project_index(app, project);
    if (p != app.store.selected_project) varnel::select_project(app, p);
    varnel::select_task(app, task_index(app, p, id));
}

// Keeps order and duplicates. An index outside the list becomes -1, so {2, -1} over ids 1, 2, 3
// gives {3, -1}; `project` itself must be valid.
std::vector<int64_t> ids(const varnel::App_State& app, int64_t project, const std::vector<int64_t>& tasks) {
    std::vector<int64_t> out;
    const auto& list = app.store.snapshot.projects[size_t(project)].tasks;
    for (int64_t t : tasks) out.push_back(t >= 0 && t < int64_t(list.size()) ? list[size_t(t)].fields.id : -1);
    return out;
}

// One flag picks the list for all refs, and nothing is range-checked, unlike in ids().
std::vector<int64_t> ref_ids(const varnel::App_State& app, const std::vector<varnel::Task_Ref>& refs, bool archived) {
    std::vector<int64_t> out;
    for (const auto& r : refs) {
        const auto& p = app.store.snapshot.projects[size_t(r.project)];
        out.push_back((archived ? p.archived : p.tasks)[size_t(r.task)].fields.id);
    }
    return out;
}

const varnel::Task_Links& links(const varnel::App_State& app, std::string_view project, int64_t id) {
    // Static, so that the reference returned for a missing task outlives the call.
    static const varnel::Task_Links none;
    const int64_t p = project_index(app, project);
    const varnel::Task_Links* l = varnel::connections_links(app.store.connections, app.store.snapshot, p, task_index(app, p, id));
    if (!l) ADD_FAILURE() << "no task " << id << " in " << project;
    return l ? *l : none;
}

}  // namespace store_app
