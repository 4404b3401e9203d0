// tests/varnel/store/store_print.cpp: the task store's records as JSON values.
#include "tests/varnel/store/store_print.h"

namespace store_print {

namespace {

// Builds JSON objects from the store's records and prints them as text that tests can compare
// whole. The functions nest as the records do: a snapshot lists its projects, a project lists its
// live and archived tasks, and both task forms embed the same header fields. `list` turns a vector
// into an array by passing each item through a given function, so a record printer and a plain
// `base::json_string` serve alike. The order of the add calls is the order of the printed keys, so
// moving one changes the golden texts.
template <typename Items, typename Make>
base::Json_Value list(const Items& items, Make make) {
    base::Json_Value out = base::json_array();
    for (const auto& item : items) base::json_push(&out, make(item));
    return out;
}

}  // namespace

base::Json_Value task_fields(const varnel::Task_Fields& f) {
    base::Json_Value out = base::json_object();
    // Empty text is added too, so a header without a title still prints "title": "" and the set of
    // keys stays the same for each task.
    auto text = [&](std::string_view key, const std::string& value) {
        base::json_add(&out, key, base::json_string(value));
    };
    base::json_add(&out, "id", base::json_int(f.id));
    text("title", f.title);
    text("status", f.status);
    text("hardness", f.hardness);
    text("area", f.area);
    base::json_add(&out, "tags", list(f.tags, base::json_string));
    base::json_add(&out, "order", base::json_int(f.order));
    base::json_add(&out, "blocked_by", list(f.blocked_by, base::json_int));
    text("created", f.created);
    text("started", f.started);
    text("finished", f.finished);
    text("reason", f.reason);
    text("running", f.running);
    text("branch", f.branch);
    return out;
}

base::Json_Value task(const varnel::Task& t) {
    base::Json_Value out = base::json_object();
    base::json_add(&out, "fields", task_fields(t.fields));
    base::json_add(&out, "label", base::json_string(t.label));
    base::json_add(&out, "name", base::json_string(varnel::task_name(t)));
    // The byte offset in the file's text at which the body starts, not the body itself; 0 when no
    // frontmatter was found.
    base::json_add(&out, "body", base::json_int(t.body));
    base::json_add(&out, "error", base::json_string(t.error));
    return out;
}

base::Json_Value listed_task(const varnel::Task& t) {
    base::Json_Value out = base::json_object();
    base::json_add(&out, "fields", task_fields(t.fields));
    base::json_add(&out, "label", base::json_string(t.label));
    base::json_add(&out, "name", base::json_string(varnel::task_name(t)));
    // Reading a single file leaves these two at 0 and false, so they are printed here and not in
    // `task`.
    base::json_add(&out, "goal", base::json_int(t.goal));
    base::json_add(&out, "is_goal", base::json_bool(t.is_goal));
    base::json_add(&out, "error", base::json_string(t.error));
    return out;
}

base::Json_Value project(const varnel::Project& p) {
    base::Json_Value out = base::json_object();
    base::json_add(&out, "name", base::json_string(p.name));
    base::json_add(&out, "path", base::json_string(p.path));
    base::json_add(&out, "error", base::json_string(p.error));
    base::json_add(&out, "statuses", list(p.statuses, base::json_string));
    base::json_add(&out, "tasks_folder_found", base::json_bool(p.tasks_folder_found));
    // Live and archived tasks go through the same printer, so the key they stand under is what
    // tells them apart.
    base::json_add(&out, "tasks", list(p.tasks, listed_task));
    base::json_add(&out, "archived", list(p.archived, listed_task));
    return out;
}

base::Json_Value snapshot(const varnel::Snapshot& s) {
    base::Json_Value out = base::json_object();
    base::json_add(&out, "root", base::json_string(s.root));
    base::json_add(&out, "tasks_folder", base::json_string(s.tasks_folder));
    base::json_add(&out, "projects", list(s.projects, project));
    base::json_add(&out, "error", base::json_string(s.error));
    return out;
}

std::string print(const base::Json_Value& value) {
    std::string out = base::json_text(value, {.indent = 2});
    out.push_back('\n');
    return out;
}

}  // namespace store_print
