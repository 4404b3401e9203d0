// varnel/shell/appearance.cpp: the appearance in effect and the window's theme for it. Until the
// palettes arrive the dark appearance is the toolkit's default theme and the light one its
// counterpart with light surfaces and dark text.
#include "varnel/shell/appearance.h"

#include "ui/context.h"
#include "varnel/app_state.h"

namespace varnel {

ui::Appearance_Preferences appearance_start() {
    return {.follow_system = true,
            .manual_appearance = ui::System_Appearance::Light,
            .light_palette = "light",
            .dark_palette = "dark"};
}

bool appearance_is_dark(const App_State& app) {
    const ui::Appearance_Preferences& a = app.settings.appearance;
    if (a.follow_system) return app.shell.system_appearance == ui::System_Appearance::Dark;
    return a.manual_appearance == ui::System_Appearance::Dark;
}

static ui::Theme theme_light() {
    ui::Theme t = ui::theme_default();
    t.bg_app = 0xFFF4F5F8;
    t.bg_subtle = 0xFFECEEF3;
    t.bg_ui = 0xFFFFFFFF;
    t.bg_hover = 0xFFE3E6EE;
    t.bg_active = 0xFFD8DCE6;
    t.border_subtle = 0xFFDDE1E9;
    t.border_ui = 0xFFCBD0DB;
    t.border_hover = 0xFFAEB5C4;
    t.text_low = 0xFF5B6474;
    t.text_hi = 0xFF171B24;
    t.selection_bg = 0xFFE4DEFF;
    t.selection_text = 0xFF3A2A99;
    t.focus_ring = 0xFF6A4CF0;
    return t;
}

void appearance_apply(ui::Context* ctx, const App_State& app) {
    ctx->theme = appearance_is_dark(app) ? ui::theme_default() : theme_light();
}

}  // namespace varnel
