// varnel/overview/home_rows.cpp: the Home dashboard's cards, rows and "more" button: making,
// measuring, input, paint and inspection.
#include "varnel/overview/home_rows.h"

#include <algorithm>

#include "base/arena.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/overview/home_layout.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/views/task_row.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Spacing_Size;

// Moves a text built in a local std::string into the temp arena, so that views handed to rows,
// painting or inspection outlive the string.
std::string_view temp(std::string_view s) { return base::temp_arena().copy(s); }

int64_t gap_md(ui::Context* ctx) { return ui::theme_gap(ctx->theme, Spacing_Size::MD); }

bool row_mouse_down(ui::Element* e, ui::Mouse_Button button) { return ui::input_accept_left_or_menu(e, button); }

// An element with id 0 never counts as focused, even while focused_id is 0 too.
bool focused(const ui::Element* e) { return e->id != 0 && e->ctx->focused_id == e->id; }

// A 6 x 6 ring: the sign of a running task that went quiet.
void quiet_ring_paint(ui::Painter* painter, int64_t x, int64_t y) {
    // A radius of 3 on a 6 x 6 square makes the circle. x and y are its top left corner, so
    // callers pass y - 3 to centre it on a text line.
    ui::paint_rect_outline(painter, ui::rect_xywh(x, y, 6, 6), 1, aurora.muted, 3);
}

// The row's clip narrowed to `r`, put back when the scope ends.
struct Clip_Scope {
    ui::Painter* painter;
    ui::Rect saved;
    // Intersecting can only narrow the clip, so nested scopes never paint outside the outer one.
    // The object needs a name: an unnamed temporary would put the clip back at the end of its own
    // statement.
    Clip_Scope(ui::Painter* p, ui::Rect r) : painter(p), saved(p->clip) { p->clip = ui::rect_intersect(p->clip, r); }
    ~Clip_Scope() { painter->clip = saved; }
};

// Paints what the event and project rows share, before their content: the hover wash, the
// separating line and the focus outline.
void row_wash_paint(ui::Element* e, ui::Painter* painter, bool last) {
    const ui::Rect b = e->bounds;
    float h = 0;
    // The stronger of hover and press counts, not their sum, so the wash stays at or below 8
    // percent ink while both run from 0 to 1. Half a hover gives 0.025, an alpha of 6 of 255.
    if (e->state) h = std::max(e->state->hover_t * 0.05f, e->state->press_t * 0.08f);
    if (h > 0 && !ui::rect_empty(b))
        ui::paint_rect(painter, b, ui::color_with_alpha(aurora.ink, uint32_t(std::min(h, 1.0f) * 255)),
                       std::min<int64_t>(9, std::min(ui::rect_width(b), ui::rect_height(b)) / 2));
    // One pixel high and inside the row's bottom edge, so it needs no extra height between rows;
    // the last row has nothing to be separated from.
    if (!last) ui::paint_rect(painter, {b.l + 6, b.r - 6, b.b - 1, b.b}, aurora.line);
    if (focused(e)) {
        const ui::Rect o = ui::rect_inset(b, 1);
        ui::paint_rect_outline(painter, o, 2, aurora.ink,
                               std::min<int64_t>(8, std::min(ui::rect_width(o), ui::rect_height(o)) / 2));
    }
}

// ---- the running card ----

constexpr int64_t card_line_height = 20, card_base_height = 62;

int64_t card_height_for_width(ui::Element* e, int64_t w) {
    Home_Card* c = static_cast<Home_Card*>(e);
    // The last answer is kept by width alone. Changing the title of a card that was already
    // measured needs asked_width changed as well, or the old height is returned.
    if (c->asked_width != w) {
        c->asked_height = home_card_height(e->ctx, c->title, w);
        c->asked_width = w;
    }
    return c->asked_height;
}
// Without a width to break the title at, the card counts as having one title line: 20 + 62 = 82.
int64_t card_height(ui::Element*) { return card_line_height + card_base_height; }
void card_layout(ui::Element* e) {
    Home_Card* c = static_cast<Home_Card*>(e);
    // The 26 is the inset of 13 on each side that card_paint uses. It has to equal the one in
    // home_card_height, or the title could break into more lines than the height allows for.
    c->line_count = title_lines(e->ctx, Face::Sans_Bold, Spacing_Size::MD, c->title,
                                std::max<int64_t>(1, ui::rect_width(e->bounds) - 26), 2, c->lines);
}

