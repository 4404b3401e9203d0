// varnel/store/board_columns.cpp: the board's status and readiness columns.
#include "varnel/store/board_columns.h"

#include <algorithm>

#include "varnel/store/connections.h"
#include "varnel/store/store_state.h"

namespace varnel {

namespace {

bool key_listed(const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The first match wins, so a task with `running` set counts as Running even while a blocker is
// open, and a "ready" task with an open blocker is Blocked, not Can_Start. When the record has no
// links for the task, the blocked check is skipped and its status alone decides.
Readiness classify(const Store_State& store, int64_t project, int64_t t) {
    const Task* found = snapshot_task(store.snapshot, project, t);
    if (!found) return Readiness::Decide;
    const Task& task = *found;
    if (!task.fields.running.empty() || task.fields.status == "in-progress") return Readiness::Running;
    if (const Task_Links* links = connections_links(store.connections, store.snapshot, project, t)) {
        // `missing` holds ids that matched neither a live nor an archived task, and one of them is
        // enough to block. Blockers found in the archive are kept in a list of their own and do
        // not block.
        bool blocked = !links->missing.empty();
        for (const Task_Ref& ref : links->blocked_by) {
            const Task* blocker = snapshot_task(store.snapshot, ref);
            if (!blocker || !status_is_closed(blocker->fields.status)) blocked = true;
        }
        if (blocked) return Readiness::Blocked;
    }
    if (task.fields.status == "ready") return Readiness::Can_Start;
    return Readiness::Decide;
}

}  // namespace

// Dates compare as text, so "2024-05-02" comes before "2024-05-01" and an empty date comes last;
// equal dates fall back to the higher id.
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
        const base::Short_Text& status = project.tasks[t].fields.status;
        auto column = std::find_if(columns.begin(), columns.end(), [&](const Board_Column& c) { return c.key == status; });
        // The column is made before the view is asked, so an unlisted status gets its column even
        // when the view hides its tasks. Appending may move the vector's storage, hence the
        // iterator is taken again.
        if (column == columns.end()) {
            columns.push_back({.key = status});
            column = columns.end() - 1;
        }
        if (task_in_view(view, int64_t(t))) column->tasks.push_back(int64_t(t));
    }
    for (Board_Column& column : columns) {
        // Closed columns ignore the view's sort. With Board_Order an open column keeps the
        // project's task order, and the stable sorts leave ties in that order too.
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

std::vector<Board_Column> board_readiness_columns(const Store_State& store, int64_t project,
                                                  const std::vector<std::string>& collapsed, const Task_View& view,
                                                  bool readiness) {
    const Project* found = snapshot_project(store.snapshot, project);
    if (!found) return {};
    const Project& p = *found;
    std::vector<Board_Column> status_columns = board_columns(p, collapsed, view);
    if (!readiness) return status_columns;

    std::vector<Board_Column> result;
    result.reserve(status_columns.size() + std::size(readiness_columns));
    for (const auto& r : readiness_columns)
        result.push_back({.key = r.key, .collapsed = key_listed(collapsed, r.key), .is_readiness = true, .readiness = r.readiness});
    for (Board_Column& column : status_columns) {
        // Closed columns, and the one for tasks without a status, move over whole behind the four
        // readiness columns, so a closed task never reaches classify even if its `running` is set.
        if (status_is_closed(column.key) || column.key.empty()) {
            result.push_back(std::move(column));
            continue;
        }
        // The enum's value is the index into `result`: this holds only while `readiness_columns`
        // lists its entries in the order of the Readiness values, 0 to 3.
        for (int64_t t : column.tasks) result[size_t(classify(store, project, t))].tasks.push_back(t);
    }
    for (size_t r = 0; r < std::size(readiness_columns); r++) {
        std::vector<int64_t>& tasks = result[r].tasks;
        if (tasks.size() < 2) continue;
        struct Entry {
            int64_t task;
            bool running;
            int64_t unblocks;
        };
        // The counts are worked out once per task here, so that the comparisons do not walk the
        // links again.
        std::vector<Entry> entries;
        for (int64_t t : tasks)
            entries.push_back({t, !p.tasks[size_t(t)].fields.running.empty(),
                               connections_unblocks_open(store.connections, store, project, t)});
        // An "in-progress" task with an empty `running` sorts among the others: unblock counts 0
        // (running), 1 and 3 come out as 0, 3, 1. Ties keep the order of the status columns they
        // came from.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.running != b.running) return a.running;
            return a.unblocks > b.unblocks;
        });
        for (size_t i = 0; i < entries.size(); i++) tasks[i] = entries[i].task;
    }
    return result;
}

}  // namespace varnel
