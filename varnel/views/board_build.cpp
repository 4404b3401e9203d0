// varnel/views/board_build.cpp: the Kanban board's element tree, built in steps: the row of
// columns and their folding, each column's strip, or its header, cards and archive line, the
// drop marker, and the card events (a record the cards' receivers send and the build takes)
// with what they ask for, applied once every column is built.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "ui/context.h"
#include "ui/label.h"
#include "ui/motion.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/virtual_list.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/store/archive.h"
#include "varnel/store/selection.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/board.h"
#include "varnel/views/events.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/multi_selection.h"
#include "varnel/views/pane.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Spacing_Size;

constexpr int64_t strip_width = 40;
constexpr int64_t header_height = 38;
constexpr int64_t card_height = 62;
constexpr int64_t empty_height = 30;
constexpr int64_t number_width = 48;
constexpr float fold_seconds = 0.18f;

constexpr Status_Tone readiness_tones[] = {Status_Tone::In_Progress, Status_Tone::Ready, Status_Tone::Proposed,
                                           Status_Tone::Other};
static_assert(std::size(readiness_tones) == std::size(readiness_columns));

// What a column, its strip and its header paint.
struct Column_Look {
    bool running = false;
    std::string_view title;
    std::string_view count;
    Status_Tone tone = Status_Tone::Other;
    bool drop_target = false;
    bool grouped = false;
};

// A fixed-size element the board paints itself: a column, a strip, a header, a marker.
struct Board_Box : ui::Element {
    int64_t width = 0, height = 0;
    Column_Look look;
};

struct Board_Card : ui::Element {
    const Task* task = nullptr;
    bool selected = false;
    bool closed = false;
    bool dimmed = false;
};

int64_t box_width(ui::Element* e) { return static_cast<Board_Box*>(e)->width; }
int64_t box_height(ui::Element* e) { return static_cast<Board_Box*>(e)->height; }
int64_t card_get_height(ui::Element*) { return card_height; }

int64_t corner(ui::Rect b) { return std::min<int64_t>(std::min(ui::rect_width(b), ui::rect_height(b)) / 2, 20); }

ui::Color with_alpha(ui::Color color, uint32_t alpha) { return (color & 0x00ffffffu) | (alpha << 24); }

bool keyboard_focused(const ui::Element* e) {
    return e->id != 0 && e->ctx->focused_id == e->id && e->ctx->focus_from_keyboard;
}

// Where a card's title stands: from `x`, at most `room` wide.
struct Title_Place {
    int64_t x = 0, room = 0;
};
Title_Place title_place(ui::Rect b) {
    const int64_t x = b.l + 12 + number_width;
    return {x, std::max<int64_t>(b.r - 12 - x, 0)};
}

std::string_view card_display_title(ui::Context* ctx, const Task& task) {
    return shown_text(ctx, task_display_title_view(task.fields, task_name(task)));
}

constexpr std::string_view card_type_name = "Board_Card";
void cards_fit_collect(ui::Element* e, std::vector<Fit_Ask>& asks);

// The titles of the cards that the frame paints, cut ahead all at once (fit_texts_ahead) by
// the paint of the first column: the first frame of a board shaped every card's title and the
// heads its cut tried one after another as each card painted.
void cards_fit_ahead(ui::Element* column) {
    ui::Context* ctx = column->ctx;
    thread_local const ui::Context* fitted_ctx = nullptr;
    thread_local uint64_t fitted_frame = 0;
    if (!column->parent || (fitted_ctx == ctx && fitted_frame == ctx->frame)) return;
    fitted_ctx = ctx;
    fitted_frame = ctx->frame;
    thread_local std::vector<Fit_Ask> asks;
    asks.clear();
    cards_fit_collect(column->parent, asks);
    fit_texts_ahead(ctx, Spacing_Size::MD, asks);
}

void column_paint(ui::Element* e, ui::Painter* painter) {
    cards_fit_ahead(e);
    const Column_Look& look = static_cast<Board_Box*>(e)->look;
    const ui::Rect b = e->bounds;
    const int64_t r = corner(b);
    ui::paint_rect(painter, b, aurora.surface, r);
    ui::paint_rect_outline(painter, b, 1, aurora.line, r);
    if (look.grouped && !look.running) ui::paint_rect(painter, b, with_alpha(aurora.tones[size_t(look.tone)], 56), r);
    if (look.running)
        paint_radial_glow(painter, b, r, {float(b.l + b.r) / 2, float(b.t) + 0.12f * float(ui::rect_height(b))},
                          0.85f * float(ui::rect_width(b)), 1.4f);
    if (look.drop_target) ui::paint_rect_outline(painter, b, 2, aurora.ink, r);
}

void strip_paint(ui::Element* e, ui::Painter* painter) {
    column_paint(e, painter);
    ui::Context* ctx = e->ctx;
    const Column_Look& look = static_cast<Board_Box*>(e)->look;
    const ui::Rect b = e->bounds;
    const int64_t r = corner(b);
    const float hover = hover_amount(e);
    if (hover > 0) ui::paint_rect(painter, b, with_alpha(aurora.hover, uint32_t(hover * 255)), r);
    if (keyboard_focused(e)) ui::paint_rect_outline(painter, b, 2, aurora.ink, r);
    const int64_t cx = (b.l + b.r) / 2;
    status_dot_paint(painter, cx - 4, b.t + 22, look.tone);
    const ui::Text_Extent count = ui::text_size_styled(ctx, ui::Text_Style::Code, look.count);
    ui::paint_text_line(painter, ctx, renderer::Face::Mono, Spacing_Size::XS, look.count, cx - count.width / 2,
                        b.t + 42, aurora.muted);
    renderer::Frame* frame = painter->frame;
    const float rotation = frame->rotation;
    const renderer::Point pivot = frame->pivot;
    frame->rotation = float(M_PI / 2);
    frame->pivot = {float(cx), float(b.t + 62)};
    const int64_t size = int64_t(ui::theme_font_size(ctx->theme, Spacing_Size::SM));
    ui::paint_text_line(painter, ctx, renderer::Face::Sans_Bold, Spacing_Size::SM, look.title, cx, b.t + 62 - size / 4,
                        aurora.ink);
    frame->rotation = rotation;
    frame->pivot = pivot;
}

