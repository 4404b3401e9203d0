// varnel/shell/menu_commands.h: the application's menu commands, the table both menus are made
// from, and the runner of the commands the menus queued. Choosing an entry never acts at
// once: its command waits in App_State::menu_pending for menu_commands_apply.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/keys.h"
#include "varnel/shell/shortcuts.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

enum class Menu_Command : int32_t {
    About, Settings, Open_Project, Choose_Folder, Reveal_Task, Copy_Task_Path, Copy_Task,
    Copy_Full_Task, Find, View_List, View_Board, Zoom_In, Zoom_Out, Zoom_Reset, Go_Tasks,
    Go_Preview, Move_Proposed, Move_Ready, Move_In_Progress, Move_Done, Move_Canceled,
    Clear_Running, Archive_Task, Archive_Closed, Collapse_Column, Expand_Columns, View_Home,
    Filter_Tasks, Clear_Filter, Sort_Board_Order, Sort_ID, Sort_Hardness, Sort_Created,
    Sort_Started, Sort_Area, Sort_Reverse, Pick_Task, Copy_Start_Command, Copy_Prompt,
    Select_All_Tasks, Show_Task, Show_Reference, Shortcut_Sheet, View_Plan, Group_Readiness,
    View_Timeline, Menu_Bar, Get_Skills, Quit,
};
constexpr int32_t menu_command_count = 49;
static_assert(int32_t(Menu_Command::Quit) == menu_command_count - 1);

struct Menu_Entry {
    std::string_view menu;   // the menu the row belongs to
    std::string_view title;  // shown for the row
    Menu_Command command;
    bool separator = false;  // a separator line stands before the row
    bool quit = false;       // the row that ends the program
    bool menu_bar = false;   // the row that shows or hides the in-window menu bar
};

// Every row of both menus, menu by menu; the native menu numbers row i as i + 1.
std::span<const Menu_Entry> menu_table();

// The shortcut shown beside a command's row (None: no shortcut), and its text: the first chord
// of that shortcut's row ("?" for Shift+Slash).
Shortcut_Id menu_command_shortcut(Menu_Command command);
std::string menu_command_shortcut_text(Menu_Command command);

// The native menu's key equivalent of a command's row: "?" for Shift+Slash, else the key's
// display name in lower case when it is one character long; with the chord's modifiers.
// Empty text: the row has no key.
struct Menu_Key_Equivalent {
    std::string text;
    ui::Modifiers modifiers;
};
Menu_Key_Equivalent menu_command_key_equivalent(Menu_Command command);

// Runs the queued commands in order and empties the queue; every command asks for another
// build.
void menu_commands_apply(ui::Context* ctx, App_State& app);

}  // namespace varnel
