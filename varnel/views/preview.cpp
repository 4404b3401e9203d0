// varnel/views/preview.cpp: the preview pane beside the task list - the selected task's reader,
// the reference document's reader in a second tab with its close button, and the fade that
// shows a newly selected task.
#include "varnel/views/preview.h"

#include <algorithm>

#include "base/fnv.h"
#include "base/format.h"
#include "base/path.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/motion.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/tab.h"
#include "ui/tooltip.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/store/task.h"
#include "varnel/views/connection_list.h"
#include "varnel/views/events.h"
#include "varnel/views/pane.h"
#include "varnel/views/reader.h"
#include "varnel/views/reader_pane.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Spacing_Size;

// Builds the preview column: the task's reader, plus a tab row and a second reader while a
// reference is open. Input handlers emit frame events under an element's id, and the building code
// takes them and updates app.views. The chosen tab, the shown task's hash and the pending focus
// and scroll requests are kept there between builds; a pending flag is cleared as it is served.
// Order matters within a build: the tab row runs before the readers, so a tab change or a close
// already decides which reader shows.
constexpr float fade_from = 0.55f;
constexpr float fade_seconds = 0.1f;
constexpr int64_t close_size = 24;

// Left inside the preview hands the keyboard back to the task list (the list's Right came in).
bool preview_key_down(ui::Element* e, ui::Key key) {
    if (key != ui::Key::Left) return false;
    // Nothing moves here: build_preview_pane takes this event by the column's id and changes the
    // focus pane. It tests only that the event is present and does not read the number.
    ui::Frame_Event event;
    event.id = e->id;
    event.kind = ui::Frame_Event_Kind::Value_Changed;
    event.number = -2;
    ui::context_emit(e->ctx, event);
    return true;
}

// A right press in the task's reader asks for the task's item menu; the press itself is left
// to the elements around.
bool preview_content_mouse_down(ui::Element* e, ui::Mouse_Button button) {
    // The request is taken in task_view, under the content panel's id.
    if (button == ui::Mouse_Button::Right) ui::input_accept_left_or_menu(e, button);
    return false;
}

void close_reference_paint(ui::Box* box, ui::Painter* painter) {
    // The fill has to come first: it supplies the ink for the cross and would otherwise cover it.
    // In a 24 pixel box at 0 the strokes run from 7.5 to 16.5.
    const ui::Color ink = hover_fill_paint(box, painter);
    const ui::Rect b = box->bounds;
    const float cx = float(b.l + b.r) / 2, cy = float(b.t + b.b) / 2;
    ui::paint_line(painter, ink, {cx - 4.5f, cy - 4.5f}, {cx + 4.5f, cy + 4.5f}, 1.5f);
    ui::paint_line(painter, ink, {cx - 4.5f, cy + 4.5f}, {cx + 4.5f, cy - 4.5f}, 1.5f);
}

// The box is one pixel high: the rule is all of it.
void preview_tabs_rule_paint(ui::Box* box, ui::Painter* painter) { rule_paint(painter, box->bounds); }

// The width from an earlier layout, as this build's is not known yet. An element that has no state
// gives 0.
int64_t last_width(const ui::Element* e) { return e && e->state ? ui::rect_width(e->state->committed_bounds) : 0; }

// Switching from one task to another fades the new one in from 55 %; the first task shown
// and a cleared selection appear at once.
void preview_fade(ui::Element* column, App_State& app, const Task* task) {
    ui::Context* ctx = column->ctx;
    // 0 stands for no task. Hashing the path means that a task whose text changed under the same
    // path does not fade again.
    const uint64_t h = task ? base::fnv1a(task->path) : 0;
    const uint64_t track = ui::element_child_id(column, "task-fade");
    if (h != app.views.preview_shown) {
        if (h != 0 && app.views.preview_shown != 0)
            ui::motion_start(ctx, track, fade_from, 1.0f, fade_seconds, ui::Motion_Curve::Ease_Out);
        // Stored even when no fade starts, so clearing the selection records 0 and the next task
        // appears at once.
        app.views.preview_shown = h;
    }
    column->opacity = ui::motion_value(ctx, track, 1.0f, fade_seconds, ui::Motion_Curve::Ease_Out);
}

