// ui/rich_label.cpp: rich labels and their links - making, measuring, placing the links,
// hit tests, the shared selection with its mouse and key receivers, copying, and painting
// (fills, selection, chips, glyphs, decorations, link focus).
#include "ui/rich_label.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

namespace {

// Turns styled text into a label that is measured, placed, hit, selected and painted. Measuring,
// layout and painting get their lines from one function, which keeps the last layout on the label;
// offset lookups and link hit tests read that stored layout, so label_layout has to run before
// them. Painting and link hits share the same fragment rectangles and therefore agree. The
// selection lives in the context and is matched by id, so it carries over when the label is built
// again. Links are child elements whose boxes are derived from the label's fragments.
constexpr Color match_alpha = 0x3f, match_active_alpha = 0x7f;

int64_t line_top(const Rich_Label* l, size_t k) { return l->bounds.t + int64_t(k) * l->layout->line_height; }

// The left edge of line k within the label's bounds, by the alignment.
int64_t line_x(const Rich_Label* l, const Rich_Line& line) {
    // The free space beside the line: with bounds 200 wide and a line of 150.5 it is 49.5, so a
    // centred line starts 24 pixels in and a right-aligned one 49. A line wider than the bounds
    // starts at the left edge, which keeps its beginning visible.
    const float g = float(rect_width(l->bounds)) - line.width;
    if (l->align == Rich_Align::Left || g <= 0) return l->bounds.l;
    return l->bounds.l + int64_t(l->align == Rich_Align::Center ? g * 0.5f : g);
}

// Rounds outwards to whole pixels so that partly covered columns are included: x 10.4 with width
// 5.2 gives 10 to 16. Neighbouring fragments may therefore overlap by a pixel.
Rect fragment_rect(const Rich_Label* l, size_t k, const Rich_Fragment& f) {
    const int64_t x = line_x(l, l->layout->lines[k]);
    const int64_t top = line_top(l, k);
    return {x + int64_t(std::floor(f.x)), x + int64_t(std::ceil(f.x + f.width)), top, top + l->layout->line_height};
}

// Null means that the fragment belongs to no span; callers then fall back to the regular face, the
// base colour and no link.
const Rich_Style* style_of(const Rich_Label* l, const Rich_Fragment& f) {
    if (f.span < 0 || f.span >= int64_t(l->rich.spans.size())) return nullptr;
    return &l->rich.spans[size_t(f.span)].style;
}

int64_t link_of(const Rich_Label* l, const Rich_Fragment& f) {
    const Rich_Style* s = style_of(l, f);
    return s ? s->link : 0;
}

// Calls visit(line index, fragment) for every fragment of the link on lines [from, to).
template <typename Visit>
void link_fragments(const Rich_Label* l, int64_t index, size_t from, size_t to, Visit&& visit) {
    const Rich_Layout* layout = l->layout;
    // Both limits are checked, so a caller may pass a range that reaches past the last line.
    for (size_t k = from; k < to && k < layout->lines.size(); k++) {
        const Rich_Line& line = layout->lines[k];
        for (int64_t i = 0; i < line.fragment_count; i++) {
            const Rich_Fragment& f = layout->fragments[size_t(line.first_fragment + i)];
            if (link_of(l, f) == index) visit(k, f);
        }
    }
}

// Null unless this label owns the context's selection. The test for id 0 matters: a label without
// a key has that id, and so does an absent selection, so the two would otherwise match.
Rich_Selection* owned_selection(Rich_Label* l) {
    Rich_Selection& s = l->ctx->rich_selection;
    return l->id != 0 && s.id == l->id ? &s : nullptr;
}

// Overwrites the whole selection, which takes it from whichever label had it; the current frame is
// stored as the time its owner was last seen.
void select(Rich_Label* l, int64_t anchor, int64_t focus) {
    l->ctx->rich_selection = {l->id, anchor, focus, l->ctx->frame};
}

// Continuation characters count as part of a word, so a combining mark does not split it.
bool is_word_rune(char32_t r) {
    return r == '_' || base::is_letter(r) || base::is_numeric_digit(r) || base::is_grapheme_continuation(r);
}

// ---- label receivers ----

int64_t label_width(Element* e) {
    // Rounded up because the result may come back as the wrapping width: text of 120.3 asks for
    // 121, whereas 120 would be too narrow for it and could push the last word onto a new line.
    return int64_t(std::ceil(rich_label_layout(static_cast<Rich_Label*>(e), 0)->content_width));
}
int64_t label_height(Element* e) { return rich_label_layout(static_cast<Rich_Label*>(e), 0)->height; }
int64_t label_height_for_width(Element* e, int64_t w) {
    return rich_label_layout(static_cast<Rich_Label*>(e), w)->height;
}

// Each link child covers the union of its fragments; it is hit only on the fragments.
void label_layout(Element* e) {
    auto* l = static_cast<Rich_Label*>(e);
    // Measuring may have left a layout for another width on the label. This call puts the one for
    // the final bounds in place before the link boxes are computed and the mouse is tested against
    // it.
    rich_label_layout(l, rect_width(l->bounds));
    for (Rich_Link* link : l->links) {
        Rect box;
        bool any = false;
        link_fragments(l, link->index, 0, l->layout->lines.size(), [&](size_t k, const Rich_Fragment& f) {
            const Rect r = fragment_rect(l, k, f);
            box = any ? Rect{std::min(box.l, r.l), std::max(box.r, r.r), std::min(box.t, r.t), std::max(box.b, r.b)} : r;
            any = true;
        });
        // A link that no fragment carries still gets a box, an empty one at the label's top left
        // corner.
        if (!any) box = {l->bounds.l, l->bounds.l, l->bounds.t, l->bounds.t};
        element_layout(link, box);
    }
}

Cursor label_cursor(Element* e) { return static_cast<Rich_Label*>(e)->selectable ? Cursor::Text : Cursor::Arrow; }

Inspect_Properties label_inspect(Element* e) {
    Inspect_Properties p;
    p.role = "text";
    p.name = static_cast<Rich_Label*>(e)->rich.text;
    return p;
}

bool label_mouse_down(Element* e, Mouse_Button button) {
    if (button != Mouse_Button::Left) return false;
    auto* l = static_cast<Rich_Label*>(e);
    Context* ctx = l->ctx;
    const int64_t o = rich_offset_at(l, ctx->mouse.x, ctx->mouse.y);
    // With Shift the anchor stays and just the focus end moves. If another label owns the
    // selection, or none does, Shift has nothing to extend and the click starts an empty selection
    // here.
    Rich_Selection* s = owned_selection(l);
    if (s && ctx->current_modifiers.has(Modifier::Shift)) s->focus = o;
    else select(l, o, o);
    // Focus goes to the label so that the copy, select-all and Escape keys reach label_key_down.
    ctx->focused_id = l->id;
    return true;
}

bool label_mouse_moved(Element* e, int64_t x, int64_t y) {
    auto* l = static_cast<Rich_Label*>(e);
    Rich_Selection* s = owned_selection(l);
    // The pointer moves the selection's end only while this label is the active element and still
    // owns the selection; plain hovering leaves it alone.
    if (l->ctx->active_id != l->id || !s) return false;
    s->focus = rich_offset_at(l, x, y);
    return true;
}

bool label_double_clicked(Element* e) {
    auto* l = static_cast<Rich_Label*>(e);
    const std::string_view text = l->rich.text;
    const int64_t o = rich_offset_at(l, l->ctx->mouse.x, l->ctx->mouse.y);
    // Both ends start at the caret stop nearest the mouse and walk outwards over word characters.
    // In "foo bar" a stop at 5 gives 4 to 7; between two characters that are not part of a word
    // both stay put and the selection is empty.
    int64_t start = o, end = o;
    while (start > 0) {
        const base::Decoded d = base::utf8_decode_last(text, size_t(start));
        if (!is_word_rune(d.code)) break;
        start -= d.width;
    }
    while (end < int64_t(text.size())) {
        const base::Decoded d = base::utf8_decode(text, size_t(end));
        if (!is_word_rune(d.code)) break;
        end += d.width;
    }
    select(l, start, end);
    return true;
}

void copy_selection(Rich_Label* l) {
    Context* ctx = l->ctx;
    const Rich_Selection* s = owned_selection(l);
    // Copying also requires that the context's element for this id is this very label.
    if (!s || !ctx->clipboard_set || context_element(ctx, l->id) != l) return;
    const std::string_view text = l->rich.text;
    // The anchor lies after the focus when the drag went backwards, so the ends are ordered first:
    // anchor 9 and focus 4 copy bytes 4 to 9. Each end is then moved down to the start of a
    // character.
    const size_t lo = base::utf8_floor(text, size_t(std::max<int64_t>(std::min(s->anchor, s->focus), 0)));
    const size_t hi = base::utf8_floor(text, size_t(std::max<int64_t>(std::max(s->anchor, s->focus), 0)));
    if (lo < hi) ctx->clipboard_set(ctx->clipboard_user_data, text.substr(lo, hi - lo));
}

bool label_key_down(Element* e, Key key) {
    auto* l = static_cast<Rich_Label*>(e);
    const Modifiers m = l->ctx->current_modifiers;
    const bool command = m.has(Modifier::Control) || m.has(Modifier::Super);
    Rich_Selection* s = owned_selection(l);
    // Escape is used up only when there is a range to collapse; otherwise the function goes on and
    // returns false.
    if (key == Key::Escape && s && s->anchor != s->focus) {
        s->focus = s->anchor;
        return true;
    }
    // With a collapsed selection the key still counts as handled, but copy_selection leaves the
    // clipboard as it was.
    if (key == Key::C && command && s) {
        copy_selection(l);
        return true;
    }
    // Needs no earlier selection, unlike copying: select makes this label the owner.
    if (key == Key::A && command) {
        select(l, 0, int64_t(l->rich.text.size()));
        return true;
    }
    return false;
}

// ---- painting ----

Color ink_color(const Theme& t, const Rich_Style* style, Color base) {
    if (!style) return base;
    switch (style->ink) {
        case Rich_Ink::Text: return base;
        case Rich_Ink::Low: return t.text_low;
        case Rich_Ink::Link:
        case Rich_Ink::Accent: return t.accent_solid;
        case Rich_Ink::Danger: return t.danger_solid;
        case Rich_Ink::Custom: return style->color;
        case Rich_Ink::Comment: return t.syntax[int(Syntax_Role::Comment)];
        case Rich_Ink::Keyword: return t.syntax[int(Syntax_Role::Keyword)];
        case Rich_Ink::String: return t.syntax[int(Syntax_Role::String)];
        case Rich_Ink::Number: return t.syntax[int(Syntax_Role::Number)];
        case Rich_Ink::Literal: return t.syntax[int(Syntax_Role::Literal)];
        case Rich_Ink::Builtin: return t.syntax[int(Syntax_Role::Builtin)];
        case Rich_Ink::Exported: return t.syntax[int(Syntax_Role::Exported)];
    }
    return base;
}

// The colour of a fill, 0 for none.
Color fill_color(const Theme& t, const Rich_Style& style) {
    switch (style.fill) {
        case Rich_Fill::None: return 0;
        case Rich_Fill::Selection: return t.selection_bg;
        case Rich_Fill::Match: return color_with_alpha(t.accent_solid, match_alpha);
        case Rich_Fill::Match_Active: return color_with_alpha(t.accent_solid, match_active_alpha);
        case Rich_Fill::Custom: return style.fill_color;
    }
    return 0;
}

// A link whose element is hovered or pressed.
bool link_lit(const Rich_Label* l, int64_t index) {
    // Link numbers start at 1 and plain text has 0, so this also turns away fragments without a
    // link.
    if (index < 1 || index > int64_t(l->links.size())) return false;
    const uint64_t id = l->links[size_t(index - 1)]->id;
    // Without the id test, a link with id 0 would look lit whenever the hovered or active id is 0.
    return id != 0 && (l->ctx->hovered_id == id || l->ctx->active_id == id);
}

void paint_fragment(Painter* p, const Rich_Label* l, size_t k, const Rich_Fragment& f, int64_t origin,
                    int64_t baseline, Color base) {
    const Theme& t = *p->theme;
    const Rich_Style* style = style_of(l, f);
    const Rich_Font font = rich_font(t, l->rich.block, style ? style->face : Rich_Face::Regular);
    const renderer::Font_Choice choice = renderer::font_for(l->ctx->renderer, font.face, font.size);
    // With no font both metrics are 0, which makes the glyph clip below empty, so the text is
    // skipped.
    const int64_t ascent = choice.font ? choice.font->ascent : 0;
    const int64_t font_line = choice.font ? choice.font->line_h : 0;
    // The chip's box, in its fill's colour or the hover colour.
    if (style && style->chip) {
        Color c = fill_color(t, *style);
        if (c == 0) c = t.bg_hover;
        const Rect r = fragment_rect(l, k, f);
        paint_rect(p, {r.l, r.r, baseline - ascent - 1, baseline - ascent + font_line + 1}, c,
                   theme_radius(t, Spacing_Size::XS));
    }
    Color ink = ink_color(t, style, base);
    const bool lit = style && link_lit(l, style->link);
    if (lit) ink = t.accent_hover;
    const int64_t tx = round_half_away(double(origin) + double(f.text_x));
    const int64_t tw = int64_t(std::ceil(f.text_width));
    // The glyphs, clipped to their box; a fragment longer than a glyph run is cut at a
    // character by paint_text rather than left out.
    if (f.end > f.start && color_alpha(ink) != 0) {
        const Rect saved = p->clip;
        // The clip is wider than the text by one font line, which leaves room for glyphs that lean
        // past their advance; a width of 40 with a font line of 16 gives 56. Intersecting with the
        // saved clip keeps the text inside the label.
        p->clip = rect_intersect(saved, {tx, tx + std::max<int64_t>(font_line + tw, 1), baseline - ascent,
                                         baseline - ascent + font_line});
        if (!rect_empty(p->clip))
            paint_text(p, font.face, l->rich.text.substr(size_t(f.start), size_t(f.end - f.start)), tx,
                       baseline - ascent, font.size, ink);
        p->clip = saved;
    }
    const bool underline = lit || (style && style->decorations.has(Rich_Decoration::Underline));
    if (underline) {
        // The half pixel centres a line of width 1 on a pixel row, so with the baseline at 100 it
        // fills the row from 102 to 103 instead of blurring over two.
        const float y = float(baseline) + 2.5f;
        paint_line(p, ink, {float(tx), y}, {float(tx + tw), y}, lit ? 1.5f : 1.0f);
    }
    if (style && style->decorations.has(Rich_Decoration::Strike)) {
        // Three tenths of the ascent above the baseline, plus the half pixel: baseline 100 and
        // ascent 10 give 97.5.
        const float y = float(baseline) - 0.3f * float(ascent) + 0.5f;
        paint_line(p, ink, {float(tx), y}, {float(tx + tw), y}, 1.0f);
    }
}

void label_paint(Element* e, Painter* p) {
    auto* l = static_cast<Rich_Label*>(e);
    Context* ctx = l->ctx;
    const Theme& t = *p->theme;
    const Rich_Layout* layout = rich_label_layout(l, rect_width(l->bounds));
    const Rect saved = p->clip;
    p->clip = rect_intersect(saved, l->bounds);
    const int64_t lh = layout->line_height;
    // The line height is a divisor below, so a value of 0 must leave here; the clip is put back on
    // this path too.
    if (rect_empty(p->clip) || lh <= 0) {
        p->clip = saved;
        return;
    }
    const std::string_view text = l->rich.text;
    int64_t lo = 0, hi = 0;
    // The offsets may come from an earlier build with a longer text, and they index x_at below,
    // hence the clamp. For a label that does not own the selection both stay 0 and no highlight is
    // drawn.
    if (const Rich_Selection* s = owned_selection(l)) {
        const int64_t n = int64_t(text.size());
        lo = std::clamp<int64_t>(std::min(s->anchor, s->focus), 0, n);
        hi = std::clamp<int64_t>(std::max(s->anchor, s->focus), 0, n);
    }
    const bool dim = l->low || element_flag_in_chain(l, Element_Flag::Disabled);
    const Color base = dim ? t.text_low : t.text_hi;
    const Color selection_bg = theme_selection_colors(t).background;
    const size_t n_lines = layout->lines.size();
    const size_t from = size_t(std::max<int64_t>((p->clip.t - l->bounds.t) / lh, 0));
    const size_t to = std::min(n_lines, size_t(std::max<int64_t>((p->clip.b - l->bounds.t) / lh + 1, 0)));
    const Rect clip = p->clip;
    for (size_t k = from; k < to; k++) {
        const Rich_Line& line = layout->lines[k];
        const int64_t top = line_top(l, k);
        const int64_t baseline = top + layout->baseline;
        const int64_t origin = line_x(l, line);
        const Rich_Fragment* frags = layout->fragments.data() + line.first_fragment;
        // Fills under the text.
        for (int64_t i = 0; i < line.fragment_count; i++) {
            const Rich_Style* style = style_of(l, frags[i]);
            // A chip's fill is drawn by paint_fragment as a rounded box and would otherwise be
            // painted twice.
            if (!style || style->chip) continue;
            const Color c = fill_color(t, *style);
            if (c != 0) paint_rect(p, fragment_rect(l, k, frags[i]), c);
        }
        // The mouse selection; it reaches 4 pixels past the line's end when it goes on below.
        if (lo < hi && lo <= line.end && line.start < hi) {
            const float x0 = layout->x_at[size_t(std::max(lo, line.start))] - line.origin;
            float x1 = layout->x_at[size_t(std::min(hi, line.end))] - line.origin;
            if (k + 1 < n_lines && hi > layout->lines[k + 1].start) x1 += 4;
            paint_rect(p, {origin + int64_t(std::floor(x0)), origin + int64_t(std::ceil(x1)), top, top + lh},
                       selection_bg);
        }
        // Glyphs get their own pass after the line's fills and selection, so that no fill covers a
        // neighbour's text. Chip boxes are painted in this pass too and thus lie over the
        // selection.
        for (int64_t i = 0; i < line.fragment_count; i++) {
            paint_fragment(p, l, k, frags[i], origin, baseline, base);
            p->clip = clip;
        }
    }
    // A focused link is outlined piece by piece.
    for (Rich_Link* link : l->links) {
        // The id test keeps a link with id 0 from being outlined when the focused id is 0.
        if (link->id == 0 || ctx->focused_id != link->id) continue;
        link_fragments(l, link->index, from, to, [&](size_t k, const Rich_Fragment& f) {
            const Rect r = rect_inset(fragment_rect(l, k, f), -2);
            if (!rect_empty(r)) paint_rect_outline(p, r, 2, t.focus_ring, theme_radius(t, Spacing_Size::XS));
        });
    }
    p->clip = saved;
}

const Control_Receiver label_control{.get_width = label_width,
                                     .get_height = label_height,
                                     .get_height_for_width = label_height_for_width,
                                     .layout = label_layout,
                                     .paint = label_paint,
                                     .get_cursor = label_cursor,
                                     .inspect = label_inspect};
const Input_Receiver label_input{.mouse_moved = label_mouse_moved,
                                 .mouse_down = label_mouse_down,
                                 .double_clicked = label_double_clicked,
                                 .key_down = label_key_down};
// The type has no input receivers; rich_label_make installs label_input on labels with an id, so
// those without one do not react to the mouse or keys.
const Element_Type rich_label_type{"Rich_Label", false, label_control, {}};

// ---- links ----

Element* link_find_by_point(Element* e, int64_t x, int64_t y) {
    auto* link = static_cast<Rich_Link*>(e);
    const Rich_Label* l = link->label;
    if (!l->layout) return nullptr;
    bool hit = false;
    // The link's box is not enough for a hit: a link that wraps from the end of one line to the
    // start of the next has a box that also covers the other text on both lines.
    link_fragments(l, link->index, 0, l->layout->lines.size(), [&](size_t k, const Rich_Fragment& f) {
        if (rect_contains(fragment_rect(l, k, f), x, y)) hit = true;
    });
    return hit ? e : nullptr;
}

Inspect_Properties link_inspect(Element* e) {
    auto* link = static_cast<Rich_Link*>(e);
    Inspect_Properties p;
    p.role = "link";
    p.name = link->name;
    p.value = link->destination;
    p.has_value = true;
    p.activatable = true;
    return p;
}

const Element_Type rich_link_type{
    "Rich_Link", false,
    Control_Receiver{.get_cursor = cursor_hand, .inspect = link_inspect, .find_by_point = link_find_by_point},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = input_emit_activated, .key_down = input_activate_keys}};

}  // namespace

