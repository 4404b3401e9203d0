// tests/markdown_view/view_fixture.cpp: the shared pieces of the Markdown view's tests.
#include "view_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/fs.h"
#include "ui/panel.h"
#include "ui/paint.h"

namespace md_view_test {

markdown_view::Theme reader_theme(const ui::Context* ctx) {
    markdown_view::Theme t;
    t.measure = 660;
    t.block_gap = 12;
    t.tight_gap = 4;
    const int64_t heading_gaps[6] = {22, 20, 18, 16, 14, 14};
    for (int i = 0; i < 6; i++) t.heading_gap[i] = heading_gaps[i];
    t.heading_after = 6;
    t.h1_style = ui::Text_Style::Heading;
    t.h2_style = ui::Text_Style::Heading;
    t.body_line_height = 25;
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

Shown::Shown(std::string text) : source(std::move(text)) {
    doc = markdown::parse(source);
    markdown_view::cache_init(&cache);
}

Shown::~Shown() {
    markdown_view::cache_destroy(&cache);
    markdown::destroy(&doc);
}

void Shown::build(ui::Context* ctx, ui::Spacing_Size padding) {
    view = markdown_view::View{};
    view.ctx = ctx;
    view.doc = &doc;
    view.cache = &cache;
    view.layouts = &cache.layouts;
    view.theme = have_theme ? theme : reader_theme(ctx);
    view.filter = filter;
    view.filter_stamp = filter_stamp;
    view.code_link = code_link;
    view.marks = marks;
    view.user = user;
    scroll = ui::scroll_view_make(ctx->root, "pane", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    ui::Panel* panel = ui::panel_make(scroll, "panel", false, ui::Spacing_Size::None, padding);
    panel->flags.add(ui::Element_Flag::H_Fill);
    body = markdown_view::build_document(&view, panel, scroll);
}

std::string fixture_text(std::string_view relative) {
    std::string text;
    const std::string path = std::string(VARNEL_FIXTURES) + "/" + std::string(relative);
    if (base::read_entire_file(path, &text) != 0) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::abort();
    }
    return text;
}

}  // namespace md_view_test
