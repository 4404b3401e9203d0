// varnel/shell/shortcut_handlers.h: the handlers of the shortcut table's bound rows (each
// returns whether it handled the key; a guard returns false so that the key goes on), and the
// pieces the menu commands share with them.
#pragma once
#include "varnel/prefs/settings_values.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;
enum class Preview_Tab : int64_t;

bool shortcut_view_home(ui::Context* ctx, App_State& app);
bool shortcut_view_list(ui::Context* ctx, App_State& app);
bool shortcut_view_board(ui::Context* ctx, App_State& app);
bool shortcut_view_plan(ui::Context* ctx, App_State& app);
bool shortcut_view_timeline(ui::Context* ctx, App_State& app);
bool shortcut_find(ui::Context* ctx, App_State& app);
bool shortcut_open_project(ui::Context* ctx, App_State& app);
bool shortcut_pick_task(ui::Context* ctx, App_State& app);
bool shortcut_filter_row(ui::Context* ctx, App_State& app);
bool shortcut_sheet_toggle(ui::Context* ctx, App_State& app);
bool shortcut_back_out(ui::Context* ctx, App_State& app);
bool shortcut_show_task(ui::Context* ctx, App_State& app);
bool shortcut_show_reference(ui::Context* ctx, App_State& app);
bool shortcut_group_readiness(ui::Context* ctx, App_State& app);
bool shortcut_timeline_toggle(ui::Context* ctx, App_State& app);
bool shortcut_timeline_earlier(ui::Context* ctx, App_State& app);
bool shortcut_timeline_later(ui::Context* ctx, App_State& app);
bool shortcut_timeline_zoom_out(ui::Context* ctx, App_State& app);
bool shortcut_timeline_zoom_in(ui::Context* ctx, App_State& app);
bool shortcut_copy_task(ui::Context* ctx, App_State& app);
bool shortcut_copy_start_command(ui::Context* ctx, App_State& app);
bool shortcut_copy_prompt(ui::Context* ctx, App_State& app);
bool shortcut_copy_full_task(ui::Context* ctx, App_State& app);
bool shortcut_select_all(ui::Context* ctx, App_State& app);
bool shortcut_settings(ui::Context* ctx, App_State& app);

// Switches the preview to a tab in the List view with a reference open; `guard_overlay`: not
// while an overlay is open (the menu bar's own popup does not count for its menu command).
bool shortcut_show_tab(ui::Context* ctx, App_State& app, Preview_Tab tab, bool guard_overlay);
// The board's grouping between status and readiness, animated once the board has painted.
void board_group_toggle(App_State& app);

}  // namespace varnel