void header_paint(ui::Element* e, ui::Painter* painter) {
    ui::Context* ctx = e->ctx;
    const Column_Look& look = static_cast<Board_Box*>(e)->look;
    const ui::Rect b = e->bounds;
    const ui::Rect pill{b.l + 4, b.r - 4, b.t + 4, b.b - 4};
    const float hover = hover_amount(e);
    if (hover > 0) ui::paint_rect(painter, pill, with_alpha(aurora.hover, uint32_t(hover * 255)), corner(pill));
    if (keyboard_focused(e)) focus_glide_paint(e, painter, pill);
    const int64_t mid = (b.t + b.b) / 2;
    status_dot_paint(painter, b.l + 14, mid, look.tone);
    const ui::Text_Extent count = ui::text_size_styled(ctx, ui::Text_Style::Code, look.count);
    const int64_t count_x = b.r - 14 - count.width;
    ui::paint_text_line(painter, ctx, renderer::Face::Mono, Spacing_Size::SM, look.count, count_x, mid, aurora.muted);
    const int64_t x = b.l + 30;
    const std::string_view title =
        fit_text(ctx, renderer::Face::Sans_Bold, Spacing_Size::MD, look.title, std::max<int64_t>(count_x - 8 - x, 0));
    ui::paint_text_line(painter, ctx, renderer::Face::Sans_Bold, Spacing_Size::MD, title, x, mid, aurora.ink);
}

void empty_paint(ui::Element* e, ui::Painter* painter) {
    const ui::Rect b = e->bounds;
    ui::paint_text_styled(painter, e->ctx, ui::Text_Style::Caption, "Nothing here", b.l + 6, (b.t + b.b) / 2,
                          aurora.muted);
}

void marker_paint(ui::Element* e, ui::Painter* painter) {
    const ui::Rect b = e->bounds;
    if (ui::rect_width(b) <= 0 || ui::rect_height(b) <= 0) return;
    ui::paint_rect(painter, b, with_alpha(aurora.ink, 15), std::min<int64_t>(std::min(ui::rect_width(b), ui::rect_height(b)) / 2, 18));
}

// The card's caption line from x within `right`: the read error as the List's rows say it,
// then hardness and area as values (in their value colours or pills when those are on, as
// every other view draws them), then the running mark, joined by " · ".
void card_caption_paint(ui::Painter* painter, ui::Context* ctx, const Task& task, int64_t x, int64_t right,
                        int64_t y) {
    constexpr std::string_view separator = " \u00b7 ";
    const Task_Fields& f = task.fields;
    const renderer::Face face = renderer::Face::Sans;
    const std::string_view values[] = {shown_text(ctx, f.hardness.view()), shown_text(ctx, f.area.view())};
    const std::string_view error = shown_text(ctx, task_error_caption(task.error));
    const std::string_view running = shown_text(ctx, f.running.view());
    const auto plain = [&](std::string_view text) {
        if (x >= right) return;
        const std::string_view fitted = fit_text(ctx, face, Spacing_Size::SM, text, right - x);
        x += ui::paint_text_line(painter, ctx, face, Spacing_Size::SM, fitted, x, y, aurora.muted);
    };
    const int64_t start = x;
    if (!error.empty()) plain(error);
    if (!values[0].empty() || !values[1].empty()) {
        if (x > start) plain(separator);
        if (x < right)
            x += values_paint(painter, ctx, face, Spacing_Size::SM, values, separator, x, right, y, aurora.muted,
                              aurora.surface);
    }
    // The mark goes with its separator, so that a cut never leaves a separator alone.
    if (!running.empty())
        plain(x > start ? ui::frame_format(ctx, "%.*s%.*s", int(separator.size()), separator.data(),
                                           int(running.size()), running.data())
                        : running);
}

void card_paint(ui::Element* e, ui::Painter* painter) {
    auto* card = static_cast<Board_Card*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    if (!card->task || ui::rect_width(b) <= 0) return;
    const Task_Fields& f = card->task->fields;
    renderer::Frame* frame = painter->frame;
    const float alpha = frame->alpha;
    if (card->dimmed) frame->alpha = alpha * 0.35f;
    const int64_t r = std::min<int64_t>(12, ui::rect_height(b) / 2);
    paint_glow_rect(painter, b, r, card->selected ? aurora.active : hover_tint(e, aurora.surface), card->dimmed ? 0 : 6);
    ui::paint_rect_outline(painter, b, 1, card->selected ? aurora.ink : aurora.line, r);
    if (!f.running.empty()) ui::paint_rect(painter, {b.l, b.l + 3, b.t + r, b.b - r}, aurora.accent);
    const int64_t top = b.t + 21, bottom = b.t + 43;
    const std::string_view number = f.id > 0 ? ui::frame_format(ctx, "%04lld", (long long)f.id) : std::string_view();
    ui::paint_text_line(painter, ctx, renderer::Face::Mono, Spacing_Size::SM, number, b.l + 12, top, aurora.muted);
    const auto [x, room] = title_place(b);
    // The frame's paint commands keep the text until the frame is drawn: it lives in the frame arena.
    const std::string_view display = card_display_title(ctx, *card->task);
    const std::string_view title = fit_text(ctx, renderer::Face::Sans, Spacing_Size::MD, display, room);
    ui::paint_text_line(painter, ctx, renderer::Face::Sans, Spacing_Size::MD, title, x, top,
                        card->closed ? aurora.muted : aurora.ink);
    card_caption_paint(painter, ctx, *card->task, x, x + room, bottom);
    if (keyboard_focused(e)) focus_glide_paint(e, painter, b);
    frame->alpha = alpha;
}

// The titles of the cards under `e` that show (cards_fit_ahead).
void cards_fit_collect(ui::Element* e, std::vector<Fit_Ask>& asks) {
    for (ui::Element* c = e->children.head; c; c = c->node.next) {
        if (c->flags.has(Element_Flag::Hidden) || ui::rect_empty(c->clip)) continue;
        if (c->struct_name == card_type_name) {
            const auto* card = static_cast<Board_Card*>(c);
            if (card->task && ui::rect_width(c->bounds) > 0) {
                // The title as card_paint shows it; copied into the frame only when it is cut.
                const std::string_view title = task_display_title_view(card->task->fields, task_name(*card->task));
                asks.push_back({renderer::Face::Sans, title.size() <= shown_text_limit ? title : shown_text(c->ctx, title),
                                title_place(c->bounds).room});
            }
            continue;
        }
        cards_fit_collect(c, asks);
    }
}

