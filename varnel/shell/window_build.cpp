// varnel/shell/window_build.cpp: the main window's build in its order.
#include "varnel/shell/window_build.h"

#include "ui/id.h"
#include "ui/label.h"
#include "ui/motion.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/overview/home.h"
#include "varnel/overview/plan_view.h"
#include "varnel/overview/timeline_view.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/shell/app_menu_bar.h"
#include "varnel/shell/item_menu.h"
#include "varnel/shell/product_dialogs.h"
#include "varnel/shell/project_picker.h"
#include "varnel/shell/settings_dialog.h"
#include "varnel/shell/shortcut_sheet.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/shell/task_search_palette.h"
#include "varnel/shell/title_bar.h"
#include "varnel/skills/skills_dialog.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/filter_row.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/search_choice.h"
#include "varnel/views/task_list.h"
#include "varnel/views/welcome.h"

namespace varnel {

namespace {

// The content fades in and slides from the side of the view it came from. Its offset is
// kept on whole device pixels: the content is drawn again in every frame of the slide, and
// on whole pixels each frame's shapes have the forms of the frame before, so that the
// renderer uses their kept corners and glows instead of rasterising them anew.
float scene_slide(ui::Context* ctx, App_State& app, ui::Element* content) {
    const uint64_t id = scene_motion_id();
    if (app.views.scene_pending) {
        app.views.scene_pending = false;
        if (ctx->motion_mode == ui::Motion_Mode::Off || ctx->motion_hidden)
            ui::motion_snap(ctx, id, 1);
        else
            ui::motion_start(ctx, id, 0, 1, scene_seconds, ui::Motion_Curve::Ease_Out);
        const int from = view_position(app.views.scene_from), to = view_position(app.views.view_mode);
        app.views.scene_slide = to > from ? 8 : to < from ? -8 : 0;
        app.views.moves.armed = false;
    }
    const float t = ui::motion_value(ctx, id, 1, scene_seconds, ui::Motion_Curve::Ease_Out);
    if (t < 1) {
        content->opacity = 0.45f + 0.55f * t;
        const double scale = ctx->renderer && ctx->renderer->scale > 0 ? ctx->renderer->scale : 1.0;
        content->paint_offset.x =
            float(double(ui::round_half_away(double(app.views.scene_slide) * (1 - t) * scale)) / scale);
    }
    return t;
}

// The row under the title bar: the Home and Timeline switch, or the filter row while it is
// open or closing.
void build_under_title(ui::Context* ctx, App_State& app, ui::Element* shell) {
    const View_Mode mode = app.views.view_mode;
    if (mode == View_Mode::Home || mode == View_Mode::Timeline) {
        ui::Element* row = build_timeline_toolbar(ctx, app, shell);
        if (mode == View_Mode::Timeline) build_timeline_controls(row, app);
        return;
    }
    const float open = ui::motion_value(ctx, ui::element_child_id(shell, "filter-row"),
                                        app.views.filter_row.open ? 1.0f : 0.0f, filter_row_seconds,
                                        ui::Motion_Curve::Ease_In_Out);
    const int64_t project = app.store.selected_project;
    if (!(open > 0) || !snapshot_project(app.store.snapshot, project)) return;
    if (ui::Element* row = build_filter_row(shell, app, project)) {
        row->opacity = open;
        if (open < 1) row->flags.add(ui::Element_Flag::Clip_Children);
    }
}

// The active view in the content panel.
ui::Element* build_view(App_State& app, ui::Element* content) {
    switch (app.views.view_mode) {
        case View_Mode::List:
            return build_task_list(content, app);
        case View_Mode::Board:
            build_board(content, app);
            return nullptr;
        case View_Mode::Home:
            build_home(content, app);
            return nullptr;
        case View_Mode::Plan:
            build_plan(content, app);
            return nullptr;
        case View_Mode::Timeline:
            if (!app.store.snapshot.projects.empty()) {
                build_timeline(content, app);
            } else {
                const std::string& error = app.store.snapshot.error;
                ui::label_make(content, "timeline-empty",
                               error.empty() ? std::string_view("No projects found.") : ui::frame_copy(content->ctx, error),
                               ui::Text_Style::Body, false, true);
            }
            return nullptr;
    }
    return nullptr;
}

bool is_split_pane(const ui::Element* e) { return e && e->struct_name == "Pane_Split"; }

// The one child of `e` that is not hidden (the move scene's hidden ghost cards aside), or none
// when it has another.
const ui::Element* only_shown_child(const ui::Element* e) {
    const ui::Element* only = nullptr;
    for (const ui::Element* c = e->children.head; c; c = c->node.next) {
        if (c->flags.has(ui::Element_Flag::Hidden)) continue;
        if (only) return nullptr;
        only = c;
    }
    return only;
}

}  // namespace

uint64_t scene_motion_id() {
    static const uint64_t id = ui::id_nonzero(ui::element_key_hash("varnel-scene") + ui::id_golden);
    return id;
}

int view_position(View_Mode mode) {
    constexpr View_Mode order[] = {View_Mode::Home, View_Mode::Timeline, View_Mode::List, View_Mode::Board,
                                   View_Mode::Plan};
    for (int i = 0; i < int(std::size(order)); i++)
        if (order[i] == mode) return i;
    return 0;
}

bool project_has_content(const Project& project) {
    return !project.tasks.empty() || !project.statuses.empty() || project.tasks_folder_found;
}

bool any_content(const App_State& app) {
    for (const Project& project : app.store.snapshot.projects)
        if (project_has_content(project)) return true;
    return false;
}

void shell_paint(ui::Element* shell, ui::Painter* painter) {
    for (ui::Element* child = shell->children.head; child; child = child->node.next) {
        // A split paints the backdrop round its own panes; under a content panel that fades or
        // slides the backdrop stays, so that nothing shows through.
        const bool resting = child->opacity >= 1 && child->paint_offset.x == 0 && child->paint_offset.y == 0;
        if (is_split_pane(child) || (resting && is_split_pane(only_shown_child(child)))) continue;
        paint_backdrop(painter, shell->ctx->viewport, child->bounds);
    }
}

void build_home_ahead(ui::Context* ctx, App_State& app, int64_t title_height) {
    if (title_height <= 0) title_height = title_height_default;
    appearance_apply(ctx, app);
    ui::Panel* shell = ui::panel_make(ctx->root, "shell", false);
    shell->control.paint = shell_paint;
    build_title_bar(ctx, app, shell, title_height, true);
    build_under_title(ctx, app, shell);
    ui::Panel* content = ui::panel_make(shell, "", false);
    content->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill);
    build_view(app, content);
}