Rich_Layout* rich_label_layout(Rich_Label* l, int64_t width) {
    // Widths that mean no wrapping are all turned into 0 before the comparison, so a nowrap label
    // keeps a single layout whatever width is asked for.
    if (l->nowrap || width < 1) width = 0;
    if (l->layout && l->layout->width == width) return l->layout;
    // The hash is computed just when a cache will use it, and 0 marks it as not computed yet.
    if (l->cache && l->rich.content_hash == 0) l->rich.content_hash = rich_text_hash(l->rich);
    // Replaces the label's stored layout, so after measuring at another width, offsets and hits
    // refer to that width until the label is laid out again.
    l->layout = rich_text_layout_for(l->ctx, l->rich, width, l->cache);
    return l->layout;
}

int64_t rich_offset_at(Rich_Label* l, int64_t x, int64_t y) {
    const Rich_Layout* layout = l->layout;
    if (!layout || layout->lines.empty()) return 0;
    // Points above or below the text go to the first or last line, and a line height of 0 is
    // raised to 1 to avoid dividing by zero.
    const int64_t k = std::clamp<int64_t>((y - l->bounds.t) / std::max<int64_t>(layout->line_height, 1), 0,
                                          int64_t(layout->lines.size()) - 1);
    const Rich_Line& line = layout->lines[size_t(k)];
    if (line.end < line.start) return line.start;
    const double rel = double(x - line_x(l, line));
    int64_t best = line.start;
    double best_distance = -1;
    // Tries the line's boundaries one by one, so the result does not split a cluster. With stops
    // at 0, 8 and 16 a point at 11 gives the stop at 8; at 12 the distances tie and the strict
    // comparison keeps the earlier stop.
    for (int64_t o = line.start; o <= line.end; o++) {
        if (!layout->boundary[size_t(o)]) continue;
        const double d = std::fabs(double(layout->x_at[size_t(o)] - line.origin) - rel);
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = o;
        }
    }
    return best;
}

