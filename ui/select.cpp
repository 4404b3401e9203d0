// ui/select.cpp: selects - the session, opening and closing, the keys, the popover with
// its rows, measure and paint of the box and the rows.
#include "ui/select.h"

#include "ui/context.h"
#include "ui/menu.h"
#include "ui/overlay.h"
#include "ui/paint.h"
#include "ui/panic.h"

namespace ui {

// Shows one string out of a list in a box and opens a popover of rows to pick another. select_make
// clamps the caller's index, brings the highlighted row into line with it and then builds the
// popover, whose rows point back to their select. The mouse and key receivers and the paint
// functions work on the same three pieces of state: the element state's checked flag for open, the
// highlighted row in the context's sessions under the select's id, and the caller's integer behind
// the selected pointer. Input that picks an option writes that integer first and then emits a
// Value_Changed event.
constexpr int64_t select_min_width = 160;
constexpr int64_t select_min_height = 28;
constexpr int64_t select_chevron_room = 6;  // beside the chevron's padding
constexpr int64_t select_popup_gap = 4;

static int64_t option_count(const Select* s) { return int64_t(s->options.size()); }

// The open flag is the checked field of the element's state; a select without state counts as
// closed.
static bool select_open(const Select* s) { return s->state && s->state->checked; }

static void select_set_open(Select* s, bool open) {
    if (s->state) s->state->checked = open;
}

// The chosen option's text; an index outside the options is a programming error.
static std::string_view chosen_text(const Select* s) {
    const int64_t i = *s->selected;
    if (i < 0 || i >= option_count(s))
        panic("select index %lld is outside its %lld options", (long long)i, (long long)option_count(s));
    return s->options[size_t(i)];
}

// Without a session for the id the first row, 0, counts as highlighted.
static int64_t highlighted_of(Context* ctx, uint64_t id) {
    const Select_Session* session = ctx->select_sessions.find(id);
    return session ? session->highlighted : 0;
}

// Stores the row as given, so callers must pass one that is in range; without a session nothing
// happens.
static void highlight(Select* s, int64_t row) {
    if (Select_Session* session = s->ctx->select_sessions.find(s->id)) session->highlighted = row;
}

// The index travels as a double in the event's number field. Callers store it through the selected
// pointer before calling this.
static void emit_change(Select* s, int64_t index) {
    Frame_Event ev;
    ev.id = s->id;
    ev.kind = Frame_Event_Kind::Value_Changed;
    ev.number = double(index);
    context_emit(s->ctx, ev);
}

static bool select_enabled(const Select* s) { return !element_flag_in_chain(s, Element_Flag::Disabled); }

// Opens or closes the list without touching the chosen index. A disabled select returns false and
// keeps its state.
static bool select_toggle(Element* e) {
    auto* s = static_cast<Select*>(e);
    if (!select_enabled(s)) return false;
    const bool open = !select_open(s);
    select_set_open(s, open);
    // Each opening starts from the chosen row, not from where the highlight was left last time.
    if (open) highlight(s, *s->selected);
    return true;
}

// With the list open the keys move only the highlight, and Space or Enter commits it; with the
// list closed Up and Down change the chosen index directly. A handled key returns true even if
// nothing moved, such as Up on the first row.
static bool select_key(Element* e, Key key) {
    auto* s = static_cast<Select*>(e);
    if (!select_enabled(s)) return false;
    const int64_t n = option_count(s);
    // Stays 0 for an empty list, so the clamp and min below never get an upper bound of -1.
    const int64_t last = std::max<int64_t>(n - 1, 0);
    if (select_open(s)) {
        const int64_t h = highlighted_of(s->ctx, s->id);
        switch (key) {
            case Key::Space:
            case Key::Enter:
                // Confirming the row that is already chosen closes the list without an event.
                if (n > 0 && h != *s->selected) {
                    *s->selected = std::clamp<int64_t>(h, 0, last);
                    emit_change(s, *s->selected);
                }
                select_set_open(s, false);
                return true;
            case Key::Up: highlight(s, std::max<int64_t>(h - 1, 0)); return true;
            // Stops at the end instead of wrapping: with 3 options last is 2, and Down on row 2
            // gives min(3, 2) = 2.
            case Key::Down: highlight(s, std::min(h + 1, last)); return true;
            case Key::Home: highlight(s, 0); return true;
            case Key::End: highlight(s, last); return true;
            default: return false;
        }
    }
    switch (key) {
        case Key::Up:
        case Key::Down: {
            // With no options n - 1 is -1, and the line below would yield -1 as the next index.
            if (n == 0) return true;
            // Clamped at both ends: with 3 options, Down from 2 gives 3 and then 2, and Up from 0
            // gives -1 and then 0. Both equal the current index, so no event follows.
            const int64_t next = std::min(std::max<int64_t>(*s->selected + (key == Key::Up ? -1 : 1), 0), n - 1);
            if (next != *s->selected) {
                *s->selected = next;
                emit_change(s, next);
            }
            return true;
        }
        case Key::Space:
        case Key::Enter: return select_toggle(s);
        default: return false;
    }
}

// Text width of an option in the Body font plus the room around it in the box or a row.
static int64_t option_width(Context* ctx, std::string_view text) {
    // SM is the padding left of the text, and twice MD is the room at the right for the chevron or
    // the check mark. select_paint clips the text at that right-hand room, so an option that sets
    // the width ends select_chevron_room pixels before the clip.
    const Theme& t = ctx->theme;
    return text_size_styled(ctx, Text_Style::Body, text).width + theme_padding(t, Spacing_Size::SM) +
           2 * theme_padding(t, Spacing_Size::MD) + select_chevron_room;
}

// Measures all options, not just the chosen one, so the box keeps its width when the choice
// changes.
static int64_t select_width(Element* e) {
    auto* s = static_cast<Select*>(e);
    int64_t w = select_min_width;
    for (std::string_view o : s->options) w = std::max(w, option_width(s->ctx, o));
    return w;
}

// Serves both the box and the rows. The fixed sample text makes the height independent of the
// options, which lets select_popover multiply it by the row count.
static int64_t row_height(Element* e) {
    return std::max(text_size_styled(e->ctx, Text_Style::Body, "Ag", true).line_height +
                        2 * theme_padding(e->ctx->theme, Spacing_Size::SM),
                    select_min_height);
}

// The chevron around (X, Y): pointing down while closed, up while open.
static void chevron_paint(Painter* painter, const Rect& b, bool open) {
    const Theme& t = *painter->theme;
    const float x = float(b.r - theme_padding(t, Spacing_Size::MD)), y = float(b.t + rect_height(b) / 2);
    // The sign flips the shape: around y = 14 a closed select has its ends at 12 and its middle at
    // 16, an open one its ends at 16 and its middle at 12.
    const float tip = open ? -2.0f : 2.0f;
    const Float2 points[] = {{x - 4, y - tip}, {x, y + tip}, {x + 4, y - tip}};
    paint_polyline(painter, points, t.text_low, false, 1.6f);
}

// The option text at the left padding, vertically centred.
static void option_text_paint(Painter* painter, Context* ctx, const Rect& b, std::string_view text, Color color) {
    // Half of the spare height goes above the text: a line of 18 in a box of 28 starts 5 pixels
    // down.
    const int64_t line = text_size_styled(ctx, Text_Style::Body, text).line_height;
    paint_text_styled_top(painter, Text_Style::Body, text, b.l + theme_padding(*painter->theme, Spacing_Size::SM),
                          b.t + (rect_height(b) - line) / 2, color);
}

static void select_paint(Element* e, Painter* painter) {
    auto* s = static_cast<Select*>(e);
    const Theme& t = *painter->theme;
    const Rect b = s->bounds;
    const bool open = select_open(s);
    // An open select holds the full hover colours; a closed one blends towards them by hover_t.
    Color fill = t.bg_hover, border = t.border_hover;
    if (!open) {
        const float h = s->state ? std::clamp(s->state->hover_t, 0.0f, 1.0f) : 0.0f;
        fill = h > 0 ? color_blend(t.bg_ui, t.bg_hover, h) : t.bg_ui;
        border = h > 0 ? color_blend(t.border_ui, t.border_hover, h) : t.border_ui;
    }
    const int64_t radius = theme_radius(t, Spacing_Size::SM);
    paint_rect(painter, b, fill, radius);
    paint_rect_outline(painter, b, 1, border, radius);
    // An id of 0 never draws the ring, even when focused_id is 0 as well.
    if (s->id && s->ctx->focused_id == s->id) {
        const Rect ring = rect_inset(b, 2);
        // The radius shrinks by the same 2 pixels as the inset, so the ring's corners follow the
        // box's, and it stops at 0.
        if (!rect_empty(ring)) paint_rect_outline(painter, ring, 2, t.focus_ring, std::max<int64_t>(radius - 2, 0));
    }
    chevron_paint(painter, b, open);
    // chosen_text panics on any index when there are no options, so an empty select ends with its
    // chevron.
    if (option_count(s) == 0) return;
    // The text stops short of the chevron.
    const Rect saved = painter->clip;
    // Intersecting with the saved clip only narrows it; the old clip has to be put back afterwards
    // because later painting uses the same painter.
    painter->clip = rect_intersect(saved, {b.l, b.r - 2 * theme_padding(t, Spacing_Size::MD), b.t, b.b});
    option_text_paint(painter, s->ctx, b, chosen_text(s), t.text_hi);
    painter->clip = saved;
}

static Inspect_Properties select_inspect(Element* e) {
    auto* s = static_cast<Select*>(e);
    Inspect_Properties p;
    p.role = "combobox";
    // An empty select reports no value, which also keeps chosen_text from panicking.
    if (option_count(s) > 0) {
        p.value = chosen_text(s);
        p.has_value = true;
    }
    p.activatable = true;
    return p;
}

// The press is only accepted here; the toggle waits for the click. Designated initializers must
// keep the order in which the receiver's fields are declared.
static const Element_Type select_type{
    "Select", true,
    Control_Receiver{.get_width = select_width,
                     .get_height = row_height,
                     .paint = select_paint,
                     .get_cursor = cursor_hand,
                     .inspect = select_inspect},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = select_toggle, .key_down = select_key}};