const ui::Element_Type box_type{"Board_Box", true, ui::Control_Receiver{.get_width = box_width, .get_height = box_height}, {}};

Board_Box* board_box_make(ui::Element* parent, std::string_view key, int64_t width, int64_t height,
                          ui::Element_Flags flags, void (*paint)(ui::Element*, ui::Painter*)) {
    auto* box = ui::element_make_in_scope<Board_Box>(parent->ctx, parent, key, flags, box_type);
    box->width = width;
    box->height = height;
    box->control.paint = paint;
    return box;
}

// A header or a strip: pressed, clicked and Space or Enter activate it.
void make_button(ui::Element* e) {
    e->flags.add(Element_Flag::Tab_Stop);
    ui::button_receivers_set(e);
}

ui::Rect committed(const ui::Element* e) { return e->state ? e->state->committed_bounds : ui::Rect{}; }

std::string_view column_title(ui::Context* ctx, const Board_Column& column) {
    if (column.is_readiness) return readiness_columns[size_t(column.readiness)].title;
    if (column.key.empty()) return "No status";
    return ui::frame_copy(ctx, status_name(column.key));
}

bool focus_asked(const Board& board, int64_t column, int64_t row) {
    return board.focus_pending && board.focus_column == column && board.focus_row == row;
}

bool scroll_resting(const ui::Scroll_View* view) {
    const ui::Scroll_Session* s = view ? view->session : nullptr;
    return !s || (std::fabs(s->scroll_x - s->target_x) < 0.5 && std::fabs(s->scroll_y - s->target_y) < 0.5);
}

// Scrolls `cards` and the board to where the element lies; whether both stand still there.
bool focus_reveal(App_State& app, ui::Context* ctx, ui::Scroll_View* cards, ui::Rect laid) {
    if (ui::rect_width(laid) <= 0 || ui::rect_height(laid) <= 0) return true;
    ui::Scroll_View* board = nullptr;
    if (ui::Element* e = ui::context_element(ctx, app.views.board.scroll); e && e->struct_name == "Scroll_View")
        board = static_cast<ui::Scroll_View*>(e);
    if (cards) ui::scroll_into_view(cards, laid, 8);
    if (board) ui::scroll_into_view(board, laid, 8);
    return scroll_resting(cards) && scroll_resting(board);
}

// Whether an element's last layout lay within its column's view and the board's.
bool was_in_view(App_State& app, ui::Context* ctx, ui::Rect laid, ui::Rect column_view) {
    const ui::Element* board = ui::context_element(ctx, app.views.board.scroll);
    const ui::Rect board_view = board ? committed(board) : ctx->viewport;
    return ui::rect_height(laid) > 0 && laid.t >= column_view.t && laid.b <= column_view.b &&
           laid.l >= board_view.l && laid.r <= board_view.r;
}

// Takes the focus when the board's pending request names this place, and scrolls `cards` to
// where the element lies (`laid`; its last layout when empty). A scroll clamps to the content
// of the last layout, which a card that just moved in may lie beyond, so the builds after
// scroll to it again, from its layout, until the views stand still there. A reload in
// between (an agent's write landing meanwhile) may put the card elsewhere in its column: its
// last layout is then of the snapshot before, and the reveal waits for this build's. Agents'
// cards that come in once the reveal is over (the watch's reload after the move's write, a
// second or so later) push the focused card down the same way: a focused card that stood in
// its column's view before a reload is revealed again after it, so the ring never leaves
// the view under the keyboard; one scrolled away by hand is left where it is.
void focus_serve(App_State& app, ui::Element* e, int64_t column, int64_t row, ui::Scroll_View* cards,
                 ui::Rect laid = {}) {
    Board& board = app.views.board;
    const uint64_t generation = app.store.snapshot_generation;
    if (board.focus_reveal == e->id && e->ctx->focused_id != e->id) board.focus_reveal = 0;
    if (board.focus_reveal != e->id && e->ctx->focused_id == e->id) {
        // Without a reveal the generation is that of the focused card's last layout.
        if (board.focus_reveal_generation != generation && cards &&
            was_in_view(app, e->ctx, committed(e), committed(cards)))
            board.focus_reveal = e->id;
        else
            board.focus_reveal_generation = generation;
    }
    if (board.focus_reveal == e->id) {
        if (board.focus_reveal_generation == generation && focus_reveal(app, e->ctx, cards, committed(e)))
            board.focus_reveal = 0;
        board.focus_reveal_generation = generation;
        e->ctx->frame_requested = true;
    }
    if (!focus_asked(board, column, row)) return;
    e->ctx->focused_id = e->id;
    e->ctx->focus_from_keyboard = true;
    board.focus_pending = false;
    board.focus_reveal = e->id;
    board.focus_reveal_generation = generation;
    e->ctx->frame_requested = true;
    if (ui::rect_width(laid) <= 0) laid = committed(e);
    focus_reveal(app, e->ctx, cards, laid);
}

// Where the cards of an expanded column stand in its list, from the list's top: every card
// has the same height, so a column of hundreds builds only the cards in and near its view
// and stands spacers of their height for the rest.
struct Column_Rows {
    std::vector<int64_t> tops;  // of each card
    int64_t marker_row = -1;    // the card the drop marker stands before; -1: none, or after all
    int64_t first = 0, last = 0;  // the cards near the view: first <= r < last
};

// Cards this far beyond the view are built too, so that a wheel step or a smooth scroll
// never shows a gap before the next build.
constexpr int64_t rows_beyond_view = 3;

Column_Rows column_rows(ui::Context* ctx, const ui::Scroll_View* cards, const Board_Column& column, int64_t dragged,
                        int64_t marker, int64_t marker_height, int64_t gap, int64_t pad) {
    Column_Rows rows;
    const size_t count = column.tasks.size();
    rows.tops.resize(count);
    int64_t y = pad, others = 0;
    for (size_t r = 0; r < count; r++) {
        const bool is_dragged = column.tasks[r] == dragged;
        if (!is_dragged && others == marker) {
            rows.marker_row = int64_t(r);
            y += marker_height + gap;
        }
        rows.tops[r] = y;
        y += card_height + gap;
        if (!is_dragged) others++;
    }
    // The view as it is shown and where it is heading; before the first layout, the window.
    double from = 0, to = double(ui::rect_height(ctx->viewport));
    if (const ui::Scroll_Session* s = cards->session; s && ui::rect_height(s->viewport) > 0) {
        from = std::min(s->scroll_y, s->target_y);
        to = std::max(s->scroll_y, s->target_y) + double(ui::rect_height(s->viewport));
    }
    const double beyond = double(rows_beyond_view * (card_height + gap));
    from -= beyond;
    to += beyond;
    size_t first = 0, last = count;
    while (first < count && double(rows.tops[first] + card_height) <= from) first++;
    while (last > first && double(rows.tops[last - 1]) >= to) last--;
    rows.first = int64_t(first);
    rows.last = int64_t(last);
    return rows;
}

