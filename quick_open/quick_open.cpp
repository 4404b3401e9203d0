// quick_open/quick_open.cpp: the palette's build (dialog, query field, result rows, the keys
// and clicks of the previous frame), its painters, the ranking and the two text cuts.
#include "quick_open/quick_open.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/arena.h"
#include "base/text.h"
#include "base/utf8.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/shortcut.h"
#include "ui/text_field.h"

namespace quick_open {

namespace {

using ui::Spacing_Size;
using ui::Text_Style;

// Both cuts measure this text in the style being drawn and take its width off the room before they
// look for the part of the text to keep.
constexpr std::string_view ellipsis = "\u2026";

// What a row box paints: its copy of the item and how it is shown this frame.
struct Row_Data {
    Item item;
    bool highlighted = false;
    bool two_line = false;
    // When set, it takes the place of row_paint's own cut of the detail. It is called only when
    // the first line does not fit.
    Detail_Fit detail_fit = nullptr;
};

// A text a header or the empty row paints.
struct Text_Data {
    std::string_view text;
};

// Builds a value-initialised T in memory from element_alloc. Nothing here runs its destructor,
// hence the assert: a type with a std::string member, say, is refused at compile time.
template <typename T>
T* frame_new(ui::Context* ctx) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (ui::element_alloc(ctx, sizeof(T), alignof(T), "quick open")) T();
}

// The assignment brings over the flags, then the five texts are pointed at frame copies, so a row
// does not depend on the caller's strings when it is painted. A new text field in Item needs a
// line here too.
Item item_copy(ui::Context* ctx, const Item& item) {
    Item c = item;
    c.title = ui::frame_copy(ctx, item.title);
    c.detail = ui::frame_copy(ctx, item.detail);
    c.note = ui::frame_copy(ctx, item.note);
    c.key = ui::frame_copy(ctx, item.key);
    c.group = ui::frame_copy(ctx, item.group);
    return c;
}

int64_t pad(const ui::Theme& t, Spacing_Size s) { return ui::theme_padding(t, s); }
int64_t line_height(ui::Context* ctx, Text_Style style) { return ui::text_size_styled(ctx, style, "Ag").line_height; }
int64_t width_of(ui::Context* ctx, Text_Style style, std::string_view text) {
    return text.empty() ? 0 : ui::text_size_styled(ctx, style, text).width;
}

// ---- the query field and the card ----

void emit_step(ui::Element* field, int64_t step) {
    // The step travels as the number of a Value_Changed event under the field's id.
    // field_events_take reads it back in build, so the key handler never touches the State.
    ui::Frame_Event ev;
    ev.id = field->id;
    ev.kind = ui::Frame_Event_Kind::Value_Changed;
    ev.number = double(step);
    ui::context_emit(field->ctx, ev);
}

// Takes the palette's keys before the text field sees them. With Control, Alt or Super held, or
// while an input method is composing, all keys go on to the field, because arrows and Escape then
// belong to the composition. Shift does not stop the arrows or pages; it only reverses Tab.
bool query_key_down(ui::Element* e, ui::Key key) {
    auto* field = static_cast<ui::Text_Field*>(e);
    const ui::Modifiers m = e->ctx->current_modifiers;
    const bool composing = field->session && !field->session->composition.text.empty();
    if (!m.has(ui::Modifier::Control) && !m.has(ui::Modifier::Alt) && !m.has(ui::Modifier::Super) && !composing) {
        switch (key) {
            case ui::Key::Tab: emit_step(e, m.has(ui::Modifier::Shift) ? -step_tab : step_tab); return true;
            case ui::Key::Escape: emit_step(e, step_escape); return true;
            case ui::Key::Up: emit_step(e, step_up); return true;
            case ui::Key::Down: emit_step(e, step_down); return true;
            case ui::Key::Page_Up: emit_step(e, -step_page); return true;
            case ui::Key::Page_Down: emit_step(e, step_page); return true;
            default: break;
        }
    }
    return ui::text_field_key_down(e, key);
}

// Shift+Tab goes to the element shortcuts before the field (Shift is the only modifier), so
// the card takes it.
bool shift_tab_step(ui::Context* ctx, ui::Element* card, void* user) {
    // Subtracted, not set, so that several presses before the next build add up. build takes the
    // sum and puts it back to zero.
    static_cast<State*>(user)->pending_step -= 1;
    // An event of the card's own, which nobody reads, so that the step shows in this frame.
    ui::Frame_Event ev;
    ev.id = card->id;
    ev.kind = ui::Frame_Event_Kind::Value_Changed;
    ui::context_emit(ctx, ev);
    return true;
}

// ---- painters ----

void rule_paint(ui::Box* box, ui::Painter* painter) { ui::paint_rect(painter, box->bounds, painter->theme->border_subtle); }

// Paints one caption, centred vertically and cut to the box less its padding on both sides. Group
// headers and the empty row share it.
void caption_line_paint(ui::Box* box, ui::Painter* painter) {
    const ui::Theme& t = *painter->theme;
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    const int64_t p = pad(t, Spacing_Size::SM);
    const std::string_view text =
        truncate_end(ctx, Text_Style::Caption, static_cast<Text_Data*>(box->user)->text, ui::rect_width(b) - 2 * p);
    ui::paint_text_styled(painter, ctx, Text_Style::Caption, text, b.l + p, (b.t + b.b) / 2, t.text_low);
}

// The title stands at the left with the current dot after it, the detail is flush right on the
// same line, and a two-line row has its note below. Widths are settled before anything is drawn,
// since the title's final width places the dot and limits the detail.
void row_paint(ui::Box* box, ui::Painter* painter) {
    const Row_Data& row = *static_cast<Row_Data*>(box->user);
    const Item& item = row.item;
    const ui::Theme& t = *painter->theme;
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    // The blend weight for the row's colours: 0 keeps the plain colour, 1 gives the selected one.
    const float h = row.highlighted ? 1.0f : 0.0f;

    // Background and hover.
    const ui::Selection_Colors sel = ui::theme_selection_colors(t);
    ui::Color selected_text = sel.text;
    // A theme with surface_paint draws the selection itself, and the text on it is then text_hi.
    // Otherwise the selection is a filled rounded rectangle with its own text colour.
    if (t.surface_paint) {
        if (row.highlighted) t.surface_paint(painter, b, ui::Surface_Kind::Selection);
        selected_text = t.text_hi;
    } else if (row.highlighted) {
        ui::paint_rect(painter, b, sel.background, ui::theme_radius(t, Spacing_Size::SM));
    }
    // A box may have no state, which counts as not hovered.
    const float hover = box->state ? box->state->hover_t : 0.0f;
    // At full hover the tint has 6% of text_hi's alpha, and 0.28 of that on a highlighted row so
    // that the selection stays readable: for an alpha of 255 that is 15 and 4.
    const float hover_alpha = hover * (row.highlighted ? 0.28f : 1.0f) * 0.06f;
    if (hover_alpha > 0.001f)
        ui::paint_rect(painter, b,
                       ui::color_with_alpha(t.text_hi, uint32_t(float(ui::color_alpha(t.text_hi)) * hover_alpha)),
                       ui::theme_radius(t, Spacing_Size::SM));

    // Colours.
    ui::Color title_color = ui::color_blend(t.text_hi, selected_text, h);
    ui::Color detail_color = ui::color_blend(t.text_low, selected_text, h);
    // Muting dims just the title and gives way to the highlight. Disabling, applied last, dims
    // both texts even on the highlighted row.
    if (item.muted && !row.highlighted) title_color = t.text_low;
    if (item.disabled) title_color = detail_color = t.text_low;

    // The first line's centre, the dot and the widths.
    const int64_t p = pad(t, Spacing_Size::SM);
    const int64_t gap = ui::theme_gap(t, Spacing_Size::MD);
    // A two-line row centres its first line in the height a one-line row would have. With a body
    // line of 20 and padding of 6 the centre is 16 below the top.
    const int64_t centre = row.two_line ? b.t + (line_height(ctx, Text_Style::Body) + 2 * p) / 2 : (b.t + b.b) / 2;
    const int64_t dot = std::max<int64_t>(pad(t, Spacing_Size::XS) + 2, 4);
    const int64_t dot_room = item.current ? dot + gap : 0;
    const int64_t available = ui::rect_width(b) - 2 * p;
    std::string_view title = item.title, detail = item.detail;
    int64_t title_w = width_of(ctx, Text_Style::Body, title);
    const int64_t detail_w = detail.empty() ? 0 : width_of(ctx, Text_Style::Caption, detail) + gap;
    // When the line overflows, the title may keep up to 55% of the width, less the dot's room, and
    // the detail gets what the title leaves. With 400 available, a gap of 12 and no dot, the
    // title's limit is 220; a title of 150 stays whole and leaves the detail 400 - 12 - 150 = 238.
    if (title_w + detail_w + dot_room > available) {
        const int64_t title_room = std::max<int64_t>(int64_t(std::floor(0.55 * double(available))) - dot_room, 0);
        title = truncate_end(ctx, Text_Style::Body, title, title_room);
        title_w = width_of(ctx, Text_Style::Body, title);
        const int64_t room = available - dot_room - gap - title_w;
        // On a narrow row the room can be zero or negative, and detail_fit receives it as it is.
        // The built-in path drops the detail below one pixel and otherwise keeps its end.
        if (row.detail_fit) detail = row.detail_fit(ctx, detail, room);
        else if (room < 1) detail = {};
        else if (width_of(ctx, Text_Style::Caption, detail) > room) detail = truncate_start(ctx, Text_Style::Caption, detail, room);
    }

    // Drawing.
    if (!detail.empty()) {
        // Measured again after the cut, so that the shortened detail still ends at the right
        // padding.
        const int64_t w = width_of(ctx, Text_Style::Caption, detail);
        ui::paint_text_styled(painter, ctx, Text_Style::Caption, detail, b.r - p - w, centre, detail_color);
    }
    ui::paint_text_styled(painter, ctx, Text_Style::Body, title, b.l + p, centre, title_color);
    if (row.two_line && !item.note.empty()) {
        // The note has a line to itself, so it may use the full width whatever the title and
        // detail took.
        const std::string_view note = truncate_end(ctx, Text_Style::Caption, item.note, available);
        const int64_t note_centre = b.b - p - line_height(ctx, Text_Style::Caption) / 2;
        ui::paint_text_styled(painter, ctx, Text_Style::Caption, note, b.l + p, note_centre, detail_color);
    }
    if (item.current) {
        const int64_t x = b.l + p + title_w + gap;
        // The members of Rect run left, right, top, bottom.
        const ui::Rect circle{x, x + dot, centre - dot / 2, centre - dot / 2 + dot};
        // On a highlighted row h / 2 puts the dot halfway between the two accent colours. A radius
        // of half the side makes the square a circle.
        ui::paint_rect(painter, circle, ui::color_blend(t.accent_solid, t.accent_text, h / 2), dot / 2);
    }
}

// Reports a right press as an event with the mouse position, which build turns into the
// context_menu call. Returning false there keeps the press from counting like a left one, the sole
// button answered with true.
bool row_mouse_down(ui::Element* e, ui::Mouse_Button button) {
    if (button == ui::Mouse_Button::Right) {
        ui::Frame_Event ev;
        ev.id = e->id;
        ev.kind = ui::Frame_Event_Kind::Context_Menu_Requested;
        ev.point = e->ctx->mouse;
        ui::context_emit(e->ctx, ev);
        return false;
    }
    return button == ui::Mouse_Button::Left;
}

// ---- the steps of the previous frame ----

struct Field_Events {
    bool changed = false;
    bool submitted = false;
    int64_t step = 0;     // Up, Down and the page steps
    int64_t cycles = 0;   // Tab (+1) and Shift+Tab (-1) from the field
    bool escape = false;
};

// Empties the field's queues, so several keys pressed between two frames are summed and none is
// left for a later frame. Escape and Tab are told apart by their numbers before the rest is added
// up, so those numbers must differ from the arrow and page steps.
Field_Events field_events_take(ui::Context* ctx, uint64_t field) {
    Field_Events out;
    while (ui::context_event_take(ctx, field, ui::Frame_Event_Kind::Text_Changed)) out.changed = true;
    while (ui::context_event_take(ctx, field, ui::Frame_Event_Kind::Text_Submitted)) out.submitted = true;
    while (ui::Frame_Event* ev = ui::context_event_take(ctx, field, ui::Frame_Event_Kind::Value_Changed)) {
        const int64_t n = int64_t(ev->number);
        if (n == step_escape) out.escape = true;
        else if (n == step_tab || n == -step_tab) out.cycles += n > 0 ? 1 : -1;
        else out.step += n;
    }
    return out;
}

// Moves the highlight: one step wraps around, a larger one stops at the first or last row.
void selection_step(State* state, int64_t step, int64_t count) {
    if (step != 0) {
        // With 5 rows, +1 from row 4 gives 5 % 5 = 0, and -1 from row 0 gives (-1 + 5) % 5 = 4.
        // The added count is needed because % keeps the sign of a negative left side. A step of +3
        // from row 3 stops at row 4.
        if (count == 0) state->selection = 0;
        else if (step >= -1 && step <= 1) state->selection = ((state->selection + step) % count + count) % count;
        else state->selection = std::clamp<int64_t>(state->selection + step, 0, count - 1);
        state->reveal = true;
    }
    // Runs without a step as well, because the list may have shrunk since the last frame or open
    // may have been given a row past the end. An empty list gives 0, so users of the selection
    // must still compare it with the count.
    state->selection = std::clamp<int64_t>(state->selection, 0, std::max<int64_t>(count - 1, 0));
}

// Scrolls the results so that the highlighted row and its header are in view.
void reveal_selection(State* state, ui::Scroll_View* results, std::span<const Item> items, int64_t row_h,
                      int64_t header_h, int64_t max_rows) {
    // The request is used up even when the list is empty or the view has no session. The selection
    // must already be in range, as selection_step leaves it, since it indexes items below.
    if (!state->reveal) return;
    state->reveal = false;
    if (items.empty() || !results->session) return;
    int64_t top = 0;
    for (int64_t i = 0; i < state->selection; i++) top += row_h + (items[size_t(i)].group.empty() ? 0 : header_h);
    const Item& row = items[size_t(state->selection)];
    // The top of the row's header if it has one, so scrolling up shows the group name along with
    // the row.
    const int64_t head_top = top;
    const int64_t row_bottom = top + (row.group.empty() ? 0 : header_h) + row_h;
    ui::Scroll_Session* s = results->session;
    int64_t view = ui::rect_height(s->viewport);
    // Without a laid-out height, the tallest the results can be is assumed.
    if (view <= 0) view = max_rows * row_h;
    // The target moves only when the row is out of view, and by the least that shows it. With rows
    // of 30, a view of 240 and no headers, row 9 ends at 300, so a target of 0 becomes 60; going
    // to row 1 then brings it to 30.
    if (s->target_y > double(head_top)) s->target_y = double(head_top);
    else if (double(row_bottom) > s->target_y + double(view)) s->target_y = double(row_bottom - view);
}

// Character starts of the text plus its end: a malformed byte counts as one character.
std::vector<size_t>& char_offsets(std::string_view text) {
    thread_local std::vector<size_t> offsets;
    offsets.clear();
    for (size_t at = 0; at < text.size();) {
        offsets.push_back(at);
        // At least one byte is passed, so a width of zero cannot hold the loop in place.
        at += size_t(std::max(base::utf8_decode(text, at).width, 1));
    }
    offsets.push_back(text.size());
    return offsets;
}

// The scratch string is overwritten by the next call, so the result is copied to the temp arena
// and lives as long as that arena's contents.
std::string_view temp_join(std::string_view a, std::string_view b) {
    thread_local std::string scratch;
    scratch.assign(a);
    scratch.append(b);
    return base::temp_arena().copy(scratch);
}

// ---- ranking ----

char32_t fold_ascii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Every character of the query but spaces occurs in the name in order, A-Z folded.
bool subsequence(std::string_view name, std::string_view query) {
    // Kept from one query character to the next, so a match begins after the previous one: "mp" is
    // found in "map", "pm" is not. A query that is empty or all spaces matches any name.
    size_t n = 0;
    for (size_t q = 0; q < query.size();) {
        const base::Decoded dq = base::utf8_decode(query, q);
        q += size_t(std::max(dq.width, 1));
        if (dq.code == ' ') continue;
        const char32_t want = fold_ascii(dq.code);
        bool found = false;
        while (n < name.size()) {
            const base::Decoded dn = base::utf8_decode(name, n);
            n += size_t(std::max(dn.width, 1));
            if (fold_ascii(dn.code) == want) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

// The place of `needle` in `hay`, ignoring ASCII case; npos when absent.
size_t ascii_find(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return std::string_view::npos;
    for (size_t i = 0; i + needle.size() <= hay.size(); i++) {
        size_t k = 0;
        while (k < needle.size() && fold_ascii(char32_t(uint8_t(hay[i + k]))) == fold_ascii(char32_t(uint8_t(needle[k])))) k++;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// Starts with an empty query and asks the next build to place the caret, focus the field and
// scroll to the selection. The selection is stored unchecked, as the number of rows is not known
// here; selection_step brings it into range.
void open(State* state, int64_t selection) {
    set_query(state, {});
    state->caret[0] = state->caret[1] = 0;
    state->caret_pending = true;
    state->reveal = true;
    state->open = true;
    state->selection = selection;
    state->pending_step = 0;
}

// Replaces the text alone. An owner that wants the caret moved as well sets caret and
// caret_pending, as open does.
void set_query(State* state, std::string_view text) { state->query.assign(text); }

void destroy(State* state) { *state = State(); }

// Gives -1 for no match, 0 for a blank query or a match at the start, 1 for a match further in and
// 2 for scattered characters. For "main.cpp", "main" gives 0, "cpp" 1, "mcp" 2 and "xyz" -1. A
// space inside the query counts in the search for a whole match, so "main cpp" gives 2.
int rank(std::string_view name, std::string_view query) {
    if (!subsequence(name, query)) return -1;
    const std::string_view q = base::trim_space(query);
    if (q.empty()) return 0;
    size_t at;
    // Two ASCII texts are compared in place, without building lowercase copies.
    if (is_ascii(name) && is_ascii(q)) {
        at = ascii_find(name, q);
    } else {
        const std::string lower_name = base::utf8_to_lower(name), lower_query = base::utf8_to_lower(q);
        // Lowercasing can change byte lengths, so this position may not fit the original name. It
        // is only compared with 0 and npos.
        at = std::string_view(lower_name).find(lower_query);
    }
    if (at == 0) return 0;
    return at == std::string_view::npos ? 2 : 1;
}

// Returns the text itself when it fits, otherwise a temp arena string of the longest beginning
// that fits plus the ellipsis. If not even the ellipsis fits, the result is empty.
std::string_view truncate_end(ui::Context* ctx, Text_Style style, std::string_view text, int64_t width) {
    if (text.empty() || width < 1) return {};
    if (ui::text_size_styled(ctx, style, text).width <= width) return text;
    const int64_t rest = width - ui::text_size_styled(ctx, style, ellipsis).width;
    if (rest < 0) return {};
    const std::vector<size_t>& offsets = char_offsets(text);
    // low is a cut known to fit, at first the empty beginning. mid rounds up, or low = mid would
    // repeat forever once high is low + 1. With eight characters and the ellipsis each 10 wide and
    // a width of 55, rest is 45: mid 4 fits, 6 and 5 do not, so four characters stay.
    int64_t low = 0, high = int64_t(offsets.size()) - 1;
    while (low < high) {
        const int64_t mid = (low + high + 1) / 2;
        if (width_of(ctx, style, text.substr(0, offsets[size_t(mid)])) <= rest) low = mid;
        else high = mid - 1;
    }
    return temp_join(text.substr(0, offsets[size_t(low)]), ellipsis);
}

// The mirror of truncate_end: it keeps the end of the text and puts the ellipsis in front.
std::string_view truncate_start(ui::Context* ctx, Text_Style style, std::string_view text, int64_t width) {
    if (width_of(ctx, style, text) <= width) return text;
    const int64_t rest = width - ui::text_size_styled(ctx, style, ellipsis).width;
    if (rest < 0) return {};
    const std::vector<size_t>& offsets = char_offsets(text);
    // Here high is the cut known to fit, at first the empty end, so mid rounds down. With the same
    // numbers as in truncate_end, mid 4 fits, 2 and 3 do not, and the last four characters stay.
    int64_t low = 0, high = int64_t(offsets.size()) - 1;
    while (low < high) {
        const int64_t mid = (low + high) / 2;
        if (width_of(ctx, style, text.substr(offsets[size_t(mid)])) > rest) low = mid + 1;
        else high = mid;
    }
    return temp_join(ellipsis, text.substr(offsets[size_t(low)]));
}

// Makes the palette for one frame and returns the index of the chosen item, or -1. The events it
// reads came from the previous frame's elements; steps are applied before the rows are made, so
// the new highlight shows at once.
int64_t build(ui::Context* ctx, State* state, const Options& options, std::span<const Item> items,
              int64_t rows_hint) {
    const ui::Theme& t = ctx->theme;
    const int64_t width = options.width > 0 ? options.width : default_width;
    const int64_t max_rows = options.max_rows > 0 ? options.max_rows : default_max_rows;
    const int64_t count = int64_t(items.size());

    // The dialog drops from the top; a press outside or Escape closes it.
    const ui::Dialog_Result dialog =
        ui::dialog_make(ctx, options.key, state->open, ui::Dialog_Style::Quake, {width, 0}, {false, true, true});
    if (dialog.dismissed) state->open = false;
    // The dialog can still be there after state->open has turned false. The content is then built
    // as usual, but the check before the choice lets no row be chosen.
    if (!dialog.dialog) return -1;

    ui::Box* shell = ui::box_make(dialog.dialog, "shell", width, 0);
    if (state->open) {
        shell->inspect_props.role = "group";
        shell->inspect_props.name = options.label;
    }
    ui::Panel* card = ui::panel_make(shell, "card", false, Spacing_Size::XS, Spacing_Size::XS);
    ui::element_bind_shortcut(card, ui::Key::Tab, {ui::Modifier::Shift}, shift_tab_step, state);
    // The field is given the address of the State's query, and the shortcut above the State
    // itself, so the State must stay where it is while the palette is in use.
    ui::Text_Field* field = ui::text_field_make(card, "query", &state->query, options.placeholder);
    field->embedded = true;
    field->flags.add(ui::Element_Flag::H_Fill);
    field->input.key_down = query_key_down;
    dialog.dialog->initial_focus = field->id;

    // The query field's selection, once after opening or after the owner set the query.
    if (state->caret_pending) {
        state->caret_pending = false;
        // The undo records belong to the text before the query was replaced, so they go.
        text_edit::State& ed = field->session->edit;
        ed.undo.clear();
        ed.redo.clear();
        const int64_t length = int64_t(state->query.size());
        // Caret positions are byte offsets and may lie past the end: {0, 99} on the query "main"
        // selects 0 to 4.
        ed.selection[0] = std::clamp<int64_t>(state->caret[0], 0, length);
        ed.selection[1] = std::clamp<int64_t>(state->caret[1], 0, length);
        ctx->focused_id = field->id;
    }
    const Field_Events events = field_events_take(ctx, field->id);

    ui::box_make(card, "rule", 0, 1, {ui::Element_Flag::H_Fill}, rule_paint);
    if (options.accessory) options.accessory(card, options.user);

    // Steps: Shift+Tab from the card, then Tab, the arrows, the pages and Escape.
    int64_t step = state->pending_step;
    state->pending_step = 0;
    // With a cycle callback, Tab steps go to it, with true for backwards, and do not move the
    // highlight. Without one they are added to the arrow steps.
    if (options.cycle && step != 0) {
        for (int64_t i = 0; i < -step; i++) options.cycle(true, options.user);
        for (int64_t i = 0; i < step; i++) options.cycle(false, options.user);
        step = 0;
    }
    for (int64_t i = 0; i < std::abs(events.cycles); i++) {
        if (options.cycle) options.cycle(events.cycles < 0, options.user);
        else step += events.cycles < 0 ? -1 : 1;
    }
    // Pages arrive as multiples of step_page and become max_rows rows each: two Page_Down presses
    // with max_rows 8 move 16 rows. The remainder is the arrows' share.
    step += (events.step / step_page) * max_rows + events.step % step_page;
    if (events.escape) state->open = false;
    // New text means new results, so the highlight returns to the first row. This comes before
    // selection_step so that an arrow pressed after the typing still counts.
    if (events.changed) {
        state->selection = 0;
        state->reveal = true;
    }
    selection_step(state, step, count);

    // The result area.
    const int64_t row_h = line_height(ctx, Text_Style::Body) + 2 * pad(t, Spacing_Size::SM) +
                          (options.two_line ? line_height(ctx, Text_Style::Caption) + pad(t, Spacing_Size::XS) : 0);
    // reveal_selection adds up this height and row_h to find a row's place, so the boxes below
    // must be made with the same two values.
    const int64_t header_h = line_height(ctx, Text_Style::Body) + 2 * pad(t, Spacing_Size::XS);
    // The height follows rows_hint, not the item count, and leaves headers out. A hint of 0 still
    // keeps one row for the empty text, and a hint above max_rows is cut to it.
    ui::Box* frame =
        ui::box_make(card, "results-frame", 0, std::clamp<int64_t>(rows_hint, 1, max_rows) * row_h, {ui::Element_Flag::H_Fill});
    ui::Scroll_View* results = ui::scroll_view_make(frame, "results", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    // Tab is for the steps above, and the keyboard focus stays in the query field.
    results->flags.remove(ui::Element_Flag::Tab_Stop);
    results->hide_focus_ring = true;
    results->inspect_name = "Results";
    ui::Panel* list = ui::panel_make(results, "list", false);

    int64_t clicked = -1, menu_row = -1;
    ui::Point menu_at;
    for (int64_t i = 0; i < count; i++) {
        const Item item = item_copy(ctx, items[size_t(i)]);
        // Rows are keyed by what they show, not by index, so that an event from the previous frame
        // finds its item after the list was reordered.
        const std::string_view row_key = item.key.empty() ? item.title : item.key;
        if (!item.group.empty()) {
            auto* header_text = frame_new<Text_Data>(ctx);
            header_text->text = item.group;
            ui::Box* header = ui::box_make(
                list, ui::element_unique_key(list, ui::frame_format(ctx, "group-%.*s", int(row_key.size()), row_key.data())),
                0, header_h, {ui::Element_Flag::H_Fill}, caption_line_paint, header_text);
            header->inspect_props.role = "text";
            header->inspect_props.name = item.group;
        }
        auto* data = frame_new<Row_Data>(ctx);
        data->item = item;
        data->highlighted = i == state->selection;
        data->two_line = options.two_line;
        data->detail_fit = options.detail_fit;
        ui::Element_Flags flags{ui::Element_Flag::H_Fill};
        if (item.disabled) flags.add(ui::Element_Flag::Disabled);
        ui::Box* row = ui::box_make(
            list, ui::element_unique_key(list, ui::frame_format(ctx, "row-%.*s", int(row_key.size()), row_key.data())), 0,
            row_h, flags, row_paint, data);
        ui::button_receivers_set(row);
        // Must follow button_receivers_set, so that this handler is the one that remains.
        if (options.context_menu) row->input.mouse_down = row_mouse_down;
        ui::Inspect_Properties& p = row->inspect_props;
        p.role = "option";
        p.name = item.title;
        std::string_view value = item.detail;
        if (options.two_line && !item.note.empty())
            value = item.detail.empty() ? item.note
                                        : ui::frame_format(ctx, "%.*s · %.*s", int(item.detail.size()), item.detail.data(),
                                                           int(item.note.size()), item.note.data());
        p.value = value;
        p.has_value = !value.empty();
        p.selected = data->highlighted;
        p.has_selected = true;
        p.activatable = !item.disabled;
        // The event is taken before the other tests, so a press on a disabled row is used up and
        // not left waiting. The first activated row wins.
        if (ui::context_event_take(ctx, row->id, ui::Frame_Event_Kind::Activated) && !item.disabled && clicked < 0)
            clicked = i;
        if (const ui::Frame_Event* ev = ui::context_event_take(ctx, row->id, ui::Frame_Event_Kind::Context_Menu_Requested)) {
            menu_row = i;
            menu_at = ev->point;
        }
    }
    if (count == 0) {
        auto* empty_text = frame_new<Text_Data>(ctx);
        empty_text->text = ui::frame_copy(ctx, options.empty_text);
        ui::Box* empty = ui::box_make(list, "empty", 0, row_h, {ui::Element_Flag::H_Fill}, caption_line_paint, empty_text);
        empty->inspect_props.role = "text";
        empty->inspect_props.name = empty_text->text;
    }
    reveal_selection(state, results, items, row_h, header_h, max_rows);

    // The choice.
    if (!state->open) return -1;
    int64_t chosen = -1;
    // Enter goes before a click. With an empty list the selection is 0 and so is the count, so
    // nothing is submitted.
    if (events.submitted && state->selection < count && !items[size_t(state->selection)].disabled) chosen = state->selection;
    else if (clicked >= 0) chosen = clicked;
    if (chosen >= 0) {
        state->selection = chosen;
        if (!items[size_t(chosen)].keep_open) state->open = false;
        return chosen;
    }
    if (menu_row >= 0 && options.context_menu) {
        // The rows are already built, so the highlight reaches this one in the next frame. Focus
        // returns to the query field before the callback runs, and a choice made in the same frame
        // has returned earlier, without the menu.
        state->selection = menu_row;
        ctx->focused_id = field->id;
        options.context_menu(menu_row, menu_at.x, menu_at.y, options.user);
    }
    return -1;
}

}  // namespace quick_open