// The pointer moves the same highlight as the arrow keys, so there is one highlighted row
// whichever was used last.
static bool option_hover(Element* e, int64_t, int64_t) {
    auto* o = static_cast<Select_Option*>(e);
    highlight(o->select, o->index);
    return true;
}

static bool option_choose(Element* e) {
    auto* o = static_cast<Select_Option*>(e);
    Select* s = o->select;
    *s->selected = o->index;
    select_set_open(s, false);
    // Focus goes to the select rather than the row, so further keys are handled by select_key.
    s->ctx->focused_id = s->id;
    // Emitted even when the clicked row was already the chosen one, unlike Enter in select_key.
    emit_change(s, o->index);
    return true;
}

static int64_t option_row_width(Element* e) {
    return option_width(e->ctx, static_cast<Select_Option*>(e)->label);
}

static void option_paint(Element* e, Painter* painter) {
    auto* o = static_cast<Select_Option*>(e);
    const Theme& t = *painter->theme;
    const Rect b = o->bounds;
    // Highlighted and chosen are separate: the highlight gives the background, the choice gives
    // the text colour and the check mark, and one row can have both.
    if (o->index == highlighted_of(o->ctx, o->select->id))
        paint_rect(painter, b, t.selection_bg, theme_radius(t, Spacing_Size::SM));
    const bool chosen = o->index == *o->select->selected;
    option_text_paint(painter, o->ctx, b, o->label, chosen ? t.selection_text : t.text_hi);
    if (!chosen) return;
    const float x = float(b.r - theme_padding(t, Spacing_Size::MD)), y = float(b.t + rect_height(b) / 2);
    const Float2 mark[] = {{x - 5, y}, {x - 1.5f, y + 3.5f}, {x + 5, y - 4}};
    paint_polyline(painter, mark, t.accent_solid, false, 2.0f);
}

