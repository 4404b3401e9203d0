// varnel/overview/home.cpp: the Home dashboard's build, its interactions and focus movement,
// and opening a task from it.
#include "varnel/overview/home.h"

#include <algorithm>
#include <unordered_set>

#include "base/arena.h"
#include "base/format.h"
#include "base/text.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/stack_build.h"
#include "varnel/app_state.h"
#include "varnel/overview/dashboard.h"
#include "varnel/overview/home_layout.h"
#include "varnel/overview/home_model.h"
#include "varnel/overview/home_rows.h"
#include "varnel/overview/stats.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/store/dates.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/board.h"
#include "varnel/views/date_text.h"
#include "varnel/views/events.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/pane.h"
#include "varnel/views/reference.h"
#include "varnel/views/select.h"
#include "varnel/views/task_list.h"
#include "varnel/views/task_row.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using ui::Spacing_Size;
using renderer::Face;

constexpr int64_t ready_rows_shown = home_ready_rows_shown;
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

// How far above and below the visible part of the page items are made.
constexpr int64_t item_margin = 80;

// One entry of the focus list: the item made in this build, or the place of one left out (its
// section and its top and height there), so that the arrows, Home and End reach every item and
// scroll a far one into view as they would were every item made.
struct Home_Focus {
    uint64_t id = 0;
    ui::Element* made = nullptr;
    const ui::Element* section = nullptr;
    int64_t top = 0, height = 0;
};

// Where the sections lie on a page not laid out before (the first frame after a switch), so
// that the frame makes only the items near the view instead of every item: the page's columns
// at the width of its view, and the top of the next section in each column, moved down by
// each section built (its height from the heights the build knows).
struct Page_Guess {
    bool known = false;
    Home_Columns columns;
    int64_t top[2] = {0, 0};
    int64_t view_top = 0, view_height = 0;  // the part of the page the view shows
    int64_t built = 0;                      // the page's children built so far
};

// What one build collects: the focus list and what its items asked for.
struct Home_Build {
    App_State& app;
    ui::Context* ctx;
    ui::Scroll_View* view;
    Home_Model& model;
    std::vector<Home_Focus> focus;
    std::vector<int64_t> groups;
    Task_Ref open_task;
    int64_t open_project = -1;
    Page_Guess guess;
};

// The guess for `page`, when neither it nor its view was laid out before: the view shows the
// page from its scroll position down, as wide and high as the window.
Page_Guess page_guess(const Home_Build& b, const ui::Element* page) {
    if (page->state && !ui::rect_empty(page->state->committed_bounds)) return {};
    const ui::Scroll_Session* s = ui::context_scroll_session(b.ctx, b.view->id);
    const ui::Rect vp = ui::rect_empty(s->viewport) ? b.ctx->viewport : s->viewport;
    if (ui::rect_width(vp) <= 0) return {};
    Page_Guess g{true, home_page_columns(ui::rect_width(vp)), {0, 0}, int64_t(s->scroll_y), ui::rect_height(vp), 0};
    g.top[0] = g.top[1] = g.columns.top;
    return g;
}

int64_t guess_column(const Page_Guess& g) { return g.columns.two ? g.built % 2 : 0; }

// Passes the page's child just built: the next one in its column starts below it.
void guess_advance(Home_Build& b, ui::Element* child) {
    Page_Guess& g = b.guess;
    if (!g.known || !child) return;
    const int64_t column = guess_column(g);
    g.top[column] += ui::element_height_for_width(child, g.columns.width[column]) + g.columns.gap;
    g.built++;
}

// The items of a section are made only near the visible part of the page (ui/stack_build.h):
// the section's children stack from its padding without gaps, and each list panel in it
// stacks its items with the section's window moved to the panel's top. A section not laid out
// before takes its window from the page's guess, or without one is made whole.
struct Section_Stack {
    ui::Stack_Build at;  // the section's children
    bool whole = false;
};