ui::Element* build_ui(ui::Context* ctx, App_State& app, int64_t title_height) {
    if (title_height <= 0) title_height = title_height_default;

    // Appearance: the palettes have their defaults before the theme is applied.
    if (app.settings.appearance.light_palette.empty()) app.settings.appearance.light_palette = "light";
    if (app.settings.appearance.dark_palette.empty()) app.settings.appearance.dark_palette = "dark";
    appearance_apply(ctx, app);
    // A search's marks stay while the task they were found in is shown, and end with it.
    search_highlight_clear(app);

    build_menu_bar(ctx, app);

    ui::Panel* shell = ui::panel_make(ctx->root, "shell", false);
    shell->control.paint = shell_paint;
    shell->control.paint_post = focus_glide_reset;

    const bool content_shown = any_content(app);
    // The welcome screen gives way to the views (its first folder was added): the view shown
    // takes the keys as a switch to it gives them, but for the List, whose preview takes them
    // as at the start. The welcome screen's own button held them until then.
    if (content_shown && app.views.welcome_shown && app.views.view_mode != View_Mode::List) list_refocus(app);
    app.views.welcome_shown = !content_shown;
    build_title_bar(ctx, app, shell, title_height, content_shown);

    ui::Element* preview = nullptr;
    if (content_shown) {
        build_under_title(ctx, app, shell);

        ui::Panel* content = ui::panel_make(shell, "", false);
        content->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill);
        moves_build_begin(app, content);
        app.views.moves.scene_t = scene_slide(ctx, app, content);
        preview = build_view(app, content);

        moves_build_ghosts(app, content);
        build_item_menu(ctx, app);
        build_project_picker(ctx, app);
        build_task_search(ctx, app);
        build_board_dialog(ctx, app);
        build_cancel_prompt(ctx, app);
        build_archive_dialog(ctx, app);
    } else {
        build_welcome(ctx, app, shell);
        build_project_picker(ctx, app);
    }

    build_skills_dialog(ctx, app);
    build_settings(ctx, app);
    build_about(ctx, app);
    build_whats_new(ctx, app);
    build_shortcut_sheet(ctx, app);
    return preview;
}

}  // namespace varnel
