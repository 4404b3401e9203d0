// varnel/overview/home_layout.cpp: the Home page's two columns, the plain column, the headers and
// the section paints.
#include "varnel/overview/home_layout.h"

#include <algorithm>

#include "renderer/renderer.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/views/task_row.h"

namespace varnel {

namespace {

// The margin is also the gutter between the two columns, so home_page_columns takes it off three
// times. page_gap is the vertical step between stacked children, here and in the plain column.
constexpr int64_t page_margin = 16, page_gap = 16, page_top = 6;

bool shown(const ui::Element* e) { return !e->flags.has(ui::Element_Flag::Hidden); }

// Measuring and placing run through the same function, so the height a parent reserves cannot
// drift from where the children end up; with place false no child is moved.
int64_t page_height_for_width(ui::Element* e, int64_t w) { return home_page_arrange(static_cast<Home_Page*>(e), w, false); }
void page_layout(ui::Element* e) {
    home_page_arrange(static_cast<Home_Page*>(e), ui::rect_width(e->bounds), true);
}

// Each shown child adds its height and a gap, and the gap after the last is taken off again:
// heights 40 and 60 give 40 + 16 + 60 = 116. With no shown child the answer is 0, not -16.
int64_t column_height_for_width(ui::Element* e, int64_t w) {
    int64_t h = 0, n = 0;
    for (ui::Element* c = e->children.head; c; c = c->node.next)
        if (shown(c)) {
            h += ui::element_height_for_width(c, w) + page_gap;
            n++;
        }
    return n == 0 ? 0 : h - page_gap;
}

// Skips the same children and measures at the same width as column_height_for_width; a change to
// one has to be made in the other, or the stack no longer fills the height it asked for.
void column_layout(ui::Element* e) {
    const ui::Rect b = e->bounds;
    int64_t y = b.t;
    for (ui::Element* c = e->children.head; c; c = c->node.next) {
        if (!shown(c)) continue;
        const int64_t h = ui::element_height_for_width(c, ui::rect_width(b));
        ui::element_layout(c, {b.l, b.r, y, y + h});
        y += h + page_gap;
    }
}

int64_t header_height(ui::Element* e) { return static_cast<Home_Header*>(e)->height; }

void header_paint(ui::Element* e, ui::Painter* painter) {
    const Home_Header* h = static_cast<Home_Header*>(e);
    const ui::Rect b = e->bounds;
    // A positive line places the text's centre that far below the top, otherwise it is the middle.
    // home_header_make does not set line, so a caller wanting an offset sets it on the returned
    // header.
    const int64_t y = h->line > 0 ? b.t + h->line : b.t + (b.b - b.t) / 2;
    int64_t x = b.l + h->inset;
    if (h->dot == Home_Dot::Status) {
        status_dot_paint(painter, x, y, h->tone);
        x += 18;
    } else if (h->dot == Home_Dot::Ember) {
        ember_paint(painter, x, y);
        x += 17;
    }
    ui::paint_text_line(painter, e->ctx, h->font.face, h->font.size, h->label, x, y, aurora.ink);
    if (!h->note.empty()) {
        const float px = ui::theme_font_size(e->ctx->theme, ui::Spacing_Size::XS);
        // The note is measured in the same face and size it is painted in, since its left edge is
        // found by going back from the right end by that width.
        const int64_t n = renderer::text_size(e->ctx->renderer, renderer::Face::Mono, h->note, px).width;
        ui::paint_text_line(painter, e->ctx, renderer::Face::Mono, ui::Spacing_Size::XS, h->note, b.r - n - h->inset, y,
                            aurora.muted);
    }
}

ui::Inspect_Properties header_inspect(ui::Element* e) {
    const Home_Header* h = static_cast<Home_Header*>(e);
    return {.role = "heading", .name = h->label, .value = h->note, .has_value = !h->note.empty()};
}

const ui::Element_Type page_type = {
    .struct_name = "Home_Page",
    .control = {.get_height_for_width = page_height_for_width, .layout = page_layout},
    .input = {},
};
const ui::Element_Type column_type = {
    .struct_name = "Home_Column",
    .control = {.get_height_for_width = column_height_for_width, .layout = column_layout},
    .input = {},
};
const ui::Element_Type header_type = {
    .struct_name = "Home_Header",
    .control = {.get_height = header_height, .paint = header_paint, .inspect = header_inspect},
    .input = {},
};

}  // namespace

Home_Page* home_page_make(ui::Element* parent) {
    return ui::element_make_in_scope<Home_Page>(parent->ctx, parent, "page", {ui::Element_Flag::H_Fill}, page_type);
}

Home_Column* home_column_make(ui::Element* parent, std::string_view key) {
    return ui::element_make_in_scope<Home_Column>(parent->ctx, parent, key, {ui::Element_Flag::H_Fill}, column_type);
}

Home_Header* home_header_make(ui::Element* parent, std::string_view key, std::string_view label, Home_Dot dot,
                              std::string_view note, std::string_view tone_word, ui::Text_Font font, int64_t height,
                              int64_t inset) {
    Home_Header* h =
        ui::element_make_in_scope<Home_Header>(parent->ctx, parent, key, {ui::Element_Flag::H_Fill}, header_type);
    // Only views are stored, so the texts have to stay alive until the header has been painted and
    // inspected.
    h->label = label;
    h->note = note;
    h->dot = dot;
    h->tone = status_tone(tone_word);
    h->font = font;
    h->height = height;
    h->inset = inset;
    return h;
}

Home_Columns home_page_columns(int64_t w) {
    const bool two = w >= home_two_column_width;
    // Left margin, gutter and right margin come off first. At w = 1000, inner is 952, the first
    // column gets 533 (533.12 cut down) and the second the remaining 419; they start at 16 and
    // 565, and 565 + 419 = 984 leaves the right margin of 16.
    const int64_t inner = w - 3 * page_margin;
    const int64_t w1 = two ? int64_t(double(inner) * 0.56) : w - 2 * page_margin;
    return {two, {page_margin, w1 + 2 * page_margin}, {w1, two ? inner - w1 : w1}, page_top, page_gap};
}

int64_t home_page_arrange(Home_Page* page, int64_t w, bool place) {
    const ui::Rect b = page->bounds;
    const Home_Columns columns = home_page_columns(w);
    const bool two = columns.two;
    const int64_t* widths = columns.width;
    const int64_t xs[2] = {b.l + columns.x[0], b.l + columns.x[1]};
    // The cursors count from the page's top, not from its bounds, so the height comes out right
    // before the page has been placed.
    int64_t cursor[2] = {page_top, page_top};
    ui::Element* held = nullptr;
    int64_t i = 0;
    for (ui::Element* c = page->children.head; c; c = c->node.next) {
        if (!shown(c)) continue;
        // The spanning child is held back and does not advance the alternation, so its place among
        // the children has no effect on the columns. A hidden one is skipped above and leaves no
        // space.
        if (page->span != 0 && c->id == page->span) {
            held = c;
            continue;
        }
        // Shown children alternate left and right by their count, not by which column is shorter,
        // so hiding one moves those after it to the other side.
        const int column = two ? int(i % 2) : 0;
        i++;
        const int64_t h = ui::element_height_for_width(c, widths[column]);
        if (place) ui::element_layout(c, ui::rect_xywh(xs[column], b.t + cursor[column], widths[column], h));
        cursor[column] += h + page_gap;
    }
    // Both cursors already include the gap after their last child, so the held child can start
    // right here. Heights 100, 50 and 80 in two columns leave the cursors at 218 and 72, and the
    // page is 220 high.
    const int64_t e = std::max(cursor[0], cursor[1]);
    if (!held) return e + 2;
    const int64_t h = ui::element_height_for_width(held, w - 2 * page_margin);
    if (place) ui::element_layout(held, ui::rect_xywh(b.l + page_margin, b.t + e, w - 2 * page_margin, h));
    // 18 below the spanning child matches the other return, where the gap of 16 is already in e
    // and 2 is added.
    return e + h + 18;
}

void well_paint(ui::Element* panel, ui::Painter* painter) {
    const ui::Rect b = panel->bounds;
    // Capped at half the width, so a very narrow panel does not get corners wider than itself.
    const int64_t radius = std::min<int64_t>(20, ui::rect_width(b) / 2);
    ui::paint_rect(painter, b, aurora.well, radius);
    ui::paint_rect_outline(painter, b, 1, aurora.well_edge, radius);
}

void well_glow_paint(ui::Element* panel, ui::Painter* painter) {
    well_paint(panel, painter);
    const ui::Rect b = panel->bounds;
    const int64_t radius = std::min<int64_t>(20, ui::rect_width(b) / 2);
    // The glow's centre lies 40 above the panel's top at mid width, so only its lower part falls
    // on the well, which has to be painted first to lie beneath it.
    paint_radial_glow(painter, b, radius, {float(b.l + b.r) / 2, float(b.t - 40)}, 0.6f * float(ui::rect_width(b)),
                      1.4f);
}

void card_shadow_paint(ui::Element* panel, ui::Painter* painter) {
    paint_glow_rect(painter, panel->bounds, 28, aurora.surface, 16);
}

}  // namespace varnel
