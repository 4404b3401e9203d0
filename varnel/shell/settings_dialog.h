// varnel/shell/settings_dialog.h: the settings dialog - where projects are found (Folders), how
// the program looks and moves (Appearance) and how tasks are read and shown (General). Every
// change goes straight into the application state; most are saved at once, the tasks folder
// when the dialog closes or its field is submitted, and root changes after the build.
#pragma once
#include <string_view>

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;
struct Shell_State;
struct Store_State;

// The palettes the palette selects leave out (they still work when named in the settings).
constexpr std::string_view settings_hidden_palettes[] = {"pelda-light", "pelda-dark", "ostrel-light", "ostrel-dark"};

// Runs on every build of the main window: hands over to the About dialog once this dialog
// has closed through "About Varnel", then builds the dialog while `settings_open` and applies
// what the user did in it.
void build_settings(ui::Context* ctx, App_State& app);

// Opens the dialog (on the page it showed last).
void settings_open(App_State& app);

// Puts the current tasks folder ("docs/tasks" when empty) back into the Folders page's field
// and clears the field's error.
void tasks_folder_draft_reset(const Store_State& store, Shell_State& shell);

}  // namespace varnel
