// varnel/views/reader_pane.cpp: the task's property rows, its Markdown body and its links.
#include "varnel/views/reader_pane.h"

#include <algorithm>
#include <cctype>

#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"
#include "base/text.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/rich_label.h"
#include "ui/wrapped_label.h"
#include "varnel/app_state.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/store/connections.h"
#include "varnel/store/goals.h"
#include "varnel/store/search.h"
#include "varnel/views/connection_list.h"
#include "varnel/store/link_target.h"
#include "varnel/views/reference.h"
#include "varnel/views/select.h"
#include "varnel/views/task_row.h"
#include "varnel/views/title_row.h"

namespace varnel {

namespace {

// "https:", "mailto:", "x-custom:": letters first, then letters, digits, "+", "-" or ".".
bool has_scheme(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // Any character outside the scheme set before the first colon makes the text a path:
    // "notes/a:b.md" stops at the slash and gives false, while "mailto:x" reaches its colon and
    // gives true. A text that starts with a colon or a digit has no scheme either.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < colon; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// After the task search opened this document: brings the first marked label into the upper
// part of the viewport, once. The virtual build makes only the blocks near the window, so a
// match further down is not a label yet: the view first jumps to the block holding it and
// finds the label in a later frame.
void reveal_first_match(App_State& app, ui::Element* content, ui::Scroll_View* scroll, markdown_view::View* view,
                        const markdown_view::Md_Document* body, std::string_view path) {
    Task_Search& search = app.store.search;
    // The count goes down only when this document is the one the search opened, so building
    // another reader in between does not use up its tries.
    if (search.reveal_frames <= 0 || search.highlight_path != path || !scroll) return;
    search.reveal_frames--;
    ui::Context* ctx = content->ctx;
    const ui::Scroll_Session* session = ui::context_scroll_session(ctx, scroll->id);
    const ui::Rect viewport = session->viewport;
    const int64_t t = viewport.t, h = ui::rect_height(viewport);
    // A top in the upper two thirds stays where it is; any other is brought a quarter down.
    const auto bring = [&](int64_t top) {
        // With t = 100 and h = 600, a top from 100 to 499 stays. A top at 900 adds 900 - (100 +
        // 150) = 650 to the scroll offset, which aims the match at 250.
        if (top >= t && top < t + 2 * h / 3) return false;
        ui::scroll_view_scroll_to(ctx, scroll->id, ui::Scroll_Axis::Vertical, session->scroll_y + double(top - (t + h / 4)));
        return true;
    };
    const ui::Element* label = find_match_label(content);
    if (!label) {
        // The mark's top is relative to the body, so the body's own laid-out top is added to get a
        // position comparable with the viewport. Without laid-out bounds there is nothing to add
        // it to, and the jump waits for another frame.
        const int64_t mark = markdown_view::first_mark_top(view, body);
        const ui::Rect laid = body->state ? body->state->committed_bounds : ui::Rect{};
        if (mark >= 0 && !ui::rect_empty(viewport) && !ui::rect_empty(laid)) bring(laid.t + mark);
        // The next frame has to build the blocks around the new offset before a label can be
        // found. Once the count reaches 0 no further rebuild is asked for, so a match that never
        // becomes a label cannot keep the frames running.
        if (search.reveal_frames > 0) app.shell.rebuild = true;
        return;
    }
    // A label made in this frame may have no committed bounds yet; its position is then read after
    // a rebuild.
    const ui::Rect at = label->state ? label->state->committed_bounds : ui::Rect{};
    if (ui::rect_empty(viewport) || ui::rect_empty(at)) {
        app.shell.rebuild = true;
        return;
    }
    // Ending the count here leaves later scrolling to the user: the next build returns at the
    // first test.
    search.reveal_frames = 0;
    if (bring(at.t)) app.shell.rebuild = true;
}

}  // namespace

ui::Element* find_match_label(ui::Element* e) {
    // The name is what makes the cast below valid, so it has to be compared first.
    if (e->struct_name == "Rich_Label")
        for (const ui::Rich_Span& span : static_cast<ui::Rich_Label*>(e)->rich.spans)
            if (span.style.fill == ui::Rich_Fill::Match) return e;
    for (ui::Element* c = e->children.head; c; c = c->node.next)
        if (ui::Element* found = find_match_label(c)) return found;
    return nullptr;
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
    // "plan.md#goals" becomes "plan.md"; without either mark the search gives npos and substr
    // keeps the whole text. "?x" leaves an empty path, which the next test turns into no action.
    std::string_view path = destination.substr(0, destination.find_first_of("#?"));
    std::string absolute;
    if (path.empty() || base::path_is_abs(path) || path[0] == '~') return d;
    const Connections& connections = app.store.connections;
    if (!document_link_resolve(root, base::path_dir(document), path, &absolute)) {
        // An archived task is no longer where the link points: the archive knows its old path.
        if (!connections.built) return d;
        // The old path is put together from text alone: "../tasks/a.md" in "/p/notes/x.md" gives
        // "/p/tasks/a.md". It goes through connections_key because the map is searched by such
        // keys.
        const std::string candidate = base::path_clean(base::path_join(base::path_dir(document), path));
        const auto found = connections.archived_by_path.find(connections_key(connections, candidate));
        if (found == connections.archived_by_path.end()) return d;
        // The map holds indices, so the project and the task are both looked up again, and a
        // missing one ends in no action.
        const Project* owner = snapshot_project(app.store.snapshot, found->second.project);
        const Task* task = owner ? project_archived(*owner, found->second.task) : nullptr;
        if (!task) return d;
        std::string archived = base::path_absolute(task->path);
        if (archived.empty()) return d;
        d.action = Link_Action::Open_Reference;
        d.target = std::move(archived);
        // The archived task may belong to another project than the selected one; its folder
        // travels with the decision and takes precedence in link_apply.
        d.root = owner->path;
        return d;
    }
    const std::string key = connections_key(connections, absolute);
    if (const Project* project = snapshot_project(app.store.snapshot, project_index)) {
        for (size_t i = 0; i < project->tasks.size(); i++) {
            const Task& t = project->tasks[i];
            // A closed task or a goal is passed over here, so a link to one falls through to the
            // reference below.
            if (status_is_closed(t.fields.status) || t.is_goal) continue;
            if (connections_key(connections, t.path) != key) continue;
            d.action = Link_Action::Select_Task;
            // This is a position in project->tasks, not the task's id, so the decision has to be
            // applied while the same task list is in place.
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
        // The decision's root comes first, then that of an open reference, then the selected
        // project's folder. The result is a copy, independent of the reference state that
        // reference_open works on.
        const std::string root = !decision.root.empty() ? decision.root
                                 : !ref.path.empty()    ? ref.root
                                 : project              ? project->path
                                                        : std::string();
        reference_open(app, decision.target, root);
        break;
    }
    }
}

Reader_Source task_reader_source(ui::Context* ctx, const Task& task, std::string_view root) {
    // An offset past the end would make substr throw: 500 in a text of 300 bytes is clamped to 300
    // and gives an empty body, and -1 gives the whole text. The views set below borrow from the
    // task, which must outlive the source.
    const size_t body = size_t(std::clamp<int64_t>(task.body, 0, int64_t(task.text.size())));
    Reader_Source source;
    source.path = task.path;
    source.root = root;
    source.body = std::string_view(task.text).substr(body);
    source.text_number = task.text_number;
    source.display_title = shown_text(ctx, task_display_title_view(task.fields, task_name(task)));
    if (task.fields.id >= 1) source.number = ui::frame_format(ctx, "%lld", static_cast<long long>(task.fields.id));
    source.title = task.fields.title;
    source.task = &task;
    return source;
}

// The reader's texts are task bodies and the reference document, both read with a bound
// that the parser takes whole.
static_assert(task_file_limit <= markdown::max_source_bytes && size_t(reference_max_bytes) <= markdown::max_source_bytes);

void build_reader(ui::Element* content, ui::Scroll_View* scroll, App_State& app, Reader* reader,
                  const Reader_Source& source) {
    ui::Context* ctx = content->ctx;
    // Parsing comes before the plan, whose block indices, rows and code links all refer to the
    // reader's current document.
    markdown_document(reader, source.path, source.body, source.root, source.text_number, source.lend);
    Reader_Plan plan = reader_plan(*reader, source.title);
    if (!source.display_title.empty()) {
        title_row_make(content, "title", source.number, source.display_title);
        ui::box_make(content, "title-space", 0, 12, {ui::Element_Flag::H_Fill});
    }
    std::vector<Task_Property> rows;
    if (source.task) {
        // One clock reading serves both the rows and the redraw time, so the elapsed text shown
        // and the moment it next changes agree. A task that is not running schedules no redraw.
        const int64_t now = ui::context_wall_ns(ctx);
        rows = task_properties(app, *source.task, now);
        if (!source.task->fields.running.empty())
            ui::context_redraw_at_wall(
                ctx, elapsed_text_changes(base::text_head(source.task->fields.running, shown_text_limit), now), now);
    }
    for (const Front_Matter_Row& r : plan.rows) rows.push_back({std::string(r.key), std::string(r.value), false, {}});
    std::optional<Connection_Target> connection;
    if (!rows.empty()) {
        property_table_make(content, rows);
        // An activated row is only remembered here and acted on after the body is built.
        if (source.task) connection = build_connections(content, app, source.task->path, scroll);
        ui::box_make(content, "metadata-space", 0, 18, {ui::Element_Flag::H_Fill});
    }
    markdown_view::View view;
    view.ctx = ctx;
    view.doc = &reader->document;
    view.cache = &reader->cache;
    view.layouts = &reader->cache.layouts;
    view.theme = markdown_view::theme_default(ctx);
    view.filter = block_visible;
    view.filter_stamp = plan_filter_stamp(plan);
    view.code_link = code_link_lookup;
    // The hooks get the plan by address, so it has to live until the body is built, and the words
    // filled in below still reach search_marks.
    view.user = &plan;
    if (app.store.search.highlight_path == source.path) plan.words = search_words(app.store.search.highlight_query);
    if (!plan.words.empty()) view.marks = search_marks;
    const markdown_view::Md_Document* body = markdown_view::build_document(&view, content, scroll);
    reveal_first_match(app, content, scroll, &view, body, source.path);
    // Acting comes last because it can change the selection or the reference, which the build
    // above still reads. A body link wins over a connection row activated in the same frame.
    if (view.link_activated)
        link_apply(app, ctx,
                   link_decide(app, app.store.selected_project, source.root, source.path, view.link_destination));
    else if (connection)
        connection_activate(app, *connection);
}

}  // namespace varnel
