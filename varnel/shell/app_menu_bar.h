// varnel/shell/app_menu_bar.h: the window's drawn menu bar, made from the menu table with the
// shortcut text beside each row; a chosen row's command joins the menu queue.
#pragma once

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// The in-window menu bar as the context's top bar, only while the window draws it.
void build_menu_bar(ui::Context* ctx, App_State& app);

}  // namespace varnel
