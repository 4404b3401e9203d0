// varnel/views/board.cpp: the board's status and readiness columns, its task dialog, and narrowing
// the list to a goal.
#include "varnel/views/board.h"

#include <algorithm>

#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/connections.h"
#include "varnel/store/task_write.h"
#include "varnel/views/reference.h"

namespace varnel {

namespace {

bool key_listed(const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Readiness classify(const App_State& app, int64_t project, int64_t t) {
    const Task* found = snapshot_task(app.store.snapshot, project, t);
    if (!found) return Readiness::Decide;
    const Task& task = *found;
    if (!task.fields.running.empty() || task.fields.status == "in-progress") return Readiness::Running;
    if (const Task_Links* links = connections_links(app.store.connections, app.store.snapshot, project, t)) {
        bool blocked = !links->missing.empty();
        for (const Task_Ref& ref : links->blocked_by) {
            const Task* blocker = snapshot_task(app.store.snapshot, ref);
            if (!blocker || !status_is_closed(blocker->fields.status)) blocked = true;
        }
        if (blocked) return Readiness::Blocked;
    }
    if (task.fields.status == "ready") return Readiness::Can_Start;
    return Readiness::Decide;
}

}  // namespace

bool board_closed_less(const Task& a, const Task& b) {
    if (a.fields.finished != b.fields.finished) return a.fields.finished > b.fields.finished;
    return a.fields.id > b.fields.id;
}

std::vector<Board_Column> board_columns(const Project& project, const std::vector<std::string>& collapsed,
                                        const Task_View& view) {
    std::vector<Board_Column> columns;
    if (project.statuses.empty())
        for (std::string_view status : default_statuses) columns.push_back({.key = status});
    else
        // A status listed twice in "tasks.json" gives one column.
        for (const std::string& status : project.statuses)
            if (std::none_of(columns.begin(), columns.end(), [&](const Board_Column& c) { return c.key == status; }))
                columns.push_back({.key = status});
    for (size_t t = 0; t < project.tasks.size(); t++) {
        const std::string& status = project.tasks[t].fields.status;
        auto column = std::find_if(columns.begin(), columns.end(), [&](const Board_Column& c) { return c.key == status; });
        if (column == columns.end()) {
            columns.push_back({.key = status});
            column = columns.end() - 1;
        }
        if (task_in_view(view, int64_t(t))) column->tasks.push_back(int64_t(t));
    }
    for (Board_Column& column : columns) {
        if (column.tasks.size() >= 2) {
            const auto at = [&](int64_t i) -> const Task& { return project.tasks[size_t(i)]; };
            if (status_is_closed(column.key))
                std::stable_sort(column.tasks.begin(), column.tasks.end(),
                                 [&](int64_t a, int64_t b) { return board_closed_less(at(a), at(b)); });
            else if (view.sort != Task_Sort::Board_Order)
                std::stable_sort(column.tasks.begin(), column.tasks.end(), [&](int64_t a, int64_t b) {
                    return task_sort_less(at(a), at(b), view.sort, view.descending);
                });
        }
        column.collapsed = key_listed(collapsed, column.key);
    }
    return columns;
}

std::vector<Board_Column> board_readiness_columns(const App_State& app, int64_t project) {
    const Project* found = snapshot_project(app.store.snapshot, project);
    if (!found) return {};
    const Project& p = *found;
    const Project_Task_Selection* entry = project_selection_find(app, p.name);
    static const std::vector<std::string> none;
    const std::vector<std::string>& collapsed = entry ? entry->collapsed : none;
    std::vector<Board_Column> status_columns = board_columns(p, collapsed, task_view(app, project));
    if (app.views.board.group == Board_Group::Status) return status_columns;

    std::vector<Board_Column> result;
    result.reserve(status_columns.size() + std::size(readiness_columns));
    for (const auto& r : readiness_columns)
        result.push_back({.key = r.key, .collapsed = key_listed(collapsed, r.key), .is_readiness = true, .readiness = r.readiness});
    for (Board_Column& column : status_columns) {
        if (status_is_closed(column.key) || column.key.empty()) {
            result.push_back(std::move(column));
            continue;
        }
        for (int64_t t : column.tasks) result[size_t(classify(app, project, t))].tasks.push_back(t);
    }
    for (size_t r = 0; r < std::size(readiness_columns); r++) {
        std::vector<int64_t>& tasks = result[r].tasks;
        if (tasks.size() < 2) continue;
        struct Entry {
            int64_t task;
            bool running;
            int64_t unblocks;
        };
        std::vector<Entry> entries;
        for (int64_t t : tasks)
            entries.push_back({t, !p.tasks[size_t(t)].fields.running.empty(),
                               connections_unblocks_open(app.store.connections, app, project, t)});
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.running != b.running) return a.running;
            return a.unblocks > b.unblocks;
        });
        for (size_t i = 0; i < entries.size(); i++) tasks[i] = entries[i].task;
    }
    return result;
}

