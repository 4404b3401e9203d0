// varnel/shell/item_menu.h: the right-click menu of a task row, a board card or a project row:
// the hand-off copies, the path, the file manager, and for tasks archive, moves, hardness and
// the running mark, each through the store's own procedures.
#pragma once
#include <string_view>

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// Builds the menu while `item_menu` is open and carries out a chosen row.
void build_item_menu(ui::Context* ctx, App_State& app);

// Puts the path, made absolute, on the clipboard and clears the status line; nothing without
// a clipboard hook.
void path_copy_absolute(ui::Context* ctx, App_State& app, std::string_view path);

}  // namespace varnel
