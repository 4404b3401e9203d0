// ui/text_field.cpp: the text field element - its session and binding, its receivers (keys,
// typed text, pre-edit, clicks, drags), measuring and painting, and the end-of-input step
// that calms unfocused sessions and scrolls and glides the focused caret.
#include "ui/text_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.h"
#include "ui/caret_blink.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/paint.h"
#include "ui/text_lines_internal.h"

namespace ui {

using text_edit::Edit_Command;

namespace {

// Runs a one-line text field over a string the application owns. text_field_make ties the string
// to a session found by the element's id, which keeps selection, scroll, caret and pre-edit
// between frames. The receivers edit through text_edit, emit Text_Changed when the value's hash
// differs, and mark the shown text stale; painting and caret measuring rebuild it through
// text_composition_visual. text_fields_end_input then calms the sessions without focus and scrolls
// the focused one to its caret. New code that changes value, selection or pre-edit has to call
// changed() as well.
renderer::Face body_face(const Theme& t) { return style_face(t, Text_Style::Body, false); }
float body_size(const Theme& t) { return style_size(t, Text_Style::Body); }

// Caret, highlight and underline are placed by the widths of prefixes measured here, so they share
// one rounding and stay aligned with each other.
int64_t body_width(Context* ctx, std::string_view text) {
    if (text.empty()) return 0;
    return renderer::text_size(ctx->renderer, body_face(ctx->theme), text, body_size(ctx->theme)).width;
}

int64_t padding(const Context* ctx) { return theme_padding(ctx->theme, Spacing_Size::SM); }

// The text area: inside the SM padding across, 4 pixels in from top and bottom.
Rect text_area(const Text_Field* f) {
    const int64_t pad = padding(f->ctx);
    const Rect b = f->bounds;
    // The right edge stays at least a pixel past the left one, so a field narrower than its
    // padding still has an area. With a padding of 8, bounds from 100 to 110 give 108 to 109.
    return {b.l + pad, std::max(b.r - pad, b.l + pad + 1), b.t + 4, b.b - 4};
}

std::string_view value_of(const Text_Field* f) { return f->value ? std::string_view(*f->value) : std::string_view(); }

// Every change of the value, the selection or the pre-edit makes the shown text stale.
void changed(Text_Field* f) { f->visual_ready = false; }

void blink_restart(Text_Field* f) { f->session->caret.blink_start = context_now_ns(f->ctx); }

bool has_preedit(const Text_Field* f) { return f->session && !f->session->composition.text.empty(); }

// text_edit gets this as a callback, with the context as its user pointer. Without an application
// hook it reports failure.
bool clipboard_set(void* user, std::string_view text) {
    auto* ctx = static_cast<Context*>(user);
    if (!ctx->clipboard_set) return false;
    ctx->clipboard_set(ctx->clipboard_user_data, text);
    return true;
}

bool clipboard_get(void* user, std::string* out) {
    auto* ctx = static_cast<Context*>(user);
    // Cleared before the hook is tested, so a failed read leaves no old text behind.
    out->clear();
    if (!ctx->clipboard_get) return false;
    *out = ctx->clipboard_get(ctx->clipboard_user_data);
    return true;
}

void emit(Text_Field* f, Frame_Event_Kind kind) {
    Frame_Event ev;
    ev.id = f->id;
    ev.kind = kind;
    // The event carries its own copy, so later edits of the value do not change what it reports.
    ev.text = std::string(value_of(f));
    context_emit(f->ctx, ev);
}

// ---- receivers ----

bool field_mouse_moved(Element* e, int64_t x, int64_t) {
    auto* f = static_cast<Text_Field*>(e);
    // Only the field that holds the press follows the mouse. The drag moves selection[0];
    // selection[1] stays where the press put it.
    if (f->ctx->active_id != f->id) return false;
    f->session->edit.selection[0] = text_field_offset_at(f, x);
    changed(f);
    return true;
}

bool field_mouse_down(Element* e, Mouse_Button button) {
    if (button != Mouse_Button::Left) return false;
    auto* f = static_cast<Text_Field*>(e);
    // A click ends the pre-edit, and the input method must forget it too.
    if (has_preedit(f)) {
        f->ctx->text_input_reset_requested = true;
        text_composition_clear(f->session);
    }
    // With the pre-edit gone the shown text is the value itself, which is what
    // text_field_offset_at measures.
    const int64_t at = text_field_offset_at(f, f->ctx->mouse.x);
    f->session->edit.selection[0] = f->session->edit.selection[1] = at;
    blink_restart(f);
    changed(f);
    return true;
}

bool field_double_clicked(Element* e) {
    auto* f = static_cast<Text_Field*>(e);
    text_edit::State& ed = f->session->edit;
    if (f->ctx->click_count < 3) {
        // Both word ends are read before either is written, since translate_position works on the
        // state being changed. A third click takes the whole value instead.
        const int64_t start = text_edit::translate_position(&ed, text_edit::Translation::Word_Start);
        const int64_t end = text_edit::translate_position(&ed, text_edit::Translation::Word_End);
        ed.selection[0] = end;
        ed.selection[1] = start;
    } else {
        ed.selection[0] = text_edit::text_length(&ed);
        ed.selection[1] = 0;
    }
    changed(f);
    return true;
}

// The command a key runs, or none for keys the field leaves to others.
bool key_command(Key key, bool shift, bool command, Edit_Command* out) {
    using C = Edit_Command;
    // Shift extends the selection, and the command modifier turns single steps into words. For the
    // letters the result is `command`, so a plain "a" is not taken as a key. Shift is not looked
    // at there: Control+Shift+Z undoes just as Control+Z does.
    switch (key) {
        case Key::Left: *out = shift ? (command ? C::Select_Word_Left : C::Select_Left) : (command ? C::Word_Left : C::Left); return true;
        case Key::Right: *out = shift ? (command ? C::Select_Word_Right : C::Select_Right) : (command ? C::Word_Right : C::Right); return true;
        case Key::Backspace: *out = command ? C::Delete_Word_Left : C::Backspace; return true;
        case Key::Delete: *out = command ? C::Delete_Word_Right : C::Delete; return true;
        case Key::Home: *out = shift ? C::Select_Start : C::Start; return true;
        case Key::End: *out = shift ? C::Select_End : C::End; return true;
        case Key::A: *out = C::Select_All; return command;
        case Key::C: *out = C::Copy; return command;
        case Key::V: *out = C::Paste; return command;
        case Key::X: *out = C::Cut; return command;
        case Key::Y: *out = C::Redo; return command;
        case Key::Z: *out = C::Undo; return command;
        default: return false;
    }
}

}  // namespace

bool text_field_key_down(Element* e, Key key) {
    auto* f = static_cast<Text_Field*>(e);
    Context* ctx = f->ctx;
    // While the input method composes, the keys are its own.
    if (has_preedit(f)) return true;
    text_edit::State& ed = f->session->edit;
    // Compared again after the command, so keys that only move the caret or the selection emit no
    // Text_Changed.
    const uint64_t before = element_key_hash(value_of(f));
    const Modifiers m = ctx->current_modifiers;
    const bool command = m.has(Modifier::Control) || m.has(Modifier::Super);
    Edit_Command cmd{};
    if (key == Key::Enter) {
        emit(f, Frame_Event_Kind::Text_Submitted);
    } else if (key == Key::Escape) {
        // The first Escape drops the selection and leaves the caret in place; with nothing
        // selected, Escape gives up the focus.
        if (ed.selection[0] != ed.selection[1]) ed.selection[1] = ed.selection[0];
        else ctx->focused_id = 0;
    } else if (key_command(key, m.has(Modifier::Shift), command, &cmd)) {
        text_edit::perform_command(&ed, cmd);
    } else {
        // Keys the field does not use leave before the blink restart, so they do not disturb the
        // caret.
        return false;
    }
    if (element_key_hash(value_of(f)) != before) emit(f, Frame_Event_Kind::Text_Changed);
    blink_restart(f);
    changed(f);
    return true;
}

namespace {

bool field_text_input(Element* e, std::string_view text) {
    auto* f = static_cast<Text_Field*>(e);
    // The pre-edit has to go before the typed text is inserted, or it would stay spliced into the
    // shown text beside it.
    text_composition_clear(f->session);
    const uint64_t before = element_key_hash(value_of(f));
    text_edit::input_text(&f->session->edit, text);
    if (element_key_hash(value_of(f)) != before) emit(f, Frame_Event_Kind::Text_Changed);
    blink_restart(f);
    changed(f);
    return true;
}

bool field_composition(Element* e, std::string_view text, int64_t start, int64_t length) {
    auto* f = static_cast<Text_Field*>(e);
    // The value is not touched while composing, so no event is emitted.
    text_composition_set(f->session, text, start, length);
    changed(f);
    return true;
}

int64_t field_width(Element*) { return text_field_width; }

int64_t field_height(Element* e) {
    // A fixed sample is measured, so the height does not change with what is typed.
    const int64_t line = text_size_styled(e->ctx, Text_Style::Body, "Ag", true).line_height;
    return std::max(line + 2 * padding(e->ctx), text_field_min_height);
}

Cursor field_cursor(Element*) { return Cursor::Text; }

int64_t field_text_input_target(Element* e, bool* active, Rect* rect) {
    auto* f = static_cast<Text_Field*>(e);
    *active = true;
    *rect = text_area(f);
    // The caret is measured from the text's start, so the scroll is taken off and the result held
    // inside the area: 0 to 199 for a width of 200.
    const int64_t caret = text_field_caret_x(f) - f->session->scroll_x;
    return std::clamp<int64_t>(caret, 0, std::max<int64_t>(rect_width(*rect) - 1, 0));
}

Inspect_Properties field_inspect(Element* e) {
    Inspect_Properties p;
    p.role = "textbox";
    p.name = static_cast<Text_Field*>(e)->placeholder;
    return p;
}

// The highlight box of [lo, hi) of the shown text, at least a pixel wide.
Rect highlight_box(Text_Field* f, std::string_view text, int64_t lo, int64_t hi, int64_t text_x) {
    // Both edges are measured from the start of the text, not by the slice alone, so shaping
    // across the border does not shift them. With text_x 10 and prefixes 20 and 50 wide, the box
    // runs from 30 to 60.
    const int64_t x0 = text_x + body_width(f->ctx, text.substr(0, size_t(lo)));
    const int64_t w = std::max<int64_t>(body_width(f->ctx, text.substr(0, size_t(hi))) - (x0 - text_x), 1);
    return {x0, x0 + w, f->bounds.t + 3, f->bounds.b - 3};
}

void field_paint(Element* e, Painter* p) {
    auto* f = static_cast<Text_Field*>(e);
    Context* ctx = f->ctx;
    const Theme& t = *p->theme;
    Text_Session* s = f->session;
    const Rect b = f->bounds;
    const int64_t pad = padding(ctx);
    const bool focused = ctx->focused_id == f->id;
    const int64_t radius = theme_radius(t, Spacing_Size::MD);

    // The box and the focus ring.
    if (!f->embedded) {
        paint_rect(p, b, t.bg_ui, radius);
        paint_rect_outline(p, b, 1, t.border_ui, radius);
        const Rect ring = rect_inset(b, 2);
        if (focused && !rect_empty(ring)) paint_rect_outline(p, ring, 2, t.focus_ring, std::max<int64_t>(radius - 2, 0));
    }

    // Everything else stays inside the text area.
    const Rect saved = p->clip;
    // The saved clip is put back on the last line; a return in between would leave the painter
    // clipped to this field.
    p->clip = rect_intersect(p->clip, text_area(f));
    const int64_t h = text_size_styled(ctx, Text_Style::Body, "Ag", true).line_height;
    // At the field's own height this comes to the padding below the top. In a field stretched by
    // 10 pixels the text moves down by 5 and stays centred.
    const int64_t top = b.t + (b.b - b.t + 2 * pad - std::max(h + 2 * pad, text_field_min_height)) / 2;
    const int64_t text_x = b.l + pad - s->scroll_x;
    const renderer::Face face = body_face(t);
    const float size = body_size(t);
    const Text_Visual v = text_composition_visual(f);
    const Selection_Colors colors = theme_selection_colors(t);

    // The shown text is tested rather than the value, so the first character of a pre-edit already
    // hides the placeholder.
    if (v.text.empty() && !f->placeholder.empty()) {
        const Color dim = color_with_alpha(t.text_low, uint32_t(float(color_alpha(t.text_low)) * 0.55f));
        if (color_alpha(dim) != 0) paint_text(p, face, f->placeholder, b.l + pad, top, size, dim);
    }

    // The selection, or while the input method composes its highlighted range, lies under
    // the text, which is drawn again inside it in the selection's text colour.
    const bool preedit = has_preedit(f);
    const int64_t n = int64_t(v.text.size());
    int64_t lo = std::clamp<int64_t>(std::min(s->edit.selection[0], s->edit.selection[1]), 0, n);
    int64_t hi = std::clamp<int64_t>(std::max(s->edit.selection[0], s->edit.selection[1]), 0, n);
    if (preedit) {
        const Text_Composition& c = s->composition;
        // The composition's offsets count from the pre-edit, so v.start moves them into the shown
        // text: with a start of 4, a caret of 1 and an end of 3, the range is 5 to 7.
        lo = v.start + std::min(c.caret, c.selected_end);
        hi = v.start + std::max(c.caret, c.selected_end);
    }
    Rect box;
    if ((focused || preedit) && lo < hi) {
        box = highlight_box(f, v.text, lo, hi, text_x);
        paint_rect(p, box, colors.background, std::min<int64_t>(std::min(rect_width(box), rect_height(box)) / 2, 2));
    }
    if (color_alpha(t.text_hi) != 0 && !v.text.empty()) paint_text(p, face, v.text, text_x, top, size, t.text_hi);
    if (!rect_empty(box) && color_alpha(colors.text) != 0) {
        const Rect clip = p->clip;
        // The whole text is drawn again at the same origin under a narrower clip, so its glyphs
        // fall exactly on those below. Drawing just the slice could shape it differently.
        p->clip = rect_intersect(p->clip, box);
        if (!rect_empty(p->clip)) paint_text(p, face, v.text, text_x, top, size, colors.text);
        p->clip = clip;
    }
    if (preedit) {
        // The underline spans the whole pre-edit, not only its highlighted range, and is at least
        // a pixel wide.
        const int64_t ux = text_x + body_width(ctx, v.text.substr(0, size_t(v.start)));
        const int64_t uw = std::max<int64_t>(body_width(ctx, s->composition.text), 1);
        paint_rect(p, {ux, ux + uw, b.b - 6, b.b - 5}, t.accent_solid);
    }

    if (focused) {
        // While composing, the caret is measured directly and does not glide. Otherwise it takes
        // the gliding position, which is kept without the scroll and rounded here: 12.6 becomes
        // 13.
        const int64_t x = preedit ? text_x + body_width(ctx, v.text.substr(0, size_t(v.caret)))
                                  : b.l + pad + int64_t(s->caret.x + 0.5f) - s->scroll_x;
        const float opacity =
            preedit ? 1.0f : caret_blink_opacity(ctx->motion_mode, caret_blink_phase(ctx, s->caret.blink_start));
        if (opacity > 0.001f) {
            const int64_t w = context_zoom(ctx) >= 1.5f ? 2 : 1;
            paint_rect(p, {x, x + w, b.t + 5, b.b - 5},
                       color_with_alpha(t.text_hi, uint32_t(float(color_alpha(t.text_hi)) * opacity)));
        }
    }
    p->clip = saved;
}

const Element_Type text_field_type{
    "Text_Field", true,
    Control_Receiver{.get_width = field_width,
                     .get_height = field_height,
                     .paint = field_paint,
                     .get_cursor = field_cursor,
                     .get_text_input_target = field_text_input_target,
                     .inspect = field_inspect},
    Input_Receiver{.mouse_moved = field_mouse_moved,
                   .mouse_down = field_mouse_down,
                   .double_clicked = field_double_clicked,
                   .key_down = text_field_key_down,
                   .text_input = field_text_input,
                   .composition = field_composition}};

// The caret's place and the scroll of the focused field, after its input.
void focused_field_update(Text_Field* f) {
    Context* ctx = f->ctx;
    Text_Session* s = f->session;
    changed(f);
    const Rect area = text_area(f);
    const int64_t view = std::max<int64_t>(rect_width(area), 1);
    const int64_t text_width = body_width(ctx, text_composition_visual(f).text);
    const int64_t c = text_field_caret_x(f);
    if (text_width >= view) {
        // Keep the caret a margin inside either edge, within the scroll range.
        const int64_t margin = view < 32 ? view / 4 : 8;
        // The margin is added so that the caret keeps its distance from the edge even at the end
        // of the text: 300 pixels of text in a view of 100 scroll up to 208.
        const int64_t max_scroll = std::max<int64_t>(text_width - view + margin, 0);
        int64_t x = std::clamp<int64_t>(s->scroll_x, 0, max_scroll);
        // With a view of 100, a margin of 8, the caret at 150 and no scroll, x becomes 58, which
        // puts the caret 92 pixels into the view.
        if (c - x > view - margin) x = c + margin - view;
        if (c - x < margin) x = c - margin;
        s->scroll_x = std::clamp<int64_t>(x, 0, max_scroll);
    } else {
        // A text that fits is shown from its start, so deleting a long one down to a few
        // characters brings the beginning back.
        s->scroll_x = 0;
    }
    // Pulls the gliding caret into the visible part first, so after a long jump it enters from the
    // edge and not from far outside.
    if (s->caret.ready)
        s->caret.x = std::clamp(s->caret.x, float(s->scroll_x), float(s->scroll_x + view - 1));
    const bool snap = ctx->motion_mode == Motion_Mode::Off || ctx->theme.caret_motion_disabled;
    const float dt = std::max(ctx->delta_seconds, 0.0f) * motion_speed(ctx->motion_mode);
    caret_motion_step(&s->caret, snap, {float(c), 0}, dt, context_now_ns(ctx));
}

}  // namespace

// The table holds pointers to heap objects, so a session keeps its address when slots move, and
// the field can hold a plain pointer. The context is stored as the clipboard's user pointer and
// has to outlive the session.
Text_Session* context_text_session(Context* ctx, uint64_t id) {
    std::unique_ptr<Text_Session>& slot = ctx->text_sessions.get_or_insert(id);
    if (!slot) {
        slot = std::make_unique<Text_Session>();
        text_edit::State& ed = slot->edit;
        ed.undo_timeout = text_field_undo_timeout_ns;
        ed.translate_by_grapheme = true;
        ed.set_clipboard = clipboard_set;
        ed.get_clipboard = clipboard_get;
        ed.clipboard_user_data = ctx;
    }
    return slot.get();
}

Text_Field* text_field_make(Element* parent, std::string_view key, std::string* value, std::string_view placeholder) {
    Context* ctx = parent->ctx;
    auto* f = element_make_in_scope<Text_Field>(ctx, parent, key, {Element_Flag::Tab_Stop}, text_field_type);
    f->value = value;
    f->placeholder = placeholder;
    Text_Session* s = context_text_session(ctx, f->id);
    f->session = s;
    text_edit::State& ed = s->edit;
    // A new session is set up, and the same string as last time keeps its state. A string at
    // another address is a different text, so caret, scroll and pre-edit start over.
    if (!ed.builder) {
        text_edit::setup(&ed, value);
    } else if (ed.builder == value) {
        // The caller may have changed the value since: keep both ends inside it, on whole
        // characters.
        for (int64_t& end : ed.selection)
            end = value ? int64_t(base::utf8_floor(*value, size_t(std::max<int64_t>(end, 0)))) : 0;
    } else {
        text_edit::setup(&ed, value);
        s->caret.ready = false;
        s->scroll_x = 0;
        text_composition_clear(s);
    }
    // The frame's edits share one time stamp.
    ed.current_time = context_now_ns(ctx);
    if (ed.undo_timeout == 0) ed.undo_timeout = text_field_undo_timeout_ns;
    return f;
}

int64_t text_field_offset_at(Text_Field* f, int64_t x) {
    Context* ctx = f->ctx;
    const std::string_view value = value_of(f);
    // Distance from the start of the text: with the left bound at 100, a padding of 8 and a scroll
    // of 30, x 150 gives 72.
    const double rel = double(x + f->session->scroll_x - padding(ctx) - f->bounds.l);
    if (value.empty()) return 0;
    // One shaping of the value gives the x of every caret stop; the widths are whole pixels
    // like the caret's (text_size rounds up).
    thread_local std::vector<renderer::Text_Stop> stops;
    // The buffers keep their memory between calls, so a drag does not allocate on each move; their
    // contents are refilled every time.
    thread_local std::vector<float> x_at;
    thread_local std::vector<uint8_t> boundary;
    renderer::text_stops(ctx->renderer, body_face(ctx->theme), value, &stops, body_size(ctx->theme));
    // One entry more than there are bytes, because the caret can also stand after the last one.
    x_at.assign(value.size() + 1, 0.0f);
    boundary.assign(value.size() + 1, 0);
    stops_fill(stops, 0, 0, x_at.data(), boundary.data());
    int64_t best = 0;
    double best_distance = std::fabs(rel);
    for (size_t at = 0; at < value.size();) {
        // Moves on by at least one byte, without which the loop might not end.
        at = std::max(base::grapheme_next(value, at), at + 1);
        const double w = x_at[at] > 0 ? std::max(std::ceil(double(x_at[at])), 1.0) : 0;
        const double d = std::fabs(w - rel);
        // Strictly less, so halfway between two stops the earlier one wins: for stops at 10 and
        // 20, 15 gives the first.
        if (d < best_distance) {
            best_distance = d;
            best = int64_t(at);
        }
    }
    return best;
}

// Measured in the shown text, so it includes a pre-edit. The result is without scroll, which the
// callers take off themselves.
int64_t text_field_caret_x(Text_Field* f) {
    const Text_Visual v = text_composition_visual(f);
    return body_width(f->ctx, v.text.substr(0, size_t(std::clamp<int64_t>(v.caret, 0, int64_t(v.text.size())))));
}

void text_fields_end_input(Context* ctx) {
    ctx->text_sessions.for_each([&](uint64_t id, std::unique_ptr<Text_Session>& s) {
        if (id == ctx->focused_id || !s) return;
        // Asked before the composition is cleared, as the test needs it. Without the request the
        // input method would go on composing a text the field has dropped.
        if (!s->composition.text.empty()) ctx->text_input_reset_requested = true;
        text_composition_clear(s.get());
        // Collapses the selection to the caret end, so the field keeps its place but no range when
        // the focus returns.
        s->edit.selection[1] = s->edit.selection[0];
        s->caret.ready = false;
    });
    Element* e = context_element(ctx, ctx->focused_id);
    // The focus may rest on no element or on one of another type, and the cast below is valid only
    // for a Text_Field.
    if (!e || e->struct_name != text_field_type.struct_name || !e->control.get_text_input_target) return;
    auto* f = static_cast<Text_Field*>(e);
    if (f->session) focused_field_update(f);
}

}  // namespace ui
