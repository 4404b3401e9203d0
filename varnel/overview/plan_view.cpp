// varnel/overview/plan_view.cpp: the Plan view's build - the chain cards with their steps, the
// loose card, the plan pane - and the picks, copies and openings its elements report.
#include "varnel/overview/plan_view.h"

#include <algorithm>
#include <unordered_set>

#include "base/format.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/stack_build.h"
#include "varnel/app_state.h"
#include "varnel/overview/home_layout.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/plan_canvas.h"
#include "varnel/overview/plan_focus.h"
#include "varnel/overview/plan_heights.h"
#include "varnel/overview/plan_model.h"
#include "varnel/store/connections.h"
#include "varnel/views/board.h"
#include "varnel/views/events.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/pane.h"
#include "varnel/views/select.h"
#include "varnel/views/task_list.h"
#include "varnel/views/task_row.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Spacing_Size;
using renderer::Face;

constexpr ui::Text_Font title_font{Face::Sans_Bold, Spacing_Size::SM};
constexpr ui::Text_Font phase_font{Face::Sans_Bold, Spacing_Size::XS};
constexpr int64_t pane_width = 360, pane_width_min = 200, chains_width_min = 300, margin = 16;
constexpr int64_t body_top = 6, body_bottom = 18;
// Cards are made this far above and below the view (their shadows and the arrows' ends reach
// past their bounds); the rest stand in as empty boxes of their height.
constexpr int64_t near_margin = 80;
// Cards measured in a frame past what the view needs, until the whole page is measured: a card
// whose title breaks into lines is measured a word at a time, about 40 microseconds the first
// time, so that 64 cost a few milliseconds a frame.
constexpr int64_t measure_step = 64;

// What one build collects and what its elements asked for.
struct Plan_Build {
    App_State& app;
    ui::Context* ctx;
    const Project& project;
    int64_t project_index;
    std::unordered_set<int64_t> planned;  // the plan's ids as the build began
    int64_t now = 0;
    const Plan_Heights& heights;
    bool every_card = false;
    ui::Stack_Window window;  // the page's part near the view, in the page's coordinates
    std::vector<Plan_Card> cards;
    std::vector<ui::Element*> card_of;  // by task index
    std::unordered_set<uint64_t> left_out;  // the ids of the chains' keys given to chains left out
    uint64_t chain = 0;  // the id of the chain card being built; 0 in the loose card
    int64_t clicked = -1, toggled = -1, opened = -1;
};

struct Plan_Body : ui::Element {};

void body_layout(ui::Element* e) {
    const Plan_Body_Places places = plan_body_places(e->bounds);
    bool first = true;
    for (ui::Element* child : ui_children(e).span()) {
        ui::element_layout(child, first ? places.chains : places.pane);
        first = false;
    }
}

const ui::Element_Type body_type{"Plan_Body", false, ui::Control_Receiver{.layout = body_layout}, {}};

ui::Panel* panel(ui::Element* parent, std::string_view key, bool horizontal, Spacing_Size gap, Spacing_Size padding) {
    ui::Panel* p = ui::panel_make(parent, key, horizontal, gap, padding);
    p->flags.add(Element_Flag::H_Fill);
    return p;
}

void note_make(ui::Element* parent, std::string_view key, std::string_view text) {
    ui::Panel* p = panel(parent, key, false, Spacing_Size::None, Spacing_Size::SM);
    ui::label_make(p, "note", text, ui::Text_Style::Caption, false, true);
}

std::string_view count_text(ui::Context* ctx, int64_t n) { return ui::frame_format(ctx, "%lld tasks", (long long)n); }

void item_menu_open(App_State& app, int64_t task, ui::Point at) {
    app.shell.item_menu = {.open = true, .kind = Item_Menu_Kind::Task, .index = task, .at = at, .single = false};
}

// Whether the card `height` high at `top` (page coordinates) is made: near the view, holding the
// focus, the press or an event, or moving.
bool card_wanted(const Plan_Build& b, uint64_t id, const Task& t, int64_t top, int64_t height) {
    return b.every_card || (top + height > b.window.top && top < b.window.bottom) || ui::stack_holds(b.ctx, id) ||
           moves_holds(b.app, t.path);
}

// A card left out: its place in the focus walk under its id, and the move scene told it is shown.
void card_left_out(Plan_Build& b, int64_t task, int64_t group, int64_t column, int64_t centre, uint64_t id) {
    b.cards.push_back({nullptr, task, group, column, centre, id, b.chain});
    moves_declare_left_out(b.app, b.project.tasks[size_t(task)].path);
}

