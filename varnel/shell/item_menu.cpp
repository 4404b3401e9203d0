// varnel/shell/item_menu.cpp: the item menu's rows, its size and what each row does.
#include "varnel/shell/item_menu.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "ui/context.h"
#include "ui/context_menu.h"
#include "varnel/app_state.h"
#include "varnel/store/archive.h"
#include "varnel/store/handoff.h"
#include "varnel/store/selection.h"
#include "varnel/store/task_write.h"
#include "varnel/views/board.h"
#include "varnel/views/multi_selection.h"
#include "varnel/views/path_reveal.h"
#include "varnel/views/select.h"
#include "varnel/views/store_requests.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

// Builds the popup menu of one project or task and carries out the row that is chosen. On each
// build, item_find settles which snapshot entry the menu is for, rows_of counts its rows to size
// the popup, and task_rows or the project branch makes them. The count and the making are separate
// code and must follow the same conditions, or the popup's height no longer fits its rows. What
// lasts between builds is in item_menu and item_menu_seen; an Item points into the snapshot and
// serves one build.
constexpr int64_t menu_width = 220, row_height = 30, menu_padding = 8;

constexpr std::string_view hardness_words[] = {"easy", "medium", "hard"};

struct Handoff_Row {
    std::string_view key;
    Handoff_Kind kind;
    std::string_view one;
    const char* many;  // with the number of tasks
};
// rows_of counts these four entries inside its constants 6 and 7, so a new entry means raising
// both. Each `many` text takes exactly one long long.
constexpr Handoff_Row handoff_rows[] = {
    {"copy-task", Handoff_Kind::Task_List, "Copy task", "Copy %lld tasks"},
    {"copy-start-command", Handoff_Kind::Start_Command, "Copy start command", "Copy %lld start commands"},
    {"copy-prompt", Handoff_Kind::Prompt, "Copy prompt", "Copy prompt for %lld tasks"},
    {"copy-full-task", Handoff_Kind::Full_Task, "Copy full task", "Copy %lld full tasks"},
};

// The menu's item as found in this build.
struct Item {
    const Project* project = nullptr;
    const Task* task = nullptr;  // the Task kind's task
    int64_t task_index = -1;
    std::string_view path;       // empty: the item is gone
};

// Finds the item: by the view's index when the menu was just opened, then by the path it
// had, so that a reload that reorders the list while the menu is open keeps it on the same
// file (and closes it when the file is gone).
Item item_find(App_State& app) {
    Item_Menu& menu = app.shell.item_menu;
    Item_Menu_Seen& seen = app.shell.item_menu_seen;
    const Snapshot& snapshot = app.store.snapshot;
    // The remembered path counts only while kind and index are those of the last build; a menu
    // opened on another entry is looked up by its index instead.
    const bool known = !seen.path.empty() && seen.kind == menu.kind && seen.index == menu.index;
    Item item;
    if (menu.kind == Item_Menu_Kind::Project) {
        if (known) {
            // Stays -1 when no project has the path any more. If the file moved from place 3 to 5,
            // the index becomes 5 and is remembered below, so the next build still recognises the
            // item.
            menu.index = -1;
            for (size_t i = 0; i < snapshot.projects.size(); i++)
                if (snapshot.projects[i].path == seen.path) menu.index = int64_t(i);
        }
        item.project = snapshot_project(snapshot, menu.index);
        if (item.project) item.path = item.project->path;
    } else {
        // A task is looked for among the selected project's tasks only.
        item.project = selected_project_of(app.store);
        if (item.project && known) {
            menu.index = -1;
            for (size_t i = 0; i < item.project->tasks.size(); i++)
                if (item.project->tasks[i].path == seen.path) menu.index = int64_t(i);
        }
        item.task = item.project ? project_task(*item.project, menu.index) : nullptr;
        if (item.task) {
            item.task_index = menu.index;
            item.path = item.task->path;
        }
    }
    // The path is copied, because item.path views the snapshot's text and the next build may have
    // a new snapshot.
    seen = {std::string(item.path), menu.kind, menu.index};
    return item;
}

// Order and duplicates are kept, so rows_of and task_rows see the same list.
std::vector<std::string_view> statuses_of(const Project& project) {
    if (project.statuses.empty()) return {std::begin(default_statuses), std::end(default_statuses)};
    return {project.statuses.begin(), project.statuses.end()};
}

// Either field is enough: a task with only a branch also gets the "Clear running" row.
bool has_running_mark(const Task& task) { return !task.fields.running.empty() || !task.fields.branch.empty(); }

int64_t rows_of(const Item& item) {
    if (item.path.empty()) return 0;
    // A project has "Copy path" and "Open containing folder".
    if (!item.task) return 2;
    const Task& task = *item.task;
    int64_t rows = task.is_goal ? 1 : 0;
    // Four hand-off rows, the path, the folder and "Archive"; a closed task gets no status,
    // hardness or clearing rows.
    if (status_is_closed(task.fields.status)) return rows + 7;
    rows += 6;
    for (std::string_view s : statuses_of(*item.project)) rows += s != task.fields.status;
    for (std::string_view h : hardness_words) rows += h != task.fields.hardness;
    // An open task marked medium, with four distinct statuses including its own and no running
    // mark, has 6 + 3 + 2 = 11 rows, so the menu is 30 * 11 + 8 = 338 high. A task with no
    // hardness gets all three hardness rows.
    return rows + has_running_mark(task);
}