Section_Stack section_stack(Home_Build& b, ui::Element* section) {
    const int64_t pad = ui::theme_padding(b.ctx->theme, Spacing_Size::MD);
    ui::Stack_Window window = ui::stack_window(b.view, section, item_margin);
    if (window.width <= 0 && b.guess.known) {
        const int64_t column = guess_column(b.guess);
        const int64_t top = b.guess.view_top - b.guess.top[column];
        window = {top - item_margin, top + b.guess.view_height + item_margin, b.guess.columns.width[column]};
    }
    Section_Stack st{{section, window, 0, pad}};
    st.whole = st.at.window.width <= 0;
    return st;
}

// The width of the section's list panels.
int64_t inner_width(const Home_Build& b, const Section_Stack& st) {
    return std::max<int64_t>(st.at.window.width - 2 * ui::theme_padding(b.ctx->theme, Spacing_Size::MD), 0);
}

// A list panel's stack, the panel made at the section's place.
ui::Stack_Build panel_stack(const Section_Stack& st, ui::Element* panel, int64_t gap) {
    const ui::Stack_Window& w = st.at.window;
    return {panel, {w.top - st.at.y, w.bottom - st.at.y, w.width}, gap, 0};
}

// The panel's height from its stack, once its last item was passed.
int64_t panel_height(const ui::Stack_Build& s, int64_t items) { return items > 0 ? s.y - s.gap : 0; }

// Whether an item `height` high at the stack's place is made: near the view, holding the focus,
// the press or an event, or moving.
bool item_wanted(const Home_Build& b, const Section_Stack& st, const ui::Stack_Build& s, uint64_t id,
                 std::string_view move_key, int64_t height) {
    return st.whole || ui::stack_shows(s, height) || ui::stack_holds(b.ctx, id) ||
           (!move_key.empty() && moves_holds(b.app, move_key));
}

// Passes an item left out: it keeps its place in the focus list, and the move scene knows it is
// shown.
void item_skip(Home_Build& b, const Section_Stack& st, ui::Stack_Build& s, uint64_t id, std::string_view move_key,
               int64_t height, int64_t group) {
    b.focus.push_back({id, nullptr, st.at.column, st.at.y + s.y, height});
    b.groups.push_back(group);
    if (!move_key.empty()) moves_declare_left_out(b.app, move_key);
    ui::stack_skip(&s, height);
}

