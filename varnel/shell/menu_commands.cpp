// varnel/shell/menu_commands.cpp: the menu table, the shortcut beside each row and the runner
// of queued menu commands.
#include "varnel/shell/menu_commands.h"

#include <cmath>

#include "base/format.h"
#include "base/utf8.h"
#include "ui/context.h"
#include "ui/overlay.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/shell/dialogs.h"
#include "varnel/shell/item_menu.h"
#include "varnel/shell/shortcut_handlers.h"
#include "varnel/skills/skills.h"
#include "varnel/store/archive.h"
#include "varnel/store/filter.h"
#include "varnel/store/handoff.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/dialog_rivals.h"
#include "varnel/views/multi_selection.h"
#include "varnel/views/pick_view.h"
#include "varnel/store/selection.h"
#include "varnel/store/task_write.h"
#include "varnel/views/board.h"
#include "varnel/views/path_reveal.h"
#include "varnel/views/store_requests.h"
#include "varnel/views/view.h"

namespace varnel {

using C = Menu_Command;

// Holds the rows both menus are made from, maps commands to their shortcuts and carries out the
// commands the menus queue. A chosen row leaves its command in the shell's pending list;
// menu_commands_apply later takes that list and passes each valid command to run, which changes
// the application state or hands the work to a store or view procedure. The shortcut half is
// separate and changes nothing: a command leads to a shortcut id, then to that shortcut's first
// chord, then to a label or a native key equivalent. Rows stand in display order, not in the order
// of Menu_Command.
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
// A new command needs an enumerator before Quit, a raised menu_command_count and a row in this
// table. The check compares only the number of rows, so which command each row carries is up to
// whoever edits the table.
static_assert(std::size(menu_rows) == size_t(menu_command_count));

// The span refers to the constant table itself, so it stays valid for the whole run and callers
// need no copy.
std::span<const Menu_Entry> menu_table() { return menu_rows; }

using I = Shortcut_Id;

struct Command_Shortcut {
    Menu_Command command;
    Shortcut_Id shortcut;
};
// Only commands with a shortcut are listed, and a command left out simply shows none. The two
// enums do not always share a name: Select_All_Tasks pairs with Select_All, and Filter_Tasks with
// Filter_Row.
constexpr Command_Shortcut command_shortcuts[] = {
    {C::Settings, I::Settings},         {C::Open_Project, I::Open_Project},
    {C::Copy_Task, I::Copy_Task},       {C::Copy_Full_Task, I::Copy_Full_Task},
    {C::Find, I::Find},                 {C::View_List, I::View_List},
    {C::View_Board, I::View_Board},     {C::Zoom_In, I::Zoom_In},
    {C::Zoom_Out, I::Zoom_Out},         {C::Zoom_Reset, I::Zoom_Reset},
    {C::View_Home, I::View_Home},       {C::Pick_Task, I::Pick_Task},
    {C::Copy_Start_Command, I::Copy_Start_Command}, {C::Copy_Prompt, I::Copy_Prompt},
    {C::Select_All_Tasks, I::Select_All}, {C::Show_Task, I::Show_Task},
    {C::Show_Reference, I::Show_Reference}, {C::Shortcut_Sheet, I::Shortcut_Sheet},
    {C::View_Plan, I::View_Plan},       {C::Group_Readiness, I::Group_Readiness},
    {C::View_Timeline, I::View_Timeline}, {C::Filter_Tasks, I::Filter_Row},
};

Shortcut_Id menu_command_shortcut(Menu_Command command) {
    // A linear search in which the first match wins, so a second row for the same command would
    // have no effect.
    for (const Command_Shortcut& row : command_shortcuts)
        if (row.command == command) return row.shortcut;
    return I::None;
}

namespace {

// The first chord of the command's shortcut row; false when it has none.
bool command_chord(Menu_Command command, ui::Key_Chord* chord) {
    const Shortcut_Id id = menu_command_shortcut(command);
    if (id == I::None) return false;
    // A shortcut may have several chords, and the menus show just the first one. On every false
    // return the caller's chord is left unset, so callers must leave before reading it.
    const std::vector<ui::Key_Chord> chords = shortcut_chords(shortcut_entry(id).chords);
    if (chords.empty()) return false;
    *chord = chords.front();
    return true;
}

// The modifiers must equal Shift exactly. Slash with Shift and another modifier is not a question
// mark here and goes through the ordinary naming.
bool is_question_mark(const ui::Key_Chord& chord) {
    return chord.key == ui::Key::Slash && chord.modifiers == ui::Modifiers{ui::Modifier::Shift};
}

}  // namespace

std::string menu_command_shortcut_text(Menu_Command command) {
    ui::Key_Chord chord;
    if (!command_chord(command, &chord)) return {};
    if (is_question_mark(chord)) return "?";
    return ui::shortcut_label(chord.key, chord.modifiers);
}

Menu_Key_Equivalent menu_command_key_equivalent(Menu_Command command) {
    ui::Key_Chord chord;
    if (!command_chord(command, &chord)) return {};
    // Shift stays in the modifiers although the text is already the shifted character.
    if (is_question_mark(chord)) return {"?", chord.modifiers};
    const std::string_view name = ui::key_display_name(chord.key);
    // The size counts bytes, so a key whose name is a word, or one character of several UTF-8
    // bytes, gets no native equivalent. Its row can still show a label, because
    // menu_command_shortcut_text has no such limit.
    if (name.size() != 1) return {};
    return {base::ascii_to_lower(name), chord.modifiers};
}

namespace {

void zoom_set(ui::Context* ctx, float zoom) {
    // An unchanged zoom returns before the flags are raised, so a step that yields the same value
    // causes no zoom work.
    if (!ctx || zoom == ctx->zoom) return;
    ctx->zoom = zoom;
    ctx->zoom_changed = true;
    ctx->zoom_pending = true;
}

// The menu's own popup is no overlay that would keep Show Task and Show Reference from acting.
bool overlay_open_besides_menus(ui::Context* ctx) {
    for (const ui::Overlay_Layer& layer : ctx->overlays) {
        // A layer whose element cannot be found counts as an open overlay, so in doubt the tab
        // commands do not act. The cast relies on every layer id naming an Overlay element.
        const ui::Element* e = ui::context_element(ctx, layer.id);
        if (!e || !static_cast<const ui::Overlay*>(e)->context_menu) return true;
    }
    return false;
}

// The selected task, or none with "No task selected" on the status line.
const Task* task_needed(App_State& app) {
    const Task* task = snapshot_task(app.store.snapshot, app.store.selected_project, app.store.selected_task);
    if (!task) set_status(app, "No task selected");
    return task;
}

// Moves the selected task to another status in three steps: leave if it is already there, make
// sure the project has that column, then open the cancel prompt or queue an edit. For example,
// moving to "done" in a project whose statuses are just "ready" and "in-progress" queues nothing
// and names the absent column on the status line.
void task_move(App_State& app, std::string_view target) {
    const Task* task = task_needed(app);
    if (!task || task->fields.status == target) return;
    // The index is used without a check of its own because task_needed has just found a task
    // through the same selected_project. Keep this line after that test.
    const Project& project = app.store.snapshot.projects[size_t(app.store.selected_project)];
    bool listed = false;
    // A project with no statuses of its own is checked against the default ones.
    if (project.statuses.empty()) {
        for (std::string_view s : default_statuses) listed = listed || s == target;
    } else {
        for (const std::string& s : project.statuses) listed = listed || s == target;
    }
    if (!listed) {
        const std::string name = status_name(target);
        set_status(app, base::format("%s has no %s column", project.name.c_str(), name.c_str()));
        return;
    }
    // This comes after the column check, so a project without a canceled column gets the status
    // message and not a prompt.
    if (target == "canceled") {
        // The cancel prompt asks for the reason and writes the move itself.
        cancel_prompt_open(app, *task);
        return;
    }
    // Only the path and the new status are filled in; the other fields keep their defaults. The
    // edit is queued, so the task in the snapshot is not changed here.
    Task_Edit edit;
    edit.path = task->path;
    edit.status = std::string(target);
    task_edit_queue(app, edit);
}

void view_command(App_State& app, View_Mode mode) {
    // The list is refocused only when view_mode_set answers false.
    if (!view_mode_set(app, mode)) list_refocus(app);
}

// Serves two kinds of command. With reverse false it sets the new sort and keeps the direction;
// with reverse true it ignores the sort argument, keeps the current sort and flips the direction.
// From Created descending, Sort by ID gives ID descending, while Reverse Sort Order gives Created
// ascending.
void sort_set(App_State& app, int64_t sort, bool reverse) {
    const Project* project = snapshot_project(app.store.snapshot, app.store.selected_project);
    if (!project) return;
    const Project_Sort current = project_task_sort(app, project->name);
    task_sort_set(app, reverse ? int64_t(current.sort) : sort, reverse ? !current.descending : current.descending);
}

// The settings, hand-off, zoom, pick and tab commands do nothing when ctx is null, while Quit
// still records its request.
void run(ui::Context* ctx, App_State& app, Menu_Command command) {
    switch (command) {
        case C::About:
            overlay_rivals_close(app, Overlay_Opener::About);
            app.shell.about.open = true;
            // The licenses and copied marks are reset so that the dialog does not open with what
            // was left from its last use.
            app.shell.about.licenses = false;
            app.shell.about.copied = false;
            break;
        case C::Settings:
            if (ctx) shortcut_settings(ctx, app);
            break;
        case C::Open_Project: picker_open(app); break;
        case C::Choose_Folder:
            // Only records the request; no chooser is opened while the queue is being run.
            app.shell.folder_choice_pending = true;
            app.shell.folder_choice_replace = false;
            break;
        case C::Reveal_Task:
            if (const Task* task = task_needed(app)) path_reveal(app, task->path);
            break;
        case C::Copy_Task_Path:
            if (const Task* task = task_needed(app)) path_copy_absolute(ctx, app, task->path);
            break;
        case C::Copy_Task:
        case C::Copy_Full_Task:
        case C::Copy_Start_Command:
        case C::Copy_Prompt: {
            // Start_Command is the fallback of this chain, so a copy command added to the labels
            // above needs its own test here or it would copy the start command. These copies take
            // the tasks of selection_tasks, unlike Copy_Task_Path, which takes the one selected
            // task.
            const Handoff_Kind kind = command == C::Copy_Task        ? Handoff_Kind::Task_List
                                      : command == C::Copy_Full_Task ? Handoff_Kind::Full_Task
                                      : command == C::Copy_Prompt    ? Handoff_Kind::Prompt
                                                                     : Handoff_Kind::Start_Command;
            if (ctx) handoff_copy(app, clipboard_hook(*ctx), selection_tasks(app), kind);
            break;
        }
        case C::Find: search_open(app); break;
        case C::View_List: view_command(app, View_Mode::List); break;
        case C::View_Board: view_command(app, View_Mode::Board); break;
        case C::View_Home: view_command(app, View_Mode::Home); break;
        case C::View_Plan: view_command(app, View_Mode::Plan); break;
        case C::View_Timeline: view_command(app, View_Mode::Timeline); break;
        case C::Go_Tasks: list_refocus(app); break;
        case C::Go_Preview:
            // The reference gets the focus only when it has a path and its tab is the one showing;
            // in any other case the focus goes to the preview.
            if (!app.views.reference.path.empty() && app.views.preview_tab == Preview_Tab::Reference)
                app.views.reference.focus_pending = true;
            else
                app.views.preview_focus_pending = true;
            break;
        case C::Zoom_In:
            if (ctx) zoom_set(ctx, ui::zoom_step(ctx->zoom, 1));
            break;
        case C::Zoom_Out:
            if (ctx) zoom_set(ctx, ui::zoom_step(ctx->zoom, -1));
            break;
        case C::Zoom_Reset:
            // A zoom of 0 or less is left alone. A zoom of 1.25 becomes 1.0, and one already at
            // 1.0 raises no flags.
            if (ctx && ctx->zoom > 0 && ctx->zoom != 1.0f) zoom_set(ctx, 1.0f);
            break;
        case C::Move_Proposed: task_move(app, "proposed"); break;
        case C::Move_Ready: task_move(app, "ready"); break;
        case C::Move_In_Progress: task_move(app, "in-progress"); break;
        case C::Move_Done: task_move(app, "done"); break;
        case C::Move_Canceled: task_move(app, "canceled"); break;
        case C::Clear_Running:
            // Either a running mark or a branch is enough to queue the edit. With both empty
            // nothing is written.
            if (const Task* task = task_needed(app); task && (!task->fields.running.empty() || !task->fields.branch.empty())) {
                Task_Edit edit;
                edit.path = task->path;
                edit.clear_running = true;
                task_edit_queue(app, edit);
            }
            break;
        case C::Archive_Task:
            if (task_needed(app)) task_archive_request(app, app.store.selected_project, app.store.selected_task);
            break;
        case C::Archive_Closed: archive_prompt_open(app); break;
        case C::Collapse_Column:
            if (const Task* task = task_needed(app)) board_column_fold(app, task->fields.status, true);
            break;
        case C::Expand_Columns:
            if (const Project* project = snapshot_project(app.store.snapshot, app.store.selected_project)) {
                // Unfolds the columns of the selected project only; the folds of other projects
                // stay.
                project_selection(app, project->name)->collapsed.clear();
                preferences_save(app);
            }
            break;
        case C::Filter_Tasks:
            // In Home and Timeline the command leaves the filter row and the saved preferences as
            // they are.
            if (app.views.view_mode != View_Mode::Home && app.views.view_mode != View_Mode::Timeline) {
                app.views.filter_row.open = !app.views.filter_row.open;
                preferences_save(app);
            }
            break;
        case C::Clear_Filter:
            if (snapshot_project(app.store.snapshot, app.store.selected_project)) task_filter_set(app, Task_Filter{});
            break;
        case C::Sort_Board_Order: sort_set(app, int64_t(Task_Sort::Board_Order), false); break;
        case C::Sort_ID: sort_set(app, int64_t(Task_Sort::ID), false); break;
        case C::Sort_Hardness: sort_set(app, int64_t(Task_Sort::Hardness), false); break;
        case C::Sort_Created: sort_set(app, int64_t(Task_Sort::Created), false); break;
        case C::Sort_Started: sort_set(app, int64_t(Task_Sort::Started), false); break;
        case C::Sort_Area: sort_set(app, int64_t(Task_Sort::Area), false); break;
        case C::Sort_Reverse: sort_set(app, 0, true); break;
        case C::Pick_Task:
            if (ctx) pick_for_me(*ctx, app, app.store.pick_random);
            break;
        case C::Select_All_Tasks: selection_select_all(app); break;
        case C::Show_Task:
        case C::Show_Reference:
            if (ctx && !overlay_open_besides_menus(ctx))
                shortcut_show_tab(ctx, app, command == C::Show_Task ? Preview_Tab::Task : Preview_Tab::Reference, false);
            break;
        case C::Shortcut_Sheet:
            // These three are closed first so that the sheet does not open together with one of
            // them.
            app.shell.picker.palette.open = false;
            app.shell.about.open = false;
            app.shell.search_palette.open = false;
            shortcut_sheet_show(app);
            break;
        case C::Group_Readiness:
            board_group_toggle(app);
            // Toggling from another view also switches to the board, whether grouping was turned
            // on or off. It calls view_mode_set directly, so the list is not refocused as
            // view_command might do.
            if (app.views.view_mode != View_Mode::Board) view_mode_set(app, View_Mode::Board);
            break;
        case C::Menu_Bar:
            app.shell.menu_bar.hidden = !app.shell.menu_bar.hidden;
            preferences_save(app);
            break;
        case C::Get_Skills: skills_open(app); break;
        case C::Quit:
            // Quitting is only requested here, so commands queued after it in the same pass still
            // run.
            app.shell.quit_requested = true;
            if (ctx) ctx->frame_requested = true;
            break;
    }
}

}  // namespace

void menu_commands_apply(ui::Context* ctx, App_State& app) {
    if (app.shell.menu_pending.empty()) return;
    // Taken out first: a command may queue another, which then waits for the next pass.
    std::vector<Menu_Command> pending = std::move(app.shell.menu_pending);
    // A moved-from vector has no promised contents, so the clear is what guarantees an empty queue
    // before the first command can add to it.
    app.shell.menu_pending.clear();
    for (Menu_Command command : pending) {
        // Values outside 0 to 48 are skipped and ask for no rebuild.
        if (int32_t(command) < 0 || int32_t(command) >= menu_command_count) continue;
        run(ctx, app, command);
        // Set even when the command found nothing to do, for instance with no task selected, so
        // that a new status line message is built too.
        app.shell.rebuild = true;
    }
}

}  // namespace varnel