// The tasks the hand-off rows copy: the multi-selection when the task is part of it.
std::vector<int64_t> handoff_targets(const App_State& app, int64_t task) {
    const std::vector<int64_t>& selection = app.store.selection;
    const bool in_selection = std::find(selection.begin(), selection.end(), task) != selection.end();
    if (!app.shell.item_menu.single && selection.size() >= 2 && in_selection) return selection_tasks(app);
    return {task};
}

// Each row changes one thing, and its caller passes the other values empty or false.
void edit_queue(App_State& app, const Task& task, std::string_view status, std::string_view hardness, bool clear) {
    Task_Edit edit;
    edit.path = task.path;
    edit.status = std::string(status);
    edit.hardness = std::string(hardness);
    edit.clear_running = clear;
    task_edit_queue(app, edit);
}

// The task rows; true when one was chosen.
bool task_rows(ui::Context* ctx, App_State& app, ui::Context_Menu* menu, const Item& item) {
    const Task& task = *item.task;
    if (task.is_goal && ui::context_menu_item(menu, "open-goal", "Open goal")) {
        const int64_t project = app.store.selected_project;
        goal_set(app, task.fields.id);
        // Cleared before the restore, so that neither project_task_restore nor select_task finds
        // the index selected before the goal was opened.
        app.store.selected_task = -1;
        select_task(app, project_task_restore(app, project));
        return true;
    }
    // Worked out once for both label and action, so the number shown is the number handed over:
    // three targets read "Copy 3 tasks", one reads "Copy task".
    const std::vector<int64_t> targets = handoff_targets(app, item.task_index);
    for (const Handoff_Row& row : handoff_rows) {
        const std::string_view label =
            targets.size() > 1 ? std::string_view(ui::frame_format(ctx, row.many, (long long)targets.size())) : row.one;
        if (ui::context_menu_item(menu, row.key, label)) {
            handoff_copy(app, clipboard_hook(*ctx), targets, row.kind);
            return true;
        }
    }
    if (ui::context_menu_item(menu, "copy-path", "Copy path")) {
        path_copy_absolute(ctx, app, item.path);
        return true;
    }
    if (ui::context_menu_item(menu, "reveal", "Open containing folder")) {
        path_reveal(app, item.path);
        return true;
    }
    if (status_is_closed(task.fields.status)) {
        // Returns either way, which keeps the rows below for open tasks.
        if (!ui::context_menu_item(menu, "archive", "Archive")) return false;
        task_archive_request(app, app.store.selected_project, item.task_index);
        return true;
    }
    for (std::string_view status : statuses_of(*item.project)) {
        if (status == task.fields.status) continue;
        // A status listed twice in "tasks.json" gives two rows; the menu makes their keys unique.
        const std::string_view key = ui::frame_format(ctx, "status-%.*s", int(status.size()), status.data());
        const std::string label = "Move to " + status_name(status);
        // The label string ends with this pass of the loop, so the menu is given a copy made for
        // the frame.
        if (!ui::context_menu_item(menu, key, ui::frame_copy(ctx, label))) continue;
        // The prompt asks for the reason and writes the move itself.
        if (status == "canceled") cancel_prompt_open(app, task);
        else edit_queue(app, task, status, {}, false);
        return true;
    }
    for (std::string_view hardness : hardness_words) {
        if (hardness == task.fields.hardness) continue;
        const std::string_view key = ui::frame_format(ctx, "hardness-%.*s", int(hardness.size()), hardness.data());
        const std::string_view label = ui::frame_format(ctx, "Mark %.*s", int(hardness.size()), hardness.data());
        if (!ui::context_menu_item(menu, key, label)) continue;
        edit_queue(app, task, {}, hardness, false);
        return true;
    }
    if (has_running_mark(task) && ui::context_menu_item(menu, "clear-running", "Clear running")) {
        edit_queue(app, task, {}, {}, true);
        return true;
    }
    // No row was chosen, so build_item_menu leaves the menu open.
    return false;
}

}  // namespace

void path_copy_absolute(ui::Context* ctx, App_State& app, std::string_view path) {
    // Without a clipboard nothing happens, and the status message stays too.
    if (!ctx || !ctx->clipboard_set) return;
    ctx->clipboard_set(ctx->clipboard_user_data, base::path_absolute(path));
    app.shell.status_message.clear();
}

void build_item_menu(ui::Context* ctx, App_State& app) {
    Item_Menu& state = app.shell.item_menu;
    // Forgetting the path while closed matters when the menu is next opened at the same index: the
    // old path would otherwise pull it to wherever the earlier file has moved.
    if (!state.open) app.shell.item_menu_seen = {};
    const Item item = state.open ? item_find(app) : Item{};
    const int64_t rows = rows_of(item);
    const ui::Context_Menu_Result result = ui::context_menu_make(
        ctx, "item-menu", state.at.x, state.at.y, state.open && !item.path.empty(), {menu_width, row_height * rows + menu_padding});
    // An item that is gone closes the menu just as a dismissal does.
    if (result.dismissed || item.path.empty()) state.open = false;
    // The second test stops a menu dismissed in this very build from acting on a row.
    if (!result.menu || !state.open) return;
    bool chosen = false;
    if (item.task) {
        chosen = task_rows(ctx, app, result.menu, item);
    } else if (ui::context_menu_item(result.menu, "copy-path", "Copy path")) {
        path_copy_absolute(ctx, app, item.path);
        chosen = true;
    } else if (ui::context_menu_item(result.menu, "reveal", "Open containing folder")) {
        path_reveal(app, item.path);
        chosen = true;
    }
    if (chosen) {
        state.open = false;
        // The popup was already made as open in this build, so another one is asked for to show it
        // closed and the row's effect.
        app.shell.rebuild = true;
    }
}

}  // namespace varnel
