// varnel/views/board_dialog.cpp: the board's task dialog (one task through the reader: its title,
// properties, connections and body) and the cancel prompt, which asks for a reason before a
// task is canceled.
#include "base/format.h"
#include "base/utf8.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/text_field.h"
#include "ui/wrapped_label.h"
#include "varnel/app_state.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/store/store_state.h"
#include "varnel/store/task_write.h"
#include "varnel/views/board.h"
#include "varnel/views/dialog_rivals.h"
#include "varnel/views/events.h"
#include "varnel/views/pane.h"
#include "varnel/views/reader_pane.h"
#include "varnel/views/store_requests.h"
#include "varnel/views/view.h"

namespace varnel {

std::string cancel_reason_trim(std::string_view text) {
    size_t start = 0, end = text.size();
    while (start < end) {
        const base::Decoded d = base::utf8_decode(text, start);
        if (!base::is_space(d.code)) break;
        start += size_t(d.width);
    }
    while (end > start) {
        const base::Decoded d = base::utf8_decode_last(text, end);
        if (!base::is_space(d.code)) break;
        end -= size_t(d.width);
    }
    return std::string(text.substr(start, end - start));
}

void cancel_prompt_open(App_State& app, const Task& task) {
    overlay_rivals_close(app, Overlay_Opener::Cancel_Prompt);
    Cancel_Prompt& prompt = app.views.cancel_prompt;
    prompt.reason.clear();
    prompt.path = task.path;
    prompt.label = task.label;
    prompt.open = true;
    prompt.reset_pending = true;
    app.shell.rebuild = true;
}

void build_board_dialog(ui::Context* ctx, App_State& app) {
    const Task* task = board_open_task(app);
    const ui::Dialog_Result result =
        ui::dialog_make(ctx, "task-dialog", task != nullptr, ui::Dialog_Style::Centered, {760, 640},
                        {.modal = false, .dismiss_outside = true, .dismiss_escape = true});
    if (result.dismissed) board_close(app);
    if (!result.dialog) return;
    ui::Box* frame = ui::box_make(result.dialog, "frame", 760, 640);
    frame->inspect_props.role = "group";
    frame->inspect_props.name = "Task";
    if (!task) return;
    ui::Scroll_View* scroll = ui::scroll_view_make(frame, "scroll", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    scroll->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill);
    scroll->hide_focus_ring = true;
    scroll->copy_inset = 28;
    scroll->control.paint_post = scroll_overlay_dialog_paint;
    ui::Panel* content = ui::panel_make(scroll, "content", false, ui::Spacing_Size::MD, ui::Spacing_Size::XL);
    content->flags.add(ui::Element_Flag::H_Fill);
    if (!task->error.empty())
        ui::wrapped_label_make(content, "task-error",
                               shown_text(ctx, base::format("%s: %s", std::string(task_name(*task)).c_str(), task->error.c_str())),
                               ui::Text_Style::Body, false, true);
    const Project* project = selected_project_of(app.store);
    Reader_Source source = task_reader_source(ctx, *task, project ? std::string_view(project->path) : std::string_view());
    source.lend = true;  // the snapshot's task: snapshot_leave takes it back before it goes
    build_reader(content, scroll, app, &app.views.board.reader, source);
}

namespace {

// Escape in the reason field closes the prompt: the field would only give up the focus,
// which the prompt takes back at once. With text selected it still collapses the selection.
bool reason_key_down(ui::Element* e, ui::Key key) {
    const ui::Text_Session* session = static_cast<ui::Text_Field*>(e)->session;
    const bool selected = session && session->edit.selection[0] != session->edit.selection[1];
    if (key == ui::Key::Escape && !selected && e->ctx->current_modifiers.empty()) return false;
    return ui::text_field_key_down(e, key);
}

}  // namespace

void build_cancel_prompt(ui::Context* ctx, App_State& app) {
    Cancel_Prompt& prompt = app.views.cancel_prompt;
    const ui::Dialog_Result result =
        ui::dialog_make(ctx, "cancel-task", prompt.open, ui::Dialog_Style::Centered, {460, 0},
                        {.modal = false, .dismiss_outside = true, .dismiss_escape = true});
    if (result.dismissed) {
        cancel_prompt_close(app);
        board_focus_restore(app);
        app.shell.rebuild = true;
    }
    if (!result.dialog) return;
    ui::Panel* panel = ui::panel_make(result.dialog, "panel", false, ui::Spacing_Size::MD, ui::Spacing_Size::LG);
    panel->flags.add(ui::Element_Flag::H_Fill);
    ui::label_make(panel, "title", shown_text(ctx, "Cancel " + prompt.label), ui::Text_Style::Body);
    ui::Text_Field* field = ui::text_field_make(panel, "reason", &prompt.reason, "Why is it canceled?");
    field->flags.add(ui::Element_Flag::H_Fill);
    field->input.key_down = reason_key_down;
    if (prompt.reset_pending && field->session) {
        prompt.reset_pending = false;
        field->session->edit.selection[0] = field->session->edit.selection[1] = 0;
    }
    bool confirmed = event_take(field, ui::Frame_Event_Kind::Text_Submitted);
    ui::Panel* buttons = ui::panel_make(panel, "buttons", true, ui::Spacing_Size::SM);
    buttons->flags.add(ui::Element_Flag::H_Fill);
    ui::box_make(buttons, "space", 0, 0, {ui::Element_Flag::H_Fill});
    ui::Button* keep = ui::button_make(buttons, "keep", "Keep task");
    ui::Button* confirm = ui::button_make(buttons, "confirm", "Cancel task", ui::Button_Variant::Primary);
    // Typing goes to the reason unless the focus is on another element of the prompt; the
    // dialog is told so too, or it would focus its first tab stop when it opens.
    result.dialog->initial_focus = field->id;
    ui::Element** focused = ctx->id_table.find(ctx->focused_id);
    if (prompt.open && !(ctx->focused_id != 0 && focused && ui::element_within(*focused, result.dialog)))
        ctx->focused_id = field->id;
    if (event_take(keep, ui::Frame_Event_Kind::Activated)) {
        cancel_prompt_close(app);
        board_focus_restore(app);
        app.shell.rebuild = true;
        return;
    }
    confirmed = event_take(confirm, ui::Frame_Event_Kind::Activated) || confirmed;
    if (!prompt.open || !confirmed) return;
    const std::string reason = cancel_reason_trim(prompt.reason);
    // A blank reason is refused: the prompt stays open and nothing is written.
    if (reason.empty()) return;
    task_edit_queue(app, {.path = prompt.path, .status = "canceled", .reason = reason});
    cancel_prompt_close(app);
    board_focus_restore(app);
    app.shell.rebuild = true;
}

}  // namespace varnel
