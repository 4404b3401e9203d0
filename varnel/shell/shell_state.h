// varnel/shell/shell_state.h: the shell's two parts of the application state: the values the
// settings file keeps that no other part owns (`Settings_State`), and the shell's own state
// between frames: the rebuild flag, the status line, the menus, the dialogs and the folder
// chooser (`Shell_State`).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "about/about.h"
#include "menu_bar/menu_bar.h"
#include "native/open_url.h"
#include "quick_open/quick_open.h"
#include "ui/geometry.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/settings_saver.h"
#include "varnel/prefs/settings_values.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/shell/shortcuts.h"
#include "whats_new/whats_new.h"

namespace varnel {

// The settings dialog's page.
enum class Settings_Tab : int64_t { Folders = 0, Appearance = 1, General = 2 };

// The right-click menu of a project or task, built from this record while it is open.
enum class Item_Menu_Kind : int64_t { Project = 0, Task = 1 };
struct Item_Menu {
    bool open = false;
    Item_Menu_Kind kind = Item_Menu_Kind::Project;
    int64_t index = -1;  // the project's or the selected project's task's index
    ui::Point at;        // where the menu opens, logical pixels
    bool single = false;
};

// The item menu's item as the last build found it: its path, so that a reload that reorders
// the list keeps the open menu on the same file.
struct Item_Menu_Seen {
    std::string path;
    Item_Menu_Kind kind = Item_Menu_Kind::Project;
    int64_t index = -1;
};

// The "Go to project" palette; `refocus`: a project was chosen, so the focus goes back to the
// task list once the palette has closed.
struct Project_Picker {
    quick_open::State palette;
    bool refocus = false;
};

// Opens a path's folder in the desktop's file manager.
using Reveal_Path = bool (*)(void* user, std::string_view path);

constexpr int64_t stale_hours_default = 4;

struct Settings_State {
    std::string preferences_path;  // the settings file; empty: settings are neither read nor written
    bool preferences_blocked = false;  // the file was there but could not be read: never written over
    // Runs without a window (the snapshot and benchmark modes, tests) write the file within the
    // call; the window's run clears it and hands each text to `saver`, so that a frame never
    // waits on the disk.
    bool save_in_frame = true;
    Settings_Saver saver;
    uint64_t saves_seen = 0;       // the saver's writes whose outcome the window took in
    std::string save_failure;      // the status line's text of the last failed save; empty when none

    // what is remembered of the projects
    std::vector<std::string> recent_projects;  // most recently selected first
    std::string restored_project;  // the project to select at start, from the settings
    std::string restored_task;     // its task's label
    std::vector<Project_Task_Selection> project_tasks;  // what is remembered per project

    ui::Appearance_Preferences appearance{.follow_system = true,
                                          .manual_appearance = ui::System_Appearance::Light,
                                          .light_palette = "light",
                                          .dark_palette = "dark"};
    float zoom = 0;  // as stored in the settings; 0: never set
    int64_t stale_hours = stale_hours_default;  // hours after which a running task is stale
    Date_Format date_format = Date_Format::European;
    ui::Motion_Mode motion_mode = ui::Motion_Mode::Normal;
    Value_Colors value_colors = Value_Colors::Off;
    bool value_colors_match = false;
    bool update_check_disabled = false;
    std::string last_seen_version;

    // the window's placement, saved after a delay
    Window_Placement window_placement;
    bool has_placement = false;
    bool placement_pending = false;
    int64_t placement_changed = 0;  // monotonic ns
};

struct Shell_State {
    bool rebuild = false;        // state changed during the build: build once more in this frame
    std::string status_message;  // the one-line status; empty: none
    bool quit_requested = false;

    // the menus
    menu_bar::State menu_bar;
    std::vector<Menu_Command> menu_pending;  // queued by the menus, run after the build
    Item_Menu item_menu;
    Item_Menu_Seen item_menu_seen;

    // the palettes and the shortcuts; the bound shortcuts point into `shortcut_targets`
    Project_Picker picker;
    quick_open::State search_palette;  // the task search's palette (its results: store.search)
    Shortcut_Target shortcut_targets[shortcut_id_count];

    // the folder chooser, shown after the next presented frame
    bool folder_choice_pending = false;
    bool folder_choice_replace = false;  // the chosen folder replaces the roots

    ui::System_Appearance system_appearance = ui::System_Appearance::Unknown;

    // the dialogs
    bool settings_open = false;
    Settings_Tab settings_tab = Settings_Tab::Folders;
    bool about_after_settings = false;  // open About once the settings dialog has closed
    // The settings dialog's selection indices, each copied from its setting before the
    // control is built.
    int64_t settings_tab_choice = 0;
    int64_t appearance_choice = 0;  // System, Light, Dark
    int64_t stale_choice = 3;       // the index of stale_hours in stale_hours_choices
    int64_t date_choice = 0;
    int64_t value_colors_choice = 0;
    int64_t motion_choice = 2;
    int64_t board_width_choice = 1;  // Narrow, Normal, Wide, Fit
    bool update_check_choice = true;  // the opposite of update_check_disabled
    // The Folders page's tasks folder field and what the user asked there, applied after the
    // build once the program's own writes are done (tasks_folder_apply, discovery_roots_apply).
    std::string tasks_folder_draft;       // the field
    bool tasks_folder_draft_set = false;  // the field was filled from the tasks folder once
    bool tasks_folder_pending = false;    // the user asked to apply the draft
    std::string tasks_folder_error;       // why the last draft was refused; shown under the field
    std::optional<int64_t> root_remove;   // a discovery root the user asked to remove
    about::State about;
    whats_new::State whats_new;
    bool shortcut_sheet_open = false;

    // the desktop's file manager, set by the windowed run, and what it could not show, which
    // the openers' threads report after the reveal returned
    Reveal_Path reveal_path = nullptr;
    void* reveal_user = nullptr;
    std::shared_ptr<native::Open_Failures> open_failures = std::make_shared<native::Open_Failures>();
};

// The shell's keys of the settings file (the menu bar's hiding; the stale choice follows the
// stored hours), read and written.
void shell_settings_read(Shell_State& shell, const Session_Settings& settings);
void shell_settings_write(const Shell_State& shell, Session_Settings* settings);

}  // namespace varnel