ui::Element* card_make(Plan_Build& b, ui::Element* column, std::string_view key, int64_t task, int64_t group,
                       int64_t column_index, int64_t centre) {
    const Task& t = b.project.tasks[size_t(task)];
    const Connections& c = b.app.store.connections;
    Task_Row* row = task_caption(column, key, b.project, t, b.planned.count(t.fields.id) > 0, b.now, true,
                                 plan_card_id_width, task_can_start(c, b.app.store, b.project_index, task),
                                 connections_unblocks_open(c, b.app.store, b.project_index, task), Date_Format::European);
    row->no_glow = true;
    row->keyboard_ring = true;
    moves_track(b.app, row, t.path);
    row->input.key_down = plan_card_key_down;
    b.cards.push_back({row, task, group, column_index, centre, row->id, b.chain});
    b.card_of[size_t(task)] = row;
    if (ui::Frame_Event* menu = ui::context_event_take(b.ctx, row->id, ui::Frame_Event_Kind::Context_Menu_Requested))
        item_menu_open(b.app, task, menu->point);
    if (event_take(row, ui::Frame_Event_Kind::Activated)) {
        const ui::Modifiers mods = b.ctx->current_modifiers;
        (mods.has(ui::Modifier::Control) || mods.has(ui::Modifier::Super) ? b.toggled : b.clicked) = task;
    }
    return row;
}

std::string_view card_key(ui::Context* ctx, const Task& t) { return ui::frame_format(ctx, "task-%s", t.path.c_str()); }

std::string_view step_label(ui::Context* ctx, int64_t s) {
    static constexpr std::string_view names[] = {"Now", "Next", "After that"};
    if (s < int64_t(std::size(names))) return names[s];
    return ui::frame_format(ctx, "Step %lld", (long long)(s + 1));
}

// "From 3", "From 3 and 5", "From 3, 5 and 8".
std::string chain_title(const std::vector<std::string>& starts) {
    if (starts.size() <= 1) return "From " + (starts.empty() ? std::string() : starts[0]);
    std::string head;
    for (size_t i = 0; i + 1 < starts.size(); i++) head += (i ? ", " : "") + starts[i];
    return "From " + head + " and " + starts.back();
}

// The ids of a chain's step columns (under its steps frame, view and canvas).
uint64_t step_column_id(uint64_t chain, int64_t step) {
    const uint64_t canvas = ui::id_derive(ui::id_derive(ui::id_derive(chain, "steps-frame"), "steps"), "canvas");
    return ui::id_derive(canvas, base::format("step-%lld", (long long)step));
}

// A chain's key, unique over the chains made and those left out alike, so that a chain keeps the
// key a build of every chain gives it (two tasks may share an id).
std::string_view chain_key(Plan_Build& b, ui::Element* page, int64_t id) {
    const std::string_view key = ui::frame_format(b.ctx, "chain-%lld", (long long)id);
    const auto taken = [&](std::string_view k) {
        const uint64_t child = ui::element_child_id(page, k);
        return b.left_out.contains(child) || b.ctx->id_table.contains(child);
    };
    if (!taken(key)) return key;
    for (int64_t n = 2;; n++) {
        const std::string_view candidate = ui::frame_format(b.ctx, "%.*s#%lld", int(key.size()), key.data(), (long long)n);
        if (!taken(candidate)) return candidate;
    }
}

// Calls `card(task, step, top, height)` for each card of the chain, `top` in its column's
// coordinates (below the step's header), in the chain's order (by step).
template <typename F>
void chain_cards(const Plan_Build& b, const Plan_Layout& layout, const std::vector<int64_t>& chain, F card) {
    int64_t step = -1, y = 0;
    for (int64_t t : chain) {
        if (layout.step[size_t(t)] != step) {
            step = layout.step[size_t(t)];
            y = plan_step_height + b.heights.sizes.card_gap;
        }
        const int64_t h = plan_card_height(b.heights, t);
        card(t, step, y, h);
        y += h + b.heights.sizes.card_gap;
    }
}

