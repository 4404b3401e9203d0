// markdown_view/measure.cpp: the per-document cache, the shared rules of measuring and
// building (shown children, gaps, leaf styles, list markers, the runs of styled text), and
// the measuring of block heights without elements, which records every block's height, each
// table's columns and each ordered list's marker width for the virtual build.
#include <algorithm>
#include <cstdint>

#include "base/clock.h"
#include "base/format.h"
#include "markdown_view/view_internal.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "ui/text_lines.h"
#include "ui/panic.h"

namespace markdown_view {

using markdown::Block;
using markdown::Block_Kind;
using markdown::Inline_Flag;

// Heights are made in two stages. heights_ensure either keeps the cached heights or refills the
// cache with guesses for the top-level blocks; heights_measure and heights_step then replace those
// guesses with measured values. A measurement recurses from block_height through the list, table,
// quote and leaf helpers. These write into the cache only while heights_measure has set the
// thread-local `recording`, so block_height called directly returns a height and stores nothing.
// The rules for shown children, gaps, leaf styles and text runs stand apart from the measuring, so
// that the building can use the same ones and get the same heights.
constexpr int64_t cache_layout_limit = 4096;

// ---- the cache ----

void cache_init(Cache* cache) {
    // A second call must change nothing, since the cache may already hold layouts and heights.
    if (cache->initialised) return;
    cache->layouts.limit = cache_layout_limit;
    cache->heights.clear();
    cache->heights.reserve(64);
    cache->initialised = true;
}

// Drops everything derived from the document but leaves the cache prepared, so cache_init is not
// needed again. With `height_valid` false, heights_measure, heights_step and heights_complete do
// not use the old `measured` bits and counters, which stay as they are until heights_ensure
// refills them.
void cache_clear(Cache* cache) {
    if (!cache->initialised) return;
    ui::rich_layout_cache_clear(&cache->layouts);
    cache->heights.clear();
    cache->table_columns.clear();
    cache->table_columns_at.clear();
    cache->row_heights.clear();
    cache->marker_widths.clear();
    cache->height_valid = false;
    // The counter moves on here too, so that whatever was derived from the old heights can be told
    // apart from what follows.
    cache->measurings++;
    cache->placement.valid = false;
    cache->child_placements.clear();
}

void cache_destroy(Cache* cache) {
    if (!cache->initialised) return;
    // The layouts are released by their own function first; the assignment below then resets every
    // other field, `initialised` included, so cache_init has to run before the next use.
    ui::rich_layout_cache_destroy(&cache->layouts);
    *cache = Cache{};
}

// ---- shared rules ----

Block block_at(const View* view, int64_t b) {
    // An index from outside the document stops the program here instead of reading past the array.
    // Links such as `next` use -1 for none, so callers test for a negative index before they ask.
    if (b < 0 || b >= int64_t(view->doc->blocks.size()))
        ui::panic("%s:%d: block %lld is outside the Markdown document (%zu blocks)", __FILE__, __LINE__, (long long)b,
                  view->doc->blocks.size());
    return view->doc->blocks[size_t(b)];
}

std::string_view block_text(const View* view, const Block& block) {
    return markdown::block_text(*view->doc, block);
}

// Takes a block index or a table cell's id. Cell ids are not block indices, so the upper limit is
// the end of the cell ids and not the number of blocks.
markdown::Leaf_Text leaf_of(const View* view, int64_t id) {
    const markdown::Document& doc = *view->doc;
    if (id < 0 || id >= markdown::cell_ids_end(doc))
        ui::panic("%s:%d: leaf %lld is outside the Markdown document (%zu blocks, %lld ids)", __FILE__, __LINE__,
                  (long long)id, doc.blocks.size(), (long long)markdown::cell_ids_end(doc));
    return markdown::leaf_text(doc, id);
}

bool child_shown(const View* view, int64_t parent, int64_t child) {
    // Front matter is hidden by the theme before the filter is asked, so a filter cannot bring it
    // back.
    if (block_at(view, child).kind == Block_Kind::Front_Matter && !view->theme.show_front_matter) return false;
    // The filter sees only children of block 0, the document itself; blocks nested in a list or
    // quote are shown whenever their top-level block is.
    return parent != 0 || !view->filter || view->filter(view->doc, child, view->user);
}

// `previous` must be the last shown sibling, not merely the one before in the document, or a
// hidden block would decide the gap.
int64_t gap_before(const View* view, int64_t previous, int64_t child, bool tight) {
    const Block& c = block_at(view, child);
    // The child's own kind is tested first, so a heading right after another heading takes its
    // level's gap and not `heading_after`. A level 3 heading reads heading_gap[2]; the clamp keeps
    // an odd level inside the six entries.
    if (c.kind == Block_Kind::Heading) return view->theme.heading_gap[std::clamp<int64_t>(c.level, 1, 6) - 1];
    if (block_at(view, previous).kind == Block_Kind::Heading) return view->theme.heading_after;
    return tight ? view->theme.tight_gap : view->theme.block_gap;
}

// The test before any read of kept measurements. It looks at view->cache, so a view without a
// cache is allowed and simply has nothing kept. Guessed heights count as usable too.
bool heights_usable(const View* view) {
    const Cache* c = view->cache;
    // The sizes are compared because the heights are indexed by block: a vector made for a
    // document of another length would be read out of bounds or for the wrong blocks.
    return c && c->height_valid && c->heights.size() == view->doc->blocks.size();
}

Leaf_Style leaf_style(const View* view, const Block& block) {
    if (block.kind != Block_Kind::Heading) return {};
    Leaf_Style s;
    s.style = block.level == 1 ? view->theme.h1_style : block.level == 2 ? view->theme.h2_style : ui::Text_Style::Body;
    // A heading whose style is Body would look like a paragraph, so it gets bold instead; one with
    // a larger style of its own stays unbolded. Levels 5 and 6 are also set in low ink.
    s.bold = s.style == ui::Text_Style::Body;
    s.low = block.level >= 5;
    return s;
}

// Finds a table by bisection, which relies on the document's tables being in ascending block
// order. Returns -1 when the block is no table, and callers must test for that before indexing.
int64_t table_place(const markdown::Document& doc, int64_t table) {
    const markdown::Table_Cells* it = std::lower_bound(
        doc.tables.begin(), doc.tables.end(), table, [](const markdown::Table_Cells& t, int64_t b) { return t.block < b; });
    return it != doc.tables.end() && it->block == table ? it - doc.tables.begin() : -1;
}

int64_t table_first_row(const View* view, int64_t table) {
    if (!heights_usable(view)) return -1;
    const int64_t k = table_place(*view->doc, table);
    if (k < 0 || size_t(k) >= view->cache->table_columns_at.size()) return -1;
    return view->cache->table_columns_at[size_t(k)].first_row;
}

int64_t rows_within(const View* view, int64_t from, int64_t to) {
    const Cache* c = view->cache;
    const markdown::Document& doc = *view->doc;
    if (!heights_usable(view) || c->table_columns_at.size() != doc.tables.size()) return 0;
    // The rows before the first table at or after a block: the tables are in block order.
    const auto rows_before = [&](int64_t b) -> int64_t {
        const markdown::Table_Cells* it = std::lower_bound(
            doc.tables.begin(), doc.tables.end(), b, [](const markdown::Table_Cells& t, int64_t x) { return t.block < x; });
        const size_t k = size_t(it - doc.tables.begin());
        return k < c->table_columns_at.size() ? c->table_columns_at[k].first_row : int64_t(c->row_heights.size());
    };
    return rows_before(to) - rows_before(from);
}

int64_t table_row_height(const Cache* cache, const markdown::Document& doc, int64_t table, int64_t row) {
    const int64_t k = table_place(doc, table);
    if (!cache->height_valid || k < 0 || size_t(k) >= cache->table_columns_at.size()) return 0;
    const size_t at = size_t(cache->table_columns_at[size_t(k)].first_row + row);
    return at < cache->row_heights.size() ? cache->row_heights[at] : 0;
}

// The table's columns as kept by its last measuring, widened from 32 bits into the frame's element
// arena, so the result must not be held beyond the frame. Empty when the heights are not usable or
// the block is no known table.
std::span<const Column_Width> measured_columns(const View* view, int64_t table) {
    if (!heights_usable(view)) return {};
    const Cache* c = view->cache;
    const int64_t k = table_place(*view->doc, table);
    if (k < 0 || size_t(k) >= c->table_columns_at.size()) return {};
    const Cache::Columns_At at = c->table_columns_at[size_t(k)];
    // A count of 0 means the table is not measured yet; the caller gets an empty span and has to
    // work the columns out itself.
    if (at.count == 0) return {};
    auto* out = static_cast<Column_Width*>(
        ui::element_alloc(view->ctx, sizeof(Column_Width) * size_t(at.count), alignof(Column_Width), "markdown columns"));
    for (int32_t i = 0; i < at.count; i++) {
        const Cache::Kept_Column& kept = c->table_columns[size_t(at.first + i)];
        out[i] = {kept.natural, kept.minimum};
    }
    return {out, size_t(at.count)};
}

// A task item may need a wider column than its list's numbers or bullets, so the column is settled
// per item: with a list marker of 20 and a least of 24, the task item takes 24 and its plain
// siblings 20.
int64_t item_marker_column(const Block& item, int64_t marker_width) {
    return item.task != markdown::Task_State::None ? std::max(marker_width, task_marker_least) : marker_width;
}

// An unordered list takes the theme's width as it is. An ordered one takes the widest of its
// numbers, but never less than the theme's width, so that all its items share one column.
int64_t list_marker_width(View* view, int64_t list) {
    const Block& l = block_at(view, list);
    if (!l.ordered) return view->theme.marker_width;
    // Without the kept width every item's number would be formatted and measured again on each
    // call, which a long list cannot afford every frame.
    if (heights_usable(view))
        if (auto it = view->cache->marker_widths.find(list); it != view->cache->marker_widths.end()) return it->second;
    int64_t w = view->theme.marker_width;
    char text[32];
    for (int64_t i = markdown::first_child(*view->doc, list); i >= 0; i = block_at(view, i).next) {
        // The number is printed with its full stop, as "12.", and the 32 bytes hold the longest
        // 64-bit number with it.
        const int n = snprintf(text, sizeof text, "%lld.", (long long)markdown::block_number(*view->doc, i));
        w = std::max(w, ui::text_size_styled(view->ctx, ui::Text_Style::Body, {text, size_t(n)}).width);
    }
    return w;
}

// The face of a run: code, or the italic and bold forms from the flags and the block's bold.
static ui::Rich_Face run_face(uint8_t flags, bool bold) {
    const bool strong = (flags & markdown::flag_bit(Inline_Flag::Strong)) != 0 || bold;
    // Code is decided before italic, so emphasised code keeps the upright code face; only bold
    // carries over to it. The text of an image is set in italics like emphasis.
    if (flags & markdown::flag_bit(Inline_Flag::Code)) return strong ? ui::Rich_Face::Code_Bold : ui::Rich_Face::Code;
    const bool italic = (flags & (markdown::flag_bit(Inline_Flag::Emphasis) | markdown::flag_bit(Inline_Flag::Image))) != 0;
    if (italic) return strong ? ui::Rich_Face::Bold_Italic : ui::Rich_Face::Italic;
    return strong ? ui::Rich_Face::Bold : ui::Rich_Face::Regular;
}

// Turns a leaf's inline spans into styled runs and collects the destinations they link to. A run's
// `link` is a 1-based index into `links`, 0 meaning no link. Both vectors are emptied first, and
// the spans must come in text order, since the cursor only follows their ends.
void block_runs(View* view, int64_t b, bool bold, bool low, std::vector<ui::Rich_Span>* spans,
                std::vector<std::string_view>* links) {
    spans->clear();
    links->clear();
    const markdown::Document& doc = *view->doc;
    const markdown::Leaf_Text block = leaf_of(view, b);
    const std::string_view text = block.text;
    ui::Rich_Style plain;
    plain.face = bold ? ui::Rich_Face::Bold : ui::Rich_Face::Regular;
    plain.ink = low ? ui::Rich_Ink::Low : ui::Rich_Ink::Text;
    // Text between spans needs a run of its own only when the leaf is bold or low; otherwise the
    // gaps are left without runs and take the default style.
    const bool fill_gaps = bold || low;

    // The entry of each document link in this block, by its index from the block's lowest.
    thread_local std::vector<int64_t> entry_of;
    int64_t lowest = 0, highest = -1;
    // `span_links` has an entry only for spans flagged as links, so the reading position starts at
    // the number of such spans before this leaf and steps once per flagged span. Both passes below
    // must step in the same way, or later links would take each other's destinations.
    const size_t first_link = block.span_start < block.span_end ? markdown::span_links_before(doc, size_t(block.span_start)) : 0;
    size_t next_link = first_link;
    for (int64_t s = block.span_start; s < block.span_end; s++) {
        if (!(doc.spans[size_t(s)].flags & markdown::flag_bit(Inline_Flag::Link))) continue;
        const int64_t link = doc.span_links[next_link++];
        if (link <= 0) continue;
        // The range starts out empty (0 to -1), so the first real link sets both ends; the later
        // ones widen it.
        if (highest < lowest) lowest = highest = link;
        lowest = std::min<int64_t>(lowest, link);
        highest = std::max<int64_t>(highest, link);
    }
    // One slot for each link number from lowest to highest, zeroed for this leaf. Links 7, 9 and 7
    // give three slots: the first 7 becomes entry 1, the 9 entry 2, and the second 7 finds entry 1
    // again, so both pieces lead to the same entry.
    entry_of.assign(size_t(std::max<int64_t>(highest - lowest + 1, 0)), 0);

    int64_t cursor = 0;
    next_link = first_link;
    for (int64_t s = block.span_start; s < block.span_end; s++) {
        const markdown::Span& span = doc.spans[size_t(s)];
        const int64_t start = int64_t(span.start), end = int64_t(span.end);
        if (fill_gaps && cursor < start) spans->push_back({cursor, start, plain});
        ui::Rich_Style style = plain;
        style.face = run_face(span.flags, bold);
        const bool code = (span.flags & markdown::flag_bit(Inline_Flag::Code)) != 0;
        style.chip = code;
        if (span.flags & markdown::flag_bit(Inline_Flag::Strike)) style.decorations.add(ui::Rich_Decoration::Strike);
        int64_t entry = 0;
        const bool in_link = (span.flags & markdown::flag_bit(Inline_Flag::Link)) != 0;
        // The position moves on even when the number turns out to be 0 or past the document's
        // links; such a span is simply styled as no link.
        const int64_t link = in_link ? int64_t(doc.span_links[next_link++]) : 0;
        if (link > 0 && link <= int64_t(doc.links.size())) {
            int64_t& e = entry_of[size_t(link - lowest)];
            if (e == 0) {
                links->push_back(markdown::link_destination(doc, size_t(link - 1)));
                e = int64_t(links->size());
            }
            entry = e;
        } else if (code && !in_link && view->code_link) {
            std::string_view destination;
            const std::string_view code_text = text.substr(size_t(span.start), size_t(span.end - span.start));
            // Asked only for code outside a link, so a document's own link is never replaced. Each
            // accepted span gets its own entry, even when two of them give the same destination.
            if (view->code_link(code_text, view->user, &destination)) {
                links->push_back(destination);
                entry = int64_t(links->size());
            }
        }
        if (entry > 0) {
            style.link = entry;
            style.ink = ui::Rich_Ink::Link;
            style.decorations.add(ui::Rich_Decoration::Underline);
        }
        spans->push_back({start, end, style});
        cursor = end;
    }
    // The tail after the last span needs the plain style as well; for a leaf without spans this
    // one run covers the whole text.
    if (fill_gaps && cursor < int64_t(text.size())) spans->push_back({cursor, int64_t(text.size()), plain});
}

// `spans` and `links` must outlive the returned text. `b` may be a cell id, and it is also the key
// under which the marks hook is asked.
ui::Rich_Text leaf_rich(View* view, int64_t b, ui::Text_Style style, std::span<const ui::Rich_Span> spans,
                        std::span<const std::string_view> links) {
    ui::Rich_Text rich;
    rich.text = leaf_of(view, b).text;
    rich.spans = ui::rich_spans_mark(view->ctx, view->marks, view->doc, view->user, b, rich.text, spans);
    rich.links = links;
    rich.block = style;
    // Only Body text takes the theme's line height; 0 for the other styles leaves it to the font,
    // as line_height_of does when measuring.
    rich.line_height = style == ui::Text_Style::Body ? view->theme.body_line_height : 0;
    return rich;
}

// Code has no inline styles, so its only runs are those of the search marks.
ui::Rich_Text code_rich(View* view, int64_t b) {
    ui::Rich_Text rich;
    rich.text = block_text(view, block_at(view, b));
    rich.block = ui::Text_Style::Code;
    rich.line_height = view->theme.code_line_height;
    rich.spans = ui::rich_spans_mark(view->ctx, view->marks, view->doc, view->user, b, rich.text, {});
    return rich;
}

// ---- measuring ----

namespace {

// Where a measuring run records what it finds: set only by heights_ensure.
struct Recording {
    Cache* cache = nullptr;
};
// One per thread and null outside heights_measure, which sets it just around a block_height call
// and resets it afterwards.
thread_local Recording recording;

void record(int64_t b, int64_t height) {
    // A height above INT32_MAX is kept as INT32_MAX; a plain cast could turn it negative and upset
    // the placing of all that follows.
    if (Cache* c = recording.cache) c->heights[size_t(b)] = int32_t(std::min<int64_t>(height, INT32_MAX));
}
// The same for row `at` of every table's rows (Cache::row_heights).
void record_row(int64_t at, int64_t height) {
    if (Cache* c = recording.cache) c->row_heights[size_t(at)] = int32_t(std::min<int64_t>(height, INT32_MAX));
}

// The layout of a text at a width: through the document's layout cache while it has room,
// so that the build finds it again; past half its limit into a scratch layout, so that a
// long document neither grows the cache without bound nor makes every miss scan it.
const ui::Rich_Layout& measure_layout(View* view, const ui::Rich_Text& rich, int64_t width) {
    ui::Rich_Layout_Cache* c = view->layouts;
    // With the limit of 4096, the cache is used while it has fewer than 2048 entries. A limit
    // below 1 does not hold measuring back.
    if (c && (c->limit < 1 || int64_t(c->entries.size()) < c->limit / 2))
        return *ui::rich_text_layout_for(view->ctx, rich, width, c);
    // The next call on this thread overwrites the scratch layout, so a caller must take what it
    // needs from the returned reference before measuring another text.
    thread_local ui::Rich_Layout scratch;
    ui::rich_text_layout(view->ctx, rich, width, &scratch);
    return scratch;
}

// The styled text of a leaf block for measuring, in scratch vectors the next call reuses.
ui::Rich_Text measure_rich(View* view, int64_t b, ui::Text_Style style, bool bold, bool low) {
    thread_local std::vector<ui::Rich_Span> spans;
    thread_local std::vector<std::string_view> links;
    block_runs(view, b, bold, low, &spans, &links);
    return leaf_rich(view, b, style, spans, links);
}

// The widest advance of a printable ASCII character in any face of a block style, rounded
// up: a line of n such bytes is at most n times as wide, plus the chips' padding.
float ascii_advance_bound(View* view, ui::Text_Style block) {
    struct Bound {
        renderer::Face face;
        float size, advance;
    };
    // Measuring 95 characters in six faces is too much for every text, so each face and size is
    // measured once per thread and then looked up.
    thread_local std::vector<Bound> bounds;
    float widest = 0;
    for (ui::Rich_Face f : {ui::Rich_Face::Regular, ui::Rich_Face::Bold, ui::Rich_Face::Italic, ui::Rich_Face::Bold_Italic,
                            ui::Rich_Face::Code, ui::Rich_Face::Code_Bold}) {
        const ui::Rich_Font font = ui::rich_font(view->ctx->theme, block, f);
        auto it = std::find_if(bounds.begin(), bounds.end(),
                               [&](const Bound& b) { return b.face == font.face && b.size == font.size; });
        if (it == bounds.end()) {
            float advance = 0;
            for (char c = ' '; c <= '~'; c++)
                advance = std::max(advance, float(renderer::text_size(view->ctx->renderer, font.face, {&c, 1}, font.size).width));
            bounds.push_back({font.face, font.size, advance});
            // push_back may have moved the storage, so the iterator is taken anew.
            it = bounds.end() - 1;
        }
        widest = std::max(widest, it->advance);
    }
    return widest;
}

// Unwrapped text takes one line per hard line, as the layout splits them.
int64_t hard_lines(std::string_view text) {
    // Counting starts at 1, so an empty text is still one line high, as an empty code block is.
    int64_t n = 1;
    for (int64_t start = 0;;) {
        const ui::Hard_Line h = ui::hard_line_at(text, start);
        if (h.next >= int64_t(text.size())) return n;
        start = h.next;
        n++;
    }
}

int64_t line_height_of(View* view, const ui::Rich_Text& rich) {
    // A line height below 1 means the text sets none, and the regular face's own line height
    // stands in; 0 when no font is found.
    if (rich.line_height >= 1) return rich.line_height;
    const ui::Rich_Font font = ui::rich_font(view->ctx->theme, rich.block, ui::Rich_Face::Regular);
    const renderer::Font_Choice choice = renderer::font_for(view->ctx->renderer, font.face, font.size);
    return choice.font ? choice.font->line_h : 0;
}

// The height of a text at a width without laying it out, when that is certain: printable
// ASCII and line feeds whose widest possible line fits, so that every hard line is one line.
// A tenth more than the bound, and two pixels, keep kerning from ever tipping it over.
int64_t height_when_short(View* view, const ui::Rich_Text& rich, int64_t width) {
    if (width < 1) return -1;
    // Tabs, other control characters and every byte beyond ASCII end the shortcut, because the
    // advance bound says nothing about them. The test holds whether char is signed or not.
    for (char c : rich.text)
        if ((c < ' ' && c != '\n') || c > '~') return -1;
    int64_t chips = 0;
    for (const ui::Rich_Span& span : rich.spans) chips += span.style.chip ? 1 : 0;
    // The whole text is taken as if it were one line, which can only overstate the width. With 40
    // characters at 10 pixels and one chip the bound is 40 * 10 * 1.1 + 2 + 6 = 448: a width of
    // 450 needs no layout, one of 445 does.
    const double bound = double(rich.text.size()) * double(ascii_advance_bound(view, rich.block)) * 1.1 + 2 + 6.0 * double(chips);
    if (bound > double(width)) return -1;
    return hard_lines(rich.text) * line_height_of(view, rich);
}

int64_t text_height(View* view, const ui::Rich_Text& rich, int64_t width) {
    const int64_t h = height_when_short(view, rich, width);
    return h >= 0 ? h : measure_layout(view, rich, width).height;
}

int64_t leaf_height(View* view, int64_t b, int64_t width) {
    const Leaf_Style s = leaf_style(view, block_at(view, b));
    return text_height(view, measure_rich(view, b, s.style, s.bold, s.low), width);
}

int64_t list_height(View* view, int64_t list, int64_t width) {
    const Block& l = block_at(view, list);
    const int64_t marker = list_marker_width(view, list);
    // Kept before the items are measured, so that the build and later measurings of this list find
    // it without walking the numbers again.
    if (recording.cache && l.ordered) recording.cache->marker_widths[list] = marker;
    int64_t total = 0;
    const int64_t first = markdown::first_child(*view->doc, list);
    for (int64_t i = first; i >= 0; i = block_at(view, i).next) {
        const Block& item = block_at(view, i);
        // The item's text gets what the marker column and its gap leave: 600 wide with a marker of
        // 24 and a gap of 8 gives 568. A list nested too deep for its width gets 0, not a negative
        // width.
        const int64_t content = std::max<int64_t>(width - item_marker_column(item, marker) - view->theme.marker_gap, 0);
        // An empty item, or one whose children are all hidden, still needs room for its marker,
        // hence the least height of a body line.
        const int64_t h = std::max(children_height(view, i, content, l.tight), view->theme.body_line_height);
        // block_height returns 0 for an item and records nothing, so its height has to be stored
        // here.
        record(i, h);
        total += (i == first ? 0 : item_gap(view, l)) + h;
    }
    return total;
}

// Columns from every cell's unwrapped layout, the widths of the table element's rule, and
// each row as tall as its tallest cell at its column's width.
int64_t table_height(View* view, int64_t table, int64_t width) {
    const int64_t pad = view->theme.table_cell_padding;
    thread_local std::vector<Column_Width> cells;  // widest natural and minimum per column
    cells.clear();
    const markdown::Document& doc = *view->doc;
    const markdown::Table_Rows rows = markdown::table_rows(doc, table);
    for (size_t r = 0; r < rows.size(); r++) {
        int64_t c = 0;
        for (const markdown::Row_Cell& cell : rows[r]) {
            // The first pass measures at width 0, that is unwrapped, to learn how wide each cell
            // would like to be. `unwrapped` may be the scratch layout, so cell_width reads it
            // before the next cell is measured.
            const ui::Rich_Layout& unwrapped = measure_layout(
                view, measure_rich(view, markdown::cell_id(doc, cell), ui::Text_Style::Body, cell.header, view->quote), 0);
            const Column_Width w = cell_width(unwrapped, markdown::cell_text(doc, cell));
            // The column count comes from the cells met, so the longest row sets it and shorter
            // rows leave the later columns untouched.
            if (c >= int64_t(cells.size())) cells.push_back({});
            cells[size_t(c)].natural = std::max(cells[size_t(c)].natural, w.natural);
            cells[size_t(c)].minimum = std::max(cells[size_t(c)].minimum, w.minimum);
            c++;
        }
    }
    std::vector<Column_Width> columns(cells.size());
    for (size_t c = 0; c < cells.size(); c++) columns[c] = column_of_cells(cells[c].natural, cells[c].minimum, pad);
    std::vector<int64_t> widths(columns.size());
    table_fit(columns, width, widths);
    // The table is one pixel taller than its rows together: two rows of 31 give 63. That pixel is
    // in no row's height.
    int64_t total = 1;
    const int64_t k = table_place(doc, table);
    const int64_t first_row = recording.cache && k >= 0 ? recording.cache->table_columns_at[size_t(k)].first_row : 0;
    for (size_t r = 0; r < rows.size(); r++) {
        int64_t h = 0, c = 0;
        for (const markdown::Row_Cell& cell : rows[r]) {
            const ui::Rich_Text rich =
                measure_rich(view, markdown::cell_id(doc, cell), ui::Text_Style::Body, cell.header, view->quote);
            // The second pass needs the fitted widths of all columns, so it cannot be merged with
            // the first. The padding comes off both sides before the text is wrapped, and the
            // tallest cell sets the row.
            h = std::max(h, text_height(view, rich, std::max<int64_t>(widths[size_t(c)] - 2 * pad, 0)));
            c++;
        }
        record_row(first_row + int64_t(r), h + 2 * pad);
        total += h + 2 * pad;
    }
    if (Cache* c = recording.cache) {
        if (k >= 0 && size_t(k) < c->table_columns_at.size()) {
            c->table_columns_at[size_t(k)] = {int32_t(c->table_columns.size()), int32_t(columns.size())};
            // Clamped before narrowing, so that a huge width stays huge instead of wrapping to a
            // negative one.
            const auto narrow = [](int64_t w) { return int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX)); };
            for (const Column_Width& w : columns) c->table_columns.push_back({narrow(w.natural), narrow(w.minimum)});
        }
    }
    return total;
}

}  // namespace