// What the cards asked for in this build, applied after all columns are built.
struct Board_Asks {
    bool focus = false;
    Board_Place focus_place;
    bool open = false;      // a card was activated
    int64_t open_task = 0;
};

int64_t task_by_path(const Project& project, std::string_view path) {
    for (size_t t = 0; t < project.tasks.size(); t++)
        if (project.tasks[t].path == path) return int64_t(t);
    return -1;
}

void card_activate(App_State& app, ui::Context* ctx, int64_t project, int64_t t) {
    const Task& task = app.store.snapshot.projects[size_t(project)].tasks[size_t(t)];
    const bool open = !status_is_closed(task.fields.status);
    if (open && !selection_click(app, t, ctx->current_modifiers)) return;
    if (task.is_goal) {
        goal_set(app, task.fields.id);
        app.store.selected_task = -1;
        select_task(app, project_task_restore(app, project));
        return;
    }
    const std::string label = task.label;
    board_open(app, task);
    if (!open) return;
    if (!app.store.selection.empty()) {
        app.store.selection.clear();
        app.shell.rebuild = true;
    }
    select_task(app, t);
    if (ctx->clipboard_set) ctx->clipboard_set(ctx->clipboard_user_data, label);
    app.shell.status_message.clear();
}


// What one build of the board shares between its steps.
struct Board_Build {
    ui::Context* ctx;
    App_State& app;
    Board& board;
    int64_t p;                 // the selected project
    const Project& project;
    std::vector<Board_Column> columns = {};
    ui::Panel* row = nullptr;  // the columns' row
    std::vector<float> folds = {};  // each column's fold, 0 (expanded) .. 1 (a strip)
    int64_t width = 0;         // an expanded column's width
    int64_t dragged = -1;      // the dragged task, found by its path; -1: none
    Project_Sort sort = {};
    // Where the columns and their cards lie, for the drop target under the pointer.
    std::vector<ui::Rect> column_rects = {};
    std::vector<std::vector<ui::Rect>> card_rects = {};
    Board_Asks asks = {};
    bool held_made = false;    // the element that held the focus is made in this build
    int64_t archive_column = -1;  // the column whose archive line is made; -1: none
};

int64_t column_count(const Board_Build& b) { return int64_t(b.columns.size()); }

// One expanded column while its cards are made.
struct Column_Part {
    int64_t index = 0;
    const Board_Column& column;
    bool closed = false;       // a closed status: its cards keep no order of their own
    int64_t archivable = 0;    // the "done" column's tasks to archive; 0: no archive line
    ui::Panel* list = nullptr;
    ui::Scroll_View* cards = nullptr;
    int64_t last_card() const { return int64_t(column.tasks.size()) - 1; }
};

// Notes the element that holds the focus, and whether the one that held it is made.
void focus_hold(Board_Build& b, const ui::Element* e, std::string_view column_key, std::string_view path, int64_t i,
                int64_t r) {
    Board& board = b.board;
    b.held_made = b.held_made || e->id == board.focus_held;
    if (board.focus_pending || b.ctx->focused_id != e->id) return;
    b.held_made = true;
    board.focus_held = e->id;
    board.focus_held_column = column_key;
    board.focus_path = path;
    board.focus_column = i;
    board.focus_row = r;
}

// What a card, or the archive line under the "done" cards, reports to the next build: a focus
// move, a move of the card itself by one place, the pointer of a drag, or the release that
// drops the dragged card. The receivers below send them; the build takes them with
// card_event_take.
enum class Card_Act : uint8_t { Focus, Move, Drag, Drop };

struct Card_Event {
    Card_Act act = Card_Act::Focus;
    Board_Step step = Board_Step::Up;  // Focus and Move
    ui::Point point = {};              // Drag and Drop: the pointer, logical window pixels
};

void card_event_emit(ui::Element* e, const Card_Event& card_event) {
    ui::Frame_Event event;
    event.id = e->id;
    event.kind = ui::Frame_Event_Kind::Value_Changed;
    event.point = card_event.point;
    ui::frame_event_record_set(event, card_event);
    ui::context_emit(e->ctx, event);
}

void focus_emit(ui::Element* e, Board_Step step) { card_event_emit(e, {.act = Card_Act::Focus, .step = step}); }

// The next event `e` reported, in the order they came; false once none is left.
bool card_event_take(ui::Element* e, Card_Event* out) {
    ui::Frame_Event* event = ui::context_event_take(e->ctx, e->id, ui::Frame_Event_Kind::Value_Changed);
    if (!event) return false;
    *out = ui::frame_event_record<Card_Event>(*event);
    return true;
}

// The keys that step a card's focus; J and K only without modifiers.
struct Card_Key {
    ui::Key key;
    Board_Step step;
    bool plain_only;
};
constexpr Card_Key card_keys[] = {
    {ui::Key::Up, Board_Step::Up, false},     {ui::Key::Down, Board_Step::Down, false},
    {ui::Key::Left, Board_Step::Left, false}, {ui::Key::Right, Board_Step::Right, false},
    {ui::Key::Home, Board_Step::Home, false}, {ui::Key::End, Board_Step::End, false},
    {ui::Key::J, Board_Step::Down, true},     {ui::Key::K, Board_Step::Up, true},
};

// Arrows move the focus, Shift with an arrow the card; J, K and E stand for Down, Up and Enter
// only without modifiers.
bool card_key_down(ui::Element* e, ui::Key key) {
    const ui::Modifiers mods = e->ctx->current_modifiers;
    const bool plain = mods.empty();
    if (key == ui::Key::E && plain) return ui::input_activate_keys(e, ui::Key::Enter);
    const Card_Key* found = nullptr;
    for (const Card_Key& k : card_keys)
        if (k.key == key && (plain || !k.plain_only)) found = &k;
    if (!found) return ui::input_activate_keys(e, key);
    const bool arrow = found->step != Board_Step::Home && found->step != Board_Step::End;
    const bool move = arrow && mods.has(ui::Modifier::Shift);
    card_event_emit(e, {.act = move ? Card_Act::Move : Card_Act::Focus, .step = found->step});
    return true;
}