void focusable(Home_Build& b, ui::Element* e, int64_t group) {
    b.focus.push_back({e->id, e});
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

// Keys from names that two projects may share, made unique over the items made and those left
// out alike, so that an item keeps the key a build of every item gives it.
struct Unique_Keys {
    std::unordered_set<uint64_t> left_out;  // ids of the keys given to items left out
};

std::string_view unique_key(const ui::Element* parent, uint64_t parent_id, Unique_Keys& keys, std::string_view key) {
    const auto taken = [&](std::string_view k) {
        const uint64_t id = ui::id_derive(parent_id, k);
        return keys.left_out.contains(id) || parent->ctx->id_table.contains(id);
    };
    if (!taken(key)) return key;
    for (int64_t n = 2;; n++) {
        const std::string candidate = base::format("%.*s#%lld", int(key.size()), key.data(), (long long)n);
        if (!taken(candidate)) return temp(candidate);
    }
}

// unique_key for a key the model holds with its hash: the key itself, untouched, unless it is
// taken (then as unique_key gives it, in the frame). The key is the model's until the item is
// made, which copies it into the frame.
std::string_view unique_key_of(const ui::Element* parent, Unique_Keys& keys, const Home_Key& k) {
    const uint64_t id = ui::id_derive_hashed(parent->id, k.hash);
    if (!keys.left_out.contains(id) && !parent->ctx->id_table.contains(id)) return k.key;
    return unique_key(parent, parent->id, keys, k.key);
}

// The key element_unique_key gives a key under `parent` that the model holds by its hash, and
// its id; `key` makes the key itself in the frame, only where it is taken (empty `key` then
// until the item is made, which makes it).
struct Item_Key {
    std::string_view key;
    uint64_t id = 0;
};
template <typename Make_Key>
Item_Key item_key(const ui::Element* parent, uint64_t hash, const Make_Key& key) {
    const uint64_t id = ui::id_derive_hashed(parent->id, hash);
    if (!parent->ctx->id_table.contains(id)) return {{}, id};
    const std::string_view unique = ui::element_unique_key(parent, key());
    return {unique, ui::element_child_id(parent, unique)};
}

// When the running list's clock texts change by themselves: a task turns stale once it has
// been quiet for the stale hours, and a stale card's quiet time counts whole minutes.
void running_redraw_at(ui::Context* ctx, const App_State& app, const std::vector<Home_Running>& running, int64_t now) {
    constexpr int64_t minute = int64_t(60) * 1000000000;
    const int64_t threshold = home_stale_seconds(app.settings.stale_hours) * 1000000000;
    for (const Home_Running& r : running)
        ui::context_redraw_at_wall(ctx, now + (r.stale ? minute - r.quiet % minute : threshold - r.quiet), now);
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
    Section_Stack st = section_stack(b, section);
    ui::stack_advance(&st.at, header->height);
    ui::Panel* cards = list_panel(section, "cards", Spacing_Size::MD);
    ui::Stack_Build in = panel_stack(st, cards, ui::theme_gap(b.ctx->theme, Spacing_Size::MD));
    // A section made whole (not laid out before) places nothing by the heights: none is
    // measured, and the measures of its width stay.
    const int64_t width = inner_width(b, st);
    if (!st.whole) home_model_cards_check(b.ctx, b.model, width);
    for (const Home_Running& r : running) {
        const Project& p = projects[size_t(r.project)];
        const Task& t = p.tasks[size_t(r.task)];
        const auto card_key = [&] { return temp("task-" + t.path); };
        const Item_Key k = item_key(cards, b.model.running_key_hashes[size_t(r.index)], card_key);
        const std::string& title = b.model.running_titles[size_t(r.index)];
        int64_t height = 0;
        if (!st.whole) {
            auto measured = b.model.card_heights.find(title);
            if (measured == b.model.card_heights.end())
                measured = b.model.card_heights.emplace(title, home_card_height(b.ctx, title, width)).first;
            height = measured->second;
        }
        if (!item_wanted(b, st, in, k.id, t.path, height)) {
            item_skip(b, st, in, k.id, t.path, height, 0);
            continue;
        }
        ui::stack_flush(&in);
        Home_Card* card = home_card_make(cards, k.key.empty() ? card_key() : k.key);
        card->label = shown_text(b.ctx, t.label);
        card->project = p.name;
        card->number = t.fields.id >= 1 ? number_text(t.fields.id) : std::string_view{};
        card->title = temp(title);
        const std::string elapsed = elapsed_text_shown(b.ctx, base::text_head(t.fields.running, shown_text_limit), now);
        card->running = elapsed.empty() ? std::string_view("running") : temp("running " + elapsed);
        card->branch = shown_text(b.ctx, t.fields.branch);
        card->stale = r.stale;
        if (r.stale) card->quiet = temp("stale · quiet " + home_quiet_text(r.quiet));
        moves_track(b.app, card, t.path);
        task_item(b, card, 0, r.project, r.task);
        ui::stack_advance(&in, height);
    }
    ui::stack_flush(&in);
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
    Section_Stack st = section_stack(b, section);
    ui::stack_advance(&st.at, header->height);
    // As with the cards, a section made whole measures nothing.
    const int64_t width = inner_width(b, st);
    if (!st.whole) home_model_rows_check(b.ctx, b.model, width);
    std::vector<int64_t>& measured = b.model.ready_heights;
    const bool measure = !st.whole && measured.empty();
    std::vector<int64_t>& id_widths = b.model.ready_id_widths;
    if (id_widths.size() != ready.size()) {
        id_widths.clear();
        for (const Home_Ready& r : ready) id_widths.push_back(id_column_width(b.ctx, projects[size_t(r.project)]));
    }
    size_t at = 0;  // into the measured heights
    constexpr int64_t group_header_height = 26;
    Unique_Keys keys;
    for (size_t g = 0; g < ready.size(); g++) {
        const Home_Ready& r = ready[g];
        const Home_Ready_Keys& group_keys = b.model.ready_keys[g];
        const Project& p = projects[size_t(r.project)];
        const int64_t count = int64_t(r.tasks.size());
        const int64_t shown = std::min(count, ready_rows_shown);
        const int64_t id_width = id_widths[g];
        // A group (its header, its rows and its "more" line) is made or left out as a whole.
        int64_t rows_height = 0;
        int64_t heights[ready_rows_shown];
        for (int64_t i = 0; i < shown; i++, at++) {
            if (measure)
                measured.push_back(task_row_height_of(b.ctx, p, p.tasks[size_t(r.tasks[size_t(i)])], false, id_width,
                                                      false, 0, width, &b.model.ready_titles, int64_t(at)));
            heights[i] = st.whole ? 0 : measured[at];
            rows_height += heights[i];
        }
        const int64_t more_height = count > ready_rows_shown ? home_more_height : 0;
        const std::string_view header_key = unique_key_of(section, keys, group_keys.header);
        const std::string_view rows_key = unique_key_of(section, keys, group_keys.rows);
        const std::string_view more_key =
            more_height > 0 ? unique_key_of(section, keys, group_keys.more) : std::string_view{};
        const uint64_t rows_id = ui::element_child_id(section, rows_key);
        const int64_t group_height = group_header_height + rows_height + more_height;
        bool wanted = st.whole || ui::stack_shows(st.at, group_height) ||
                      (more_height > 0 && ui::stack_holds(b.ctx, ui::element_child_id(section, more_key))) ||
                      moves_holds(b.app, header_key);
        for (int64_t i = 0; i < shown && !wanted; i++) {
            const Task& task = p.tasks[size_t(r.tasks[size_t(i)])];
            wanted = ui::stack_holds(b.ctx, ui::id_derive_hashed(rows_id, group_keys.row_hashes[size_t(i)])) ||
                     moves_holds(b.app, task.path);
        }
        if (!wanted) {
            keys.left_out.insert(ui::element_child_id(section, header_key));
            keys.left_out.insert(rows_id);
            int64_t y = st.at.y + group_header_height;
            for (int64_t i = 0; i < shown; i++) {
                const Task& task = p.tasks[size_t(r.tasks[size_t(i)])];
                b.focus.push_back({ui::id_derive_hashed(rows_id, group_keys.row_hashes[size_t(i)]), nullptr, section, y,
                                   heights[i]});
                b.groups.push_back(1);
                moves_declare_left_out(b.app, task.path);
                y += heights[i];
            }
            if (more_height > 0) {
                const uint64_t more_id = ui::element_child_id(section, more_key);
                keys.left_out.insert(more_id);
                b.focus.push_back({more_id, nullptr, section, y, more_height});
                b.groups.push_back(1);
            }
            ui::stack_skip(&st.at, group_height);
            continue;
        }
        ui::stack_flush(&st.at);
        Home_Header* group = home_header_make(section, temp(header_key), p.name, Home_Dot::None, number_text(count), "",
                                              group_font, 26, 0);
        moves_track(b.app, group, group->key);
        ui::Panel* rows = list_panel(section, temp(rows_key), Spacing_Size::None);
        for (int64_t i = 0; i < shown; i++) {
            const int64_t t = r.tasks[size_t(i)];
            const Task& task = p.tasks[size_t(t)];
            Task_Row* row = task_caption(rows, ui::element_unique_key(rows, temp("task-" + task.path)), p, task, false,
                                         now, false, id_width, false, 0, Date_Format::European);
            row->keyboard_ring = true;
            moves_track(b.app, row, task.path);
            task_item(b, row, 1, r.project, t);
        }
        if (more_height > 0) {
            ui::Box* more = home_more_make(
                section, temp(more_key),
                temp(base::format("%lld more in %s", (long long)(count - ready_rows_shown), p.name.c_str())));
            project_item(b, more, 1, r.project, false);
        }
        ui::stack_advance(&st.at, group_height);
    }
    ui::stack_flush(&st.at);
}

void build_recent(Home_Build& b, ui::Element* page, const std::vector<Home_Day>& days, std::string_view today) {
    const auto& projects = b.app.store.snapshot.projects;
    ui::Panel* section = section_make(page, "recent", card_shadow_paint);
    moves_track(b.app, section, "home-recent", true);
    Home_Header* header = home_header_make(section, "header", "Recent activity", Home_Dot::Status,
                                           temp(base::format("%lld days", (long long)home_recent_days)), "done",
                                           section_font, 30, 10);
    if (days.empty())
        return none_note(section,
                         base::format("Nothing started or closed in the last %lld days.", (long long)home_recent_days));
    Section_Stack st = section_stack(b, section);
    ui::stack_advance(&st.at, header->height);
    home_model_sizes_check(b.ctx, b.model);
    if (b.model.recent_width < 0) {
        b.model.recent_width = 0;
        for (const Home_Day& day : days)
            for (const Home_Event& e : day.events)
                b.model.recent_width =
                    home_project_column_width(b.ctx, projects[size_t(e.project)].name, e.id, b.model.recent_width);
    }
    const int64_t width = b.model.recent_width;
    const std::string yesterday = date_add_days(today, -1);
    const int64_t row_height = home_event_row_height();
    for (const Home_Day& day : days) {
        // date_text hands back a text that is no date as it stands, and the header keeps it
        // until the frame is drawn, after the day list is gone.
        const std::string_view shown = date_text(temp(day.date), b.app.settings.date_format, Date_Form::Day);
        const std::string_view label = day.date == today ? std::string_view("Today")
                                       : day.date == yesterday ? std::string_view("Yesterday")
                                                               : shown;
        const std::string_view day_key = ui::element_unique_key(section, temp("day-" + day.date));
        const std::string_view note = shown == label ? std::string_view{} : shown;
        ui::stack_flush(&st.at);
        Home_Header* heading = home_header_make(section, day_key, label, Home_Dot::None, note, "", section_font, 28, 10);
        moves_track(b.app, heading, day_key);
        ui::stack_advance(&st.at, heading->height);
        ui::Panel* rows = list_panel(section, ui::element_unique_key(section, temp("events-" + day.date)), Spacing_Size::None);
        ui::Stack_Build in = panel_stack(st, rows, 0);
        for (size_t i = 0; i < day.events.size(); i++) {
            const Home_Event& e = day.events[i];
            const Task& task = projects[size_t(e.project)].tasks[size_t(e.task)];
            const std::string_view kind = event_kind_names[size_t(e.kind)];
            // A task has one event of a kind a day, so the row's key needs no suffix.
            const uint64_t id = ui::element_child_id(rows, home_event_row_key(e.kind, task.path));
            const bool near = st.whole || ui::stack_shows(in, row_height) || ui::stack_holds(b.ctx, id);
            const std::string move_key = near || moves_busy(b.app) ? base::format("event-%.*s-%s", int(kind.size()),
                                                                                  kind.data(), task.path.c_str())
                                                                   : std::string();
            if (!near && !(moves_busy(b.app) && moves_holds(b.app, move_key))) {
                item_skip(b, st, in, id, {}, row_height, 2);
                continue;
            }
            ui::stack_flush(&in);
            ui::Element* row =
                home_event_row_make(rows, b.app, e.project, e.task, e.kind, width, i + 1 == day.events.size());
            moves_track(b.app, row, move_key);
            task_item(b, row, 2, e.project, e.task);
            ui::stack_advance(&in, row_height);
        }
        ui::stack_flush(&in);
        ui::stack_advance(&st.at, panel_height(in, int64_t(day.events.size())));
    }
}

void build_projects(Home_Build& b, ui::Element* column, const std::vector<Home_Project>& counts) {
    const auto& projects = b.app.store.snapshot.projects;
    ui::Panel* section = section_make(column, "projects", card_shadow_paint);
    moves_track_subtree(b.app, section, "home-projects");
    Home_Header* header = home_header_make(section, "header", "Projects", Home_Dot::None,
                                           number_text(int64_t(counts.size())), "", section_font, 30, 10);
    Section_Stack st = section_stack(b, section);
    ui::stack_advance(&st.at, header->height);
    ui::Panel* rows = list_panel(section, "rows", Spacing_Size::None);
    ui::Stack_Build in = panel_stack(st, rows, 0);
    home_project_row_make(rows, "labels", "", {}, true, false);
    ui::stack_advance(&in, home_project_row_height(true));
    const int64_t row_height = home_project_row_height(false);
    Unique_Keys keys;
    for (size_t i = 0; i < counts.size(); i++) {
        const Project& p = projects[size_t(counts[i].project)];
        const std::string_view key = unique_key(rows, rows->id, keys, temp("project-" + p.name));
        const uint64_t id = ui::element_child_id(rows, key);
        if (!item_wanted(b, st, in, id, {}, row_height)) {
            keys.left_out.insert(id);
            item_skip(b, st, in, id, {}, row_height, 3);
            continue;
        }
        ui::stack_flush(&in);
        Home_Project_Row* row =
            home_project_row_make(rows, key, p.name, counts[i], false, i + 1 == counts.size(), !p.error.empty());
        project_item(b, row, 3, counts[i].project, true);
        ui::stack_advance(&in, row_height);
    }
    ui::stack_flush(&in);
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
                if (b.focus[i].id == b.ctx->focused_id) current = int64_t(i);
            target = home_focus_target(b.groups.data(), int64_t(b.groups.size()), current, int64_t(e->number));
        }
    }
    if (target < 0) return;
    const Home_Focus& f = b.focus[size_t(target)];
    b.ctx->focused_id = f.id;
    if (f.made) {
        const ui::Element_State* state = ui::context_state(b.ctx, f.id);
        if (!ui::rect_empty(state->committed_bounds)) ui::scroll_into_view(view, state->committed_bounds, 8);
        return;
    }
    // An item left out lies where its section was laid out, at its place there; the build
    // again in this frame makes it, as it holds the focus now.
    const ui::Rect section = f.section->state ? f.section->state->committed_bounds : ui::Rect{};
    if (!ui::rect_empty(section))
        ui::scroll_into_view(view, {section.l, section.r, section.t + f.top, section.t + f.top + f.height}, 8);
    app.shell.rebuild = true;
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
    if (!snapshot_project(app.store.snapshot, project)) return;
    const Project& p = projects[size_t(project)];
    if (!project_task(p, task)) return;
    select_project(app, project);
    view_mode_set(app, View_Mode::List);
    const Project_Task_Selection* entry = project_selection_find(app, p.name);
    const std::vector<int64_t> rows = list_order(p, entry && entry->closed_folded, Task_View{});
    const bool narrow = ui::rect_width(ctx->viewport) < pick_narrow_width;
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
    const int64_t now = ui::context_wall_ns(ctx);
    Home_Model& model = home_model_update(app, today);
    const std::vector<Home_Running> running = home_running_of(app, model.running, now);
    running_redraw_at(ctx, app, running, now);
    const std::vector<Home_Ready>& ready = model.ready;
    const std::vector<Home_Day>& recent = model.recent;

    ui::Scroll_View* view = ui::scroll_view_make(content, "home", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    view->flags.add(ui::Element_Flag::H_Fill);
    view->flags.add(ui::Element_Flag::V_Fill);
    view->control.paint_post = scroll_overlay_paint;
    view->inspect_name = "Home";
    Home_Page* page = home_page_make(view);
    page->input.key_down = navigation_key_emit;

    Home_Build b{app, ctx, view, model, {}, {}, {}, -1, {}};
    b.guess = page_guess(b, page);
    build_running(b, page, running, now);
    guess_advance(b, page->children.tail);
    build_ready(b, page, ready, now);
    guess_advance(b, page->children.tail);
    build_recent(b, page, recent, today);
    guess_advance(b, page->children.tail);
    const std::vector<Home_Project> counts = home_projects_of(app, model.projects, running);
    Home_Column* side = home_column_make(page, "side");
    build_projects(b, side, counts);
    Task_Ref stats_task;
    std::vector<ui::Element*> stats_focus;
    build_home_stats(side, app, today, &stats_task, &stats_focus, &b.groups);
    for (ui::Element* e : stats_focus) b.focus.push_back({e->id, e});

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
