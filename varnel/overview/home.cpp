// varnel/overview/home.cpp: the Home dashboard's build, its interactions and focus movement,
// and opening a task from it.
#include "varnel/overview/home.h"

#include <algorithm>

#include "base/arena.h"
#include "base/format.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/overview/dashboard.h"
#include "varnel/overview/date_text.h"
#include "varnel/overview/home_layout.h"
#include "varnel/overview/home_rows.h"
#include "varnel/overview/stats.h"
#include "varnel/store/dates.h"
#include "varnel/shell/project_memory.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/board.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/pane.h"
#include "varnel/views/reference.h"
#include "varnel/views/task_list.h"
#include "varnel/views/task_row.h"
#include "varnel/views/view.h"
#include "varnel/views/window_build.h"

namespace varnel {

namespace {

using ui::Spacing_Size;
using renderer::Face;

constexpr int64_t ready_rows_shown = 5;
constexpr ui::Text_Font section_font{Face::Sans_Bold, Spacing_Size::SM};
constexpr ui::Text_Font group_font{Face::Sans_Bold, Spacing_Size::XS};

std::string_view temp(std::string_view s) { return base::temp_arena().copy(s); }
std::string_view number_text(int64_t n) { return temp(std::to_string(n)); }

// The event kinds as the move keys of the event rows name them.
constexpr std::string_view event_kind_names[] = {"Finished", "Canceled", "Started"};
static_assert(std::size(event_kind_names) == size_t(Home_Event_Kind::Started) + 1);

ui::Panel* section_make(ui::Element* parent, std::string_view key, void (*paint)(ui::Element*, ui::Painter*)) {
    ui::Panel* panel = ui::panel_make(parent, key, false, Spacing_Size::None, Spacing_Size::MD);
    panel->flags.add(ui::Element_Flag::H_Fill);
    panel->control.paint = paint;
    return panel;
}

void none_note(ui::Element* section, std::string_view text) {
    ui::Panel* none = ui::panel_make(section, "none", false, Spacing_Size::None, Spacing_Size::SM);
    none->flags.add(ui::Element_Flag::H_Fill);
    ui::label_make(none, "note", temp(text), ui::Text_Style::Caption, false, true);
}

ui::Panel* list_panel(ui::Element* parent, std::string_view key, Spacing_Size gap) {
    ui::Panel* panel = ui::panel_make(parent, key, false, gap, Spacing_Size::None);
    panel->flags.add(ui::Element_Flag::H_Fill);
    return panel;
}

// What one build collects: the focus list and what its items asked for.
struct Home_Build {
    App_State& app;
    ui::Context* ctx;
    std::vector<ui::Element*> focus;
    std::vector<int64_t> groups;
    Task_Ref open_task;
    int64_t open_project = -1;
};

void focusable(Home_Build& b, ui::Element* e, int64_t group) {
    b.focus.push_back(e);
    b.groups.push_back(group);
}

// The events a task item reported last frame.
void task_item(Home_Build& b, ui::Element* e, int64_t group, int64_t project, int64_t task) {
    focusable(b, e, group);
    if (event_take(e, ui::Frame_Event_Kind::Activated)) b.open_task = {project, task};
    if (ui::Frame_Event* menu = ui::context_event_take(e->ctx, e->id, ui::Frame_Event_Kind::Context_Menu_Requested))
        home_task_menu(b.app, project, task, menu->point);
}

void project_item(Home_Build& b, ui::Element* e, int64_t group, int64_t project, bool menu) {
    focusable(b, e, group);
    if (event_take(e, ui::Frame_Event_Kind::Activated)) b.open_project = project;
    if (!menu) return;
    if (ui::Frame_Event* m = ui::context_event_take(e->ctx, e->id, ui::Frame_Event_Kind::Context_Menu_Requested))
        b.app.shell.item_menu = {.open = true, .kind = Item_Menu_Kind::Project, .index = project, .at = m->point, .single = false};
}

void build_running(Home_Build& b, ui::Element* page, const std::vector<Home_Running>& running, int64_t now) {
    const auto& projects = b.app.store.snapshot.projects;
    const bool live = std::any_of(running.begin(), running.end(), [](const Home_Running& r) { return !r.stale; });
    ui::Panel* section = section_make(page, "running", live ? well_glow_paint : well_paint);
    moves_track(b.app, section, "home-running", true);
    Home_Header* header = home_header_make(section, "header", "Running now", live ? Home_Dot::Ember : Home_Dot::Status,
                                           number_text(int64_t(running.size())), "in-progress", section_font, 38, 0);
    header->line = 22 - ui::theme_padding(b.ctx->theme, Spacing_Size::MD);
    if (running.empty()) return none_note(section, "Nothing is running.");
    ui::Panel* cards = list_panel(section, "cards", Spacing_Size::MD);
    for (const Home_Running& r : running) {
        const Project& p = projects[size_t(r.project)];
        const Task& t = p.tasks[size_t(r.task)];
        Home_Card* card = home_card_make(cards, ui::element_unique_key(cards, temp("task-" + t.path)));
        card->label = t.label;
        card->project = p.name;
        card->number = t.fields.id >= 1 ? number_text(t.fields.id) : std::string_view{};
        card->title = temp(task_display_title(t.fields, t.name));
        const std::string elapsed = elapsed_text(t.fields.running, now);
        card->running = elapsed.empty() ? std::string_view("running") : temp("running " + elapsed);
        card->branch = t.fields.branch;
        card->stale = r.stale;
        if (r.stale) card->quiet = temp("stale · quiet " + home_quiet_text(r.quiet));
        moves_track(b.app, card, t.path);
        task_item(b, card, 0, r.project, r.task);
    }
}

void build_ready(Home_Build& b, ui::Element* page, const std::vector<Home_Ready>& ready, int64_t now) {
    const auto& projects = b.app.store.snapshot.projects;
    int64_t total = 0;
    for (const Home_Ready& r : ready) total += int64_t(r.tasks.size());
    ui::Panel* section = section_make(page, "ready", well_paint);
    moves_track(b.app, section, "home-ready", true);
    Home_Header* header = home_header_make(section, "header", "Ready to start", Home_Dot::Status, number_text(total),
                                           "ready", section_font, 38, 0);
    header->line = 22 - ui::theme_padding(b.ctx->theme, Spacing_Size::MD);
    if (ready.empty()) return none_note(section, "Nothing is ready to start.");
    for (const Home_Ready& r : ready) {
        const Project& p = projects[size_t(r.project)];
        const int64_t count = int64_t(r.tasks.size());
        const std::string_view header_key = ui::element_unique_key(section, temp("ready-" + p.name + "-header"));
        Home_Header* group =
            home_header_make(section, header_key, p.name, Home_Dot::None, number_text(count), "", group_font, 26, 0);
        moves_track(b.app, group, header_key);
        ui::Panel* rows = list_panel(section, ui::element_unique_key(section, temp("ready-" + p.name)), Spacing_Size::None);
        const int64_t shown = std::min(count, ready_rows_shown);
        const int64_t id_width = id_column_width(b.ctx, p);
        for (int64_t i = 0; i < shown; i++) {
            const int64_t t = r.tasks[size_t(i)];
            const Task& task = p.tasks[size_t(t)];
            Task_Row* row = task_caption(rows, ui::element_unique_key(rows, temp("task-" + task.path)), p, task, false,
                                         now, false, id_width, false, 0, Date_Format::European);
            row->keyboard_ring = true;
            moves_track(b.app, row, task.path);
            task_item(b, row, 1, r.project, t);
        }
        if (count > ready_rows_shown) {
            ui::Box* more = home_more_make(
                section, ui::element_unique_key(section, temp("ready-" + p.name + "-more")),
                temp(base::format("%lld more in %s", (long long)(count - ready_rows_shown), p.name.c_str())));
            project_item(b, more, 1, r.project, false);
        }
    }
}

void build_recent(Home_Build& b, ui::Element* page, const std::vector<Home_Day>& days, std::string_view today) {
    const auto& projects = b.app.store.snapshot.projects;
    ui::Panel* section = section_make(page, "recent", card_shadow_paint);
    moves_track(b.app, section, "home-recent", true);
    home_header_make(section, "header", "Recent activity", Home_Dot::Status,
                     temp(base::format("%lld days", (long long)home_recent_days)), "done", section_font, 30, 10);
    if (days.empty())
        return none_note(section,
                         base::format("Nothing started or closed in the last %lld days.", (long long)home_recent_days));
    int64_t width = 0;
    for (const Home_Day& day : days)
        for (const Home_Event& e : day.events)
            width = home_project_column_width(b.ctx, projects[size_t(e.project)].name, e.id, width);
    const std::string yesterday = date_add_days(today, -1);
    for (const Home_Day& day : days) {
        // date_text hands back a text that is no date as it stands, and the header keeps it
        // until the frame is drawn, after the day list is gone.
        const std::string_view shown = date_text(temp(day.date), b.app.settings.date_format, Date_Form::Day);
        const std::string_view label = day.date == today ? std::string_view("Today")
                                       : day.date == yesterday ? std::string_view("Yesterday")
                                                               : shown;
        const std::string_view day_key = ui::element_unique_key(section, temp("day-" + day.date));
        const std::string_view note = shown == label ? std::string_view{} : shown;
        Home_Header* heading = home_header_make(section, day_key, label, Home_Dot::None, note, "", section_font, 28, 10);
        moves_track(b.app, heading, day_key);
        ui::Panel* rows = list_panel(section, ui::element_unique_key(section, temp("events-" + day.date)), Spacing_Size::None);
        for (size_t i = 0; i < day.events.size(); i++) {
            const Home_Event& e = day.events[i];
            const Task& task = projects[size_t(e.project)].tasks[size_t(e.task)];
            ui::Element* row =
                home_event_row_make(rows, b.app, e.project, e.task, e.kind, width, i + 1 == day.events.size());
            const std::string_view kind = event_kind_names[size_t(e.kind)];
            moves_track(b.app, row, base::format("event-%.*s-%s", int(kind.size()), kind.data(), task.path.c_str()));
            task_item(b, row, 2, e.project, e.task);
        }
    }
}

void build_projects(Home_Build& b, ui::Element* column, const std::vector<Home_Project>& counts) {
    const auto& projects = b.app.store.snapshot.projects;
    ui::Panel* section = section_make(column, "projects", card_shadow_paint);
    moves_track_subtree(b.app, section, "home-projects");
    home_header_make(section, "header", "Projects", Home_Dot::None, number_text(int64_t(counts.size())), "",
                     section_font, 30, 10);
    ui::Panel* rows = list_panel(section, "rows", Spacing_Size::None);
    home_project_row_make(rows, "labels", "", {}, true, false);
    for (size_t i = 0; i < counts.size(); i++) {
        const Project& p = projects[size_t(counts[i].project)];
        Home_Project_Row* row = home_project_row_make(rows, ui::element_unique_key(rows, temp("project-" + p.name)),
                                                      p.name, counts[i], false, i + 1 == counts.size());
        project_item(b, row, 3, counts[i].project, true);
    }
}

// Moves the keyboard focus as the page's navigation keys asked.
void focus_move(Home_Build& b, ui::Element* page, ui::Scroll_View* view) {
    App_State& app = b.app;
    int64_t target = -1;
    if (app.views.focus_pane == Focus_Pane::Tasks) {
        app.views.focus_pane = Focus_Pane::None;
        app.views.reveal_selection = false;
        target = b.focus.empty() ? -1 : 0;
    }
    if (ui::Frame_Event* e = ui::context_event_take(b.ctx, page->id, ui::Frame_Event_Kind::Value_Changed)) {
        if (!b.focus.empty()) {
            int64_t current = -1;
            for (size_t i = 0; i < b.focus.size(); i++)
                if (b.focus[i]->id == b.ctx->focused_id) current = int64_t(i);
            target = home_focus_target(b.groups.data(), int64_t(b.groups.size()), current, int64_t(e->number));
        }
    }
    if (target < 0) return;
    ui::Element* e = b.focus[size_t(target)];
    b.ctx->focused_id = e->id;
    const ui::Element_State* state = ui::context_state(b.ctx, e->id);
    if (!ui::rect_empty(state->committed_bounds)) ui::scroll_into_view(view, state->committed_bounds, 8);
}

}  // namespace

void home_task_menu(App_State& app, int64_t project, int64_t task, ui::Point at) {
    select_project(app, project);
    if (!app.store.selection.empty()) {
        app.store.selection.clear();
        app.shell.rebuild = true;
    }
    select_task(app, task);
    app.shell.item_menu = {.open = true, .kind = Item_Menu_Kind::Task, .index = task, .at = at, .single = false};
}

int64_t home_focus_target(const int64_t* groups, int64_t count, int64_t current, int64_t move) {
    if (current < 0 || current >= count) return -1;
    const int64_t group = groups[current];
    int64_t first = current, last = current;
    while (first > 0 && groups[first - 1] == group) first--;
    while (last + 1 < count && groups[last + 1] == group) last++;
    const int64_t offset = current - first;
    if (move == -2 || move == 2) {
        const int64_t step = move < 0 ? -1 : 1;
        int64_t at = current;
        while (at >= 0 && at < count && groups[at] == group) at += step;
        if (at < 0 || at >= count) return current;
        int64_t other_first = at, other_last = at;
        while (other_first > 0 && groups[other_first - 1] == groups[at]) other_first--;
        while (other_last + 1 < count && groups[other_last + 1] == groups[at]) other_last++;
        return other_first + std::min(offset, other_last - other_first);
    }
    if (move == -1000000) return first;
    if (move == 1000000) return last;
    return first + std::clamp(offset + move, int64_t(0), last - first);
}

void home_open_task(ui::Context* ctx, App_State& app, int64_t project, int64_t task) {
    const auto& projects = app.store.snapshot.projects;
    if (project < 0 || project >= int64_t(projects.size())) return;
    const Project& p = projects[size_t(project)];
    if (task < 0 || task >= int64_t(p.tasks.size())) return;
    select_project(app, project);
    view_mode_set(app, View_Mode::List);
    const Project_Task_Selection* entry = project_selection_find(app, p.name);
    const std::vector<int64_t> rows = list_order(p, entry && entry->closed_folded, Task_View{});
    const bool narrow = ui::rect_width(ctx->viewport) <= home_narrow_width;
    if (std::find(rows.begin(), rows.end(), task) != rows.end()) {
        reference_close(app);
        if (!app.store.selection.empty()) {
            app.store.selection.clear();
            app.shell.rebuild = true;
        }
        select_task(app, task);
        if (narrow) board_open(app, p.tasks[size_t(task)]);
    } else if (!narrow) {
        reference_open(app, p.tasks[size_t(task)].path, p.path);
    } else {
        board_open(app, p.tasks[size_t(task)]);
    }
    app.views.focus_pane = Focus_Pane::Tasks;
    app.views.reveal_selection = true;
    app.views.preview_focus_pending = false;
    app.shell.rebuild = true;
}

void build_home(ui::Element* content, App_State& app) {
    ui::Context* ctx = content->ctx;
    const Snapshot& snapshot = app.store.snapshot;
    if (snapshot.projects.empty()) {
        ui::label_make(content, "home-empty",
                       snapshot.error.empty() ? std::string_view("No projects found.") : ui::frame_copy(ctx, snapshot.error),
                       ui::Text_Style::Body, false, true);
        return;
    }
    const std::string today = date_today_cached();
    const int64_t now = wall_clock_ns();
    const std::vector<Home_Running> running = home_running(app, now);
    const std::vector<Home_Ready> ready = home_ready(app);
    const std::vector<Home_Day> recent = home_recent(app, today);

    ui::Scroll_View* view = ui::scroll_view_make(content, "home", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    view->flags.add(ui::Element_Flag::H_Fill);
    view->flags.add(ui::Element_Flag::V_Fill);
    view->control.paint_post = scroll_overlay_paint;
    view->inspect_name = "Home";
    Home_Page* page = home_page_make(view);
    page->input.key_down = navigation_key_emit;

    Home_Build b{app, ctx, {}, {}, {}, -1};
    build_running(b, page, running, now);
    build_ready(b, page, ready, now);
    build_recent(b, page, recent, today);
    const std::vector<Home_Project> counts = home_projects(app, running, ready);
    Home_Column* side = home_column_make(page, "side");
    build_projects(b, side, counts);
    Task_Ref stats_task;
    build_home_stats(side, app, today, &stats_task, &b.focus, &b.groups);

    if (stats_task.project >= 0) b.open_task = stats_task;
    if (b.open_task.project >= 0) {
        home_open_task(ctx, app, b.open_task.project, b.open_task.task);
    } else if (b.open_project >= 0 && b.open_project < int64_t(snapshot.projects.size())) {
        select_project(app, b.open_project);
        view_mode_set(app, View_Mode::Board);
    }
    if (app.views.view_mode == View_Mode::Home) focus_move(b, page, view);
}

}  // namespace varnel
