// varnel/views/multi_selection.cpp: the multi-selection's operations in the order the view shows.
#include "varnel/views/multi_selection.h"

#include <algorithm>

#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/board_columns.h"
#include "varnel/store/filter.h"
#include "varnel/views/board.h"
#include "varnel/views/select.h"

namespace varnel {

namespace {

bool contains(const std::vector<int64_t>& list, int64_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Makes `task` the selected task while keeping the selection being built: selecting may
// change the goal in view, which would empty it.
void select_keeping(App_State& app, int64_t task, std::vector<int64_t> selection) {
    // `selection` is taken by value, so it survives whatever `select_task` does to the store's
    // list, and it must be put back after that call.
    select_task(app, task);
    app.store.selection = std::move(selection);
}

// A multi-selection of one is stored as an empty list; the selected task then stands for itself,
// as `selection_tasks` expects.
void collapse_small(App_State& app) {
    if (app.store.selection.size() < 2) app.store.selection.clear();
}

}  // namespace

// On the board the columns are joined in their order, leaving out collapsed and closed ones, so a
// range never runs through cards hidden there.
std::vector<int64_t> selection_view_order(const App_State& app) {
    if (!selected_project_of(app.store)) return {};
    if (app.views.view_mode != View_Mode::Board) return selected_list_order(app);
    std::vector<int64_t> order;
    for (const Board_Column& column : board_readiness_columns(app, app.store.selected_project)) {
        if (column.collapsed || status_is_closed(column.key)) continue;
        order.insert(order.end(), column.tasks.begin(), column.tasks.end());
    }
    return order;
}

// Tasks in view come first in view order, then selected tasks out of view in the order they were
// picked. With view {4, 7, 2} and selection {2, 9, 4} the result is {4, 2, 9}.
std::vector<int64_t> selection_tasks(const App_State& app) {
    if (!selected_project_of(app.store)) return {};
    if (app.store.selection.empty()) {
        if (selected_task_of(app.store)) return {app.store.selected_task};
        return {};
    }
    const std::vector<int64_t> view = selection_view_order(app);
    std::vector<int64_t> out;
    for (int64_t t : view)
        if (contains(app.store.selection, t) && !contains(out, t)) out.push_back(t);
    for (int64_t t : app.store.selection)
        if (!contains(view, t) && !contains(out, t)) out.push_back(t);
    return out;
}

// True means a plain click: nothing was changed here and the caller handles it. Shift takes
// precedence, and Control held with it adds the range to the selection instead of replacing it.
bool selection_click(App_State& app, int64_t task, ui::Modifiers modifiers) {
    const bool shift = modifiers.has(ui::Modifier::Shift), control = modifiers.has(ui::Modifier::Control);
    if (!shift && !control) return true;
    const std::vector<int64_t> view = selection_view_order(app);
    if (shift)
        selection_extend(app, task, control, view);
    else
        selection_toggle(app, task, view);
    return false;
}

// Seeds an empty selection with the selected task, so that the first modified click adds to it; a
// selected task outside the view is not taken in.
void selection_begin(App_State& app, const std::vector<int64_t>& view_order) {
    if (!app.store.selection.empty()) return;
    if (contains(view_order, app.store.selected_task)) app.store.selection.push_back(app.store.selected_task);
}

// With task 3 selected and no selection, toggling 5 gives {3, 5} and selects 5. Toggling 5 again
// leaves {3}, selects 3, and the list collapses to empty with the anchor at 5.
void selection_toggle(App_State& app, int64_t task, const std::vector<int64_t>& view_order) {
    selection_begin(app, view_order);
    std::vector<int64_t> selection = app.store.selection;
    auto found = std::find(selection.begin(), selection.end(), task);
    if (found != selection.end()) {
        selection.erase(found);
        if (task == app.store.selected_task) {
            // Toggling the only task keeps it selected, and `back()` below needs a list that is
            // not empty.
            if (selection.empty()) {
                app.store.selection.clear();
                app.store.selection_anchor = task;
                app.shell.rebuild = true;
                return;
            }
            select_keeping(app, selection.back(), selection);
        } else {
            app.store.selection = selection;
        }
    } else {
        selection.push_back(task);
        select_keeping(app, task, selection);
    }
    app.store.selection_anchor = task;
    collapse_small(app);
    app.shell.rebuild = true;
}

void selection_extend(App_State& app, int64_t task, bool add, const std::vector<int64_t>& view_order) {
    const auto at = std::find(view_order.begin(), view_order.end(), task);
    if (at == view_order.end()) return;
    const size_t target = size_t(at - view_order.begin());
    // Read before the selection is cleared below. Without a selection the stored anchor may be
    // stale, so the range starts at the selected task.
    const int64_t anchor = app.store.selection.empty() ? app.store.selected_task : app.store.selection_anchor;
    const auto anchor_at = std::find(view_order.begin(), view_order.end(), anchor);
    // An anchor out of view shrinks the range to the clicked task.
    const size_t from = anchor_at == view_order.end() ? target : size_t(anchor_at - view_order.begin());
    if (add)
        selection_begin(app, view_order);
    else
        app.store.selection.clear();
    std::vector<int64_t> selection = app.store.selection;
    const int step = from <= target ? 1 : -1;
    // A step of -1 wraps as `size_t` and the unsigned addition wraps back, so `i` goes down by
    // one. The end is tested after the push, so both ends are included: from 4 to 2 visits 4, 3,
    // 2.
    for (size_t i = from;; i += size_t(step)) {
        if (!contains(selection, view_order[i])) selection.push_back(view_order[i]);
        if (i == target) break;
    }
    select_keeping(app, task, selection);
    // The anchor stays at the range's start, not at the clicked task, so another Shift click spans
    // from the same place.
    app.store.selection_anchor = view_order[from];
    collapse_small(app);
    app.shell.rebuild = true;
}

void selection_select_all(App_State& app) {
    const Project* project = selected_project_of(app.store);
    if (!project) return;
    const auto& tasks = project->tasks;
    std::vector<int64_t> selection;
    // Closed tasks are filtered here as well, since the order used outside the board is not
    // filtered by status in this function.
    for (int64_t t : selection_view_order(app))
        if (!status_is_closed(tasks[size_t(t)].fields.status)) selection.push_back(t);
    app.store.selection.clear();
    if (!selection.empty()) {
        // The selected task is kept if it is among those taken; otherwise the first one becomes
        // selected.
        if (!contains(selection, app.store.selected_task)) select_keeping(app, selection.front(), selection);
        app.store.selection = selection;
    }
    app.store.selection_anchor = app.store.selected_task;
    collapse_small(app);
    app.shell.rebuild = true;
}

}  // namespace varnel
