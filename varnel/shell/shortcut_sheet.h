// varnel/shell/shortcut_sheet.h: the "Keyboard shortcuts" dialog: every row of the shortcut
// table with its key text, grouped by scope in two columns.
#pragma once

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// Builds the sheet while it is open; Escape, a press outside, "Close" and "?" close it.
void build_shortcut_sheet(ui::Context* ctx, App_State& app);

}  // namespace varnel
