// varnel/shell/menu_commands.cpp: the menu table and the runner of queued menu commands. The
// commands whose dialogs, views and task operations are not built yet only ask for another
// build; their effects join here as those arrive.
#include "varnel/shell/menu_commands.h"

#include <cmath>

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/shell/preferences.h"
#include "varnel/skills/skills.h"

namespace varnel {

using C = Menu_Command;

constexpr Menu_Entry menu_rows[] = {
    {"Varnel", "About Varnel", C::About},
    {"Varnel", "Settings…", C::Settings, true},
    {"Varnel", "Quit", C::Quit, true, true},
    {"File", "Open Project…", C::Open_Project},
    {"File", "Choose Folder…", C::Choose_Folder},
    {"File", "Open Task's Folder", C::Reveal_Task, true},
    {"File", "Copy Task Path", C::Copy_Task_Path},
    {"Edit", "Copy Task", C::Copy_Task},
    {"Edit", "Copy Full Task", C::Copy_Full_Task},
    {"Edit", "Find…", C::Find, true},
    {"Edit", "Copy Start Command", C::Copy_Start_Command, true},
    {"Edit", "Copy Prompt", C::Copy_Prompt},
    {"Edit", "Select All Tasks", C::Select_All_Tasks},
    {"View", "Home", C::View_Home},
    {"View", "List", C::View_List},
    {"View", "Kanban", C::View_Board},
    {"View", "Plan", C::View_Plan},
    {"View", "Timeline", C::View_Timeline},
    {"View", "Zoom In", C::Zoom_In, true},
    {"View", "Zoom Out", C::Zoom_Out},
    {"View", "Actual Size", C::Zoom_Reset},
    {"View", "Collapse Column", C::Collapse_Column, true},
    {"View", "Expand All Columns", C::Expand_Columns},
    {"View", "Group Kanban by Readiness", C::Group_Readiness},
    {"View", "Filter Tasks", C::Filter_Tasks, true},
    {"View", "Clear Filter", C::Clear_Filter},
    {"View", "Sort by Board Order", C::Sort_Board_Order, true},
    {"View", "Sort by ID", C::Sort_ID},
    {"View", "Sort by Hardness", C::Sort_Hardness},
    {"View", "Sort by Created Date", C::Sort_Created},
    {"View", "Sort by Started Date", C::Sort_Started},
    {"View", "Sort by Area", C::Sort_Area},
    {"View", "Reverse Sort Order", C::Sort_Reverse},
    {"View", "Menu Bar", C::Menu_Bar, true, false, true},
    {"Go", "Tasks", C::Go_Tasks},
    {"Go", "Preview", C::Go_Preview},
    {"Go", "Task Tab", C::Show_Task, true},
    {"Go", "Reference Tab", C::Show_Reference},
    {"Go", "Pick for Me", C::Pick_Task, true},
    {"Task", "Move to Proposed", C::Move_Proposed},
    {"Task", "Move to Ready", C::Move_Ready},
    {"Task", "Move to In Progress", C::Move_In_Progress},
    {"Task", "Move to Done", C::Move_Done},
    {"Task", "Move to Canceled…", C::Move_Canceled},
    {"Task", "Clear Running", C::Clear_Running, true},
    {"Task", "Archive", C::Archive_Task, true},
    {"Task", "Archive Closed Tasks…", C::Archive_Closed},
    {"Help", "Get the Varnel Skills…", C::Get_Skills},
    {"Help", "Keyboard Shortcuts", C::Shortcut_Sheet, true},
};
static_assert(std::size(menu_rows) == size_t(menu_command_count));

std::span<const Menu_Entry> menu_table() { return menu_rows; }

// The zoom steps of the menu: a tenth up or down on the grid of tenths, within 0.7..2.0,
// then to hundredths, in 32-bit floats with halves away from zero.
static void zoom_set(ui::Context* ctx, float zoom) {
    if (!ctx || zoom == ctx->zoom) return;
    ctx->zoom = zoom;
    ctx->zoom_changed = true;
    ctx->zoom_pending = true;
}

static void run(ui::Context* ctx, App_State& app, Menu_Command command) {
    switch (command) {
        case C::Choose_Folder:
            app.shell.folder_choice_pending = true;
            app.shell.folder_choice_replace = false;
            break;
        case C::Zoom_In:
            if (ctx) zoom_set(ctx, ui::zoom_step(ctx->zoom, 1));
            break;
        case C::Zoom_Out:
            if (ctx) zoom_set(ctx, ui::zoom_step(ctx->zoom, -1));
            break;
        case C::Zoom_Reset:
            if (ctx && ctx->zoom > 0 && ctx->zoom != 1.0f) zoom_set(ctx, 1.0f);
            break;
        case C::Menu_Bar:
            app.shell.menu_bar.hidden = !app.shell.menu_bar.hidden;
            preferences_save(app);
            break;
        case C::Get_Skills:
            skills_open(app);
            break;
        case C::Quit:
            app.shell.quit_requested = true;
            if (ctx) ctx->frame_requested = true;
            break;
        default:
            // ... the dialogs, views and task operations of the other commands.
            break;
    }
}

void menu_commands_apply(ui::Context* ctx, App_State& app) {
    if (app.shell.menu_pending.empty()) return;
    // Taken out first: a command may queue another, which then waits for the next pass.
    std::vector<Menu_Command> pending = std::move(app.shell.menu_pending);
    app.shell.menu_pending.clear();
    for (Menu_Command command : pending) {
        if (int32_t(command) < 0 || int32_t(command) >= menu_command_count) continue;
        run(ctx, app, command);
        app.shell.rebuild = true;
    }
}

}  // namespace varnel