void card_paint(ui::Element* e, ui::Painter* painter) {
    Home_Card* c = static_cast<Home_Card*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    paint_glow_rect(painter, b, 18, hover_tint(e, aurora.surface), 12);
    // A task that went quiet gets neither the accent glow nor the tinted outline, leaving the
    // plain card.
    if (!c->stale) {
        paint_radial_glow(painter, b, 18, {float(b.l), float(b.t + b.b) / 2}, 0.55f * float(ui::rect_width(b)), 1.4f);
        const ui::Rect o = ui::rect_inset(b, 1);
        ui::paint_rect_outline(painter, o, 2, ui::color_blend(aurora.surface, aurora.accent, 0.55f),
                               std::min<int64_t>(17, std::min(ui::rect_width(o), ui::rect_height(o)) / 2));
    }
    // Painted before the clip is narrowed, so the focus mark is not cut off at the card's sides.
    if (focused(e) && ctx->focus_from_keyboard) focus_glide_paint(e, painter, b);
    Clip_Scope clip(painter, {b.l + 2, b.r - 2, b.t, b.b});
    const int64_t L = b.l + 13, R = b.r - 13;
    int64_t room_end = R;
    if (!c->quiet.empty()) {
        const int64_t q = text_width(ctx, Face::Sans_Bold, Spacing_Size::XS, c->quiet);
        // The quiet text ends at the right inset, but when it is wider than the card it starts at
        // the left inset rather than outside it.
        const int64_t x = std::max(L, R - q);
        ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::XS, c->quiet, x, b.t + 20, aurora.ink);
        // The project and the number share what is left of the top line, up to a gap before the
        // quiet text.
        room_end = x - gap_md(ctx);
    }
    const std::string_view project = fit_text(ctx, Face::Sans_Bold, Spacing_Size::XS, c->project, room_end - L);
    const int64_t pw = ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::XS, project, L, b.t + 20, aurora.muted);
    if (!c->number.empty()) {
        // 19 is the left inset of 13 plus 6 between the project and the number.
        const int64_t x = b.l + pw + 19;
        ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS, fit_text(ctx, Face::Mono, Spacing_Size::XS, c->number, room_end - x),
                            x, b.t + 20, aurora.muted);
    }
    // A title with no lines counts as one, as in home_card_height. The state line thereby stays 22
    // above the bottom: at 60 of 82 for one line, at 80 of 102 for two.
    const int64_t lines = c->line_count > 0 ? c->line_count : 1;
    for (int64_t i = 0; i < c->line_count; i++)
        ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::MD, c->lines[i], L, b.t + 39 + 20 * i, aurora.ink);
    const int64_t y = b.t + 40 + 20 * lines;
    if (c->stale) {
        // The ring is painted from 14 to 20, inside this 8 pixel strip; the inner scope ends with
        // the branch, so the texts below get the card's clip back.
        Clip_Scope ring(painter, {b.l + 13, b.l + 21, b.t, b.b});
        quiet_ring_paint(painter, b.l + 14, y - 3);
    } else {
        ember_paint(painter, L, y);
    }
    // The state text starts at 28 whether a ring or an ember precedes it, so it does not shift
    // when a task goes quiet.
    const std::string_view running = fit_text(ctx, Face::Sans_Bold, Spacing_Size::XS, c->running, R - (b.l + 28));
    const int64_t rw = ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::XS, running, b.l + 28, y,
                                           c->stale ? aurora.muted : aurora.accent_text);
    if (!c->branch.empty()) {
        // The branch comes last and gets the width the state text left over, so it is the one
        // shortened when the line is tight.
        const int64_t x = b.l + 28 + rw + gap_md(ctx);
        ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS, fit_text(ctx, Face::Mono, Spacing_Size::XS, c->branch, R - x),
                            x, y, aurora.ink);
    }
}

ui::Inspect_Properties card_inspect(ui::Element* e) {
    Home_Card* c = static_cast<Home_Card*>(e);
    // The quiet time leads when there is one, so an inspected card tells a quiet task apart
    // without relying on the ring or the colours.
    const std::string value = c->quiet.empty()
                                  ? std::string(c->running) + " · " + std::string(c->project)
                                  : std::string(c->quiet) + " · " + std::string(c->running) + " · " + std::string(c->project);
    return {.role = "button", .name = c->label, .value = temp(value), .has_value = true, .activatable = true};
}

// ---- event, ready and project rows ----

int64_t event_row_height(ui::Element*) { return 30; }