// Hidden children add neither height nor gap, and `previous` skips them, so the gap is the one
// between the two blocks that really meet on screen. With no shown child the height is 0.
int64_t children_height(View* view, int64_t block, int64_t width, bool tight) {
    int64_t total = 0, previous = -1;
    for (int64_t c = markdown::first_child(*view->doc, block); c >= 0; c = block_at(view, c).next) {
        if (!child_shown(view, block, c)) continue;
        if (previous >= 0) total += gap_before(view, previous, c, tight);
        total += block_height(view, c, width);
        previous = c;
    }
    return total;
}

// The central step of measuring: picks the rule for the block's kind, recurses through its
// children and records the result if a recording is running.
int64_t block_height(View* view, int64_t b, int64_t width) {
    const Block& block = block_at(view, b);
    int64_t h = 0;
    switch (block.kind) {
        case Block_Kind::Document: h = children_height(view, b, width, false); break;
        case Block_Kind::Heading:
        case Block_Kind::Paragraph: h = leaf_height(view, b, width); break;
        case Block_Kind::List: h = list_height(view, b, width); break;
        case Block_Kind::Quote: {
            // Text below the quote is measured as quoted, and the flag is put back afterwards so
            // that siblings of the quote are not; a quote inside a quote thus leaves it set for
            // its parent.
            const bool was = view->quote;
            view->quote = true;
            h = children_height(view, b, std::max<int64_t>(width - view->theme.quote_indent, 0), false);
            view->quote = was;
            break;
        }
        case Block_Kind::Code:
        case Block_Kind::Front_Matter:
            // Code is never wrapped, so the width plays no part: its lines times the line height,
            // plus the padding above and below.
            h = hard_lines(block_text(view, block)) * line_height_of(view, code_rich(view, b)) + 2 * view->theme.code_padding;
            break;
        case Block_Kind::Table: h = table_height(view, b, width); break;
        case Block_Kind::Rule: h = rule_height; break;
        case Block_Kind::Item:
        case Block_Kind::Table_Row:
        // These return at once instead of breaking, so that the record below does not overwrite a
        // height with 0.
        case Block_Kind::Table_Cell: return 0;  // measured through their parents
    }
    record(b, h);
    return h;
}