Rich_Label* rich_label_make(Element* parent, std::string_view key, const Rich_Text& rich, Rich_Layout_Cache* cache,
                            bool low) {
    Context* ctx = parent->ctx;
    auto* l = element_make_in_scope<Rich_Label>(ctx, parent, key, {}, rich_label_type);
    l->rich = rich;
    l->cache = cache;
    l->low = low;
    // Labels without an id cannot own the selection, as owned_selection rejects id 0, so they get
    // no input receivers either.
    l->selectable = l->id != 0;
    if (l->selectable) l->input = label_input;
    // The selection outlives its text's changes: it is kept on whole characters of the text
    // as it is now, so that a copy never carries a broken one.
    if (Rich_Selection* s = owned_selection(l)) {
        s->last_seen = ctx->frame;
        for (int64_t* end : {&s->anchor, &s->focus})
            *end = int64_t(base::utf8_floor(rich.text, size_t(std::max<int64_t>(*end, 0))));
    }
    const size_t n = rich.links.size();
    if (n == 0) return l;
    // Each link's name runs from its first span's start to its last span's end.
    auto* first = static_cast<int64_t*>(element_alloc(ctx, n * sizeof(int64_t), alignof(int64_t), key));
    auto* last = static_cast<int64_t*>(element_alloc(ctx, n * sizeof(int64_t), alignof(int64_t), key));
    // The value -1 marks a link that no span carries; its entry in last stays unset and is not
    // read.
    std::fill(first, first + n, -1);
    for (const Rich_Span& span : rich.spans) {
        const int64_t i = span.style.link - 1;
        if (i < 0 || i >= int64_t(n)) continue;
        // The first span fixes the start and each later one moves the end, which relies on spans
        // being in text order. Spans 3 to 7 and 12 to 15 of one link give the name 3 to 15,
        // including the text between them.
        if (first[i] < 0) first[i] = span.start;
        last[i] = span.end;
    }
    auto** links = static_cast<Rich_Link**>(element_alloc(ctx, n * sizeof(Rich_Link*), alignof(Rich_Link*), key));
    l->links = {links, n};
    const int64_t length = int64_t(rich.text.size());
    for (size_t i = 0; i < n; i++) {
        // The key comes from the link's position, so a link keeps its key when its wording
        // changes, but one inserted before it shifts the keys of those that follow.
        auto* link = element_make_in_scope<Rich_Link>(ctx, l, frame_format(ctx, "link-%zu", i + 1),
                                                      {Element_Flag::Tab_Stop}, rich_link_type);
        link->label = l;
        link->index = int64_t(i) + 1;
        link->destination = rich.links[i];
        if (first[i] >= 0) {
            // The end is clamped to no less than the start, so the length passed to substr cannot
            // turn negative and wrap to a huge size.
            const int64_t a = std::clamp<int64_t>(first[i], 0, length), b = std::clamp<int64_t>(last[i], a, length);
            link->name = rich.text.substr(size_t(a), size_t(b - a));
        }
        links[i] = link;
    }
    return l;
}

}  // namespace ui
