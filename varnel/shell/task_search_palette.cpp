// varnel/shell/task_search_palette.cpp: the task search palette's rows, scope row and choice.
#include "varnel/shell/task_search_palette.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "quick_open/quick_open.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "varnel/app_state.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/store/search.h"
#include "varnel/store/task.h"
#include "varnel/views/dialog_rivals.h"
#include "varnel/views/events.h"
#include "varnel/views/search_choice.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

// Drives the task search palette: refreshes the results for the query, turns the first of them
// into rows, and acts on the chosen row or on the closing. build_task_search hands quick_open two
// callbacks with the App_State as `user`: one makes the scope buttons and the count, the other
// switches the scope on Tab. Both end in scope_set, which changes the scope, goes back to the
// first row and asks for a rebuild; the new results come when that rebuild refreshes the search.
void scope_set(App_State& app, Search_Scope scope) {
    quick_open::State& palette = app.shell.search_palette;
    app.store.search.scope = scope;
    palette.selection = 0;
    palette.reveal = true;
    // Both ends of the text selection go behind the last character of the query, so typing after a
    // scope switch appends to the query instead of replacing a part of it.
    palette.caret[0] = palette.caret[1] = int64_t(palette.query.size());
    palette.caret_pending = true;
    app.shell.rebuild = true;
}

// Tab and Shift+Tab switch the scope.
void search_scope_toggle(bool, void* user) {
    App_State& app = *static_cast<App_State*>(user);
    // The direction is ignored: with two scopes, forwards and backwards lead to the same one.
    scope_set(app, app.store.search.scope == Search_Scope::All ? Search_Scope::Project : Search_Scope::All);
}

}  // namespace

void search_scope_button_make(ui::Element* card, void* user) {
    App_State& app = *static_cast<App_State*>(user);
    ui::Context* ctx = card->ctx;
    ui::Panel* row = ui::panel_make(card, "scope-row", true, ui::Spacing_Size::MD, ui::Spacing_Size::XS);
    ui::Panel* scope = ui::panel_make(row, "scope", true, ui::Spacing_Size::XS);
    const Project* project = snapshot_project(app.store.snapshot, app.store.selected_project);
    // Without a selected project the button still needs a caption, so it falls back to "This
    // project".
    const std::string_view names[] = {project ? std::string_view(ui::frame_copy(ctx, project->name)) : "This project",
                                      "All projects"};
    const char* keys[] = {"scope-project", "scope-all"};
    for (int i = 0; i < 2; i++) {
        // The loop index doubles as the Search_Scope value, here and in the cast below, so `names`
        // and `keys` must stay in the enum's order.
        const bool checked = int64_t(app.store.search.scope) == i;
        ui::Button* button = ui::button_make(scope, keys[i], names[i],
                                             checked ? ui::Button_Variant::Primary : ui::Button_Variant::Default);
        // The event is taken before `checked` is looked at, so a press on the active scope is used
        // up and doesn't reset the selection.
        if (event_take(button, ui::Frame_Event_Kind::Activated) && !checked) scope_set(app, Search_Scope(i));
    }
    const std::string count = search_count_text(app.shell.search_palette.query, app.store.search.results.size());
    ui::label_make(row, "count", ui::frame_copy(ctx, count), ui::Text_Style::Caption, false, true);
}

void build_task_search(ui::Context* ctx, App_State& app) {
    quick_open::State& palette = app.shell.search_palette;
    Task_Search& search = app.store.search;
    // Remembered before anything can close the palette, so that the check at the end notices a
    // close by a rival dialog as well as one by quick_open::build.
    const bool was_open = palette.open;
    // Another dialog took over.
    if (palette.open && overlays_meet(overlays_open(app), search_gives_way)) palette.open = false;
    if (palette.open) search_refresh(app.store, palette.query);

    const std::vector<Project>& projects = app.store.snapshot.projects;
    std::vector<quick_open::Item> items;
    // Limits the rows only; the count beside the scope buttons still tells the number of all
    // results.
    const size_t shown = std::min(search.results.size(), search_rows_max);
    items.reserve(shown);
    int64_t last_project = -1;
    // With the palette closed the loop makes no rows, and quick_open::build is still called with
    // an empty list.
    for (size_t i = 0; i < shown && palette.open; i++) {
        const Search_Result& r = search.results[i];
        const Task* task = snapshot_task(app.store.snapshot, r.project, r.task);
        if (!task) continue;
        quick_open::Item item;
        item.title = shown_text(ctx, task->label.empty() ? std::string_view(task_name(*task)) : std::string_view(task->label));
        item.detail = shown_text(ctx, status_name(base::text_head(task->fields.status, shown_text_limit)));
        if (r.body_at >= 0)
            item.note = shown_text(ctx, search_note(task->text, task->body, r.body_at));
        item.key = ui::frame_format(ctx, "task-%s", task->path.c_str());
        // A heading is set where the project differs from that of the row before: results from
        // projects 2, 2 and 5 get one on the first and the third row. Starting at -1 gives the
        // first row its heading.
        if (search.scope == Search_Scope::All && r.project != last_project)
            item.group = projects[size_t(r.project)].name;
        last_project = r.project;
        item.muted = status_is_closed(task->fields.status);
        items.push_back(item);
    }
    quick_open::Options options{
        .key = "task-search",
        .label = "Search tasks",
        .placeholder = "Find tasks",
        .empty_text = search_empty_text(palette.query),
        .width = 640,
        .max_rows = 7,
        .user = &app,
        .accessory = search_scope_button_make,
        .two_line = true,
        .cycle = search_scope_toggle,
    };
    const int64_t chosen = quick_open::build(ctx, &palette, options, items, 7);
    if (chosen >= 0 && size_t(chosen) < shown) {
        // The result and the query are copied, so both stay valid while search_choose runs,
        // whatever it does to the search or the palette.
        const Search_Result result = search.results[size_t(chosen)];
        const std::string query = palette.query;
        search_choose(app, result, query, ui::rect_width(ctx->viewport));
    }
    // True on the one build in which the palette went from open to closed, so search_closed runs
    // once for each close.
    if (was_open && !palette.open) {
        search_closed(app, palette.query);
        app.shell.rebuild = true;
    }
}

}  // namespace varnel
