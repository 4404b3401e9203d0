// varnel/views/reader_pane.cpp: the task's property rows, its Markdown body and its links.
#include "varnel/views/reader_pane.h"

#include <cctype>

#include "base/format.h"
#include "base/path.h"
#include "ui/box.h"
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
#include "varnel/views/title_row.h"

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
        set_status(app, "");
        break;
    case Link_Action::Select_Task:
        reference_close(app);
        if (!app.store.selection.empty()) {
            app.store.selection.clear();
            app.shell.rebuild = true;
        }
        select_task(app, decision.task);
        set_status(app, "");
        break;
    case Link_Action::Open_Reference: {
        // A link inside the reference leads to a document of the reference's own folder tree.
        const Reference& ref = app.views.reference;
        const Project* project = snapshot_project(app.store.snapshot, app.store.selected_project);
        const std::string root = !ref.path.empty() ? ref.root : project ? project->path : std::string();
        reference_open(app, decision.target, root);
        break;
    }
    }
}

std::string_view reader_number(ui::Context* ctx, const Task& task) {
    return task.fields.id >= 1 ? ui::frame_format(ctx, "%lld", static_cast<long long>(task.fields.id))
                               : std::string_view();
}

std::string_view reader_title(ui::Context* ctx, const Task& task) {
    return ui::frame_copy(ctx, task_display_title(task.fields, task.name));
}

void build_reader(ui::Element* content, ui::Scroll_View* scroll, App_State& app, Reader* reader,
                  const Reader_Source& source) {
    ui::Context* ctx = content->ctx;
    if (!source.display_title.empty()) {
        title_row_make(content, "title", source.number, source.display_title);
        ui::box_make(content, "title-space", 0, 12, {ui::Element_Flag::H_Fill});
    }
    if (source.task) {
        const std::vector<Property_Row> rows = task_properties(app, source.project, *source.task);
        if (!rows.empty()) {
            ui::Panel* table = ui::panel_make(content, "metadata", false, ui::Spacing_Size::XS);
            table->flags.add(ui::Element_Flag::H_Fill);
            for (size_t i = 0; i < rows.size(); i++) property_row(table, i, rows[i]);
            ui::box_make(content, "metadata-space", 0, 18, {ui::Element_Flag::H_Fill});
        }
    }
    markdown_document(reader, source.path, source.body);
    markdown_view::View view;
    view.ctx = ctx;
    view.doc = &reader->document;
    view.cache = &reader->cache;
    view.layouts = &reader->cache.layouts;
    view.theme = reader_theme(ctx);
    markdown_view::build_document(&view, content, scroll);
    if (view.link_activated)
        link_apply(app, ctx,
                   link_decide(app, app.store.selected_project, source.root, source.path, view.link_destination));
}

}  // namespace varnel