static Inspect_Properties option_inspect(Element* e) {
    auto* o = static_cast<Select_Option*>(e);
    Inspect_Properties p;
    p.role = "option";
    p.name = o->label;
    // Reports the chosen row, not the highlighted one.
    p.selected = o->index == *o->select->selected;
    p.has_selected = true;
    p.activatable = true;
    return p;
}

static const Element_Type select_option_type{
    "Select_Option", false,
    Control_Receiver{.get_width = option_row_width,
                     .get_height = row_height,
                     .paint = option_paint,
                     .get_cursor = cursor_hand,
                     .inspect = option_inspect},
    Input_Receiver{.mouse_moved = option_hover, .mouse_down = input_accept_left, .clicked = option_choose}};

// The popover with one row per option, while the list is open or its fade runs.
static void select_popover(Select* s) {
    Context* ctx = s->ctx;
    const Theme& t = ctx->theme;
    // The select has only just been made when this runs, so its place comes from the committed
    // bounds in its state.
    const Rect anchor = s->state->committed_bounds;
    // At least as wide as the box, and wider if an option plus the menu's XS padding on both sides
    // needs it.
    int64_t width = rect_width(anchor);
    for (std::string_view o : s->options)
        width = std::max(width, option_width(ctx, o) + 2 * theme_padding(t, Spacing_Size::XS));
    // An empty list still gets the height of one row. With 3 rows of 28 and an XS padding of 4 the
    // height is 92.
    const int64_t height =
        std::max<int64_t>(option_count(s), 1) * row_height(s) + 2 * theme_padding(t, Spacing_Size::XS);
    // The select's id in the key keeps the popovers of different selects apart.
    const std::string_view key = frame_format(ctx, "select-overlay-%llx", (unsigned long long)s->id);
    const Popover_Result popover = popover_make(ctx, key, {anchor, width, height, Popover_Side::Below, select_popup_gap},
                                                select_open(s), {false, true, true});
    // A dismissal only clears the open flag; the chosen index stays and no event is emitted.
    if (popover.dismissed) select_set_open(s, false);
    if (!popover.overlay) return;
    Menu* menu = menu_make(popover.overlay, "menu", Spacing_Size::XS);
    for (int64_t i = 0; i < option_count(s); i++) {
        auto* row = element_make_in_scope<Select_Option>(ctx, menu, frame_format(ctx, "option-%lld", (long long)i), {},
                                                         select_option_type);
        row->select = s;
        row->index = i;
        row->label = s->options[size_t(i)];
    }
}

