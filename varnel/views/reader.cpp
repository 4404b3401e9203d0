// varnel/views/reader.cpp: the reader's document - parsing on a change only - and its lifetime.
#include "varnel/views/reader.h"

#include <cmath>

#include "base/fnv.h"
#include "ui/context.h"
#include "ui/paint.h"

namespace varnel {

bool markdown_document(Reader* reader, std::string_view path, std::string_view body) {
    const uint64_t hash = base::fnv1a(body);
    if (reader->parsed && reader->hash == hash && reader->path == path && reader->text == body) return false;
    reader->path.assign(path);
    reader->text.assign(body);
    reader->hash = hash;
    markdown::parse(reader->text, &reader->document);
    markdown_view::cache_init(&reader->cache);
    markdown_view::cache_clear(&reader->cache);
    reader->parsed = true;
    reader->parses++;
    return true;
}

void markdown_reset(Reader* reader) {
    markdown::destroy(&reader->document);
    markdown_view::cache_clear(&reader->cache);
    reader->path.clear();
    reader->text.clear();
    reader->hash = 0;
    reader->parsed = false;
}

void reader_destroy(Reader* reader) {
    markdown_reset(reader);
    markdown_view::cache_destroy(&reader->cache);
}

markdown_view::Theme reader_theme(const ui::Context* ctx) {
    markdown_view::Theme t;
    t.measure = 660;
    t.block_gap = 12;
    t.tight_gap = 4;
    constexpr int64_t heading_gaps[6] = {22, 20, 18, 16, 14, 14};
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

}  // namespace varnel
