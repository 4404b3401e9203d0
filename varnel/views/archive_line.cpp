// varnel/views/archive_line.cpp: the "more" line, the archive line and the archive prompt.
#include "varnel/views/archive_line.h"

#include <algorithm>

#include "ui/box.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/wrapped_label.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/store/archive.h"
#include "varnel/store/dates.h"
#include "varnel/views/dialog_rivals.h"
#include "varnel/views/events.h"
#include "varnel/views/store_requests.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Frame_Event_Kind;
using ui::Spacing_Size;
using ui::Text_Style;


// Payload hung on the box's `user` pointer for home_more_paint. It holds a view and not a copy, so
// the characters have to outlive the paint of the same frame.
struct More_Text {
    std::string_view text;
};

}  // namespace

// Paints from the box's bounds and the hover amount `v`: the text colour blends from muted at 0 to
// full ink at 1, and a faint pill fades in behind it.
void home_more_paint(ui::Box* box, ui::Painter* painter) {
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    const float v = hover_amount(box);
    const int64_t radius = ui::rect_height(b) / 2;
    // The fill peaks at 5% ink: with v = 1 the alpha is 0.05 * 255 = 12.75, cut to 12.
    if (v > 0) ui::paint_rect(painter, b, ui::color_with_alpha(aurora.ink, uint32_t(std::clamp(0.05f * v, 0.0f, 1.0f) * 255)), radius);
    if (ctx->focused_id == box->id && ctx->focus_from_keyboard) {
        // A negative inset grows the rectangle, so the ring lies 3 outside the pill and its radius
        // grows by the same 3. At a height of 24 the pill's radius is 12 and the ring's 15.
        ui::Rect ring = ui::rect_inset(b, -3);
        if (ui::rect_empty(ring)) ring = b;
        ui::paint_rect_outline(painter, ring, 2, aurora.ink, radius + 3);
    }
    const auto* more = static_cast<const More_Text*>(box->user);
    // The 12 on the left is half of the 24 that home_more_make adds to the text's width, which
    // leaves the same margin on the right.
    ui::paint_text_line(painter, ctx, renderer::Face::Sans, Spacing_Size::XS, more->text, b.l + 12,
                        b.t + ui::rect_height(b) / 2, ui::color_blend(aurora.muted, aurora.ink, std::clamp(v, 0.0f, 1.0f)));
}

ui::Box* home_more_make(ui::Element* parent, std::string_view key, std::string_view text) {
    ui::Context* ctx = parent->ctx;
    auto* more = static_cast<More_Text*>(ui::element_alloc(ctx, sizeof(More_Text), alignof(More_Text), "more"));
    more->text = text;
    const int64_t width =
        renderer::text_size(ctx->renderer, renderer::Face::Sans, text, ui::theme_font_size(ctx->theme, Spacing_Size::XS))
            .width +
        24;
    return ui::button_box_make(parent, key, width, home_more_height, home_more_paint, more, text);
}

ui::Box* archive_line_make(ui::Element* parent, App_State& app, int64_t count) {
    if (count < 1) return nullptr;
    // More_Text and the inspector's value keep only views, so the text is copied into the frame's
    // memory first.
    const std::string_view text = ui::frame_copy(parent->ctx, archive_line_text(count));
    ui::Box* line = home_more_make(parent, "archive-line", text);
    line->inspect_props.name = "Archive closed tasks";
    line->inspect_props.value = text;
    line->inspect_props.has_value = true;
    if (event_take(line, Frame_Event_Kind::Activated)) archive_prompt_open(app);
    return line;
}