static int64_t measuring_width(const Theme& theme, int64_t width) {
    // With a measure of 660, panes of 900 and 800 both measure at 660, while one of 500 measures
    // at 500.
    return theme.measure > 0 && theme.measure < width ? theme.measure : width;
}

namespace {

// A top-level block's height before it is measured, from the source lines it spans: a code
// block's lines are its height exactly, other lines are taken for a body line each.
int64_t guessed_height(const View* view, int64_t b) {
    const Block& block = block_at(view, b);
    const int64_t lines = std::max<int64_t>(1, block.line_last - block.line_first + 1);
    switch (block.kind) {
        case Block_Kind::Code:
        case Block_Kind::Front_Matter:
            return std::max<int64_t>(1, lines - 2) * view->theme.code_line_height + 2 * view->theme.code_padding;
        case Block_Kind::Rule: return rule_height;
        default: return lines * view->theme.body_line_height;
    }
}

// The block indices a top-level block holds, itself included: its children follow it. Each
// table row inside counts as one too, as the block it stands for.
int64_t block_extent(const View* view, int64_t b) {
    // A block's descendants lie between it and its next sibling, so block 10 with the next at 25
    // holds 15 indices; the last block runs to the document's end.
    const int64_t next = block_at(view, b).next;
    const int64_t end = next >= 0 ? next : int64_t(view->doc->blocks.size());
    return end - b + rows_within(view, b, end);
}

}  // namespace

