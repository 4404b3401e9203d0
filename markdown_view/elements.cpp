// markdown_view/elements.cpp: the receivers of the Markdown view's element types - sizes,
// layout, painting and inspection of stacks, gaps, list items, code boxes, rules, tables
// and the document - and the table's column measuring and fitting.
#include "markdown_view/elements.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/context.h"
#include "ui/frame_array.h"
#include "ui/paint.h"
#include "ui/panic.h"
#include "ui/rich_label.h"
#include "ui/scroll.h"

namespace markdown_view {

using ui::Element;
using ui::Rect;

namespace {

int64_t child_height(Element* c, int64_t width) { return ui::element_height_for_width(c, width); }

// Measures each child afresh at `width`; without children the sum is 0. stack_children advances by
// the same per-child heights, so a box given this height ends exactly at its last child's bottom.
int64_t children_stacked(Element* e, int64_t width) {
    int64_t total = 0;
    for (Element* c = e->children.head; c; c = c->node.next) total += child_height(c, width);
    return total;
}

// Places the children one under the other from `top`, each `width` wide from `left`.
void stack_children(Element* e, int64_t left, int64_t width, int64_t top) {
    // Rect fields run left, right, top, bottom, so a width and a height have to be turned into
    // right and bottom edges here.
    for (Element* c = e->children.head; c; c = c->node.next) {
        const int64_t h = child_height(c, width);
        ui::element_layout(c, {left, left + width, top, top + h});
        top += h;
    }
}

// A content width: w less the indent, at least 0, at most the measure when it has one.
int64_t content_width(int64_t w, int64_t indent, int64_t measure) {
    // The indent comes off before the cap: w 500, indent 24, measure 400 gives min(476, 400) =
    // 400, while w 10 with indent 24 gives 0 rather than a negative width.
    const int64_t c = std::max<int64_t>(w - indent, 0);
    return measure > 0 ? std::min(c, measure) : c;
}

// ---- Md_Stack ----

int64_t stack_width(Element* e) { return static_cast<Md_Stack*>(e)->indent; }
int64_t stack_height_for_width(Element* e, int64_t w) {
    auto* s = static_cast<Md_Stack*>(e);
    return children_stacked(e, content_width(w, s->indent, s->measure));
}
int64_t stack_height(Element* e) { return children_stacked(e, 0); }
void stack_layout(Element* e) {
    // Repeats the arithmetic of content_width on the bounds. The two must stay in step: if they
    // differed, children would be placed at another width than stack_height_for_width measured
    // them for.
    auto* s = static_cast<Md_Stack*>(e);
    const int64_t start = s->bounds.l + s->indent;
    int64_t w = std::max<int64_t>(s->bounds.r - start, 0);
    if (s->measure > 0) w = std::min(w, s->measure);
    stack_children(e, start, w, s->bounds.t);
}
void stack_paint(Element* e, ui::Painter* p) {
    auto* s = static_cast<Md_Stack*>(e);
    const int64_t h = ui::rect_height(s->bounds);
    if (!s->quote || h <= 0) return;
    // The bar is 3 wide at the left edge of the bounds, not of the indented content. The radius
    // follows the height for very short bars: a height of 1 gives 0, a height of 2 or more gives
    // 1.
    ui::paint_rect(p, ui::rect_xywh(s->bounds.l, s->bounds.t, 3, h), p->theme->border_subtle, std::min<int64_t>(h, 3) / 2);
}

const ui::Element_Type stack_type{
    "Md_Stack", false,
    ui::Control_Receiver{.get_width = stack_width, .get_height = stack_height,
                         .get_height_for_width = stack_height_for_width, .layout = stack_layout, .paint = stack_paint},
    {}};

// ---- Md_Space ----

int64_t space_height(Element* e) { return static_cast<Md_Space*>(e)->height; }
const ui::Element_Type space_type{"Md_Space", false, ui::Control_Receiver{.get_height = space_height}, {}};

// ---- Md_Item ----

int64_t item_content_width(const Md_Item* i, int64_t w) { return std::max<int64_t>(w - i->marker_width - i->gap, 0); }
// Only the first child counts towards the width, added to the marker column and the gap.
int64_t item_width(Element* e) {
    auto* i = static_cast<Md_Item*>(e);
    return i->marker_width + i->gap + (i->children.head ? ui::element_width(i->children.head) : 0);
}
// Takes the tallest child instead of the sum, because item_layout gives the children one and the
// same rectangle. Content of several blocks therefore has to come wrapped in a single child such
// as a stack. An item without children is still line_height tall, which leaves room for its
// marker.
int64_t item_height_for_width(Element* e, int64_t w) {
    auto* i = static_cast<Md_Item*>(e);
    int64_t h = i->line_height;
    for (Element* c = i->children.head; c; c = c->node.next) h = std::max(h, child_height(c, item_content_width(i, w)));
    return h;
}
// Measuring at item_width takes the marker column and gap off again, so the first child is
// measured at exactly its own width.
int64_t item_height(Element* e) { return item_height_for_width(e, item_width(e)); }
void item_layout(Element* e) {
    auto* i = static_cast<Md_Item*>(e);
    // The right edge passed below is held at or beyond this left edge, so an item narrower than
    // its marker column gives its children zero width, not an inverted rectangle.
    const int64_t l = i->bounds.l + i->marker_width + i->gap;
    for (Element* c = i->children.head; c; c = c->node.next)
        ui::element_layout(c, {l, std::max(i->bounds.r, l), i->bounds.t, i->bounds.b});
}

// The markers are centred on line_height, not on the whole item, so they stay beside the first
// line when the content wraps. The cases are tested in the order task, number, bullet, and the
// first match ends the painting.
void item_paint(Element* e, ui::Painter* p) {
    auto* i = static_cast<Md_Item*>(e);
    const ui::Theme& t = *p->theme;
    const int64_t l = i->bounds.l, top = i->bounds.t, c = l + i->marker_width;
    const int64_t xs = ui::theme_radius(t, ui::Spacing_Size::XS);
    // A task box: filled with a check mark when done, an outline when open.
    if (i->task != markdown::Task_State::None) {
        // The 14-unit box ends at the marker column's right edge. With a line height of 20 it
        // starts (20 - 14) / 2 = 3 below the item's top.
        const int64_t x = c - 14, y = top + (i->line_height - 14) / 2;
        const Rect box = ui::rect_xywh(x, y, 14, 14);
        if (i->task == markdown::Task_State::Done) {
            ui::paint_rect(p, box, t.accent_solid, xs);
            const float fx = float(x), fy = float(y);
            // The three points are offsets from the box's corner and fit its fixed size of 14, so
            // a change of that size needs new points as well.
            const std::array<ui::Float2, 3> check{{{fx + 3.5f, fy + 7.5f}, {fx + 6, fy + 10}, {fx + 10.5f, fy + 4.5f}}};
            ui::paint_polyline(p, check, t.accent_text, false, 1.75f);
        } else {
            ui::paint_rect_outline(p, box, 1, t.border_hover, xs);
        }
        // Leaving here means that a task in an ordered list shows its box and no number.
        return;
    }
    // A number, right-aligned against the marker column's edge.
    if (i->ordered) {
        if (i->marker.empty()) return;
        // The extent must come from the same text style that paints the marker, or the right edges
        // of "9." and "10." would not line up. In a column 24 wide, a marker 15 wide starts 9 from
        // the left.
        const ui::Text_Extent size = ui::text_size_styled(i->ctx, ui::Text_Style::Body, i->marker);
        ui::paint_text_styled_top(p, ui::Text_Style::Body, i->marker, c - size.width,
                                  top + (i->line_height - size.line_height) / 2, t.text_low);
        return;
    }
    // A bullet: a dot, a ring, then a square from the third level on.
    const int64_t s = i->depth >= 3 ? 5 : 6;
    const Rect dot = ui::rect_xywh(l + (i->marker_width - s) / 2, top + (i->line_height - s) / 2, s, s);
    if (i->depth <= 1) ui::paint_rect(p, dot, t.text_low, 3);
    else if (i->depth == 2) ui::paint_rect_outline(p, dot, 1, t.text_low, 3);
    else ui::paint_rect(p, dot, t.text_low);
}

// Uses the same precedence as item_paint, so what is reported matches the marker drawn.
// has_checked is set for tasks alone, which tells an open task from an item that has no check
// state.
ui::Inspect_Properties item_inspect(Element* e) {
    auto* i = static_cast<Md_Item*>(e);
    ui::Inspect_Properties p;
    p.role = "listitem";
    if (i->task != markdown::Task_State::None) {
        p.name = "task";
        p.checked = i->task == markdown::Task_State::Done;
        p.has_checked = true;
    } else if (i->ordered) {
        p.name = i->marker;
    } else {
        p.name = "bullet";
    }
    return p;
}

const ui::Element_Type item_type{
    "Md_Item", false,
    ui::Control_Receiver{.get_width = item_width, .get_height = item_height, .get_height_for_width = item_height_for_width,
                         .layout = item_layout, .paint = item_paint, .inspect = item_inspect},
    {}};

// ---- Md_Code_Box ----

int64_t code_width(Element* e) {
    auto* b = static_cast<Md_Code_Box*>(e);
    return (b->children.head ? ui::element_width(b->children.head) : 0) + 2 * b->padding;
}
int64_t code_height_for_width(Element* e, int64_t w) {
    auto* b = static_cast<Md_Code_Box*>(e);
    // An empty box keeps its padding as height, so its background still shows.
    if (!b->children.head) return 2 * b->padding;
    return child_height(b->children.head, std::max<int64_t>(w - 2 * b->padding, 0)) + 2 * b->padding;
}
int64_t code_height(Element* e) { return code_height_for_width(e, code_width(e)); }
void code_layout(Element* e) {
    auto* b = static_cast<Md_Code_Box*>(e);
    const Rect r = b->bounds;
    const int64_t pad = b->padding;
    // Both axes must have space left after padding. With padding 12, a box 24 wide fails, since l
    // + 12 is not less than r - 12; the children then get an empty rectangle at the top left
    // corner instead of an inverted one.
    const bool room = r.l + pad < r.r - pad && r.t + pad < r.b - pad;
    const Rect inner = room ? ui::rect_inset(r, pad) : Rect{r.l, r.l, r.t, r.t};
    for (Element* c = b->children.head; c; c = c->node.next) ui::element_layout(c, inner);
}
void code_paint(Element* e, ui::Painter* p) {
    ui::paint_rect(p, e->bounds, p->theme->bg_hover, ui::theme_radius(*p->theme, ui::Spacing_Size::SM));
}

const ui::Element_Type code_box_type{
    "Md_Code_Box", false,
    ui::Control_Receiver{.get_width = code_width, .get_height = code_height, .get_height_for_width = code_height_for_width,
                         .layout = code_layout, .paint = code_paint},
    {}};

// ---- Md_Rule ----

int64_t rule_get_height(Element*) { return rule_height; }
void rule_paint(Element* e, ui::Painter* p) {
    if (ui::rect_width(e->bounds) <= 0) return;
    // The line takes one unit of the 9 in rule_height, with 4 left above it and 4 below; a change
    // to that constant has to move these offsets too.
    ui::paint_rect(p, {e->bounds.l, e->bounds.r, e->bounds.t + 4, e->bounds.t + 5}, p->theme->border_subtle);
}
ui::Inspect_Properties rule_inspect(Element*) {
    ui::Inspect_Properties p;
    p.role = "separator";
    return p;
}

const ui::Element_Type rule_type{
    "Md_Rule", false, ui::Control_Receiver{.get_height = rule_get_height, .paint = rule_paint, .inspect = rule_inspect},
    {}};

// ---- Md_Table ----

int64_t sum(std::span<const int64_t> values) {
    int64_t s = 0;
    for (int64_t v : values) s += v;
    return s;
}

// With a fit width the answer is the sum of the fitted columns, which can be less than fit when
// the natural widths need less, or more when the minimum widths alone exceed it. Without one it is
// the sum of the natural widths.
int64_t table_get_width(Element* e) {
    auto* t = static_cast<Md_Table*>(e);
    if (t->fit > 0) {
        table_measure(t, t->fit);
        return sum(t->widths);
    }
    int64_t w = 0;
    for (int64_t c = 0; c < t->columns; c++) w += column_widths(t, c).natural;
    return w;
}
int64_t table_height_for_width(Element* e, int64_t w) { return table_measure(static_cast<Md_Table*>(e), w); }
int64_t table_get_height(Element* e) { return table_measure(static_cast<Md_Table*>(e), table_get_width(e)); }

void table_layout(Element* e) {
    auto* t = static_cast<Md_Table*>(e);
    // The loop below reads widths and heights, which hold the results of the latest table_measure.
    // An earlier size query may have used another width, so the table is measured again here; at
    // an unchanged width this returns at once.
    table_measure(t, t->fit > 0 ? t->fit : ui::rect_width(t->bounds));
    const int64_t pad = t->padding;
    // Skips the height of the rows left out above, so a built row lands where it would in the full
    // table.
    int64_t y = t->bounds.t + t->above;
    for (int64_t r = 0; r < t->rows; r++) {
        int64_t x = t->bounds.l;
        for (int64_t c = 0; c < t->columns; c++) {
            const Rect area = ui::rect_xywh(x, y, t->widths[c], t->heights[r]);
            // Advances before the missing-cell test, so that a gap in a row still takes up its
            // column and later cells stay aligned.
            x += t->widths[c];
            Element* cell = table_cell(t, r, c);
            if (!cell) continue;
            const bool room = area.l + pad < area.r - pad && area.t + pad < area.b - pad;
            if (!room) {
                ui::element_layout(cell, {area.l, area.l, area.t, area.t});
                continue;
            }
            const Rect inner = ui::rect_inset(area, pad);
            // The cell gets its own height, not the row's, so a short cell sits at the top of a
            // tall row.
            const int64_t h = child_height(cell, ui::rect_width(inner));
            ui::element_layout(cell, {inner.l, inner.r, inner.t, inner.t + h});
        }
        y += t->heights[r];
    }
}

void table_paint(Element* e, ui::Painter* p) {
    auto* t = static_cast<Md_Table*>(e);
    // Until the first table_measure the widths and heights spans are empty, and the loops below
    // index them by row and column.
    if (t->measured_width < 0) return;  // never measured
    const ui::Theme& theme = *p->theme;
    // The frame follows the columns, not the bounds, whose width can differ from their sum.
    const int64_t w = sum(t->widths);
    const Rect table{t->bounds.l, t->bounds.l + w, t->bounds.t, t->bounds.b};
    const int64_t r = t->radius > 0 ? t->radius : ui::theme_radius(theme, ui::Spacing_Size::XS);
    // The header band, its top corners rounded: a taller rounded rectangle cut to the band.
    const int64_t band_top = t->bounds.t + t->above;
    int64_t band = 0;
    // The min keeps the sum within the built rows when fewer rows exist than header_rows says.
    for (int64_t i = 0; i < std::min(t->header_rows, t->rows); i++) band += t->heights[i];
    if (t->header_rows > 0 && band > 0) {
        const Rect saved = p->clip;
        // Intersecting with the saved clip keeps the band inside whatever region the surrounding
        // view allows. The old clip must be put back afterwards, or the rules and outline would be
        // cut to the band as well.
        p->clip = ui::rect_intersect(saved, {table.l, table.r, band_top, band_top + band});
        ui::paint_rect(p, {table.l, table.r, band_top, band_top + band + r}, theme.bg_hover, r);
        p->clip = saved;
    }
    // A rule under every row but the table's last.
    const int64_t last = (t->row_total > 0 ? t->row_total : t->rows) - 1;
    int64_t y = band_top;
    for (int64_t i = 0; i < t->rows; i++) {
        y += t->heights[i];
        // The rule takes the top unit of the next row, and stops one unit short on both sides to
        // leave the outline's edges free.
        if (t->first_row + i < last) ui::paint_rect(p, {table.l + 1, table.r - 1, y, y + 1}, theme.border_subtle);
    }
    if (t->column_rules) {
        int64_t x = table.l;
        // Stops before the last column, whose right edge is drawn by the outline.
        for (int64_t c = 0; c + 1 < int64_t(t->widths.size()); c++) {
            x += t->widths[c];
            ui::paint_rect(p, {x, x + 1, table.t, table.b}, theme.border_subtle);
        }
    }
    // Painted last, so that it covers the ends of the column rules and the edge of the header
    // band.
    ui::paint_rect_outline(p, table, 1, theme.border_subtle, r);
}

ui::Inspect_Properties table_inspect(Element* e) {
    auto* t = static_cast<Md_Table*>(e);
    ui::Inspect_Properties p;
    p.role = "table";
    // Counts the whole table even when only part of its rows is built.
    p.count = t->row_total > 0 ? t->row_total : t->rows;
    p.has_count = true;
    return p;
}

const ui::Element_Type table_type{
    "Md_Table", false,
    ui::Control_Receiver{.get_width = table_get_width, .get_height = table_get_height,
                         .get_height_for_width = table_height_for_width, .layout = table_layout, .paint = table_paint,
                         .inspect = table_inspect},
    {}};

// ---- Md_Document ----

int64_t document_width(Element*) { return 0; }
// With offsets the stored total is returned whatever w is, and no child is measured; the children
// may then be only some of the document's blocks.
int64_t document_height_for_width(Element* e, int64_t w) {
    auto* d = static_cast<Md_Document*>(e);
    if (d->has_offsets) return d->total;
    return children_stacked(e, content_width(w, 0, d->measure));
}
int64_t document_height(Element* e) {
    auto* d = static_cast<Md_Document*>(e);
    return d->has_offsets ? d->total : children_stacked(e, 0);
}
void document_layout(Element* e) {
    auto* d = static_cast<Md_Document*>(e);
    const int64_t w = content_width(ui::rect_width(d->bounds), 0, d->measure);
    if (!d->has_offsets) {
        stack_children(e, d->bounds.l, w, d->bounds.t);
        return;
    }
    size_t i = 0;
    for (Element* c = d->children.head; c; c = c->node.next, i++) {
        // Offsets are matched to children by position, so there must be at least one for each
        // child; a shortage stops here before the span is read past its end.
        if (i >= d->offsets.size()) ui::panic("%s:%d: child %zu of a Markdown document has no offset", __FILE__, __LINE__, i);
        const int64_t top = d->bounds.t + d->offsets[i];
        // The top comes from the stored offset but the height is measured at the present width, so
        // after a resize blocks can overlap or leave gaps for one frame.
        ui::element_layout(c, {d->bounds.l, d->bounds.l + w, top, top + child_height(c, w)});
    }
    // The blocks were placed by heights measured for another width (the pane was resized):
    // the next frame measures again and places them right.
    if (d->measured_width >= 0 && w != content_width(d->measured_width, 0, d->measure)) d->ctx->frame_requested = true;
}

const ui::Element_Type document_type{
    "Md_Document", false,
    ui::Control_Receiver{.get_width = document_width, .get_height = document_height,
                         .get_height_for_width = document_height_for_width, .layout = document_layout},
    {}};

// Shared by the types that carry the H_Fill flag. Spaces and tables are made without it, through
// direct calls.
template <typename T>
T* make(Element* parent, std::string_view key, const ui::Element_Type& type) {
    return ui::element_make_in_scope<T>(parent->ctx, parent, key, {ui::Element_Flag::H_Fill}, type);
}

}  // namespace

Md_Stack* md_stack_make(Element* parent, std::string_view key, int64_t indent, int64_t measure, bool quote) {
    auto* s = make<Md_Stack>(parent, key, stack_type);
    s->indent = indent;
    s->measure = measure;
    s->quote = quote;
    return s;
}

Md_Space* md_space_make(Element* parent, std::string_view key, int64_t height) {
    auto* s = ui::element_make_in_scope<Md_Space>(parent->ctx, parent, key, {}, space_type);
    s->height = height;
    return s;
}

// Leaves the marker fields at their defaults; until the caller sets marker_width, gap and
// line_height, the item has no marker column and no least height.
Md_Item* md_item_make(Element* parent, std::string_view key) { return make<Md_Item>(parent, key, item_type); }

Md_Code_Box* md_code_box_make(Element* parent, std::string_view key, int64_t padding) {
    auto* b = make<Md_Code_Box>(parent, key, code_box_type);
    b->padding = padding;
    return b;
}

Md_Rule* md_rule_make(Element* parent, std::string_view key) { return make<Md_Rule>(parent, key, rule_type); }

// Rows, columns and padding have to be filled in, and the cells added, before anything measures
// the table, because table_measure and table_cell keep their first results.
Md_Table* md_table_make(Element* parent, std::string_view key) {
    return ui::element_make_in_scope<Md_Table>(parent->ctx, parent, key, {}, table_type);
}

Md_Document* md_document_make(Element* parent, std::string_view key, int64_t measure) {
    auto* d = make<Md_Document>(parent, key, document_type);
    d->measure = measure;
    return d;
}

Element* table_cell(Md_Table* t, int64_t row, int64_t column) {
    // The child list is flattened once so that later lookups go by index instead of walking the
    // list. Children added after that first lookup are not seen.
    if (t->cells.empty()) {
        ui::Frame_Array<Element*> cells;
        ui::frame_array_reserve(t->ctx, &cells, std::max<int64_t>(t->rows * t->columns, 1));
        for (Element* c = t->children.head; c; c = c->node.next) ui::frame_array_push(t->ctx, &cells, c);
        t->cells = cells.span();
    }
    // With 3 columns, row 2 and column 1 give index 7. The column needs its own check: column 3 of
    // row 0 would otherwise yield the first cell of row 1. The size check covers a last row with
    // too few cells.
    const int64_t i = row * t->columns + column;
    return row >= 0 && column >= 0 && column < t->columns && i < int64_t(t->cells.size()) ? t->cells[size_t(i)] : nullptr;
}

// x_at is indexed by byte position in the text, so a word's width is the difference between the
// positions at its end and its start. For "ab cde" the words span 0 to 2 and 3 to 6.
Column_Width cell_width(const ui::Rich_Layout& unwrapped, std::string_view text) {
    Column_Width w;
    w.natural = int64_t(std::ceil(unwrapped.content_width));
    // Words end at a space or a line feed, so each lies within one hard line of x_at.
    float widest = 0;
    size_t start = 0;
    // Runs one step past the last byte, so that a word ending the text is measured too.
    for (size_t i = 0; i <= text.size(); i++) {
        if (i < text.size() && text[i] != ' ' && text[i] != '\n') continue;
        if (i > start && i < unwrapped.x_at.size()) widest = std::max(widest, unwrapped.x_at[i] - unwrapped.x_at[start]);
        start = i + 1;
    }
    // Truncating and adding 1 gives a whole width strictly above the word's: 41.3 and 41.0 both
    // become 42. A text without words gets 1. The minimum can thus exceed the natural width by
    // one, which column_of_cells evens out.
    w.minimum = int64_t(widest) + 1;
    return w;
}

// Raises natural to at least minimum, which table_fit needs for its interpolation. Natural 41,
// minimum 42 and padding 8 give 58 for both.
Column_Width column_of_cells(int64_t natural, int64_t minimum, int64_t padding) {
    return {std::max(natural, minimum) + 2 * padding, minimum + 2 * padding};
}

// Answers from the cache where it covers the column; otherwise it walks the built rows. Cells that
// are not rich labels add nothing, so a column without labels is as wide as its padding.
Column_Width column_widths(Md_Table* t, int64_t column) {
    if (column >= 0 && column < int64_t(t->column_cache.size())) return t->column_cache[size_t(column)];
    int64_t natural = 0, minimum = 0;
    for (int64_t r = 0; r < t->rows; r++) {
        Element* cell = table_cell(t, r, column);
        if (!cell || cell->struct_name != "Rich_Label") continue;
        auto* label = static_cast<ui::Rich_Label*>(cell);
        const Column_Width c = cell_width(*ui::rich_label_layout(label, 0), label->rich.text);
        natural = std::max(natural, c.natural);
        minimum = std::max(minimum, c.minimum);
    }
    return column_of_cells(natural, minimum, t->padding);
}

// Each column gets its minimum plus an equal fraction of its own slack. For columns of 200/80 and
// 100/60 (natural/minimum) at width 220, f = (220 - 140) / (300 - 140) = 0.5, giving 140 and 80.
// At 400 they stay 200 and 100 and the rest is unused; at 100 they stay 80 and 60 and overflow the
// width.
void table_fit(std::span<const Column_Width> columns, int64_t width, std::span<int64_t> out) {
    int64_t n = 0, m = 0;
    for (const Column_Width& c : columns) {
        n += c.natural;
        m += c.minimum;
    }
    const float f = n > m ? float(width - m) / float(n - m) : 0.0f;
    for (size_t i = 0; i < columns.size() && i < out.size(); i++) {
        const Column_Width& c = columns[i];
        if (width >= n) out[i] = c.natural;
        else if (n == m || m >= width) out[i] = c.minimum;
        else out[i] = c.minimum + int64_t(float(c.natural - c.minimum) * f);
    }
}

int64_t table_measure(Md_Table* t, int64_t width) {
    // The width is the only key: a change to cells, padding or the row counts after a measurement
    // goes unnoticed if the same width is asked for again.
    if (t->measured_width == width) return t->measured_height;
    ui::Context* ctx = t->ctx;
    // The arrays are allocated when their sizes do not match the table and overwritten in place by
    // later measurements, so a widths span kept by a caller changes with the next width. The max
    // avoids a request for zero bytes.
    if (int64_t(t->widths.size()) != t->columns || int64_t(t->heights.size()) != t->rows) {
        auto* w = static_cast<int64_t*>(ui::element_alloc(ctx, sizeof(int64_t) * size_t(std::max<int64_t>(t->columns, 1)),
                                                          alignof(int64_t), t->key));
        auto* h = static_cast<int64_t*>(ui::element_alloc(ctx, sizeof(int64_t) * size_t(std::max<int64_t>(t->rows, 1)),
                                                          alignof(int64_t), t->key));
        t->widths = {w, size_t(t->columns)};
        t->heights = {h, size_t(t->rows)};
    }
    // The columns do not depend on the width: measured from the labels once a frame.
    if (int64_t(t->column_cache.size()) != t->columns) {
        auto* columns = static_cast<Column_Width*>(ui::element_alloc(
            ctx, sizeof(Column_Width) * size_t(std::max<int64_t>(t->columns, 1)), alignof(Column_Width), t->key));
        // The cache is assigned only after this loop, since column_widths would answer from it
        // instead of measuring.
        for (int64_t c = 0; c < t->columns; c++) columns[c] = column_widths(t, c);
        t->column_cache = {columns, size_t(t->columns)};
    }
    // Has to come before the rows, because a cell's height depends on the width its column has
    // just been given.
    table_fit(t->column_cache, width, t->widths);
    const int64_t pad = t->padding;
    // The extra 1 leaves space under the last row for the outline's bottom edge: two rows of 30
    // with nothing left out give 61.
    int64_t total = t->above + t->below + 1;
    for (int64_t r = 0; r < t->rows; r++) {
        // The tallest cell sets the row's height; a row whose cells are missing still gets twice
        // the padding.
        int64_t h = 0;
        for (int64_t c = 0; c < t->columns; c++)
            if (Element* cell = table_cell(t, r, c))
                h = std::max(h, child_height(cell, std::max<int64_t>(t->widths[c] - 2 * pad, 0)));
        t->heights[r] = h + 2 * pad;
        total += t->heights[r];
    }
    t->measured_width = width;
    t->measured_height = total;
    return total;
}

void table_scroll_layout(Element* e) {
    auto* view = static_cast<ui::Scroll_View*>(e);
    Element* content = ui::scroll_view_content(view);
    // Must be set before scroll_view_layout runs, so that size queries and layout of the table
    // within it use the same width. The name check guards the cast; other content gets the plain
    // scroll layout.
    if (content && content->struct_name == "Md_Table") static_cast<Md_Table*>(content)->fit = ui::rect_width(e->bounds);
    ui::scroll_view_layout(e);
}

}  // namespace markdown_view
