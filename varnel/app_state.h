// varnel/app_state.h: the application's whole state between frames - the discovered projects
// and their links, the roots and tasks folder, the selection, the state of every view, pane,
// dialog and palette, the queued edits and archive moves, the loaded settings. Exactly one
// instance exists for the run; main creates it, every frame borrows it, and it is torn down
// in a fixed order at the end. Other records point into it, so it never moves: it can be
// neither copied nor moved. Fields of parts that are not built yet join when they land.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_bar/menu_bar.h"
#include "ui/geometry.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "update/update.h"
#include "varnel/store/archive.h"
#include "varnel/views/board.h"
#include "varnel/store/connections.h"
#include "varnel/overview/dashboard.h"
#include "varnel/store/discovery.h"
#include "varnel/store/filter.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/views/moves.h"
#include "varnel/shell/project_memory.h"
#include "varnel/views/reader.h"
#include "varnel/views/reference.h"
#include "varnel/store/search.h"
#include "varnel/shell/settings_values.h"
#include "varnel/skills/skills.h"
#include "varnel/store/task.h"
#include "varnel/store/task_write.h"
#include "varnel/overview/timeline.h"
#include "varnel/views/view.h"

namespace varnel {

// Which pane has the keyboard.
enum class Focus_Pane : int64_t { None = 0, Tasks = 1, Preview = 2 };
// The settings dialog's page.
enum class Settings_Tab : int64_t { Folders = 0, Appearance = 1, General = 2 };

// Opens a path's folder in the desktop's file manager.
using Reveal_Path = bool (*)(void* user, std::string_view path);

constexpr int64_t task_pane_width_default = 420;
constexpr int64_t stale_hours_default = 4;
constexpr size_t title_holes_max = 14;

struct App_State {
    App_State() = default;
    App_State(const App_State&) = delete;
    App_State& operator=(const App_State&) = delete;
    App_State(App_State&&) = delete;
    App_State& operator=(App_State&&) = delete;

    // what discovery found, replaced as a whole on reload, and the links between its tasks
    Snapshot snapshot;
    Connections connections;
    Task_Reuse task_reuse;  // the tasks the next discovery may take over unread

    // what discovery looks at, in the user's order; paths as the user gave them
    std::vector<Discovery_Root> discovery_roots;
    bool folder_choice_pending = false;  // show the folder chooser after the next presented frame
    bool folder_choice_replace = false;  // the chosen folder replaces the roots
    std::optional<int64_t> root_remove;  // a root the user asked to remove, applied after the build
    std::string tasks_folder;            // cleaned and relative; empty means "docs/tasks"
    std::string tasks_folder_draft;      // the settings dialog's field
    bool tasks_folder_pending = false;   // the user asked to apply the draft
    std::string tasks_folder_error;      // shown under the field

    // the selection
    int64_t selected_project = -1;  // into snapshot.projects; -1: none
    int64_t selected_task = 0;      // into the selected project's tasks; -1: none

    Task_Search search;

    // the views
    View_Mode view_mode = View_Mode::Home;
    bool scene_pending = false;  // a view switch slide is to start
    View_Mode scene_from = View_Mode::List;
    int64_t scene_slide = 0;     // 8, -8 or 0 logical pixels
    bool pick_rolled = false;    // pick for me chose a task; the dice button rolls
    uint64_t preview_shown = 0;  // hash of the task the preview last showed
    Moves moves;
    Board board;

    // changes queued during a build and applied after it, in the same frame
    std::vector<Task_Edit> edits;
    Cancel_Prompt cancel_prompt;
    std::vector<std::string> archives;  // task paths to archive
    Archive_Prompt archive_prompt;
    Date_Cache today_cache;             // today's date for the archive prompt and the Home line

    std::vector<std::string> recent_projects;  // most recently selected first
    ui::Appearance_Preferences appearance{.follow_system = true,
                                          .manual_appearance = ui::System_Appearance::Light,
                                          .light_palette = "light",
                                          .dark_palette = "dark"};
    ui::System_Appearance system_appearance = ui::System_Appearance::Unknown;
    bool settings_open = false;
    Settings_Tab settings_tab = Settings_Tab::Folders;
    bool about_after_settings = false;  // open About once the settings dialog has closed
    bool quit_requested = false;
    std::string restored_project;  // the project to select at start, from the settings
    std::string restored_task;     // its task's label
    std::vector<Project_Task_Selection> project_tasks;  // what is remembered per project

    int64_t task_pane_width = task_pane_width_default;
    int64_t task_pane_grab = 0;  // pointer offset while the divider is dragged
    double preview_restore_y = 0;
    bool preview_restore_pending = false;
    bool preview_focus_pending = true;
    bool rebuild = false;  // state changed during the build: build once more in this frame
    Focus_Pane focus_pane = Focus_Pane::None;
    bool reveal_selection = false;  // scroll the selected task into view on the next build
    uint64_t preview_pane = 0;      // element id of the preview pane in the last build
    bool shortcut_sheet_open = false;

    // the window's placement, saved with the settings after a delay
    Window_Placement window_placement;
    bool has_placement = false;
    bool placement_pending = false;
    int64_t placement_changed = 0;  // monotonic ns

    std::string preferences_path;  // the settings file; empty: settings are neither read nor written
    uint64_t watch_signature = 0;  // the folder watch signature that belongs to `snapshot`
    Reader reader;                 // the selected task's parsed body
    float zoom = 0;                // as stored in the settings; 0: never set
    Reference reference;
    Preview_Tab preview_tab = Preview_Tab::Task;
    std::string status_message;    // the one-line status; empty: none
    Reveal_Path reveal_path = nullptr;
    ui::Rect title_holes[title_holes_max] = {};  // title bar controls, not window-drag area
    void* reveal_user = nullptr;
    Home home;

    // settings
    int64_t stale_hours = stale_hours_default;  // hours after which a running task is stale
    int64_t stale_choice = 3;                   // its index in stale_hours_choices
    Date_Format date_format = Date_Format::European;
    ui::Motion_Mode motion_mode = ui::Motion_Mode::Normal;
    int64_t date_choice = 0;
    Value_Colors value_colors = Value_Colors::Off;
    int64_t value_colors_choice = 0;
    bool value_colors_match = false;
    Filter_Row filter_row;

    // the multi-selection: task indexes of the selected project, in selection order
    std::vector<int64_t> selection;
    int64_t selection_anchor = 0;

    bool update_check_disabled = false;
    std::string last_seen_version;

    // the shell: the menus, the timeline's range, the update check and the skills installer
    menu_bar::State menu_bar;
    std::vector<Menu_Command> menu_pending;  // queued by the menus, run after the build
    Timeline_Range timeline;
    update::State update;
    Skills_State skills;
};

// Replaces the one-line status with a copy of the text.
void set_status(App_State& app, std::string_view text);

// Writes the settings file from the state; failures are silent.
void preferences_save(App_State& app);

// Frees the views' part of the state: the readers, the reference, the board's dialog, the
// queued edits and archives, and the archive and cancel prompts.
void app_views_destroy(App_State& app);

// Tears the whole state down in its fixed order (the readers before the snapshot, the
// connections before the snapshot); the record is left empty and may be torn down again.
void app_state_destroy(App_State& app);

}  // namespace varnel
