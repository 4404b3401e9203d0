// varnel/shell/project_picker.cpp: the project picker's candidates, rows and choice.
#include "varnel/shell/project_picker.h"

#include "base/format.h"
#include "base/text.h"
#include "quick_open/quick_open.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/element.h"
#include "varnel/app_state.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/store/task.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

// Ranks the projects for a query and shows them in a quick-open palette, where a choice switches
// the selected project. While the dialog is shown, each build gathers the rows again from the
// store's snapshot and the recent names, turns them into items in the same order, and maps the
// index the palette answers back through those rows. The refocus flag in the picker's state
// carries a choice over to a later build, which gives the focus back to the list.
constexpr quick_open::Options picker_options{
    .key = "project-picker",
    .label = "Project picker",
    .placeholder = "Go to project",
    .empty_text = "No matching project.",
    .width = 520,
    .max_rows = 10,
};

struct Counts {
    int64_t open = 0, running = 0;
};

// The two counts are independent: an open task with a running entry adds to both, a done one with
// such an entry only to running.
Counts project_counts(const Project& project) {
    Counts c;
    for (const Task& task : project.tasks) {
        if (task.fields.status != "done" && task.fields.status != "canceled") c.open++;
        if (!task.fields.running.empty()) c.running++;
    }
    return c;
}


}  // namespace

// Three passes fill the candidates, and `added` keeps a project at its first place. With projects
// A, B, C, D, recent C, and open tasks in B and C, the order is C, B, A, D.
std::vector<int64_t> picker_rows(const App_State& app, std::string_view query) {
    const std::vector<Project>& projects = app.store.snapshot.projects;
    std::vector<int64_t> candidates;
    std::vector<bool> added(projects.size(), false);
    auto add = [&](size_t i) {
        if (added[i]) return;
        added[i] = true;
        candidates.push_back(int64_t(i));
    };
    for (const std::string& name : app.settings.recent_projects)
        for (size_t i = 0; i < projects.size(); i++)
            if (projects[i].name == name) {
                // Of projects sharing a name only the first counts as recent; a name no project
                // has adds nothing.
                add(i);
                break;
            }
    for (size_t i = 0; i < projects.size(); i++)
        if (project_counts(projects[i]).open > 0) add(i);
    for (size_t i = 0; i < projects.size(); i++) add(i);

    const std::string_view q = base::trim_ascii(query);
    if (q.empty()) return candidates;
    // Each name is ranked once; the ranks keep the candidates' order within them.
    std::vector<int64_t> ranked[3];
    for (int64_t i : candidates) {
        const int rank = quick_open::rank(projects[size_t(i)].name, q);
        // A negative rank drops the project; the others index `ranked`, so they must stay within
        // 0..2.
        if (rank >= 0) ranked[rank].push_back(i);
    }
    for (int rank = 1; rank <= 2; rank++) ranked[0].insert(ranked[0].end(), ranked[rank].begin(), ranked[rank].end());
    return std::move(ranked[0]);
}

// Answers 1 when the selected project heads the unfiltered rows and another follows it, else 0,
// also for no rows.
int64_t picker_first_row(const App_State& app) {
    const std::vector<int64_t> rows = picker_rows(app, "");
    return rows.size() >= 2 && rows[0] == app.store.selected_project ? 1 : 0;
}

void build_project_picker(ui::Context* ctx, App_State& app) {
    Project_Picker& picker = app.shell.picker;
    const std::vector<Project>& projects = app.store.snapshot.projects;
    // Closed and faded out, the palette shows nothing: the rows and every project's counts are
    // not gathered in each frame of the other views.
    if (!ui::dialog_shown(ctx, picker_options.key, picker.palette.open)) {
        if (picker.refocus) {
            picker.refocus = false;
            list_refocus(app);
        }
        return;
    }
    const std::vector<int64_t> rows = picker_rows(app, picker.palette.query);
    std::vector<quick_open::Item> items;
    std::vector<std::string> details;
    items.reserve(rows.size());
    // One text is added per row, so with this reserve the strings stay in place while the items
    // are filled from them.
    details.reserve(rows.size());
    for (int64_t i : rows) {
        const Project& project = projects[size_t(i)];
        const Counts c = project_counts(project);
        if (c.running > 0) details.push_back(base::format("%lld running · %lld open", (long long)c.running, (long long)c.open));
        else if (c.open > 0) details.push_back(base::format("%lld open", (long long)c.open));
        else details.emplace_back();
        quick_open::Item item;
        item.title = project.name;
        item.detail = details.back();
        // Two projects may share a name; the palette makes the row keys unique.
        item.key = ui::frame_format(ctx, "project-%.*s", int(project.name.size()), project.name.data());
        item.muted = c.open == 0;
        item.current = i == app.store.selected_project;
        items.push_back(item);
    }
    const int64_t chosen =
        quick_open::build(ctx, &picker.palette, picker_options, items, int64_t(projects.size()));
    // The index counts rows, not projects, so it is checked against `rows` before use.
    if (chosen >= 0 && chosen < int64_t(rows.size())) {
        picker.refocus = true;
        select_project(app, rows[size_t(chosen)]);
        if (app.views.view_mode == View_Mode::Home || app.views.view_mode == View_Mode::Timeline)
            view_mode_set(app, View_Mode::List);
        app.shell.rebuild = true;
        return;
    }
    // Clearing the flag first makes the refocus happen once per choice, here or in the early
    // return above.
    if (!picker.palette.open && picker.refocus) {
        picker.refocus = false;
        list_refocus(app);
    }
}

}  // namespace varnel
