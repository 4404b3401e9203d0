// varnel/views/view.cpp: the task list's rows, the view switch and the shared status text.
#include "varnel/views/view.h"

#include <algorithm>

#include "base/utf8.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/views/board.h"
#include "varnel/views/select.h"

namespace varnel {

namespace {

constexpr size_t recent_closed_max = 10;

// Newest `finished` first (byte order, a longer text greater than its prefix), then the higher id.
bool recent_closed_less(const Task& a, const Task& b) {
    if (a.fields.finished == b.fields.finished) return a.fields.id > b.fields.id;
    return a.fields.finished > b.fields.finished;
}

}  // namespace

std::vector<int64_t> list_open(const Project& project, const Task_View& view) {
    std::vector<int64_t> rows;
    for (size_t t = 0; t < project.tasks.size(); t++) {
        // Discovery puts every open task before the closed ones.
        if (status_is_closed(project.tasks[t].fields.status)) break;
        if (task_in_view(view, int64_t(t))) rows.push_back(int64_t(t));
    }
    if (view.sort == Task_Sort::Board_Order) return rows;
    const auto less = [&](int64_t a, int64_t b) {
        return task_sort_less(project.tasks[size_t(a)], project.tasks[size_t(b)], view.sort, view.descending);
    };
    size_t run = 0;
    while (run < rows.size()) {
        size_t end = run + 1;
        const std::string& status = project.tasks[size_t(rows[run])].fields.status;
        while (end < rows.size() && project.tasks[size_t(rows[end])].fields.status == status) end++;
        if (end - run >= 2) std::stable_sort(rows.begin() + run, rows.begin() + end, less);
        run = end;
    }
    return rows;
}

std::vector<int64_t> recent_closed(const Project& project, const Task_View& view) {
    std::vector<int64_t> rows;
    for (size_t t = 0; t < project.tasks.size(); t++)
        if (status_is_closed(project.tasks[t].fields.status) && task_in_view(view, int64_t(t)))
            rows.push_back(int64_t(t));
    // The first ten of a stable sort: equal rows keep their task order. A project with
    // thousands of closed tasks sorts no more than it shows.
    const size_t kept = std::min(rows.size(), size_t(recent_closed_max));
    std::partial_sort(rows.begin(), rows.begin() + ptrdiff_t(kept), rows.end(), [&](int64_t a, int64_t b) {
        const Task &ta = project.tasks[size_t(a)], &tb = project.tasks[size_t(b)];
        if (recent_closed_less(ta, tb)) return true;
        return !recent_closed_less(tb, ta) && a < b;
    });
    rows.resize(kept);
    return rows;
}

std::vector<int64_t> list_order(const Project& project, bool closed_folded, const Task_View& view) {
    std::vector<int64_t> rows = list_open(project, view);
    if (!closed_folded) {
        const std::vector<int64_t> closed = recent_closed(project, view);
        rows.insert(rows.end(), closed.begin(), closed.end());
    }
    return rows;
}

std::vector<int64_t> selected_list_order(const App_State& app) {
    const Project* project = selected_project_of(app.store);
    if (!project) return {};
    const Project_Task_Selection* entry = project_selection_find(app, project->name);
    return list_order(*project, entry && entry->closed_folded, task_view(app, app.store.selected_project));
}

bool view_mode_set(App_State& app, View_Mode mode) {
    if (app.views.view_mode == mode) return false;
    app.views.scene_from = app.views.view_mode;
    app.views.scene_pending = true;
    app.views.view_mode = mode;
    board_close(app);
    // The keys go to the new view's list. A selection made in another view (select_task)
    // asked the preview for the focus; that request is withdrawn, or the List would open with
    // its arrows going to the preview.
    if (mode == View_Mode::Board) {
        board_focus_reset(app);
    } else {
        app.views.focus_pane = Focus_Pane::Tasks;
        app.views.reveal_selection = true;
        app.views.preview_focus_pending = false;
    }
    app.shell.rebuild = true;
    preferences_save(app);
    return true;
}

std::string status_name(std::string_view status) {
    std::string lower = base::utf8_to_lower(status);
    std::replace(lower.begin(), lower.end(), '-', ' ');
    if (lower.empty()) return lower;
    const base::Decoded first = base::utf8_decode(lower, 0);
    std::string out = base::utf8_encode(base::to_upper(first.code));
    out.append(lower, size_t(first.width));
    return out;
}

void cancel_prompt_close(App_State& app) {
    app.views.cancel_prompt.open = false;
    app.views.cancel_prompt.path.clear();
    app.views.cancel_prompt.label.clear();
}

}  // namespace varnel