Select* select_make(Element* parent, std::string_view key, std::span<const std::string_view> options,
                    int64_t* selected) {
    Context* ctx = parent->ctx;
    auto* s = element_make_in_scope<Select>(ctx, parent, key, {Element_Flag::Tab_Stop}, select_type);
    s->options = options;
    // The pointer is kept and later written by the receivers, so the caller's integer must outlive
    // the element.
    s->selected = selected;
    const int64_t n = option_count(s);
    // Corrects the caller's integer in place and without an event: 7 with 3 options becomes 2.
    // This keeps chosen_text from panicking after the list has shrunk; with no options the value
    // is left alone.
    if (n > 0) *selected = std::clamp<int64_t>(*selected, 0, n - 1);
    // The highlighted row follows the index while the list is closed.
    bool inserted = false;
    Select_Session& session = ctx->select_sessions.get_or_insert(s->id, &inserted);
    // An open list keeps its own highlight, clamped in case options went away: row 4 with only 2
    // options left becomes 1.
    if (inserted) session.highlighted = *selected;
    else session.highlighted = std::clamp<int64_t>(select_open(s) ? session.highlighted : *selected, 0,
                                                   std::max<int64_t>(n - 1, 0));
    session.last_seen = ctx->frame;
    // No list before the select has a place to hang it from.
    if (rect_empty(s->state->committed_bounds)) return s;
    select_popover(s);
    return s;
}

}  // namespace ui