// The Task and reference tabs with the close button, and the rule under them.
void preview_tabs(ui::Element* column, App_State& app) {
    ui::Context* ctx = column->ctx;
    const ui::Theme& theme = ctx->theme;
    const Reference& ref = app.views.reference;
    ui::Panel* row = ui::panel_make(column, "preview-tabs", true, Spacing_Size::SM, Spacing_Size::SM);
    row->flags.add(Element_Flag::H_Fill);
    // The tab group works through a pointer to an integer, so the choice is a copy of preview_tab
    // kept in app.views and refreshed on each build.
    app.views.preview_tab_choice = int64_t(app.views.preview_tab);
    ui::Tab_Group* group = ui::tab_group_make(row, &app.views.preview_tab_choice);
    ui::Tab* task_tab = ui::tab_group_option_make(group, "task", "Task", int64_t(Preview_Tab::Task));

    const std::string_view name = ref.name.empty() ? std::string_view(".") : base::path_base(ref.name);
    // What the row leaves for the reference label after the Task tab, the close button, gaps and
    // paddings, from the last layout's widths. A row of 500 with a Task tab of 60 starts from 500
    // - 60 - 24 = 416 before gaps and paddings are taken off.
    const int64_t room = last_width(row) - last_width(task_tab) - close_size - ui::theme_gap(theme, Spacing_Size::XS) -
                         2 * ui::theme_padding(theme, Spacing_Size::LG) - 2 * ui::theme_gap(theme, Spacing_Size::SM) -
                         2 * ui::theme_padding(theme, Spacing_Size::SM);
    // Copied for the frame because the name is a view into the reference, which the close button
    // can close further down in this build.
    std::string_view label = ui::frame_copy(ctx, name);
    // On the first build the widths are 0 and the room is negative, so the label stays whole until
    // a layout has been committed.
    if (room >= 1) {
        const ui::Text_Font& font = ui::theme_text_font(theme, ui::Text_Style::Body);
        label = fit_text(ctx, ui::face_bold(font.face), font.size, label, room);
        // When not even one character fits, an ellipsis keeps the tab from having an empty label.
        if (label.empty()) label = "\u2026";
    }
    ui::Tab* ref_tab = ui::tab_group_option_make(group, "reference", label, int64_t(Preview_Tab::Reference));
    ui::tooltip_overlay(ref_tab, ui::frame_copy(ctx, ref.name));
    // The change is looked for under both tabs and the group. A number of 1 or more means the
    // reference, anything else the task; the integer copy is then set again so that it agrees with
    // preview_tab.
    for (ui::Element* e : {static_cast<ui::Element*>(task_tab), static_cast<ui::Element*>(ref_tab),
                           static_cast<ui::Element*>(group)})
        if (ui::Frame_Event* event = ui::context_event_take(ctx, e->id, ui::Frame_Event_Kind::Value_Changed)) {
            app.views.preview_tab = event->number >= 1 ? Preview_Tab::Reference : Preview_Tab::Task;
            app.views.preview_tab_choice = int64_t(app.views.preview_tab);
            app.shell.rebuild = true;
        }

    // The filling spacer pushes the close button to the row's right end.
    ui::box_make(row, "space", 0, 0, {Element_Flag::H_Fill});
    ui::Box* close = ui::button_box_make(row, "close-reference", close_size, close_size, close_reference_paint, nullptr,
                                         "Close reference");
    if (event_take(close, ui::Frame_Event_Kind::Activated)) reference_close(app);

    ui::box_make(column, "preview-tabs-rule", 0, 1, {Element_Flag::H_Fill}, preview_tabs_rule_paint);
}

ui::Scroll_View* reader_scroll(ui::Element* column, std::string_view key, bool hot) {
    ui::Scroll_View* scroll = ui::scroll_view_make(column, key, {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    scroll->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill).add(Element_Flag::Tab_Stop);
    // The pane draws the ring for focus anywhere inside it, so a second one round the scroll area
    // is suppressed.
    scroll->hide_focus_ring = true;
    scroll->copy_inset = 28;
    scroll->control.paint_post = hot ? scroll_overlay_hot_pane_paint : scroll_overlay_pane_paint;
    return scroll;
}

ui::Panel* reader_content(ui::Scroll_View* scroll) {
    ui::Panel* content = ui::panel_make(scroll, "content", false, Spacing_Size::None, Spacing_Size::XL);
    content->flags.add(Element_Flag::H_Fill);
    return content;
}

// The selected task's reader, or a hint where there is none.
void task_view(ui::Scroll_View* scroll, App_State& app, const Project* project, const Task* task) {
    ui::Context* ctx = scroll->ctx;
    ui::Panel* content = reader_content(scroll);
    content->input.mouse_down = preview_content_mouse_down;
    // The event is taken even without a task, but a menu opens only when there is one to act on.
    if (ui::Frame_Event* menu = ui::context_event_take(ctx, content->id, ui::Frame_Event_Kind::Context_Menu_Requested);
        menu && task)
        app.shell.item_menu = {.open = true,
                               .kind = Item_Menu_Kind::Task,
                               .index = app.store.selected_task,
                               .at = menu->point,
                               .single = true};
    if (!task) {
        // A project without tasks shows an empty pane, as there is nothing to select. The hint
        // appears when tasks exist or no project is selected.
        if (!project || !project->tasks.empty())
            ui::label_make(content, "empty", "Select a task to read its Markdown.", ui::Text_Style::Body, false, true);
        return;
    }
    // An error does not replace the reader: it is shown as "name: error" above it, and the text is
    // still built below.
    if (!task->error.empty()) {
        ui::label_make(content, "task-error",
                       shown_text(ctx, base::format("%s: %s", std::string(task_name(*task)).c_str(), task->error.c_str())), ui::Text_Style::Body,
                       false, true);
        ui::box_make(content, "task-error-space", 0, 12, {Element_Flag::H_Fill, Element_Flag::V_Fill});
    }
    Reader_Source source = task_reader_source(ctx, *task, project->path);
    source.lend = true;  // the snapshot's task: snapshot_leave takes it back before it goes
    build_reader(content, scroll, app, &app.views.reader, source);
}

// The reference document: a task file is shown like a task, anything else as its body alone.
void reference_view(ui::Scroll_View* scroll, App_State& app) {
    ui::Context* ctx = scroll->ctx;
    Reference& ref = app.views.reference;
    ui::Panel* content = reader_content(scroll);
    // Both forms use the reference's own reader, so its state stays apart from the task reader
    // built in the same pass. Neither source is marked as lent, unlike the one in task_view.
    if (ref.is_task) {
        build_reader(content, scroll, app, &ref.reader, task_reader_source(ctx, ref.task, ref.root));
    } else {
        Reader_Source document;
        document.path = ref.path;
        document.root = ref.root;
        document.body = ref.text;
        document.text_number = ref.text_number;
        build_reader(content, scroll, app, &ref.reader, document);
    }
}

}  // namespace