// The archive line under the "done" cards: Space and Enter open the archive prompt, Left,
// Right, Home and Up (and K) move the focus away; Down, End and J have nowhere to go.
bool board_archive_key_down(ui::Element* e, ui::Key key) {
    const bool plain = e->ctx->current_modifiers.empty();
    switch (key) {
        case ui::Key::Left: focus_emit(e, Board_Step::Left); return true;
        case ui::Key::Right: focus_emit(e, Board_Step::Right); return true;
        case ui::Key::Home: focus_emit(e, Board_Step::Home); return true;
        case ui::Key::Up: focus_emit(e, Board_Step::Up); return true;
        case ui::Key::Down:
        case ui::Key::End: return true;
        case ui::Key::J: return plain;
        case ui::Key::K:
            if (!plain) return false;
            focus_emit(e, Board_Step::Up);
            return true;
        default: return ui::input_activate_keys(e, key);
    }
}

bool card_mouse_moved(ui::Element* e, int64_t x, int64_t y) {
    ui::Context* ctx = e->ctx;
    if (!ctx->press_dragged || ctx->active_id != e->id || ctx->press_button != ui::Mouse_Button::Left) return false;
    card_event_emit(e, {.act = Card_Act::Drag, .point = {x, y}});
    return true;
}

bool card_mouse_up(ui::Element* e, ui::Mouse_Button button) {
    ui::Context* ctx = e->ctx;
    if (button != ui::Mouse_Button::Left || !ctx->press_dragged) return false;
    card_event_emit(e, {.act = Card_Act::Drop, .point = ctx->mouse});
    return true;
}

const ui::Element_Type card_type{
    card_type_name, true,
    ui::Control_Receiver{.get_height = card_get_height, .paint = card_paint, .get_cursor = ui::cursor_hand},
    ui::Input_Receiver{.mouse_moved = card_mouse_moved,
                       .mouse_down = ui::input_accept_left_or_menu,
                       .mouse_up = card_mouse_up,
                       .clicked = ui::input_emit_activated,
                       .key_down = card_key_down}};

// A card's events: a drag starts or follows the pointer, a release drops, Shift with an arrow
// asks for a keyboard move (applied once every column is built), the other keys move the focus.
void card_events_apply(Board_Build& b, const Column_Part& part, ui::Element* card, int64_t r, const Task& task) {
    Board_Drag& drag = b.board.drag;
    const int64_t i = part.index, n = column_count(b);
    Card_Event event;
    while (card_event_take(card, &event)) {
        switch (event.act) {
            case Card_Act::Drag:
                if (!drag.active) {
                    const ui::Rect laid = committed(card);
                    drag = {.active = true, .path = task.path, .status = task.fields.status,
                            .grab = {event.point.x - laid.l, event.point.y - laid.t},
                            .height = ui::rect_height(laid), .target_column = i, .target_index = r};
                    if (b.app.views.moves.paints != 0) b.app.views.moves.armed = true;
                    moves_lift_start(b.app, task.path);
                }
                drag.point = event.point;
                b.app.shell.rebuild = true;
                break;
            case Card_Act::Drop:
                if (drag.active) {
                    drag.point = event.point;
                    drag.drop_due = true;
                }
                break;
            case Card_Act::Move: {
                Board_Key_Move move{.due = true, .path = task.path, .status = task.fields.status};
                if (event.step == Board_Step::Up || event.step == Board_Step::Down) {
                    if (part.closed) continue;
                    move.column = i;
                    move.index = event.step == Board_Step::Up ? r - 1 : r + 1;
                    if (move.index < 0) continue;
                } else {
                    const int64_t step = event.step == Board_Step::Left ? -1 : 1;
                    int64_t c = i + step;
                    while (c >= 0 && c < n && b.columns[size_t(c)].collapsed) c += step;
                    if (c < 0 || c >= n) continue;
                    move.column = c;
                    move.index = int64_t(b.columns[size_t(c)].tasks.size());
                }
                b.board.key_move = std::move(move);
                break;
            }
            case Card_Act::Focus:
                b.asks.focus = true;
                b.asks.focus_place = event.step == Board_Step::Down && r == part.last_card() && part.archivable > 0
                                         ? Board_Place{i, r + 1}
                                         : board_focus_step(b.columns, i, r, event.step);
                break;
        }
    }
}

// The archive line's events: Left and Right leave for the next column with cards (none in
// its own column), Up and Home go to its column's last and first card.
void archive_events_apply(Board_Build& b, const Column_Part& part, ui::Element* line) {
    const int64_t i = part.index, last_card = part.last_card();
    const bool cards_here = last_card >= 0;
    Card_Event event;
    while (card_event_take(line, &event)) {
        if (event.act != Card_Act::Focus) continue;
        if (event.step == Board_Step::Left || event.step == Board_Step::Right) {
            const Board_Place place = board_focus_step(b.columns, i, std::max<int64_t>(last_card, 0), event.step);
            if (place.column == i && !cards_here) continue;
            b.asks.focus = true;
            b.asks.focus_place = place;
        } else if (cards_here) {
            b.asks.focus = true;
            b.asks.focus_place = {i, event.step == Board_Step::Home ? 0 : last_card};
        }
    }
}