// Must run before heights_measure or heights_step, and again every frame, as it is what notices a
// change of width, theme or fonts. A new document with as many blocks looks the same to it, so
// cache_clear has to come first when the document changes.
void heights_ensure(View* view, Cache* cache, int64_t width) {
    const ui::Theme& t = view->ctx->theme;
    const bool fonts_same = std::equal(std::begin(t.font_size), std::end(t.font_size), cache->font_size) &&
                            std::equal(std::begin(t.text_fonts), std::end(t.text_fonts), cache->text_fonts,
                                       [](const ui::Text_Font& a, const ui::Text_Font& b) {
                                           return a.face == b.face && a.size == b.size;
                                       });
    // Heights depend on the width only up to the measure: a pane resized above it keeps them.
    const uint64_t generation = view->ctx->renderer ? view->ctx->renderer->fonts_generation : 0;
    if (cache->height_valid && cache->heights.size() == view->doc->blocks.size() && cache->height_theme == view->theme &&
        fonts_same && cache->fonts_generation == generation && measuring_width(view->theme, cache->height_width) == measuring_width(view->theme, width)) {
        // Heights survive, but the new width is noted, since later measurings start from it.
        cache->height_width = width;
        return;
    }
    const size_t n = view->doc->blocks.size();
    // Blocks inside a top-level block stay at 0 until that block is measured; only the top-level
    // ones get a guess below.
    cache->heights.assign(n, 0);
    cache->measured.assign(n, 0);
    cache->table_columns.clear();
    cache->table_columns_at.assign(view->doc->tables.size(), {});
    // Room for every table's columns at once: grown by doubling, the old and the new copy
    // would be held together.
    int64_t rows = 0, columns = 0;
    for (size_t k = 0; k < view->doc->tables.size(); k++) {
        // A running total: tables of 3 and 5 rows begin at 0 and 3, and `row_heights` gets 8
        // entries.
        cache->table_columns_at[k].first_row = int32_t(rows);
        rows += int64_t(markdown::table_rows(*view->doc, view->doc->tables[k].block).size());
        columns += view->doc->tables[k].columns;
    }
    cache->row_heights.assign(size_t(rows), 0);
    cache->table_columns.reserve(size_t(columns));
    cache->marker_widths.clear();
    cache->measurings++;
    // Placements hold starts computed from the old heights, so they fall together with them.
    cache->placement.valid = false;
    cache->child_placements.clear();
    cache->unmeasured = 0;
    // Block 0 is the document, so its first child is where the steps begin; an empty document
    // gives -1, and there is nothing to measure.
    cache->measure_next = markdown::first_child(*view->doc, 0);
    for (int64_t c = cache->measure_next; c >= 0; c = block_at(view, c).next) {
        cache->heights[size_t(c)] = int32_t(std::min<int64_t>(guessed_height(view, c), INT32_MAX));
        // Every top-level block is counted, hidden ones too, because heights_step measures them
        // without asking the filter.
        cache->unmeasured++;
    }
    cache->height_width = width;
    cache->height_theme = view->theme;
    std::copy(std::begin(t.font_size), std::end(t.font_size), cache->font_size);
    std::copy(std::begin(t.text_fonts), std::end(t.text_fonts), cache->text_fonts);
    cache->fonts_generation = generation;
    cache->height_valid = true;
}