// The row has fixed columns: the dot at 10, the verb from 28 with 64 pixels, the project and
// number from 92 with project_width, then the title.
void event_row_paint(ui::Element* e, ui::Painter* painter) {
    Home_Event_Row* r = static_cast<Home_Event_Row*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    row_wash_paint(e, painter, r->last);
    Clip_Scope clip(painter, b);
    const int64_t y = (b.t + b.b) / 2;
    status_dot_paint(painter, b.l + 10, y, r->tone);
    {
        ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS, fit_text(ctx, Face::Sans, Spacing_Size::XS, r->verb, 64),
                            b.l + 28, y, aurora.muted);
        const int64_t p = ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS,
                                              fit_text(ctx, Face::Sans, Spacing_Size::XS, r->project, r->project_width),
                                              b.l + 92, y, aurora.muted);
        // The number follows the project by 5 pixels within the same column: at a project_width of
        // 160 and a project 100 wide, 55 remain for it. home_project_column_width reserves the
        // same 5.
        if (!r->number.empty())
            ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS,
                                fit_text(ctx, Face::Mono, Spacing_Size::XS, r->number, r->project_width - p - 5),
                                b.l + p + 97, y, aurora.muted);
    }
    // Reckoned from project_width, not from what was painted, so titles line up in rows given the
    // same width.
    const int64_t x = b.l + r->project_width + 92 + gap_md(ctx);
    ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::SM, fit_text(ctx, Face::Sans, Spacing_Size::SM, r->title, b.r - x - 10),
                        x, y, r->canceled ? aurora.muted : aurora.ink);
}

ui::Inspect_Properties event_row_inspect(ui::Element* e) {
    Home_Event_Row* r = static_cast<Home_Event_Row*>(e);
    const std::string_view value = temp(std::string(r->verb) + " · " + std::string(r->project));
    return {.role = "button", .name = r->label, .value = value, .has_value = true, .activatable = true};
}

constexpr int64_t project_header_height = 22, project_row_height_plain = 32;
constexpr std::string_view unreadable_mark = "unreadable";
int64_t project_row_height(ui::Element* e) {
    return static_cast<Home_Project_Row*>(e)->header ? project_header_height : project_row_height_plain;
}

void project_row_paint(ui::Element* e, ui::Painter* painter) {
    Home_Project_Row* row = static_cast<Home_Project_Row*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    const int64_t y = (b.t + b.b) / 2;
    // Right edges of the running, ready, open and done columns, 60 apart. The header and the rows
    // both use them, which keeps the figures under their labels.
    const int64_t ends[4] = {b.r - 190, b.r - 130, b.r - 70, b.r - 10};
    // Paints a text ending at `end` and returns its left edge, which the running column uses to
    // put its mark before the number.
    auto right = [&](Face face, Spacing_Size size, std::string_view text, int64_t end, ui::Color color) {
        const int64_t w = text_width(ctx, face, size, text);
        ui::paint_text_line(painter, ctx, face, size, text, end - w, y, color);
        return end - w;
    };
    // The header has just the four labels: no wash, separator or focus outline, and its counts are
    // not read.
    if (row->header) {
        constexpr std::string_view labels[4] = {"running", "ready", "open", "done"};
        for (int i = 0; i < 4; i++) right(Face::Mono, Spacing_Size::None, labels[i], ends[i], aurora.muted);
        return;
    }
    row_wash_paint(e, painter, row->last);
    Clip_Scope clip(painter, b);
    const Home_Project& c = row->counts;
    const bool open = c.open >= 1;
    const Face name_face = open ? Face::Sans_Bold : Face::Sans;
    // The mark of a project whose folders could not be read follows the name, which gives way to it.
    const int64_t mark_w = row->unreadable ? text_width(ctx, Face::Sans_Bold, Spacing_Size::XS, unreadable_mark) : 0;
    // The name starts at 10, so this room ends 250 before the right edge, leaving 60 pixels up to
    // the right edge of the running column for that figure and its mark.
    const int64_t room = ui::rect_width(b) - 260;
    const int64_t name_w = ui::paint_text_line(
        painter, ctx, name_face, Spacing_Size::SM,
        fit_text(ctx, name_face, Spacing_Size::SM, row->name, room - (mark_w > 0 ? mark_w + gap_md(ctx) : 0)), b.l + 10,
        y, open ? aurora.ink : aurora.muted);
    // The mark is left out when it alone exceeds the room, since it would run into the figures.
    // The gap before it is dropped when no part of the name fitted.
    if (mark_w > 0 && mark_w <= room)
        ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::XS, unreadable_mark,
                            b.l + 10 + name_w + (name_w > 0 ? gap_md(ctx) : 0), y, aurora.accent_text);
    if (c.running >= 1) {
        // Compared only when something runs, so 0 of 0 does not count as stale. With 3 running and
        // 2 stale the ember stays; the ring needs all 3 stale.
        const bool all_stale = c.stale == c.running;
        const std::string_view n = temp(std::to_string(c.running));
        const int64_t left = right(Face::Mono_Bold, Spacing_Size::XS, n, ends[0], all_stale ? aurora.muted : aurora.accent_text);
        if (all_stale)
            quiet_ring_paint(painter, left - 13, y - 3);
        else
            ember_paint(painter, left - 14, y);
    }
    // The running count was handled above with its mark, so these three start at ends[1]. Zeros
    // are muted to let the other figures stand out.
    const int64_t values[3] = {c.ready, c.open, c.done};
    for (int i = 0; i < 3; i++)
        right(Face::Mono, Spacing_Size::XS, temp(std::to_string(values[i])), ends[i + 1],
              values[i] != 0 ? aurora.ink : aurora.muted);
}

