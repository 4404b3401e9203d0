// varnel/views/reader_pane.cpp: the task's property rows, its Markdown body and its links.
#include "varnel/views/reader_pane.h"

#include <cctype>

#include "base/format.h"
#include "base/path.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/wrapped_label.h"
#include "varnel/app_state.h"
#include "varnel/shell/project_memory.h"
#include "varnel/store/connections.h"
#include "varnel/store/goals.h"
#include "varnel/views/link_target.h"
#include "varnel/views/reference.h"

namespace varnel {

namespace {

const Task* task_with_id(const Project& project, int64_t id) {
    for (const Task& t : project.tasks)
        if (t.fields.id == id) return &t;
    return nullptr;
}

// "https:", "mailto:", "x-custom:": letters first, then letters, digits, "+", "-" or ".".
bool has_scheme(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < colon; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

void property_row(ui::Element* table, size_t index, const Property_Row& row) {
    ui::Context* ctx = table->ctx;
    ui::Panel* line = ui::panel_make(table, ui::frame_format(ctx, "property-%zu", index), true, ui::Spacing_Size::MD);
    line->flags.add(ui::Element_Flag::H_Fill);
    ui::label_make(line, "name", ui::frame_copy(ctx, row.name), ui::Text_Style::Body, false, true);
    ui::Wrapped_Label* value = ui::wrapped_label_make(line, "value", ui::frame_copy(ctx, row.value));
    value->flags.add(ui::Element_Flag::H_Fill);
}

}  // namespace

std::vector<Property_Row> task_properties(const App_State& app, int64_t project_index, const Task& task) {
    std::vector<Property_Row> rows;
    const Project* project = snapshot_project(app.store.snapshot, project_index);
    const Task_Fields& f = task.fields;
    auto add = [&](std::string_view name, std::string value) {
        if (!value.empty()) rows.push_back({std::string(name), std::move(value)});
    };
    add("Status", f.status);
    if (!f.running.empty())
        add("Running", f.branch.empty() ? f.running : base::format("%s on %s", f.running.c_str(), f.branch.c_str()));
    if (project && task.is_goal) add("Progress", goal_progress_text(goal_progress(*project, f.id)));
    if (project && task.goal != 0) {
        const Task* goal = task_with_id(*project, task.goal);
        add("Goal", goal ? task_display_title(goal->fields, goal->name) : base::format("#%lld (missing)", (long long)task.goal));
    }
    add("Hardness", f.hardness);
    add("Area", f.area);
    std::string tags;
    for (const std::string& tag : f.tags) tags += (tags.empty() ? "" : ", ") + tag;
    add("Tags", std::move(tags));
    std::string blockers;
    for (size_t i = 0; i < f.blocked_by.size(); i++) {
        const int64_t id = f.blocked_by[i];
        bool seen = false;
        for (size_t j = 0; j < i; j++) seen = seen || f.blocked_by[j] == id;
        if (seen) continue;
        const bool found = project && task_with_id(*project, id);
        blockers += base::format("%s#%lld%s", blockers.empty() ? "" : ", ", (long long)id, found ? "" : " (missing)");
    }
    add("Blocked by", std::move(blockers));
    add("Created", f.created);
    add("Started", f.started);
    add("Finished", f.finished);
    add("Reason", f.reason);
    return rows;
}

Link_Decision link_decide(const App_State& app, int64_t project_index, std::string_view root, std::string_view document,
                          std::string_view destination) {
    Link_Decision d;
    if (destination.empty()) return d;
    if (destination[0] == '#' || has_scheme(destination)) {
        d.action = Link_Action::Copy;
        d.target = destination;
        return d;
    }
    std::string_view path = destination.substr(0, destination.find_first_of("#?"));
    std::string absolute;
    if (path.empty() || base::path_is_abs(path) || path[0] == '~') return d;
    if (!document_link_resolve(root, base::path_dir(document), path, &absolute)) return d;
    const Connections& connections = app.store.connections;
    const std::string key = connections_key(connections, absolute);
    if (const Project* project = snapshot_project(app.store.snapshot, project_index)) {
        for (size_t i = 0; i < project->tasks.size(); i++) {
            const Task& t = project->tasks[i];
            if (status_is_closed(t.fields.status) || t.is_goal) continue;
            if (connections_key(connections, t.path) != key) continue;
            d.action = Link_Action::Select_Task;
            d.task = int64_t(i);
            return d;
        }
    }
    d.action = Link_Action::Open_Reference;
    d.target = std::move(absolute);
    return d;
}

void link_apply(App_State& app, ui::Context* ctx, const Link_Decision& decision) {
    switch (decision.action) {
    case Link_Action::None: break;
    case Link_Action::Copy:
        if (ctx->clipboard_set) ctx->clipboard_set(ctx->clipboard_user_data, decision.target);
        set_status(app, "Copied " + decision.target);
        break;
    case Link_Action::Select_Task:
        select_task(app, decision.task);
        app.views.preview_tab = Preview_Tab::Task;
        app.shell.rebuild = true;
        break;
    case Link_Action::Open_Reference: {
        const Project* project = snapshot_project(app.store.snapshot, app.store.selected_project);
        reference_open(app, decision.target, project ? std::string_view(project->path) : std::string_view());
        break;
    }
    }
}

void build_reader(ui::Element* content, ui::Scroll_View* scroll, App_State& app, Reader* reader, int64_t project,
                  const Task& task) {
    ui::Context* ctx = content->ctx;
    const std::vector<Property_Row> rows = task_properties(app, project, task);
    if (!rows.empty()) {
        ui::Panel* table = ui::panel_make(content, "properties", false, ui::Spacing_Size::XS);
        table->flags.add(ui::Element_Flag::H_Fill);
        for (size_t i = 0; i < rows.size(); i++) property_row(table, i, rows[i]);
    }
    const size_t body = size_t(std::min<int64_t>(task.body, int64_t(task.text.size())));
    markdown_document(reader, task.path, std::string_view(task.text).substr(body));
    markdown_view::View view;
    view.ctx = ctx;
    view.doc = &reader->document;
    view.cache = &reader->cache;
    view.layouts = &reader->cache.layouts;
    view.theme = reader_theme(ctx);
    markdown_view::build_document(&view, content, scroll);
    if (view.link_activated) {
        const Project* p = snapshot_project(app.store.snapshot, project);
        const std::string root = p ? p->path : std::string();
        link_apply(app, ctx, link_decide(app, project, root, task.path, view.link_destination));
    }
}

}  // namespace varnel
