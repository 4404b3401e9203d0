// varnel/shell/dialogs.h: opening the window's dialogs and palettes from the toolbar, the
// shortcuts and the menus: each first closes what it would compete with, so that at most one
// of them is shown. The palettes are built in project_picker.h and task_search_palette.h.
#pragma once

namespace varnel {

struct App_State;

// Closes the settings, About and shortcut-sheet dialogs, the skills dialog, the board's task
// dialog and the prompts, then opens the project picker on its first row, or on the second
// when the first is the selected project (so Ctrl+P, Enter goes back to the previous one).
void picker_open(App_State& app);
// Closes the same dialogs as picker_open but About, and the picker, then opens the task
// search palette with the last query selected, so that typing replaces it.
void search_open(App_State& app);

// Closes the picker, the About dialog, the shortcut sheet and the skills dialog and opens the
// settings dialog, on its Folders page while the snapshot carries an error, with the tasks
// folder's current value in its field.
void settings_show(App_State& app);
// Closes the picker, the settings and About dialogs, the search palette and the skills dialog
// and opens the keyboard shortcut sheet.
void shortcut_sheet_show(App_State& app);

}  // namespace varnel