ui::Inspect_Properties project_row_inspect(ui::Element* e) {
    Home_Project_Row* row = static_cast<Home_Project_Row*>(e);
    // The header answers as plain text, as it cannot be activated and holds no counts of its own.
    if (row->header) return {.role = "text", .name = "Project counts", .value = {}};
    const Home_Project& c = row->counts;
    const std::string value = std::to_string(c.running) + " running · " + std::to_string(c.ready) + " ready · " +
                              std::to_string(c.open) + " open · " + std::to_string(c.done) + " done" +
                              (row->unreadable ? " · " + std::string(unreadable_mark) : "");
    return {.role = "button", .name = row->name, .value = temp(value), .has_value = true, .activatable = true};
}

// Shared by the cards and both kinds of clickable row, so a click and the activation keys act
// alike on them; whoever builds the item handles the activation.
constexpr ui::Input_Receiver row_input = {
    .mouse_down = row_mouse_down, .clicked = ui::input_emit_activated, .key_down = ui::input_activate_keys};

const ui::Element_Type card_type = {
    .struct_name = "Home_Card",
    .control = {.get_height = card_height, .get_height_for_width = card_height_for_width, .layout = card_layout,
                .paint = card_paint, .get_cursor = ui::cursor_hand, .inspect = card_inspect},
    .input = row_input,
};
const ui::Element_Type event_row_type = {
    .struct_name = "Home_Event_Row",
    .control = {.get_height = event_row_height, .paint = event_row_paint, .get_cursor = ui::cursor_hand,
                .inspect = event_row_inspect},
    .input = row_input,
};
const ui::Element_Type project_row_type = {
    .struct_name = "Home_Project_Row",
    .control = {.get_height = project_row_height, .paint = project_row_paint, .get_cursor = ui::cursor_hand,
                .inspect = project_row_inspect},
    .input = row_input,
};
// Shares height, paint and inspection with the project rows, which branch on the header field, but
// has no input and no hand cursor. The type and that field therefore have to agree.
const ui::Element_Type project_header_type = {
    .struct_name = "Home_Project_Row",
    .control = {.get_height = project_row_height, .paint = project_row_paint, .inspect = project_row_inspect},
    .input = {},
};

// Tab_Stop lets the keyboard reach an item; home_project_row_make leaves it out for the header.
constexpr ui::Element_Flags item_flags = {ui::Element_Flag::Tab_Stop, ui::Element_Flag::H_Fill};

// An id below 1 means no number and gives an empty view, which painting skips and
// home_project_column_width gives no width.
std::string_view id_text(int64_t id) { return id >= 1 ? temp(std::to_string(id)) : std::string_view{}; }

// Fills only what comes from the task and its project. The verb, tone, column width and last flag
// are left to home_event_row_make, and the project name stays a view of the caller's text.
Home_Event_Row* task_row_make(ui::Element* parent, std::string_view key, const Task& task, std::string_view project) {
    Home_Event_Row* r = ui::element_make_in_scope<Home_Event_Row>(parent->ctx, parent, key, item_flags, event_row_type);
    r->label = shown_text(parent->ctx, task.label);
    r->project = project;
    r->number = id_text(task.fields.id);
    r->title = shown_text(parent->ctx, task_display_title_view(task.fields, task_name(task)));
    return r;
}

}  // namespace

