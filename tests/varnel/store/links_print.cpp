// tests/varnel/store/links_print.cpp: connections, search results and rows as JSON values.
#include "tests/varnel/store/links_print.h"

#include "varnel/store/connections.h"

namespace links_print {

namespace {

using base::json_add;
using base::json_array;
using base::json_bool;
using base::json_int;
using base::json_object;
using base::json_push;
using base::json_string;

// A ref holds plain indexes, and archived says which of the project's two lists ref.task counts
// in, so the same number names different tasks with and without it. An index outside its list
// gives "?", so a bad ref shows up in the output instead of reading past the end.
std::string ref_name(const varnel::Store_State& store, int64_t from_project, varnel::Task_Ref ref, bool archived) {
    const auto& projects = store.snapshot.projects;
    if (ref.project < 0 || ref.project >= int64_t(projects.size())) return "?";
    const varnel::Project& p = projects[size_t(ref.project)];
    const auto& list = archived ? p.archived : p.tasks;
    if (ref.task < 0 || ref.task >= int64_t(list.size())) return "?";
    const std::string& label = list[size_t(ref.task)].label;
    // From beta itself, a ref to beta's task "One" prints "One"; from alpha it prints "beta: One".
    return ref.project == from_project ? label : p.name + ": " + label;
}

// The flag covers the whole list, so it must match the list the refs were taken from. The order of
// the refs is kept, which makes it part of the output.
base::Json_Value refs(const varnel::Store_State& store, int64_t from, const varnel::Link_List<varnel::Task_Ref>& list,
                      bool archived = false) {
    base::Json_Value out = json_array();
    for (const auto& ref : list) json_push(&out, json_string(ref_name(store, from, ref, archived)));
    return out;
}

base::Json_Value texts(const varnel::Link_List<std::string_view>& list) {
    base::Json_Value out = json_array();
    for (const auto& text : list) json_push(&out, json_string(text));
    return out;
}

}  // namespace

base::Json_Value connections(const varnel::Store_State& store) {
    base::Json_Value out = json_array();
    const auto& projects = store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++) {
        // json_push and json_add hand back a reference to the value now inside its parent, so
        // later adds fill it in place. The next project is pushed only after this one is complete,
        // and the same goes for each task.
        base::Json_Value& project = json_push(&out, json_object());
        json_add(&project, "name", json_string(projects[p].name));
        base::Json_Value& tasks = json_add(&project, "tasks", json_array());
        for (size_t t = 0; t < projects[p].tasks.size(); t++) {
            const varnel::Task_Links* links =
                varnel::connections_links(store.connections, store.snapshot, int64_t(p), int64_t(t));
            // A task without links is left out, so a position in "tasks" is not the task's index
            // in the project; readers must go by the label.
            if (!links) continue;
            const int64_t from = int64_t(p);
            base::Json_Value& task = json_push(&tasks, json_object());
            json_add(&task, "label", json_string(projects[p].tasks[t].label));
            json_add(&task, "blocked_by", refs(store, from, links->blocked_by));
            base::Json_Value& missing = json_add(&task, "missing", json_array());
            // These are bare ids with no project and task index behind them, so they print as
            // numbers instead of going through ref_name.
            for (int64_t id : links->missing) json_push(&missing, json_int(id));
            json_add(&task, "archived_blocked_by", refs(store, from, links->archived_blocked_by, true));
            json_add(&task, "unblocks", refs(store, from, links->unblocks));
            json_add(&task, "links", refs(store, from, links->links));
            json_add(&task, "backlinks", refs(store, from, links->backlinks));
            json_add(&task, "archived_links", refs(store, from, links->archived_links, true));
            json_add(&task, "documents", texts(links->documents));
            json_add(&task, "files", texts(links->files));
            json_add(&task, "can_start",
                     json_bool(varnel::task_can_start(store.connections, store, int64_t(p), int64_t(t))));
        }
    }
    return out;
}

// The project and task indexes of a result are used unchecked, so the results must come from a
// search over this same snapshot. After a reload the old indexes may point at other tasks or past
// the end.
base::Json_Value search_results(const varnel::Store_State& store, const std::vector<varnel::Search_Result>& results) {
    base::Json_Value out = json_array();
    for (const auto& r : results) {
        const varnel::Project& p = store.snapshot.projects[size_t(r.project)];
        const varnel::Task& task = p.tasks[size_t(r.task)];
        base::Json_Value& row = json_push(&out, json_object());
        json_add(&row, "project", json_string(p.name));
        json_add(&row, "label", json_string(task.label));
        json_add(&row, "status", json_string(task.fields.status));
        json_add(&row, "in_title", json_bool(r.in_title));
        json_add(&row, "body_at", json_int(r.body_at));
        // The note is worked out here from the task's text and the same body_at that is printed
        // above, so the two always belong to one result.
        json_add(&row, "note", json_string(varnel::search_note(task.text, task.body, r.body_at)));
    }
    return out;
}

// Both project and the entries of tasks must be valid indexes in the current snapshot: neither is
// checked, and -1 for no selected project must not get here.
base::Json_Value rows(const varnel::Store_State& store, int64_t project, const std::vector<int64_t>& tasks) {
    base::Json_Value out = json_array();
    const varnel::Project& p = store.snapshot.projects[size_t(project)];
    for (int64_t t : tasks) {
        base::Json_Value& row = json_push(&out, json_object());
        json_add(&row, "label", json_string(p.tasks[size_t(t)].label));
        json_add(&row, "status", json_string(p.tasks[size_t(t)].fields.status));
    }
    return out;
}

}  // namespace links_print
