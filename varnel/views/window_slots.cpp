// varnel/views/window_slots.cpp: the stubs of the region builders still to come (see the header).
#include "varnel/views/window_slots.h"

#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/views/window_build.h"

namespace varnel {

namespace {

struct Bar : ui::Element {};

int64_t bar_height(ui::Element*) { return menu_bar_height; }

// The bar's background and its bottom line.
void bar_background_paint(ui::Element* e, ui::Painter* painter) {
    const ui::Theme& t = *painter->theme;
    const ui::Rect b = e->bounds;
    ui::paint_rect(painter, b, t.bg_ui);
    ui::paint_rect(painter, {b.l, b.r, b.b - 1, b.b}, t.border_subtle);
}

const ui::Element_Type bar_type{"Bar", true, ui::Control_Receiver{.get_height = bar_height, .paint = bar_background_paint}, {}};

}  // namespace

void build_menu_bar(ui::Context* ctx, App_State& app) {
    if (!app.shell.menu_bar.drawn || app.shell.menu_bar.hidden) return;
    ctx->top_bar = ui::element_make_in_scope<Bar>(ctx, ctx->root, "menu-bar", {ui::Element_Flag::H_Fill}, bar_type);
    ctx->top_bar_height = menu_bar_height;
}

void build_timeline_controls(ui::Element*, App_State&) {}

void build_plan(ui::Element*, App_State&) {}
void build_timeline(ui::Element*, App_State&) {}

void build_item_menu(ui::Context*, App_State&) {}
void build_project_picker(ui::Context*, App_State&) {}
void build_task_search(ui::Context*, App_State&) {}
void moves_track(App_State&, ui::Element*, std::string_view) {}

void build_shortcut_sheet(ui::Context*, App_State&) {}

}  // namespace varnel
