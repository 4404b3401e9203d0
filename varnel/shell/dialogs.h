// varnel/shell/dialogs.h: opening the window's dialogs and palettes from the toolbar, the
// shortcuts and the menus: each first closes what it would compete with, so that at most one
// of them is shown. The palettes themselves (the project picker, the task search) are built
// with the commands.
#pragma once

namespace varnel {

struct App_State;

// Closes the settings, About and shortcut-sheet dialogs, the skills dialog, the board's task
// dialog and the prompts, then opens the project picker. Stub: the commands issue (#22), which
// builds the picker, opens it here.
void picker_open(App_State& app);
// Closes the same dialogs as picker_open, then opens the task search palette. Stub: the
// commands issue (#22) opens the palette here.
void search_open(App_State& app);

// Closes the picker, the About dialog, the shortcut sheet and the skills dialog and opens the
// settings dialog, on its Folders page while the snapshot carries an error, with the tasks
// folder's current value in its field.
void settings_show(App_State& app);
// Closes the picker, the settings and About dialogs, the search palette and the skills dialog
// and opens the keyboard shortcut sheet.
void shortcut_sheet_show(App_State& app);

}  // namespace varnel
