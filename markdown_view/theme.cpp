// markdown_view/theme.cpp: the layout metrics documents are shown with unless a caller sets
// its own.
#include <cmath>

#include "markdown_view/markdown_view.h"
#include "ui/context.h"
#include "ui/paint.h"

namespace markdown_view {

// Fills a Theme with fixed layout metrics, deriving just the code line height from the context's
// theme, so ctx must not be null.
Theme theme_default(const ui::Context* ctx) {
    Theme t;
    t.measure = 660;
    t.block_gap = 12;
    t.tight_gap = 4;
    constexpr int64_t heading_gaps[6] = {22, 20, 18, 16, 14, 14};
    for (int i = 0; i < 6; i++) t.heading_gap[i] = heading_gaps[i];
    t.heading_after = 6;
    t.h1_style = ui::Text_Style::Heading;
    t.h2_style = ui::Text_Style::Heading;
    t.body_line_height = 25;
    // Rounds up to a whole number; the 0.01 keeps floating-point excess from adding one: size 13
    // gives 18.2, then 19.
    t.code_line_height = int64_t(std::ceil(1.4 * double(ui::style_size(ctx->theme, ui::Text_Style::Code)) - 0.01));
    t.body_leading = 1.5f;
    t.code_leading = 1.4f;
    t.marker_width = 18;
    t.marker_gap = 6;
    t.quote_indent = 16;
    t.code_padding = 10;
    t.table_cell_padding = 8;
    t.table_radius = 12;
    return t;
}

}  // namespace markdown_view