// Whether a chain's card at `top` (page coordinates) `height` high is made: near the view, or a
// card of it holds the focus or the press, or a move, or its steps row is scrolled sideways (a
// card not made loses its scroll view's place).
bool chain_wanted(const Plan_Build& b, uint64_t id, const std::vector<int64_t>& chain, int64_t top, int64_t height) {
    if (b.every_card || (top + height > b.window.top && top < b.window.bottom)) return true;
    const std::vector<uint64_t>& held = b.app.overview.plan.held_chains;
    if (std::find(held.begin(), held.end(), id) != held.end()) return true;
    const uint64_t steps = ui::id_derive(ui::id_derive(id, "steps-frame"), "steps");
    if (const auto* session = b.ctx->scroll_sessions.find(steps))
        if ((*session)->scroll_x != 0 || (*session)->target_x != 0) return true;
    if (moves_busy(b.app))
        for (int64_t t : chain)
            if (moves_holds(b.app, b.project.tasks[size_t(t)].path)) return true;
    return false;
}

// A chain left out whole: its cards stay in the focus walk under their ids.
void chain_left_out(Plan_Build& b, uint64_t id, const Plan_Layout& layout, const std::vector<int64_t>& chain,
                    int64_t group, int64_t top) {
    b.chain = id;
    const int64_t columns_top = top + b.heights.sizes.pad + b.heights.sizes.head;
    chain_cards(b, layout, chain, [&](int64_t t, int64_t step, int64_t y, int64_t h) {
        const uint64_t card = ui::id_derive(step_column_id(id, step), card_key(b.ctx, b.project.tasks[size_t(t)]));
        card_left_out(b, t, group, step, columns_top + y + h / 2, card);
    });
}

// One chain's card at `top` (page coordinates); true when its "Plan all" was activated. Its
// cards far from the view are empty boxes of their height, which the arrows still reach.
bool chain_make(Plan_Build& b, ui::Element* page, std::string_view key, const Plan_Layout& layout,
                const std::vector<int64_t>& chain, int64_t group, int64_t top) {
    ui::Context* ctx = b.ctx;
    int64_t steps = 0;
    std::vector<std::string> starts;
    for (int64_t t : chain) {
        steps = std::max(steps, layout.step[size_t(t)] + 1);
        if (layout.step[size_t(t)] == 0) starts.push_back(std::to_string(b.project.tasks[size_t(t)].fields.id));
    }
    ui::Panel* card = panel(page, key, false, Spacing_Size::None, Spacing_Size::MD);
    b.chain = card->id;
    card->control.paint = well_paint;
    moves_track(b.app, card, key);
    ui::Panel* head = panel(card, "head", true, Spacing_Size::SM, Spacing_Size::None);
    home_header_make(head, "title", ui::frame_copy(ctx, chain_title(starts)), Home_Dot::None,
                     ui::frame_format(ctx, "%lld tasks \u00b7 %lld steps", (long long)chain.size(), (long long)steps), "",
                     title_font, plan_title_height, 0);
    ui::Button* all = ui::button_make(head, "plan-all", "Plan all", ui::Button_Variant::Ghost);
    const bool planned = event_take(all, ui::Frame_Event_Kind::Activated);

    Plan_Canvas* canvas = plan_steps_make(card, false);
    std::vector<ui::Panel*> columns;
    for (int64_t s = 0; s < steps; s++) {
        ui::Panel* column = panel(canvas, ui::frame_format(ctx, "step-%lld", (long long)s), false, Spacing_Size::MD,
                                  Spacing_Size::None);
        columns.push_back(column);
        int64_t count = 0;
        for (int64_t t : chain) count += layout.step[size_t(t)] == s;
        home_header_make(column, "header", step_label(ctx, s), s == 0 ? Home_Dot::Status : Home_Dot::None,
                         count ? ui::frame_format(ctx, "%lld", (long long)count) : std::string_view{},
                         s == 0 ? "ready" : "", title_font, plan_step_height, 0);
    }
    const int64_t columns_top = top + b.heights.sizes.pad + b.heights.sizes.head;
    chain_cards(b, layout, chain, [&](int64_t t, int64_t step, int64_t y, int64_t h) {
        ui::Panel* column = columns[size_t(step)];
        const Task& task = b.project.tasks[size_t(t)];
        const std::string_view card_k = ui::element_unique_key(column, card_key(ctx, task));
        const uint64_t id = ui::element_child_id(column, card_k);
        const int64_t at = columns_top + y;
        if (card_wanted(b, id, task, at, h)) {
            card_make(b, column, card_k, t, group, step, at + h / 2);
            return;
        }
        b.card_of[size_t(t)] = ui::box_make(column, "", plan_column_width, h, {Element_Flag::H_Fill});
        card_left_out(b, t, group, step, at + h / 2, id);
    });
    for (int64_t t : chain)
        for (int64_t blocker : layout.blockers[size_t(t)]) {
            ui::Element* from = b.card_of[size_t(blocker)];
            ui::Element* to = b.card_of[size_t(t)];
            if (!from || !to) continue;
            const bool on = b.planned.count(b.project.tasks[size_t(t)].fields.id) &&
                            b.planned.count(b.project.tasks[size_t(blocker)].fields.id);
            ui::frame_array_push(ctx, &canvas->edges, Plan_Edge{from, to, on});
        }
    return planned;
}