void preview_prepare(App_State& app, int64_t project, int64_t task) {
    const Project* p = snapshot_project(app.store.snapshot, project);
    const Task* t = p ? project_task(*p, task) : nullptr;
    // An index that matches no project or task makes the call do nothing.
    if (!t) return;
    // As task_reader_source gives it to the reader, lent (task_view).
    const size_t body = size_t(std::clamp<int64_t>(t->body, 0, int64_t(t->text.size())));
    // The offset was clamped because substr throws beyond the end: a body of 120 in a text of 100
    // becomes 100, which leaves an empty view.
    markdown_document(&app.views.reader, t->path, std::string_view(t->text).substr(body), p->path, t->text_number, true);
    connection_rows_prepare(app, t->path);
}

// Returns the task's scroll view, even when the reference tab is chosen and that view is hidden.
ui::Element* build_preview_pane(ui::Element* split, App_State& app) {
    ui::Context* ctx = split->ctx;
    const Project* project = selected_project_of(app.store);
    const Task* task = selected_task_of(app.store);
    Pane* pane = pane_make(split, "preview-pane", {12, 12, 0, 8});
    pane->hot = task && !task->fields.running.empty();
    pane->focus_ring = true;
    app.views.preview_pane = pane->id;
    ui::Panel* column = ui::panel_make(pane, "preview-column", false);
    column->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    column->input.key_down = preview_key_down;
    if (ui::context_event_take(ctx, column->id, ui::Frame_Event_Kind::Value_Changed)) {
        app.views.focus_pane = Focus_Pane::Tasks;
        app.views.reveal_selection = true;
        // Dropped before the focus request is served below, or this same build would pull the
        // keyboard back into the preview.
        app.views.preview_focus_pending = false;
        app.shell.rebuild = true;
    }
    preview_fade(column, app, task);

    // A reference opened by this frame's link shows from the next build on.
    const bool reference_open = !app.views.reference.path.empty();
    if (reference_open) preview_tabs(column, app);

    ui::Scroll_View* scroll = reader_scroll(column, "preview", pane->hot);
    scroll->inspect_name = "Task preview";
    ui::Scroll_Session* session = ui::context_scroll_session(ctx, scroll->id);
    if (app.views.preview_restore_pending) {
        // Position and target are set together, so the view stands at the restored place instead
        // of moving on toward an old target.
        session->scroll_y = session->target_y = app.views.preview_restore_y;
        app.views.preview_restore_pending = false;
    }
    if (app.views.preview_focus_pending) {
        ctx->focused_id = scroll->id;
        app.views.preview_focus_pending = false;
    }
    task_view(scroll, app, project, task);

    // Both tests are needed. The first holds back a reference opened while task_view ran, for
    // which no tabs were built; the second leaves out one that the close button has just closed,
    // so the task's reader stays visible.
    if (reference_open && !app.views.reference.path.empty()) {
        Reference& ref = app.views.reference;
        // The path's hash in the key gives each reference its own id, and with it its own scroll
        // session.
        ui::Scroll_View* view =
            reader_scroll(column, ui::frame_format(ctx, "reference-%llx", (unsigned long long)base::fnv1a(ref.path)),
                          pane->hot);
        view->inspect_name = "Reference preview";
        // Served after the task preview's request, so the reference gets the keyboard when both
        // are pending.
        if (ref.focus_pending) {
            ctx->focused_id = view->id;
            ref.focus_pending = false;
        }
        reference_view(view, app);
        // Both readers are built whichever tab is chosen, and exactly one of them is hidden.
        if (app.views.preview_tab == Preview_Tab::Reference)
            scroll->flags.add(Element_Flag::Hidden);
        else
            view->flags.add(Element_Flag::Hidden);
    }
    return scroll;
}

}  // namespace varnel