void board_open(App_State& app, const Task& task) {
    board_close(app);
    app.views.board.open_path = task.path;
    markdown_reset(&app.views.board.reader);
    app.shell.rebuild = true;
}

void board_close(App_State& app) {
    if (app.views.board.open_path.empty()) return;
    app.views.board.open_path.clear();
    markdown_reset(&app.views.board.reader);
    app.shell.rebuild = true;
}

const Task* board_open_task(const App_State& app) {
    const int64_t p = app.store.selected_project;
    if (app.views.board.open_path.empty() || p < 0 || p >= int64_t(app.store.snapshot.projects.size())) return nullptr;
    for (const Task& task : app.store.snapshot.projects[size_t(p)].tasks)
        if (task.path == app.views.board.open_path) return &task;
    return nullptr;
}

void board_focus_reset(App_State& app) {
    const int64_t p = app.store.selected_project;
    app.shell.rebuild = true;
    if (p < 0 || p >= int64_t(app.store.snapshot.projects.size())) return;
    const std::vector<Board_Column> columns = board_readiness_columns(app, p);
    Board& board = app.views.board;
    const int64_t selected = app.store.selected_task;
    const std::vector<Task>& tasks = app.store.snapshot.projects[size_t(p)].tasks;
    if (selected >= 0 && selected < int64_t(tasks.size()) && !status_is_closed(tasks[size_t(selected)].fields.status))
        for (size_t c = 0; c < columns.size(); c++) {
            if (columns[c].collapsed) continue;
            const auto at = std::find(columns[c].tasks.begin(), columns[c].tasks.end(), selected);
            if (at == columns[c].tasks.end()) continue;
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
    board.focus_path = path;
}

void board_focus_follow(Board& board, uint64_t focused_id, const std::vector<Task>& tasks,
                        const std::vector<Board_Column>& columns) {
    if (board.focus_path.empty() || columns.empty()) return;
    int64_t column = -1, row = -1;
    for (size_t c = 0; c < columns.size() && column < 0; c++)
        for (size_t r = 0; r < columns[c].tasks.size(); r++)
            if (tasks[size_t(columns[c].tasks[r])].path == board.focus_path) {
                column = int64_t(c);
                row = columns[c].collapsed ? -1 : int64_t(r);
                break;
            }
    if (!board.focus_pending) {
        // Only a card that still holds the focus is followed; in the same column it is the
        // same element and keeps the focus by itself.
        if (board.focus_held == 0 || focused_id != board.focus_held) return;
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
    board.focus_path.clear();
    board.focus_pending = true;
    board.focus_column = std::clamp<int64_t>(board.focus_column, 0, int64_t(columns.size()) - 1);
    const Board_Column& column = columns[size_t(board.focus_column)];
    const int64_t count = int64_t(column.tasks.size());
    board.focus_row = count > 0 && !column.collapsed ? std::clamp<int64_t>(board.focus_row, 0, count - 1) : -1;
}

void board_column_fold(App_State& app, std::string_view key, bool collapsed) {
    const int64_t p = app.store.selected_project;
    if (p < 0 || p >= int64_t(app.store.snapshot.projects.size())) return;
    Project_Task_Selection* entry = project_selection(app, app.store.snapshot.projects[size_t(p)].name);
    const std::string copy(key);  // the key may point into the list changed below
    auto at = std::find(entry->collapsed.begin(), entry->collapsed.end(), copy);
    if (collapsed && at == entry->collapsed.end()) entry->collapsed.push_back(copy);
    if (!collapsed && at != entry->collapsed.end()) entry->collapsed.erase(at);
    const std::vector<Board_Column> columns = board_readiness_columns(app, p);
    for (size_t c = 0; c < columns.size(); c++)
        if (columns[c].key == copy) {
            board_focus_request(app.views.board, int64_t(c), -1);
            break;
        }
    app.shell.rebuild = true;
    preferences_save(app);
}

Board_Place board_focus_step(const std::vector<Board_Column>& columns, int64_t column, int64_t row, int64_t step) {
    const int64_t n = int64_t(columns.size());
    if (column < 0 || column >= n) return {column, row};
    const int64_t last = std::max<int64_t>(int64_t(columns[size_t(column)].tasks.size()) - 1, 0);
    switch (step) {
        case Board_Up: return {column, std::max<int64_t>(row - 1, 0)};
        case Board_Down: return {column, std::min(row + 1, last)};
        case Board_Home: return {column, 0};
        case Board_End: return {column, last};
        case Board_Left:
        case Board_Right: {
            const int64_t delta = step == Board_Left ? -1 : 1;
            for (int64_t c = column + delta; c >= 0 && c < n; c += delta) {
                const Board_Column& next = columns[size_t(c)];
                if (next.collapsed || next.tasks.empty()) continue;
                return {c, std::min(row, int64_t(next.tasks.size()) - 1)};
            }
            return {column, row};
        }
        default: return {column, row};
    }
}

void board_move(App_State& app, int64_t project, const std::vector<Board_Column>& columns, std::string_view path,
                std::string_view status_seen, int64_t column, int64_t index) {
    if (column < 0 || column >= int64_t(columns.size()) || columns[size_t(column)].key.empty()) return;
    const Board_Column& target = columns[size_t(column)];
    if (target.is_readiness) {
        app.shell.status_message = "Grouped by readiness: choose Group by status to move tasks";
        return;
    }
    if (project < 0 || project >= int64_t(app.store.snapshot.projects.size())) return;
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
    const std::string status = same ? std::string() : std::string(target.key);
    const Project_Sort sort = project_task_sort(app, p.name);
    if (target.key == "canceled") {
        if (!same) cancel_prompt_open(app, task);
        return;
    }
    if (target.key == "done" || sort.sort != Task_Sort::Board_Order) {
        if (same) {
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
    std::vector<int64_t> ids;
    std::vector<int64_t> orders;
    for (int64_t other : target.tasks)
        if (other != t) {
            ids.push_back(other);
            orders.push_back(p.tasks[size_t(other)].fields.order);
        }
    int64_t value = task.fields.order;
    if (!same) {
        int64_t highest = 0;
        for (const Task& any : p.tasks) highest = std::max(highest, any.fields.order);
        value = highest + 1;
    }
    const size_t at = size_t(std::clamp<int64_t>(index, 0, int64_t(ids.size())));
    ids.insert(ids.begin() + ptrdiff_t(at), t);
    orders.push_back(value);
    std::sort(orders.begin(), orders.end());
    for (size_t j = 0; j + 1 < orders.size(); j++)
        if (orders[j] >= orders[j + 1]) orders[j + 1] = orders[j] + 1;
    for (size_t j = 0; j < ids.size(); j++) {
        const Task& moved = p.tasks[size_t(ids[j])];
        if (ids[j] != t) {
            if (moved.fields.order != orders[j]) task_edit_queue(app, {.path = moved.path, .order = orders[j]});
        } else if (!same || moved.fields.order != orders[j]) {
            task_edit_queue(app, {.path = moved.path, .status = status, .order = orders[j]});
        }
    }
    if (!target.collapsed) board_focus_request(app.views.board, column, int64_t(std::min(at, ids.size() - 1)), task.path);
}

Open_Task_Counts open_task_counts(const App_State& app) {
    const int64_t p = app.store.selected_project;
    if (p < 0 || p >= int64_t(app.store.snapshot.projects.size())) return {};
    const Project& project = app.store.snapshot.projects[size_t(p)];
    const int64_t goal = project_goal(app, p);
    const Task_View view = task_view(app, p);
    Open_Task_Counts counts;
    for (size_t t = 0; t < project.tasks.size(); t++) {
        const Task& task = project.tasks[t];
        if (status_is_closed(task.fields.status) || task.goal != goal) continue;
        counts.in_scope++;
        if (task_in_view(view, int64_t(t))) counts.visible++;
    }
    return counts;
}

int64_t status_task_count(const App_State& app, std::string_view status) {
    const int64_t p = app.store.selected_project;
    if (p < 0 || p >= int64_t(app.store.snapshot.projects.size())) return 0;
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

}  // namespace varnel