// The card of row `r`, task `t`: its look, its place for the drop target (`laid` where it
// has not been laid out yet), its events, its menu and its activation.
void card_build(Board_Build& b, const Column_Part& part, int64_t r, ui::Rect laid) {
    ui::Context* ctx = b.ctx;
    App_State& app = b.app;
    const int64_t i = part.index, t = part.column.tasks[size_t(r)];
    const Task& task = b.project.tasks[size_t(t)];
    const std::string_view card_key =
        ui::element_unique_key(part.list, ui::frame_format(ctx, "task-%s", task.path.c_str()));
    auto* card = ui::element_make_in_scope<Board_Card>(ctx, part.list, card_key,
                                                        {Element_Flag::H_Fill, Element_Flag::Tab_Stop}, card_type);
    card->task = &task;
    card->closed = status_is_closed(task.fields.status);
    card->selected = !card->closed && (app.store.selection.empty()
                                           ? t == app.store.selected_task
                                           : std::find(app.store.selection.begin(), app.store.selection.end(), t) !=
                                                 app.store.selection.end());
    card->inspect_name = shown_text(ctx, task.label);
    ui::input_menu_key_bind(card);
    moves_track(app, card, task.path);
    if (t == b.dragged) {
        const Board_Drag& drag = b.board.drag;
        card->dimmed = true;
        app.views.moves.lifted = card;
        app.views.moves.lifted_dimmed = &card->dimmed;
        app.views.moves.lifted_at = {drag.point.x - drag.grab.x, drag.point.y - drag.grab.y};
    } else {
        // A card made for the first time in this build has no layout yet.
        const ui::Rect at = committed(card);
        b.card_rects[size_t(i)].push_back(ui::rect_width(at) > 0 ? at : laid);
    }

    card_events_apply(b, part, card, r, task);
    if (ui::Frame_Event* menu = ui::context_event_take(ctx, card->id, ui::Frame_Event_Kind::Context_Menu_Requested);
        menu && !card->closed) {
        app.shell.item_menu.open = true;
        app.shell.item_menu.kind = Item_Menu_Kind::Task;
        app.shell.item_menu.index = t;
        app.shell.item_menu.at = menu->point;
        app.shell.item_menu.single = false;
    }
    if (event_take(card, ui::Frame_Event_Kind::Activated)) {
        b.asks.open = true;
        b.asks.open_task = t;
    }
    focus_serve(app, card, i, r, part.cards, laid);
    focus_hold(b, card, part.column.key, task.path, i, r);
}

// The cards left out of a column's list stand as spacers of their height.
struct Card_Spacer {
    int64_t placed_end = -1;    // where the last element placed ends; -1: none
    int64_t skipped_from = -1;  // the first card of the run left out; -1: none
};

void spacer_close(Board_Build& b, ui::Panel* list, Card_Spacer& spacer, int64_t next_top, int64_t gap, int64_t pad) {
    if (spacer.skipped_from < 0) return;
    const int64_t top = spacer.placed_end < 0 ? pad : spacer.placed_end + gap;
    board_box_make(list, ui::frame_format(b.ctx, "skipped-%lld", (long long)spacer.skipped_from), 0,
                   std::max<int64_t>(next_top - gap - top, 0), {Element_Flag::H_Fill}, nullptr);
    spacer.skipped_from = -1;
}

// An expanded column's cards: those near its view, the dragged one, the one the drop marker
// stands before, the one the focus is asked for and the one the toolkit keeps are made; the
// others are spacers. Then the drop marker after every card, or the empty column's line.
void cards_build(Board_Build& b, const Column_Part& part, int64_t marker) {
    ui::Context* ctx = b.ctx;
    const Board_Column& column = part.column;
    const int64_t i = part.index;
    const int64_t gap = ui::theme_gap(ctx->theme, part.closed ? Spacing_Size::None : Spacing_Size::MD);
    const int64_t pad = ui::theme_padding(ctx->theme, Spacing_Size::MD);
    const int64_t marker_height = std::max<int64_t>(b.board.drag.height, 8);
    const Column_Rows rows = column_rows(ctx, part.cards, column, b.dragged, marker, marker_height, gap, pad);
    const ui::Rect list_laid = committed(part.list);
    const auto card_laid = [&](int64_t r) {
        const int64_t top = list_laid.t + rows.tops[size_t(r)];
        return ui::Rect{list_laid.l + pad, list_laid.r - pad, top, top + card_height};
    };
    // The card that held the press or the focus in the last build is made wherever it is.
    bool keeps_here = false;
    for (const ui::Virtual_Keepalive& keep : ctx->virtual_keepalive)
        keeps_here = keeps_here || keep.parent_id == part.list->id;
    Card_Spacer spacer;
    for (int64_t r = 0; r < int64_t(column.tasks.size()); r++) {
        const int64_t t = column.tasks[size_t(r)];
        const Task& task = b.project.tasks[size_t(t)];
        const bool near = r >= rows.first && r < rows.last;
        if (!near && t != b.dragged && r != rows.marker_row && !focus_asked(b.board, i, r) &&
            !(keeps_here &&
              ui::virtual_kept(ctx, part.list->id, ui::frame_format(ctx, "task-%s", task.path.c_str())))) {
            if (spacer.skipped_from < 0) spacer.skipped_from = r;
            moves_declare(b.app, task.path);
            b.card_rects[size_t(i)].push_back(card_laid(r));
            continue;
        }
        if (r == rows.marker_row) {
            spacer_close(b, part.list, spacer, rows.tops[size_t(r)] - marker_height - gap, gap, pad);
            board_box_make(part.list, "drop-marker", 0, marker_height, {Element_Flag::H_Fill}, marker_paint);
        } else {
            spacer_close(b, part.list, spacer, rows.tops[size_t(r)], gap, pad);
        }
        spacer.placed_end = rows.tops[size_t(r)] + card_height;
        card_build(b, part, r, card_laid(r));
    }
    if (spacer.skipped_from >= 0) spacer_close(b, part.list, spacer, rows.tops.back() + card_height + gap, gap, pad);
    if (marker >= 0 && rows.marker_row < 0)
        board_box_make(part.list, "drop-marker", 0, marker_height, {Element_Flag::H_Fill}, marker_paint);
    if (column.tasks.empty()) {
        Board_Box* empty = board_box_make(part.list, "empty", 0, empty_height, {Element_Flag::H_Fill}, empty_paint);
        empty->inspect_name = "No tasks.";
    }
}

// The archive line under the "done" column's cards, when it has tasks to archive.
void archive_line_build(Board_Build& b, const Column_Part& part) {
    ui::Box* line = part.archivable > 0 ? archive_line_make(part.list, b.app, part.archivable) : nullptr;
    if (!line) return;
    b.archive_column = part.index;
    line->input.key_down = board_archive_key_down;
    archive_events_apply(b, part, line);
    const int64_t row = part.last_card() + 1;
    focus_serve(b.app, line, part.index, row, part.cards);
    focus_hold(b, line, part.column.key, {}, part.index, row);
}