// The card of the tasks in no chain at `top` (page coordinates), always made; its tasks go to its
// columns in turn, and in each column the runs of cards far from the view are one empty box.
void loose_make(Plan_Build& b, ui::Element* page, const std::vector<int64_t>& loose, int64_t group, int64_t top) {
    ui::Context* ctx = b.ctx;
    b.chain = 0;
    ui::Panel* card = panel(page, "loose", false, Spacing_Size::None, Spacing_Size::MD);
    card->control.paint = well_paint;
    home_header_make(card, "title", "Not in a chain", Home_Dot::None, count_text(ctx, int64_t(loose.size())), "",
                     title_font, plan_title_height, 0);
    Plan_Canvas* canvas = plan_steps_make(card, true);
    const int64_t n = std::min(int64_t(loose.size()), plan_loose_columns_max);
    const int64_t columns_top = top + b.heights.sizes.pad + plan_title_height;
    const ui::Stack_Window w{b.window.top - columns_top, b.window.bottom - columns_top, plan_column_width};
    std::vector<ui::Stack_Build> columns;
    for (int64_t i = 0; i < n; i++) {
        ui::Panel* column = panel(canvas, ui::frame_format(ctx, "loose-%lld", (long long)i), false, Spacing_Size::MD,
                                  Spacing_Size::None);
        columns.push_back({column, w, b.heights.sizes.card_gap, 0});
    }
    for (size_t i = 0; i < loose.size(); i++) {
        ui::Stack_Build& at = columns[i % size_t(n)];
        const int64_t t = loose[i], column = int64_t(i) % n, h = plan_card_height(b.heights, t);
        const Task& task = b.project.tasks[size_t(t)];
        const std::string_view key = card_key(ctx, task);
        const uint64_t id = ui::element_child_id(at.column, key);
        const int64_t centre = columns_top + at.y + h / 2;
        if (b.every_card || ui::stack_shows(at, h) || ui::stack_holds(ctx, id) || moves_holds(b.app, task.path)) {
            ui::stack_flush(&at);
            card_make(b, at.column, ui::element_unique_key(at.column, key), t, group, column, centre);
            ui::stack_advance(&at, h);
        } else {
            card_left_out(b, t, group, column, centre, id);
            ui::stack_skip(&at, h);
        }
    }
    for (ui::Stack_Build& at : columns) ui::stack_flush(&at);
}

void pane_make_rows(Plan_Build& b, ui::Element* content, const std::vector<int64_t>& ordered,
                    const std::vector<Plan_Step>& steps) {
    ui::Context* ctx = b.ctx;
    int64_t phases = 1;
    for (const Plan_Step& s : steps) phases = std::max(phases, s.phase);
    const int64_t id_width = id_column_width(ctx, b.project);
    const Connections& c = b.app.store.connections;
    for (int64_t p = 1; p <= phases; p++) {
        int64_t n = 0;
        for (const Plan_Step& s : steps) n += s.phase == p;
        if (n == 0) continue;
        if (phases > 1 || n > 1)
            home_header_make(content, ui::frame_format(ctx, "phase-%lld", (long long)p),
                             ui::frame_format(ctx, "Phase %lld", (long long)p), Home_Dot::None,
                             n >= 2 ? ui::frame_format(ctx, "%lld in parallel", (long long)n) : std::string_view{}, "",
                             phase_font, 28, 10);
        ui::Panel* rows = panel(content, ui::frame_format(ctx, "rows-%lld", (long long)p), false, Spacing_Size::SM,
                                Spacing_Size::None);
        for (size_t i = 0; i < ordered.size(); i++) {
            if (steps[i].phase != p) continue;
            const int64_t t = ordered[i];
            const Task& task = b.project.tasks[size_t(t)];
            Task_Row* row = task_caption(rows, ui::element_unique_key(rows, card_key(ctx, task)),
                                         b.project, task, false, b.now, false, id_width,
                                         task_can_start(c, b.app.store, b.project_index, t),
                                         connections_unblocks_open(c, b.app.store, b.project_index, t), Date_Format::European);
            if (event_take(row, ui::Frame_Event_Kind::Activated)) b.opened = t;
            if (ui::Frame_Event* menu = ui::context_event_take(ctx, row->id, ui::Frame_Event_Kind::Context_Menu_Requested))
                item_menu_open(b.app, t, menu->point);
        }
    }
}

