// varnel/views/title_row.cpp: measuring and painting the reader's title row.
#include "varnel/views/title_row.h"

#include <algorithm>

#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/prefs/appearance.h"

namespace varnel {

namespace {

using ui::Spacing_Size;
using ui::Text_Style;

// Sizes and paints one row: an optional number in a rounded pill, then a title that wraps beside
// it. title_row_measure breaks the title into lines for a given width, stores them in the row and
// returns the height; the height and layout callbacks all go through it. row_paint measures no
// wrapping itself but draws the stored lines, so a layout at the final width has to come before
// it. Both sides derive the pill's space from number_width and must stay in step.
int64_t number_width(const Title_Row* row) {
    return renderer::text_size(row->ctx->renderer, renderer::Face::Mono_Bold, row->number,
                               ui::theme_font_size(row->ctx->theme, Spacing_Size::SM))
        .width;
}

// The space taken from the title's left: the number, 14 pixels of padding on either side of it
// (the 28) and the gap to the title. Without a number it is 0, gap included, so the title starts
// at the row's edge.
int64_t pill_width(const Title_Row* row) {
    if (row->number.empty()) return 0;
    return number_width(row) + ui::theme_gap(row->ctx->theme, Spacing_Size::LG) + 28;
}

// The line height of the Title font, measured on "M".
int64_t title_line_h(ui::Context* ctx) { return ui::text_size_styled(ctx, Text_Style::Title, "M").line_height; }

int64_t row_width(ui::Element* e) {
    auto* row = static_cast<Title_Row*>(e);
    return pill_width(row) + ui::text_size_styled(e->ctx, Text_Style::Title, row->title).width;
}

int64_t row_height(ui::Element* e) { return title_row_measure(static_cast<Title_Row*>(e), 0); }
int64_t row_height_for_width(ui::Element* e, int64_t w) { return title_row_measure(static_cast<Title_Row*>(e), w); }
// Called for its side effect, the height being dropped: an earlier height query may have left
// lines broken for another width, and row_paint draws whatever the last measure stored.
void row_layout(ui::Element* e) { title_row_measure(static_cast<Title_Row*>(e), ui::rect_width(e->bounds)); }

void row_paint(ui::Element* e, ui::Painter* painter) {
    auto* row = static_cast<Title_Row*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    const ui::Rect kept = painter->clip;
    // The clip is narrowed to the row and put back on both ways out; a return that skipped this
    // would clip what is painted next.
    painter->clip = ui::rect_intersect(kept, b);
    if (ui::rect_empty(painter->clip)) {
        painter->clip = kept;
        return;
    }
    const int64_t h = title_line_h(ctx);
    int64_t y0 = 0, x = b.l;
    if (!row->number.empty()) {
        // Centres the pill and the first title line on each other by lowering the shorter one.
        // With h = 20 the title drops (30 - 20) / 2 = 5 and the pill stays at the top; with h = 40
        // the pill drops 5 and y0 is 0.
        y0 = std::max<int64_t>((title_pill_height - h) / 2, 0);
        const int64_t top = b.t + std::max<int64_t>((h - title_pill_height) / 2, 0);
        const int64_t n = number_width(row);
        if (ui::color_alpha(aurora.ink) != 0)
            ui::paint_rect(painter, {b.l, b.l + n + 28, top, top + title_pill_height}, aurora.ink,
                           std::min<int64_t>(n + 28, title_pill_height) / 2);
        ui::paint_text_line(painter, ctx, renderer::Face::Mono_Bold, Spacing_Size::SM, row->number, b.l + 14,
                            top + title_pill_height / 2, aurora.surface);
        // Equals b.l + pill_width(row), the amount title_row_measure took off the wrap width.
        // Later lines use the same x, so they align under the first rather than under the pill.
        x = b.l + n + ui::theme_gap(ctx->theme, Spacing_Size::LG) + 28;
    }
    const ui::Color color = painter->theme->text_hi;
    if (ui::color_alpha(color) != 0)
        for (int64_t i = 0; i < row->lines.count; i++) {
            const ui::Text_Line& line = row->lines[i];
            // An empty line draws nothing but still counts in i, so the lines after it keep their
            // height.
            if (line.end <= line.start) continue;
            ui::paint_text_styled_top(painter, Text_Style::Title,
                                      row->title.substr(size_t(line.start), size_t(line.end - line.start)), x,
                                      b.t + y0 + i * h, color);
        }
    painter->clip = kept;
}

ui::Inspect_Properties row_inspect(ui::Element* e) {
    auto* row = static_cast<Title_Row*>(e);
    ui::Inspect_Properties p;
    p.role = "text";
    p.name = row->title;
    p.value = row->number;
    p.has_value = !row->number.empty();
    return p;
}

const ui::Element_Type title_row_type{"Title_Row", true,
                                      ui::Control_Receiver{.get_width = row_width,
                                                           .get_height = row_height,
                                                           .get_height_for_width = row_height_for_width,
                                                           .layout = row_layout,
                                                           .paint = row_paint,
                                                           .inspect = row_inspect},
                                      {}};

}  // namespace

int64_t title_row_measure(Title_Row* row, int64_t width) {
    ui::Context* ctx = row->ctx;
    const int64_t pill = pill_width(row);
    // 0 means no wrapping, so a row narrower than its pill must not reach 0 or below: it wraps at
    // 1 instead.
    const int64_t wrap = width > 0 ? std::max<int64_t>(width - pill, 1) : 0;
    thread_local std::vector<ui::Text_Line> lines;
    const int64_t height = ui::text_lines_measure(ctx, row->title, Text_Style::Title, wrap, &lines);
    // Measuring can happen more than once on the same row; resetting the count makes the new lines
    // replace the old ones.
    row->lines.count = 0;
    ui::frame_array_reserve(ctx, &row->lines, int64_t(lines.size()));
    for (const ui::Text_Line& line : lines) ui::frame_array_push(ctx, &row->lines, line);
    if (row->number.empty()) return height;
    const int64_t h = title_line_h(ctx);
    // The lower of the two bottoms, each with its centring offset from row_paint. With h = 20, one
    // line gives max(20 + 5, 30) = 30 and two lines give max(40 + 5, 30) = 45.
    return std::max(height + std::max<int64_t>((title_pill_height - h) / 2, 0),
                    title_pill_height + std::max<int64_t>((h - title_pill_height) / 2, 0));
}

Title_Row* title_row_make(ui::Element* parent, std::string_view key, std::string_view number, std::string_view title) {
    auto* row = ui::element_make_in_scope<Title_Row>(parent->ctx, parent, key, {ui::Element_Flag::H_Fill}, title_row_type);
    row->number = number;
    row->title = title;
    return row;
}

}  // namespace varnel
