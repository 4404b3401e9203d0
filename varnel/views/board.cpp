// varnel/views/board.cpp: the board's task dialog, its focus requests and moves, and narrowing the
// list to a goal.
#include "varnel/views/board.h"

#include <algorithm>

#include "base/index.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/task_write.h"
#include "varnel/views/reference.h"
#include "varnel/views/select.h"
#include "varnel/views/store_requests.h"

namespace varnel {

// Answers questions about the selected project's board and changes its state, without drawing
// anything. Task dialog and keyboard focus both name a task by its path, since a reload can shift
// indexes, and look it up again in the current snapshot. A focus change is only a request:
// board_focus_request records a place, board_focus_follow re-aims it at the columns of the next
// build, and the element built at that place takes it. Moves check the task against the snapshot
// and then queue edits, or hand over to the cancel prompt. Folding a column and changing the goal
// alter the project's remembered selection and save the preferences.
std::vector<Board_Column> board_readiness_columns(const App_State& app, int64_t project) {
    const Project* found = snapshot_project(app.store.snapshot, project);
    if (!found) return {};
    const Project_Task_Selection* entry = project_selection_find(app, found->name);
    // Static, so that the conditional below has a lasting empty list to refer to when the project
    // has no remembered entry.
    static const std::vector<std::string> none;
    return board_readiness_columns(app.store, project, entry ? entry->collapsed : none, task_view(app, project),
                                   app.views.board.group == Board_Group::Readiness);
}

void board_open(App_State& app, const Task& task) {
    board_close(app);
    app.views.board.open_path = task.path;
    markdown_reset(&app.views.board.reader);
    app.shell.rebuild = true;
}

void board_close(App_State& app) {
    // With no dialog open nothing is reset and no rebuild is asked for, so callers may call this
    // freely, as board_open does.
    if (app.views.board.open_path.empty()) return;
    app.views.board.open_path.clear();
    markdown_reset(&app.views.board.reader);
    app.shell.rebuild = true;
}

// Searches the selected project by path on each call, so a task that was removed, or a path that
// belongs to another project, gives null. The pointer refers into the snapshot's task list and
// must not be kept across a reload.
const Task* board_open_task(const App_State& app) {
    const int64_t p = app.store.selected_project;
    if (app.views.board.open_path.empty() || !snapshot_project(app.store.snapshot, p)) return nullptr;
    for (const Task& task : app.store.snapshot.projects[size_t(p)].tasks)
        if (task.path == app.views.board.open_path) return &task;
    return nullptr;
}

// Tries the selected task's card first, then the first card of the first expanded column that has
// one. When neither exists, the earlier request stays as it was.
void board_focus_reset(App_State& app) {
    const int64_t p = app.store.selected_project;
    app.shell.rebuild = true;
    if (!snapshot_project(app.store.snapshot, p)) return;
    const std::vector<Board_Column> columns = board_readiness_columns(app, p);
    Board& board = app.views.board;
    const int64_t selected = app.store.selected_task;
    const std::vector<Task>& tasks = app.store.snapshot.projects[size_t(p)].tasks;
    // The index is checked against both ends because selected_task is -1 when nothing is selected.
    // A closed task goes straight to the fallback below.
    if (selected >= 0 && selected < int64_t(tasks.size()) && !status_is_closed(tasks[size_t(selected)].fields.status))
        for (size_t c = 0; c < columns.size(); c++) {
            if (columns[c].collapsed) continue;
            const auto at = std::find(columns[c].tasks.begin(), columns[c].tasks.end(), selected);
            if (at == columns[c].tasks.end()) continue;
            // Row is the position within the column, not the task index: with columns {4, 7} and
            // {2}, selected task 7 asks for column 0, row 1.
            board_focus_request(board, int64_t(c), int64_t(at - columns[c].tasks.begin()), tasks[size_t(selected)].path);
            return;
        }
    for (size_t c = 0; c < columns.size(); c++)
        if (!columns[c].collapsed && !columns[c].tasks.empty()) {
            board_focus_request(board, int64_t(c), 0, tasks[size_t(columns[c].tasks.front())].path);
            return;
        }
}

void board_focus_request(Board& board, int64_t column, int64_t row, std::string_view path) {
    board.focus_column = column;
    board.focus_row = row;
    board.focus_pending = true;
    // Assigned even when empty: a name left from an earlier request would make board_focus_follow
    // pull this one to the old card.
    board.focus_path = path;
}

// Finds the named card in the new columns, decides whether the focus has to be asked for at all,
// then sets the place. A focus without a card name, such as a header's, is left alone.
void board_focus_follow(Board& board, uint64_t focused_id, const std::vector<Task>& tasks,
                        const std::vector<Board_Column>& columns) {
    if (board.focus_path.empty() || columns.empty()) return;
    int64_t column = -1, row = -1;
    // The break below leaves only the inner loop; the test on column ends the outer one.
    for (size_t c = 0; c < columns.size() && column < 0; c++)
        for (size_t r = 0; r < columns[c].tasks.size(); r++)
            if (tasks[size_t(columns[c].tasks[r])].path == board.focus_path) {
                column = int64_t(c);
                // A folded column builds no cards, so its strip, row -1, stands in for the card.
                row = columns[c].collapsed ? -1 : int64_t(r);
                break;
            }
    if (!board.focus_pending) {
        // Only a card that still holds the focus is followed; in the same column it is the
        // same element and keeps the focus by itself.
        if (board.focus_held == 0 || focused_id != board.focus_held) return;
        // Compares keys rather than indexes, because a column's index can differ from one build to
        // the next while its key still names it.
        if (column >= 0 && columns[size_t(column)].key == board.focus_held_column) return;
        board.focus_pending = true;
    }
    if (column >= 0) {
        board.focus_column = column;
        board.focus_row = row;
        return;
    }
    // The card is gone from the board (archived, removed, filtered out).
    board_focus_keep_place(board, columns);
}

void board_focus_keep_place(Board& board, const std::vector<Board_Column>& columns) {
    if (columns.empty()) return;
    // Without this, the next board_focus_follow would go on searching for a card that has left.
    board.focus_path.clear();
    board.focus_pending = true;
    // If column 4 was focused and three columns remain, this gives 2. The early return above keeps
    // the upper bound from falling below 0.
    board.focus_column = std::clamp<int64_t>(board.focus_column, 0, int64_t(columns.size()) - 1);
    const Board_Column& column = columns[size_t(board.focus_column)];
    const int64_t count = int64_t(column.tasks.size());
    // Row 5 in a column of three cards becomes 2, and a header's -1 becomes 0, the first card. An
    // empty or folded column gets -1.
    board.focus_row = count > 0 && !column.collapsed ? std::clamp<int64_t>(board.focus_row, 0, count - 1) : -1;
}

void board_focus_restore(App_State& app) {
    if (app.views.view_mode != View_Mode::Board) return;
    Board& board = app.views.board;
    const std::string path = board.focus_path;  // the request takes a copy of its own
    // Place and name stay the same; what matters is that the request is pending again, so the next
    // build looks the card up and focuses it.
    board_focus_request(board, board.focus_column, board.focus_row, path);
    app.shell.rebuild = true;
}

void board_column_fold(App_State& app, std::string_view key, bool collapsed) {
    const int64_t p = app.store.selected_project;
    if (!snapshot_project(app.store.snapshot, p)) return;
    Project_Task_Selection* entry = project_selection(app, app.store.snapshot.projects[size_t(p)].name);
    const std::string copy(key);  // the key may point into the list changed below
    auto at = std::find(entry->collapsed.begin(), entry->collapsed.end(), copy);
    // The key is added only when absent, which keeps the list free of duplicates, so the single
    // erase below is enough to unfold.
    if (collapsed && at == entry->collapsed.end()) entry->collapsed.push_back(copy);
    if (!collapsed && at != entry->collapsed.end()) entry->collapsed.erase(at);
    // Built after the list has changed; the focus request needs the column's index in this result.
    const std::vector<Board_Column> columns = board_readiness_columns(app, p);
    for (size_t c = 0; c < columns.size(); c++)
        if (columns[c].key == copy) {
            board_focus_request(app.views.board, int64_t(c), -1);
            break;
        }
    app.shell.rebuild = true;
    preferences_save(app);
}

// Pure calculation on the given columns. A column out of range returns the place unchanged.
Board_Place board_focus_step(const std::vector<Board_Column>& columns, int64_t column, int64_t row, Board_Step step) {
    const int64_t n = int64_t(columns.size());
    if (column < 0 || column >= n) return {column, row};
    // At least 0, so that an empty column still yields a valid range for Down and End.
    const int64_t last = std::max<int64_t>(int64_t(columns[size_t(column)].tasks.size()) - 1, 0);
    switch (step) {
        case Board_Step::Up: return {column, std::max<int64_t>(row - 1, 0)};
        // The minimum also brings a row past the last card back onto it.
        case Board_Step::Down: return {column, std::min(row + 1, last)};
        case Board_Step::Home: return {column, 0};
        case Board_Step::End: return {column, last};
        case Board_Step::Left:
        case Board_Step::Right: {
            const int64_t delta = step == Board_Step::Left ? -1 : 1;
            // Folded and empty columns are stepped over. Going right from column 0 with column 1
            // folded lands in column 2 if it has cards; if none qualifies, the focus stays.
            for (int64_t c = column + delta; c >= 0 && c < n; c += delta) {
                const Board_Column& next = columns[size_t(c)];
                if (next.collapsed || next.tasks.empty()) continue;
                // Keeps the height where possible: row 4 entering a column of two cards becomes
                // row 1.
                return {c, std::min(row, int64_t(next.tasks.size()) - 1)};
            }
            return {column, row};
        }
        default: return {column, row};
    }
}

// Checks run from the target column to the task, then the target decides: "canceled" goes to the
// prompt, "done" or a sorted list changes only the status, and board order also rewrites order
// values.
void board_move(App_State& app, int64_t project, const std::vector<Board_Column>& columns, std::string_view path,
                std::string_view status_seen, int64_t column, int64_t index) {
    // The column without a status has an empty key and accepts no moves. The index test must come
    // first, as it guards the access after it.
    if (!base::index_in(columns, column) || columns[size_t(column)].key.empty()) return;
    const Board_Column& target = columns[size_t(column)];
    if (target.is_readiness) {
        app.shell.status_message = "Grouped by readiness: choose Group by status to move tasks";
        return;
    }
    if (!snapshot_project(app.store.snapshot, project)) return;
    const Project& p = app.store.snapshot.projects[size_t(project)];
    int64_t t = -1;
    for (size_t i = 0; i < p.tasks.size(); i++)
        if (p.tasks[i].path == path) t = int64_t(i);
    // Another writer removed the task, or changed its status, between the press and the move.
    if (t < 0 || p.tasks[size_t(t)].fields.status != status_seen) {
        app.shell.status_message = "The task changed on disk meanwhile: nothing was moved";
        return;
    }
    const Task& task = p.tasks[size_t(t)];
    const bool same = task.fields.status == target.key;
    // Empty when the card stays in its column, so the edits carry a status only when it changes.
    const std::string status = same ? std::string() : std::string(target.key);
    const Project_Sort sort = project_task_sort(app, p.name);
    if (target.key == "canceled") {
        if (!same) cancel_prompt_open(app, task);
        return;
    }
    if (target.key == "done" || sort.sort != Task_Sort::Board_Order) {
        if (same) {
            // Dropping a card back into its own sorted column is answered with the reason; in
            // "done" it ends silently.
            if (!status_is_closed(target.key)) app.shell.status_message = sort_refusal_text(sort.sort);
            return;
        }
        task_edit_queue(app, {.path = task.path, .status = status});
        // The focus follows the card into the column, to wherever its order puts it there
        // once the move is written.
        if (!target.collapsed)
            board_focus_request(app.views.board, column, std::clamp<int64_t>(index, 0, int64_t(target.tasks.size())),
                                task.path);
        return;
    }
    // Board order: the column's order values, made strictly increasing around the moved card.
    const Task_Reorder reorder = task_reorder(p, target.tasks, t, status, index);
    for (const Task_Edit& edit : reorder.edits) task_edit_queue(app, edit);
    // Keeps the requested row below reorder.count: at 4 with a count of 4 asks for row 3.
    if (!target.collapsed)
        board_focus_request(app.views.board, column, int64_t(std::min(reorder.at, reorder.count - 1)), task.path);
}

Open_Task_Counts open_task_counts(const App_State& app) {
    const int64_t p = app.store.selected_project;
    if (!snapshot_project(app.store.snapshot, p)) return {};
    const Project& project = app.store.snapshot.projects[size_t(p)];
    const int64_t goal = project_goal(app, p);
    const Task_View view = task_view(app, p);
    Open_Task_Counts counts;
    for (size_t t = 0; t < project.tasks.size(); t++) {
        const Task& task = project.tasks[t];
        // The goal must match exactly, so with goal 0 the tasks that belong to some goal are left
        // out.
        if (status_is_closed(task.fields.status) || task.goal != goal) continue;
        counts.in_scope++;
        if (task_in_view(view, int64_t(t))) counts.visible++;
    }
    return counts;
}

int64_t status_task_count(const App_State& app, std::string_view status) {
    const int64_t p = app.store.selected_project;
    if (!snapshot_project(app.store.snapshot, p)) return 0;
    const Project& project = app.store.snapshot.projects[size_t(p)];
    const Task_View view = task_view(app, p);
    int64_t count = 0;
    for (size_t t = 0; t < project.tasks.size(); t++)
        if (project.tasks[t].fields.status == status && task_in_view(view, int64_t(t))) count++;
    return count;
}

void goal_set(App_State& app, int64_t goal) {
    const Project* project = selected_project_of(app.store);
    if (!project) return;
    Project_Task_Selection* entry = project_selection(app, project->name);
    // Choosing the current goal again must not clear the selection, close the dialog or save.
    if (entry->goal == goal) return;
    entry->goal = goal;
    if (!app.store.selection.empty()) {
        app.store.selection.clear();
        app.shell.rebuild = true;
    }
    reference_close(app);
    if (!app.views.board.open_path.empty()) {
        app.views.board.open_path.clear();
        markdown_reset(&app.views.board.reader);
    }
    app.views.scene_pending = true;
    app.views.scene_from = app.views.view_mode;
    app.shell.rebuild = true;
    preferences_save(app);
}

bool goal_show(App_State& app) {
    const Project* selected = selected_project_of(app.store);
    if (!selected) return false;
    const int64_t goal = project_goal(app, app.store.selected_project);
    if (goal == 0) return false;
    const Project& project = *selected;
    for (size_t t = 0; t < project.tasks.size(); t++) {
        // Both tests are needed: the id has to match and the task has to be a goal itself.
        if (!project.tasks[t].is_goal || project.tasks[t].fields.id != goal) continue;
        // Narrowing ends before select_task runs, so the goal's task is selected in the list that
        // is no longer limited to that goal.
        goal_set(app, 0);
        app.store.selected_task = -1;
        select_task(app, int64_t(t));
        return true;
    }
    return false;
}

}  // namespace varnel