int64_t heights_measure(View* view, Cache* cache, int64_t b) {
    // Asking again for a measured block costs nothing and reports no change, so the window's
    // blocks and the steps may overlap freely; this also keeps `unmeasured` from being lowered
    // twice for one block.
    if (!cache->height_valid || size_t(b) >= cache->measured.size() || cache->measured[size_t(b)]) return 0;
    const int64_t before = cache->heights[size_t(b)];
    const bool was_quote = view->quote;
    // A top-level block is in no quote, whatever the view was doing when it asked.
    view->quote = false;
    recording.cache = cache;
    block_height(view, b, measuring_width(view->theme, cache->height_width));
    // Reset at once, so that a later block_height at some other width cannot overwrite the kept
    // heights.
    recording.cache = nullptr;
    view->quote = was_quote;
    cache->measured[size_t(b)] = 1;
    cache->unmeasured--;
    cache->measurings++;
    // The difference from the guess, by which the caller can shift what lies below: guessed 50 and
    // measured 75 returns 25.
    return cache->heights[size_t(b)] - before;
}

void heights_step(View* view, Cache* cache, int64_t deadline_ns, std::vector<Height_Change>* changed) {
    if (!cache->height_valid) return;
    int64_t spent = 0;
    // A reference, so the place reached is kept in the cache and the next frame goes on from
    // there; -1 at the end stops all later steps.
    int64_t& c = cache->measure_next;
    // The clock is read once a block: a block of a few lines takes microseconds, and the
    // largest (a long list or table) is one block whatever the deadline.
    while (c >= 0 && (spent < measure_step_least || base::monotonic_ns() < deadline_ns)) {
        // Blocks already measured for the window are passed over and do not count towards the
        // least amount.
        if (!cache->measured[size_t(c)]) {
            // Blocks of 600 and 600 bring this to 1200, past the least of 1024, and from there on
            // only the deadline lets another block in.
            spent += block_extent(view, c);
            const int64_t delta = heights_measure(view, cache, c);
            if (changed) changed->push_back({c, delta});
        }
        c = block_at(view, c).next;
    }
}

}  // namespace markdown_view
