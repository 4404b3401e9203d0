// varnel/views/window_build.cpp: the skeleton of the main window's build.
#include "varnel/views/window_build.h"

#include "ui/context.h"
#include "ui/id.h"
#include "ui/motion.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "varnel/app_state.h"
#include "varnel/shell/app_paint.h"
#include "varnel/skills/skills_dialog.h"
#include "varnel/shell/appearance.h"
#include "varnel/shell/product_dialogs.h"
#include "varnel/shell/settings_dialog.h"

namespace varnel {

namespace {

// A slot of fixed height that fills the width: the menu bar and the title bar, empty until
// their builders arrive.
struct Bar_Slot : ui::Element {
    int64_t height = 0;
};

int64_t bar_slot_height(ui::Element* e) { return static_cast<Bar_Slot*>(e)->height; }

void bar_slot_paint(ui::Element* e, ui::Painter* painter) {
    const ui::Theme& t = *painter->theme;
    ui::Rect b = e->bounds;
    ui::paint_rect(painter, b, t.bg_subtle);
    ui::paint_rect(painter, {b.l, b.r, b.b - 1, b.b}, t.border_subtle);
}

const ui::Element_Type window_title_type{
    "Window_Title", true, ui::Control_Receiver{.get_height = bar_slot_height, .paint = bar_slot_paint}, {}};
const ui::Element_Type menu_bar_type{
    "Bar", true, ui::Control_Receiver{.get_height = bar_slot_height, .paint = bar_slot_paint}, {}};

Bar_Slot* bar_slot_make(ui::Context* ctx, ui::Element* parent, std::string_view key, int64_t height,
                        const ui::Element_Type& type) {
    auto* slot = ui::element_make_in_scope<Bar_Slot>(ctx, parent, key, {ui::Element_Flag::H_Fill}, type);
    slot->height = height;
    return slot;
}

// The window's backdrop over the whole viewport, painted under each of the shell's children.
void shell_backdrop_paint(ui::Element* e, ui::Painter* painter) {
    for (ui::Element* child = e->children.head; child; child = child->node.next)
        paint_backdrop(painter, e->ctx->viewport, child->bounds);
}

// Views in the order the slide reads their positions.
int view_position(View_Mode mode) {
    constexpr View_Mode order[] = {View_Mode::Home, View_Mode::Timeline, View_Mode::List, View_Mode::Board,
                                   View_Mode::Plan};
    for (int i = 0; i < int(std::size(order)); i++)
        if (order[i] == mode) return i;
    return 0;
}

constexpr float scene_seconds = 0.1f;

// The content fades in and slides from the side of the view it came from.
void scene_slide(ui::Context* ctx, App_State& app, ui::Element* content) {
    uint64_t id = scene_motion_id();
    if (app.views.scene_pending) {
        app.views.scene_pending = false;
        ui::motion_start(ctx, id, 0, 1, scene_seconds, ui::Motion_Curve::Ease_Out);
        int from = view_position(app.views.scene_from), to = view_position(app.views.view_mode);
        app.views.scene_slide = to > from ? 8 : to < from ? -8 : 0;
        app.views.moves.armed = false;
    }
    float t = ui::motion_value(ctx, id, 1, scene_seconds, ui::Motion_Curve::Ease_Out);
    if (t < 1) {
        content->opacity = 0.45f + 0.55f * t;
        content->paint_offset.x = float(app.views.scene_slide) * (1 - t);
    }
}

}  // namespace

uint64_t scene_motion_id() {
    static const uint64_t id = ui::id_nonzero(ui::element_key_hash("varnel-scene") + ui::id_golden);
    return id;
}

bool snapshot_has_content(const App_State& app) {
    for (const auto& project : app.store.snapshot.projects)
        if (!project.tasks.empty() || !project.statuses.empty()) return true;
    return false;
}

ui::Element* build_ui(ui::Context* ctx, App_State& app, int64_t title_height) {
    if (title_height <= 0) title_height = title_height_default;

    // 1. Appearance.
    if (app.settings.appearance.light_palette.empty()) app.settings.appearance.light_palette = "light";
    if (app.settings.appearance.dark_palette.empty()) app.settings.appearance.dark_palette = "dark";
    appearance_apply(ctx, app);

    // 2. Menu bar, across the top of the root while this window draws it.
    if (app.shell.menu_bar.drawn && !app.shell.menu_bar.hidden) {
        ctx->top_bar = bar_slot_make(ctx, ctx->root, "menu-bar", menu_bar_height, menu_bar_type);
        ctx->top_bar_height = menu_bar_height;
        // ... the menu bar's titles and its open menu.
    }

    // 3. Shell.
    ui::Panel* shell = ui::panel_make(ctx->root, "shell", false);
    shell->control.paint = shell_backdrop_paint;
    shell->control.paint_post = focus_glide_reset;

    // 4. Title bar.
    bool any_content = snapshot_has_content(app);
    bar_slot_make(ctx, shell, "window-title", title_height, window_title_type);
    // ... the crumbs, the view switch and the toolbar, the update and settings buttons.

    ui::Element* preview = nullptr;
    if (any_content) {
        // 5. The row under the title bar.
        bool home_like = app.views.view_mode == View_Mode::Home || app.views.view_mode == View_Mode::Timeline;
        if (home_like) ui::element_make(ctx, shell, "timeline-toolbar");
        // ... the Home/Timeline switch, or the filter row in the List, Kanban and Plan views.

        // 6. Content.
        ui::Panel* content = ui::panel_make(shell, "", false);
        content->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill);
        scene_slide(ctx, app, content);
        // ... the active view's builder, then the overlays of the content.
    } else {
        // 7. Nothing to show yet.
        ui::Element* welcome = ui::element_make(ctx, shell, "welcome");
        welcome->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill);
        // ... the welcome screen, then the project picker.
    }

    // 8. Dialogs.
    build_skills_dialog(ctx, app);
    build_settings(ctx, app);
    build_about(ctx, app);
    build_whats_new(ctx, app);
    // ... the shortcut sheet.
    return preview;
}

}  // namespace varnel
