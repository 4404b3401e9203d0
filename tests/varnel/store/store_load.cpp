// tests/varnel/store/store_load.cpp: the task store loaded alone for its tests.
#include "tests/varnel/store/store_load.h"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "varnel/store/connections.h"
#include "varnel/store/reload.h"
#include "varnel/store/search.h"

namespace store_load {

// Loads a store from one folder through varnel's own reload, then finds its records by name or id.
// `load` sets the single discovery root and hands over to `reload`, which rereads the store,
// restores the place from the result and fills the search marks, in that order. The look-ups
// return positions in the snapshot's vectors, so they must be taken again after a reload. A
// missing project fails the test in `project_index` and travels on as -1, which `task_index`
// passes through.
void load(Store& s, std::string_view root, bool project) {
    s.store.discovery_roots = {{std::string(root), project}};
    reload(s);
}

void reload(Store& s) {
    varnel::Reload_Result result = varnel::reload_store(s.store, s.writes, varnel::Reload_Trace::None);
    varnel::reload_place_restore(s.store, 0, &result);
    // The search marks the readers left, as the window makes them after its first picture, so
    // that the searches of the tests rule tasks out by them.
    varnel::search_marks_fill(&s.store.snapshot);
}

int64_t project_index(const varnel::Store_State& store, std::string_view name) {
    for (size_t p = 0; p < store.snapshot.projects.size(); p++)
        if (store.snapshot.projects[p].name == name) return int64_t(p);
    ADD_FAILURE() << "no project " << name;
    return -1;
}

int64_t task_index(const varnel::Store_State& store, int64_t project, int64_t id) {
    if (project < 0) return -1;
    const auto& tasks = store.snapshot.projects[size_t(project)].tasks;
    for (size_t t = 0; t < tasks.size(); t++)
        if (tasks[t].fields.id == id) return int64_t(t);
    return -1;
}

std::vector<int64_t> ids(const varnel::Store_State& store, int64_t project, const std::vector<int64_t>& tasks) {
    std::vector<int64_t> out;
    const auto& list = store.snapshot.projects[size_t(project)].tasks;
    // One entry goes out for each one in, so positions still match: with two tasks of ids 7 and 9,
    // the indices {1, 5} give {9, -1}.
    for (int64_t t : tasks) out.push_back(t >= 0 && t < int64_t(list.size()) ? list[size_t(t)].fields.id : -1);
    return out;
}

std::vector<int64_t> ref_ids(const varnel::Store_State& store, const std::vector<varnel::Task_Ref>& refs, bool archived) {
    std::vector<int64_t> out;
    for (const auto& r : refs) {
        const auto& p = store.snapshot.projects[size_t(r.project)];
        out.push_back((archived ? p.archived : p.tasks)[size_t(r.task)].fields.id);
    }
    return out;
}

const varnel::Task_Links& links(const varnel::Store_State& store, std::string_view project, int64_t id) {
    // Static, because the function returns a reference that must outlive the call.
    static const varnel::Task_Links none;
    const int64_t p = project_index(store, project);
    const varnel::Task_Links* l = varnel::connections_links(store.connections, store.snapshot, p, task_index(store, p, id));
    if (!l) ADD_FAILURE() << "no task " << id << " in " << project;
    return l ? *l : none;
}

void Clipboard::set(void* user, std::string_view text) {
    auto* c = static_cast<Clipboard*>(user);
    c->text = text;
    c->calls++;
}

varnel::Random_Source fixed(std::vector<uint64_t> values) {
    // Copies of the returned function share one place in the list, and the values start over at
    // its end: {5, 9} gives 5, 9, 5. The list needs at least one value, since the place is taken
    // modulo its size.
    auto state = std::make_shared<std::pair<std::vector<uint64_t>, size_t>>(std::move(values), 0);
    return [state] { return state->first[state->second++ % state->first.size()]; };
}

}  // namespace store_load