// Runs while the prompt is closed too, passing the open state on to dialog_make. The prompt
// remembers its project by name, and the index is looked up again on each call because it counts
// only within the current snapshot.
void build_archive_dialog(ui::Context* ctx, App_State& app) {
    Archive_Prompt& prompt = app.views.archive_prompt;
    int64_t project = -1;
    const auto& projects = app.store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++)
        if (projects[p].name == prompt.project) project = int64_t(p);
    const ui::Dialog_Result d = ui::dialog_make(ctx, "archive-tasks", prompt.open && project >= 0,
                                                ui::Dialog_Style::Centered, {460, 0}, {true, true, true});
    if (d.dismissed && prompt.open) {
        archive_prompt_close(app);
        board_focus_restore(app);
        app.shell.rebuild = true;
    }
    // Everything below indexes `projects` with `project`, so -1 must not get past here.
    if (!d.dialog || project < 0) return;

    // Worked out anew on each build, so the counts shown and the tasks a confirm archives come
    // from the same list.
    const Archive_Candidates candidates =
        archive_candidates(app.store.connections, app.store, project, date_today_cached());
    const bool any = !candidates.tasks.empty();
    ui::Panel* panel = ui::panel_make(d.dialog, "panel", false, Spacing_Size::MD, Spacing_Size::LG);
    panel->flags.add(Element_Flag::H_Fill);
    // The strings passed in are temporaries that end with the call, hence the frame copy for the
    // label.
    const auto wrapped = [&](std::string_view key, const std::string& text, Text_Style style, bool low) {
        ui::wrapped_label_make(panel, key, ui::frame_copy(ctx, text), style, false, low)->flags.add(Element_Flag::H_Fill);
    };
    ui::label_make(panel, "title", ui::frame_copy(ctx, archive_prompt_title(projects[size_t(project)].name)),
                   Text_Style::Body, true);
    wrapped("moves", archive_moves_text(int64_t(candidates.tasks.size()), app.store.snapshot.tasks_folder),
            Text_Style::Body, false);
    if (candidates.staying > 0) wrapped("stays", archive_stays_text(candidates.staying), Text_Style::Body, false);
    wrapped("rules", std::string(archive_rules_text), Text_Style::Caption, true);
    if (any) wrapped("git", std::string(archive_git_text), Text_Style::Caption, true);
    ui::Panel* buttons = ui::panel_make(panel, "buttons", true, Spacing_Size::SM);
    buttons->flags.add(Element_Flag::H_Fill);
    // An empty box that takes the row's spare width and pushes the two buttons to its end.
    ui::box_make(buttons, "space", 0, 0, {Element_Flag::H_Fill});
    ui::Button* cancel = ui::button_make(buttons, "cancel", "Cancel");
    ui::Button* confirm = ui::button_make(buttons, "confirm", "Archive", ui::Button_Variant::Primary);
    if (!any) confirm->flags.add(Element_Flag::Disabled);

    // Archive when there is something to archive, so that Enter confirms. The dialog gives its
    // first tab stop the focus when it opens unless it is told which element to focus.
    const uint64_t first = any ? confirm->id : cancel->id;
    d.dialog->initial_focus = first;
    // Focus that sits outside the dialog, or on nothing, is pulled to the first button while the
    // prompt is open. Focus already inside is left alone, so tabbing to the other button holds.
    const ui::Element* focused = ui::context_element(ctx, ctx->focused_id);
    if (prompt.open && !(focused && ui::element_within(focused, d.dialog))) ctx->focused_id = first;

    if (event_take(cancel, Frame_Event_Kind::Activated)) {
        archive_prompt_close(app);
        board_focus_restore(app);
        app.shell.rebuild = true;
    } else if (any && prompt.open && event_take(confirm, Frame_Event_Kind::Activated)) {
        // The candidates are indexes into the project's tasks, so they are turned into paths of
        // their own before the prompt closes and the queue takes over.
        std::vector<std::string> paths;
        for (int64_t t : candidates.tasks) paths.push_back(projects[size_t(project)].tasks[size_t(t)].path);
        archive_prompt_close(app);
        board_focus_restore(app);
        task_archive_queue(app, paths);
    }
}

void archive_prompt_open(App_State& app) {
    const Project* project = selected_project_of(app.store);
    if (!project) {
        set_status(app, "No project selected");
        return;
    }
    overlay_rivals_close(app, Overlay_Opener::Archive_Prompt);
    app.views.archive_prompt.open = true;
    // Kept as a name, since a pointer or index into the snapshot could not be relied on across a
    // reload.
    app.views.archive_prompt.project = project->name;
    app.shell.rebuild = true;
}

// Resets only the prompt's state. Giving the focus back to the board is left to the caller, as
// build_archive_dialog does after each close.
void archive_prompt_close(App_State& app) {
    app.views.archive_prompt.open = false;
    app.views.archive_prompt.project.clear();
}

}  // namespace varnel