// A folded column's strip: activating it unfolds the column.
void strip_build(Board_Build& b, int64_t i, Column_Look look, std::string_view key, bool here) {
    ui::Context* ctx = b.ctx;
    const Board_Column& column = b.columns[size_t(i)];
    // Cards still flying into the column land before they count.
    int64_t shown = int64_t(column.tasks.size());
    for (int64_t t : column.tasks) shown -= moves_on_its_way(b.app, b.project.tasks[size_t(t)].path) ? 1 : 0;
    look.count = ui::frame_format(ctx, "%lld", (long long)shown);
    look.drop_target = here;
    Board_Box* strip = board_box_make(b.row, key, strip_width, 0, {Element_Flag::V_Fill}, strip_paint);
    make_button(strip);
    strip->look = look;
    strip->inspect_name = ui::frame_format(ctx, "Expand %.*s", int(look.title.size()), look.title.data());
    moves_strip(b.app, column.key, strip);
    b.column_rects[size_t(i)] = committed(strip);
    if (event_take(strip, ui::Frame_Event_Kind::Activated))
        board_column_fold(b.app, column.key, false);
    else
        focus_serve(b.app, strip, i, -1, nullptr);
    focus_hold(b, strip, column.key, {}, i, -1);
}

// An expanded (or folding) column: its box, the header that folds it, and the scrolled list of
// its cards with the drop marker and the archive line.
void column_build(Board_Build& b, int64_t i, Column_Look look, std::string_view key, bool here) {
    ui::Context* ctx = b.ctx;
    const Board_Column& column = b.columns[size_t(i)];
    const Board_Drag& drag = b.board.drag;
    const bool closed = status_is_closed(column.key);
    const bool sorted = column.is_readiness || (!closed && b.sort.sort != Task_Sort::Board_Order);
    const std::string_view dragged_status =
        b.dragged >= 0 ? b.project.tasks[size_t(b.dragged)].fields.status.view() : std::string_view(drag.status);
    look.drop_target = here && !column.is_readiness && sorted && dragged_status != column.key;
    int64_t marker = here && !sorted ? drag.target_index : -1;
    const auto own = std::find(column.tasks.begin(), column.tasks.end(), b.dragged);
    if (own != column.tasks.end() && marker == int64_t(own - column.tasks.begin())) marker = -1;

    const float fold = b.folds[size_t(i)];
    Board_Box* box = board_box_make(b.row, key, b.width + int64_t(fold * float(strip_width - b.width)), 0,
                                    {Element_Flag::V_Fill}, column_paint);
    box->look = look;
    if (fold > 0) box->flags.add(Element_Flag::Clip_Children);
    b.column_rects[size_t(i)] = committed(box);
    ui::Panel* inside = ui::panel_make(box, "content", false);
    inside->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);

    Board_Box* header = board_box_make(inside, "header", 0, header_height, {Element_Flag::H_Fill}, header_paint);
    make_button(header);
    header->look = look;
    header->inspect_name = ui::frame_format(ctx, "Collapse %.*s", int(look.title.size()), look.title.data());
    if (event_take(header, ui::Frame_Event_Kind::Activated))
        board_column_fold(b.app, column.key, !column.collapsed);
    else if (!column.collapsed)
        focus_serve(b.app, header, i, -1, nullptr);
    focus_hold(b, header, column.key, {}, i, -1);

    const std::string_view cards_key = ui::frame_copy(ctx, board_cards_key(b.project.path));
    const bool fresh = !ctx->scroll_sessions.find(ui::element_child_id(inside, cards_key));
    ui::Scroll_View* cards =
        ui::scroll_view_make(inside, cards_key, {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    // A column shown again (another project's board or another view was shown meanwhile)
    // takes up the place it had; the layout clamps it to the cards it has now.
    double& place = b.board.column_scrolls[cards->id];
    if (fresh) cards->session->scroll_y = cards->session->target_y = place;
    place = cards->session->target_y;
    cards->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    cards->hide_focus_ring = true;
    cards->copy_inset = 28;
    // Its edge shades follow the column's rounding.
    cards->control.paint_post = look.running ? scroll_overlay_hot_column_paint : scroll_overlay_column_paint;
    b.board.pan_columns.push_back({box->id, cards->id});
    ui::Panel* list =
        ui::panel_make(cards, "list", false, closed ? Spacing_Size::None : Spacing_Size::MD, Spacing_Size::MD);
    list->flags.add(Element_Flag::H_Fill);

    const Column_Part part{.index = i, .column = column, .closed = closed,
                           .archivable = column.key == "done" ? archive_candidate_count(b.app.store) : 0,
                           .list = list, .cards = cards};
    cards_build(b, part, marker);
    archive_line_build(b, part);
}

// A column's look from its tasks.
Column_Look column_look(const Board_Build& b, const Board_Column& column) {
    bool running = false;
    for (int64_t t : column.tasks) running = running || !b.project.tasks[size_t(t)].fields.running.empty();
    return {.running = running,
            .title = column_title(b.ctx, column),
            .count = ui::frame_format(b.ctx, "%zu", column.tasks.size()),
            .tone = column.is_readiness ? readiness_tones[size_t(column.readiness)] : status_tone(column.key),
            .grouped = column.is_readiness};
}

// The board's scroll view and the row of its columns, their folds and the expanded width.
void columns_row_make(Board_Build& b, ui::Element* content) {
    ui::Context* ctx = b.ctx;
    ui::Scroll_View* view = ui::scroll_view_make(content, "board", {ui::Scroll_Axis::Horizontal},
                                                 ui::Scroll_Bar_Policy::Overlay);
    view->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    view->inspect_name = "Kanban";
    b.board.scroll = view->id;
    b.board.pan_columns.clear();
    b.row = ui::panel_make(view, "columns", true, Spacing_Size::MD, Spacing_Size::LG);
    b.row->flags.add(Element_Flag::V_Fill);

    b.folds.resize(b.columns.size());
    float folded = 0;
    for (size_t i = 0; i < b.columns.size(); i++) {
        const Board_Column& column = b.columns[i];
        const uint64_t id =
            ui::element_child_id(view, ui::frame_format(ctx, "fold-%.*s", int(column.key.size()), column.key.data()));
        b.folds[i] = ui::motion_value(ctx, id, column.collapsed ? 1.0f : 0.0f, fold_seconds,
                                      ui::Motion_Curve::Ease_In_Out);
        folded += b.folds[i];
    }
    const int64_t room = ui::rect_width(ctx->viewport) - 2 * ui::theme_padding(ctx->theme, Spacing_Size::LG);
    b.width = board_column_width(b.board.width, column_count(b), folded, room,
                                 ui::theme_gap(ctx->theme, Spacing_Size::MD));
}

// The drop target under the pointer during a drag (the first column whose rectangle holds
// it), and the drop once the button is released.
void drag_follow(Board_Build& b) {
    App_State& app = b.app;
    Board_Drag& drag = b.board.drag;
    int64_t target = -1, index = 0;
    for (int64_t i = 0; i < column_count(b); i++) {
        const ui::Rect r = b.column_rects[size_t(i)];
        if (drag.point.x < r.l || drag.point.x >= r.r) continue;
        target = i;
        if (b.columns[size_t(i)].collapsed && b.folds[size_t(i)] >= 1.0f) {
            index = int64_t(b.columns[size_t(i)].tasks.size());
        } else {
            for (const ui::Rect& card : b.card_rects[size_t(i)])
                if ((card.t + card.b) / 2 < drag.point.y) index++;
        }
        break;
    }
    if (target != drag.target_column || index != drag.target_index) {
        drag.target_column = target;
        drag.target_index = index;
        if (app.views.moves.paints != 0) app.views.moves.armed = true;
        app.shell.rebuild = true;
    }
    if (!drag.drop_due) return;
    app.shell.rebuild = true;
    const Board_Drag done = std::move(drag);
    drag = {};
    if (app.views.moves.paints != 0) {
        app.views.moves.changed.insert(moves_key(done.path));
        app.views.moves.armed = true;
    }
    if (done.target_column >= 0)
        board_move(app, b.p, b.columns, done.path, done.status, done.target_column, done.target_index);
}

// Whether a focus request for (column, row) names an element of this build: a header or a
// strip, a card of an expanded column, or the archive line.
bool place_exists(const Board_Build& b, int64_t column, int64_t row) {
    if (column < 0 || column >= column_count(b)) return false;
    if (b.columns[size_t(column)].collapsed) return row == -1;
    const int64_t cards = int64_t(b.columns[size_t(column)].tasks.size());
    return row >= -1 && (row < cards || (row == cards && b.archive_column == column));
}

// What the cards asked for, once every column is built: the keyboard move, the activation,
// the focus, and the place of a focused element that is gone.
void asks_apply(Board_Build& b) {
    App_State& app = b.app;
    Board& board = b.board;
    if (board.key_move.due) {
        const Board_Key_Move move = std::move(board.key_move);
        board.key_move = {};
        if (app.views.moves.paints != 0) {
            app.views.moves.changed.insert(moves_key(move.path));
            app.views.moves.armed = true;
        }
        board_move(app, b.p, b.columns, move.path, move.status, move.column, move.index);
    }
    const Board_Asks& asks = b.asks;
    if (asks.open && app.store.selected_project == b.p && asks.open_task < int64_t(b.project.tasks.size()))
        card_activate(app, b.ctx, b.p, asks.open_task);
    if (asks.focus) {
        const Board_Place at = asks.focus_place;
        const bool card_row = at.column >= 0 && at.column < column_count(b) && at.row >= 0 &&
                              at.row < int64_t(b.columns[size_t(at.column)].tasks.size());
        const std::string_view path =
            card_row ? std::string_view(b.project.tasks[size_t(b.columns[size_t(at.column)].tasks[size_t(at.row)])].path)
                     : std::string_view();
        board_focus_request(board, at.column, at.row, path);
        app.shell.rebuild = true;
    }
    // The element that held the focus is gone, not moved (the archive line once nothing is
    // left to archive, the header of a column that went): the place where it stood takes the
    // focus. So does a request for a place alone that no longer is (the archive line, asked
    // for again once its prompt archived every task it offered); a request that names a card
    // is aimed at the card's place by the next build.
    const bool held_gone =
        !board.focus_pending && board.focus_held != 0 && b.ctx->focused_id == board.focus_held && !b.held_made;
    const bool place_gone =
        board.focus_pending && board.focus_path.empty() && !place_exists(b, board.focus_column, board.focus_row);
    if (held_gone || place_gone) {
        board_focus_keep_place(board, b.columns);
        app.shell.rebuild = true;
    }
}

}  // namespace