int64_t home_card_height(ui::Context* ctx, std::string_view title, int64_t width) {
    // The count alone: one measure of the title, where breaking it would measure its prefixes.
    const int64_t n = title_line_count(ctx, Face::Sans_Bold, title, std::max<int64_t>(1, width - 26), 2);
    // At a width of 300 the title has 274 pixels: if it needs two lines the card is 102 high, and
    // an empty title still takes one line and gives 82.
    return std::max<int64_t>(n, 1) * card_line_height + card_base_height;
}

// The null element is fine because event_row_height does not look at its argument; that has to
// hold if the height ever comes to depend on the row.
int64_t home_event_row_height() { return event_row_height(nullptr); }

int64_t home_project_row_height(bool header) { return header ? project_header_height : project_row_height_plain; }

Home_Card* home_card_make(ui::Element* parent, std::string_view key) {
    return ui::element_make_in_scope<Home_Card>(parent->ctx, parent, key, item_flags, card_type);
}

namespace {

// How an event kind shows: the verb is painted and also begins the row's key, the tone word picks
// the dot's colour.
struct Kind_Look {
    std::string_view verb, tone_word;
};
// Indexed by Home_Event_Kind, so the entries must stand in the enum's order. The assertion below
// checks only their number, and only while Started is the last kind.
constexpr Kind_Look kind_looks[] = {{"finished", "done"}, {"canceled", "canceled"}, {"started", "in-progress"}};
static_assert(std::size(kind_looks) == size_t(Home_Event_Kind::Started) + 1);

}  // namespace

// The verb in front keeps two events of one task apart: "finished-PATH" and "started-PATH" are
// different rows.
std::string home_event_row_key(Home_Event_Kind kind, std::string_view path) {
    std::string key(kind_looks[size_t(kind)].verb);
    key += '-';
    key += path;
    return key;
}

// Both indices are used unchecked, so they must belong to the current snapshot. The row keeps
// views of the project's name, which ties it to that snapshot too.
Home_Event_Row* home_event_row_make(ui::Element* parent, const App_State& app, int64_t project, int64_t task,
                                    Home_Event_Kind kind, int64_t project_width, bool last) {
    const Project& p = app.store.snapshot.projects[size_t(project)];
    const Task& t = p.tasks[size_t(task)];
    const Kind_Look& look = kind_looks[size_t(kind)];
    // The built key is a temporary string, so it is copied to the arena before a view of it is
    // passed on.
    const std::string_view key = ui::element_unique_key(parent, temp(home_event_row_key(kind, t.path)));
    Home_Event_Row* r = task_row_make(parent, key, t, p.name);
    r->verb = look.verb;
    r->tone = status_tone(look.tone_word);
    // Kept beside the tone because painting also mutes the title of a canceled task.
    r->canceled = kind == Home_Event_Kind::Canceled;
    r->project_width = project_width;
    r->last = last;
    return r;
}

Home_Project_Row* home_project_row_make(ui::Element* parent, std::string_view key, std::string_view name,
                                        const Home_Project& counts, bool header, bool last, bool unreadable) {
    // The flags and the type are chosen together from `header`, so a header gets neither a tab
    // stop nor input, and a row gets both.
    Home_Project_Row* row = ui::element_make_in_scope<Home_Project_Row>(
        parent->ctx, parent, key, header ? ui::Element_Flags{ui::Element_Flag::H_Fill} : item_flags,
        header ? project_header_type : project_row_type);
    row->name = name;
    row->counts = counts;
    row->header = header;
    row->last = last;
    row->unreadable = unreadable;
    return row;
}

// Made to be folded over the rows: pass the result for one as `widest` for the next. A project 90
// wide with an id 24 wide needs 90 + 5 + 24 = 119, which replaces a widest of 100 but not one of
// 150.
int64_t home_project_column_width(ui::Context* ctx, std::string_view project, int64_t id, int64_t widest) {
    int64_t w = text_width(ctx, Face::Sans, Spacing_Size::XS, project) + 5;
    if (id >= 1) w += text_width(ctx, Face::Mono, Spacing_Size::XS, std::to_string(id));
    // The cap of 160 keeps a long project name from taking the title's room; event_row_paint
    // shortens what does not fit.
    return std::min<int64_t>(160, std::max(widest, w));
}

}  // namespace varnel
