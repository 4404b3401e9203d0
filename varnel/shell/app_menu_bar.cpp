// varnel/shell/app_menu_bar.cpp: the menu table as the drawn bar's rows.
#include "varnel/shell/app_menu_bar.h"

#include "menu_bar/menu_bar.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/shell/menu_commands.h"

namespace varnel {

// Rebuilds the rows from the menu table each time, lets the bar lay them out and act on input,
// then queues what was chosen.
void build_menu_bar(ui::Context* ctx, App_State& app) {
    menu_bar::State& bar = app.shell.menu_bar;
    if (!bar.drawn) return;
    const std::span<const Menu_Entry> table = menu_table();
    ui::Frame_Array<menu_bar::Row> rows;
    ui::frame_array_reserve(ctx, &rows, int64_t(table.size()));
    for (const Menu_Entry& entry : table) {
        menu_bar::Row row;
        row.menu = entry.menu;
        row.title = entry.title;
        // The command's value makes a round trip: build returns it as the chosen number, which is
        // cast back below.
        row.command = int32_t(entry.command);
        row.separator = entry.separator;
        // A menu_bar entry is a check row and gets no shortcut text.
        row.check = entry.menu_bar;
        if (!entry.menu_bar) row.shortcut = ui::frame_copy(ctx, menu_command_shortcut_text(entry.command));
        ui::frame_array_push(ctx, &rows, row);
    }
    // Copied first because build changes the bar in place.
    const int64_t open = bar.open, active = bar.active;
    const bool revealed = bar.revealed;
    const int32_t chosen = menu_bar::build(ctx, &bar, std::span<const menu_bar::Row>(rows.span()));
    // A negative number means nothing was chosen.
    if (chosen >= 0) app.shell.menu_pending.push_back(Menu_Command(chosen));
    // A change the bar made while building shows in this frame's next build.
    if (chosen >= 0 || bar.open != open || bar.active != active || bar.revealed != revealed) app.shell.rebuild = true;
}

}  // namespace varnel