std::string board_cards_key(std::string_view project_path) { return "cards-" + std::string(project_path); }

int64_t board_column_width(Board_Width width, int64_t columns, float folded, int64_t room, int64_t gap) {
    switch (width) {
        case Board_Width::Narrow: return 176;
        case Board_Width::Wide: return 280;
        case Board_Width::Normal: return 216;
        case Board_Width::Fit: break;
    }
    const float expanded = float(columns) - folded;
    if (!(expanded > 0)) return 216;
    const float w = (float(room) - float(strip_width) * folded - float(gap) * float(std::max<int64_t>(columns, 1) - 1)) /
                    expanded;
    if (!(w >= 177)) return 176;
    return w < 1e6f ? int64_t(w) : int64_t(1e6);
}

void build_board(ui::Element* content, App_State& app) {
    ui::Context* ctx = content->ctx;
    Board& board = app.views.board;
    const int64_t p = app.store.selected_project;
    if (!snapshot_project(app.store.snapshot, p)) {
        const std::string& error = app.store.snapshot.error;
        ui::label_make(content, "board-empty",
                       error.empty() ? std::string_view("No project available.") : ui::frame_copy(ctx, error),
                       ui::Text_Style::Body, false, true);
        board.drag = {};
        return;
    }
    const Project& project = app.store.snapshot.projects[size_t(p)];
    Board_Build b{.ctx = ctx, .app = app, .board = board, .p = p, .project = project,
                  .columns = board_readiness_columns(app, p)};
    columns_row_make(b, content);
    board_focus_follow(board, ctx->focused_id, project.tasks, b.columns);
    // The dragged task by its path; a reload during the drag may have moved or removed it.
    b.dragged = board.drag.active ? task_by_path(project, board.drag.path) : -1;
    b.sort = project_task_sort(app, project.name);
    b.column_rects.resize(b.columns.size());
    b.card_rects.resize(b.columns.size());

    for (int64_t i = 0; i < column_count(b); i++) {
        const Board_Column& column = b.columns[size_t(i)];
        const std::string_view key = ui::element_unique_key(
            b.row, ui::frame_format(ctx, "column-%.*s", int(column.key.size()), column.key.data()));
        const bool here = board.drag.active && board.drag.target_column == i;
        if (column.collapsed && b.folds[size_t(i)] >= 1.0f)
            strip_build(b, i, column_look(b, column), key, here);
        else
            column_build(b, i, column_look(b, column), key, here);
    }
    if (board.drag.active) drag_follow(b);
    asks_apply(b);
}

}  // namespace varnel