std::vector<int64_t> ids_of(const Project& project, const std::vector<int64_t>& tasks) {
    std::vector<int64_t> ids;
    ids.reserve(tasks.size());
    for (int64_t t : tasks) ids.push_back(project.tasks[size_t(t)].fields.id);
    return ids;
}

}  // namespace

Plan_Body_Places plan_body_places(ui::Rect body) {
    const int64_t width = std::max<int64_t>(0, ui::rect_width(body));
    const int64_t inner = std::max<int64_t>(0, width - 3 * margin);
    const int64_t pane = std::min(inner, std::clamp(inner - chains_width_min, pane_width_min, pane_width));
    const int64_t top = body.t + body_top, bottom = std::max(top, body.b - body_bottom);
    const int64_t pane_l = std::max(body.l + margin, body.r - margin - pane);
    const int64_t chains_r = std::max(body.l + margin, pane_l - margin);
    return {{body.l + margin, chains_r, top, bottom}, {pane_l, std::max(pane_l, body.r - margin), top, bottom}};
}

void build_plan(ui::Element* content, App_State& app) {
    ui::Context* ctx = content->ctx;
    const Project* selected = selected_project_of(app.store);
    if (!selected) {
        const std::string& error = app.store.snapshot.error;
        ui::label_make(content, "plan-empty", error.empty() ? std::string_view("No project available.") : ui::frame_copy(ctx, error),
                       ui::Text_Style::Body, false, true);
        return;
    }
    const Project& project = *selected;
    const int64_t index = app.store.selected_project;
    // The model is kept between frames; the build reads a copy, as a click may pick anew.
    const Plan_Model* model = plan_model_update(app);
    const Plan_Layout& layout = model->layout;
    const std::vector<std::vector<int64_t>>& chains = model->chains;
    Plan_Heights& heights = app.overview.plan_model.heights;
    const bool every_card = model->every_card;
    plan_heights_check(&heights, layout, chains, plan_sizes(ctx));
    const std::vector<int64_t> plan_ids = plan_ids_of(app, project);
    Plan_Build b{app, ctx, project, index, {plan_ids.begin(), plan_ids.end()}, ui::context_wall_ns(ctx), heights, every_card, {}, {}, {},
                 {}};
    b.card_of.assign(project.tasks.size(), nullptr);

    auto* body = ui::element_make_in_scope<Plan_Body>(ctx, content, "plan", {Element_Flag::H_Fill, Element_Flag::V_Fill}, body_type);
    ui::Scroll_View* map = ui::scroll_view_make(body, "map", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    map->control.paint_post = scroll_overlay_paint;
    map->inspect_name = "Plan";
    ui::Panel* page = panel(map, "page", false, Spacing_Size::LG, Spacing_Size::None);
    constexpr int64_t everywhere = int64_t(1) << 60;
    b.window = every_card ? ui::Stack_Window{-everywhere, everywhere, 0} : ui::stack_window(map, page, near_margin);
    // What the view reaches is measured now; the rest a step a frame until the page is measured.
    if (!plan_heights_measure(&heights, app, ctx, layout, chains, b.window.bottom, every_card ? everywhere : measure_step))
        ctx->frame_requested = true;

    ui::Stack_Build at{page, b.window, heights.sizes.page_gap, 0};
    int64_t planned_chain = -1;
    for (size_t c = 0; c < chains.size(); c++) {
        const std::vector<int64_t>& chain = chains[c];
        const int64_t h = plan_chain_height(heights, layout, chain, c);
        const std::string_view key = chain_key(b, page, project.tasks[size_t(chain[0])].fields.id);
        const uint64_t id = ui::element_child_id(page, key);
        if (!chain_wanted(b, id, chain, at.y, h)) {
            b.left_out.insert(id);
            chain_left_out(b, id, layout, chain, int64_t(c), at.y);
            ui::stack_skip(&at, h);
            continue;
        }
        ui::stack_flush(&at);
        if (chain_make(b, page, key, layout, chain, int64_t(c), at.y)) planned_chain = int64_t(c);
        ui::stack_advance(&at, h);
    }
    ui::stack_flush(&at);
    if (!layout.loose.empty()) loose_make(b, page, layout.loose, int64_t(chains.size()), at.y);
    if (chains.empty() && layout.loose.empty()) note_make(page, "none", "No open tasks.");

    plan_focus_move(app, body, b.cards, map);
    // The chains to make wherever they lie in the next build: those whose cards hold the focus
    // (where the keys just sent it, too) or the press.
    std::vector<uint64_t>& held = app.overview.plan.held_chains;
    held.clear();
    for (const Plan_Card& c : b.cards)
        if (c.chain != 0 && (c.id == ctx->focused_id || c.id == ctx->active_id)) held.push_back(c.chain);
    if (planned_chain >= 0) plan_set(app, project.name, ids_of(project, chains[size_t(planned_chain)]));

    const Plan_Model* in_order = plan_model_ordered(app, plan_ids);
    const std::vector<int64_t>& ordered = in_order->ordered;
    Pane* pane = pane_make(body, "plan-pane", {16, 16, 10, 16});
    ui::Panel* pane_content = panel(pane, "content", false, Spacing_Size::SM, Spacing_Size::None);
    pane_content->flags.add(Element_Flag::V_Fill);
    home_header_make(pane_content, "header", "Plan", Home_Dot::None,
                     ordered.size() == 1 ? std::string_view("1 task") : count_text(ctx, int64_t(ordered.size())), "",
                     title_font, 30, 10);
    // The phases scroll in the room between the header and the actions, so that a long plan
    // never pushes "Copy plan" and "Clear" out of the window; the view fills that room, which
    // keeps the actions at the pane's bottom.
    ui::Scroll_View* list = ui::scroll_view_make(pane_content, "phases", {ui::Scroll_Axis::Vertical},
                                                 ui::Scroll_Bar_Policy::Overlay);
    list->flags.add(Element_Flag::H_Fill);
    list->flags.add(Element_Flag::V_Fill);
    list->control.paint_post = scroll_overlay_paint;
    list->inspect_name = "Plan phases";
    ui::Panel* phases = panel(list, "list", false, Spacing_Size::SM, Spacing_Size::None);
    if (!ordered.empty()) {
        pane_make_rows(b, phases, ordered, in_order->steps);
    } else {
        note_make(phases, "none", "Click a card to plan its chain.");
        note_make(phases, "toggle", "Ctrl-click adds or removes one task.");
    }
    ui::Panel* actions = ui::panel_make(pane_content, "actions", true, Spacing_Size::SM);
    ui::Button* copy = ui::button_make(actions, "copy", "Copy plan", ui::Button_Variant::Primary);
    ui::Button* clear = ui::button_make(actions, "clear", "Clear", ui::Button_Variant::Ghost);
    if (ordered.empty()) {
        copy->flags.add(Element_Flag::Disabled);
        clear->flags.add(Element_Flag::Disabled);
    }
    if (event_take(copy, ui::Frame_Event_Kind::Activated)) plan_text(app, ctx);
    if (event_take(clear, ui::Frame_Event_Kind::Activated)) plan_set(app, project.name, {});

    if (b.clicked >= 0) {
        const Task& t = project.tasks[size_t(b.clicked)];
        if (t.is_goal) {
            goal_set(app, t.fields.id);
            app.store.selected_task = -1;
            select_task(app, project_task_restore(app, index));
        } else {
            plan_set(app, project.name, ids_of(project, plan_chain(layout, b.clicked)));
            if (!app.store.selection.empty()) {
                app.store.selection.clear();
                app.shell.rebuild = true;
            }
            select_task(app, b.clicked);
        }
    }
    if (b.toggled >= 0) {
        const int64_t id = project.tasks[size_t(b.toggled)].fields.id;
        std::vector<int64_t> ids;
        for (int64_t i : plan_ids)
            if (i != id) ids.push_back(i);
        if (ids.size() == plan_ids.size()) ids.push_back(id);
        plan_set(app, project.name, ids);
    }
    if (b.opened >= 0) board_open(app, project.tasks[size_t(b.opened)]);
}

}  // namespace varnel
