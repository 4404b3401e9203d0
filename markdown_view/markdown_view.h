// markdown_view/markdown_view.h: shows a parsed Markdown document as toolkit elements - the
// layout metrics, one showing of a document for one frame with its hooks and link outputs,
// the per-document cache of layouts and measured heights, measuring without elements, and
// the build, which makes elements only for the blocks that meet the visible window.
//
// The caller (a reader pane) keeps one Cache per shown document and, every frame:
//
//     markdown_view::View view;
//     view.ctx = ctx; view.doc = &doc; view.cache = &cache; view.layouts = &cache.layouts;
//     view.theme = theme; view.filter = ...; view.filter_stamp = ...; view.user = ...;
//     markdown_view::Md_Document* body = markdown_view::build_document(&view, panel, scroll);
//     if (view.link_activated) ... view.link_destination ...
//
// build_document measures the top-level blocks that meet the scroll view's visible window
// widened by two body lines, and others in document order for a bounded time (the rest keep
// heights guessed from their lines until a later frame measures them, and the view asks for
// frames until every block is measured; heights are kept until the width, the theme or the
// toolkit's fonts change), and then builds only what meets that window, on the first frame
// too, finding
// the top-level blocks by bisection over where they were placed (kept with the heights while
// View::filter_stamp stays); inside a long list, quote, item or table only the children
// that meet the window are built, with spacers of their measured height for the rest, and a
// block with many children finds them by bisection too. So a scroll frame costs no walk over
// the whole document. So a body of any length costs a bounded
// number of elements per frame, and the document element is always as tall as the whole
// text. Nesting is bounded by the parser (markdown::max_container_depth), so the recursion
// of measuring and building is bounded too.
//
// Links are never opened here: an activated link is reported through the View's outputs and
// what it does is the caller's decision.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "markdown/markdown.h"
#include "markdown_view/elements.h"
#include "ui/rich_label.h"
#include "ui/rich_text.h"
#include "ui/scroll.h"
#include "ui/theme.h"

namespace markdown_view {

// Layout metrics in logical pixels, filled by the caller; the view only reads them.
struct Theme {
    int64_t measure = 0;       // widest text column; 0 or less: no limit
    int64_t block_gap = 0;     // between two sibling blocks
    int64_t tight_gap = 0;     // between the items of a tight list and the blocks inside them
    int64_t heading_gap[6] = {};  // above a heading of level 1..6 that follows a shown block
    int64_t heading_after = 0;    // between a heading and a following block that is no heading
    ui::Text_Style h1_style = ui::Text_Style::Body, h2_style = ui::Text_Style::Body;  // others: Body
    int64_t body_line_height = 0;  // also an item's least height and the virtual margin's unit
    int64_t code_line_height = 0;  // code blocks and front matter
    float body_leading = 0, code_leading = 0;  // not read; a change invalidates the heights
    int64_t marker_width = 0;  // the marker column of list items
    int64_t marker_gap = 0;    // between the marker column and the item's content
    int64_t quote_indent = 0;  // left indent of a quote's content, the bar drawn in it
    int64_t code_padding = 0;  // inside a code box, every side
    int64_t table_cell_padding = 0;
    int64_t table_radius = 0;  // 0 or less: the toolkit theme's XS radius
    bool table_column_rules = false;
    bool show_front_matter = false;  // a Front_Matter block as a code box; hidden otherwise

    bool operator==(const Theme&) const = default;
};

// The metrics of the program's readers (the preview, the reference pane, the board's task
// dialog): a 660-pixel column, h1 and h2 in the Heading style, 25-pixel body lines and code
// lines 1.4 times the toolkit theme's Code size.
Theme theme_default(const ui::Context* ctx);

// Asked for every top-level block; a block it rejects is neither measured into the
// document nor built.
using Filter = bool (*)(const markdown::Document* doc, int64_t block, void* user);
// Asked for every code span outside a link; true turns the span into a link to
// *destination, which must live through the frame.
using Code_Link = bool (*)(std::string_view text, void* user, std::string_view* destination);
// The search matches of a block's text (ui::Rich_Match): `data` is the document and `key`
// the block index, or for a table cell its markdown::cell_id.
using Marks = ui::Rich_Match;

struct Cache;

// One showing of one document for one frame.
struct View {
    ui::Context* ctx = nullptr;  // its frame element arena holds the view's per-frame memory
    const markdown::Document* doc = nullptr;
    ui::Rich_Layout_Cache* layouts = nullptr;  // the cache's `layouts`
    Cache* cache = nullptr;
    Theme theme;
    Filter filter = nullptr;
    // Names the filter's answers: while it stays the same (and is not 0), which top-level
    // blocks are shown and where they start are kept in the cache with the heights, so that a
    // frame finds the visible blocks by binary search instead of asking the filter about every
    // block. 0 with a filter: it is asked about every block every frame.
    uint64_t filter_stamp = 0;
    Code_Link code_link = nullptr;
    Marks marks = nullptr;
    void* user = nullptr;  // handed to filter, code_link and marks
    bool quote = false;    // inside a block quote: text in the theme's low ink
    // Outputs, zero before the build: the first link activated in this frame.
    bool link_activated = false;
    std::string_view link_destination;  // valid through the frame
    std::string_view link_title;        // empty for a code-span link
    int64_t link_block = 0;             // the block, or for a table cell its markdown::cell_id

    // Set by the virtual build while it builds a block: the part of the block, relative to
    // its top, that must get elements. Callers leave it alone.
    struct Window {
        bool on = false;
        int64_t top = 0, bottom = 0;
    } window;
};

// Per shown document: its rich-text layouts and the measured heights.
struct Cache {
    ui::Rich_Layout_Cache layouts;
    // One entry per block index, valid with height_valid: every block's height at the width
    // it was measured for (an item's with its marker column); a table row's, with its padding,
    // is in `row_heights`.
    // 32-bit, as a long document is mostly blocks: the tallest block of the longest text a
    // reader shows (a code block of 16 MiB of empty lines) is well within it, and a taller
    // one is kept as INT32_MAX.
    std::vector<int32_t> heights;
    int64_t height_width = 0;  // the document element's laid-out width they belong to
    Theme height_theme;
    float font_size[ui::spacing_size_count] = {};
    ui::Text_Font text_fonts[ui::text_style_count] = {};
    uint64_t fonts_generation = 0;  // the renderer's fonts (its fallbacks) the heights were measured with
    bool height_valid = false;
    // Measured with the heights, so that a long table or list is not measured again every
    // frame: each table's columns, the measured tables' one after another, found by the
    // table's place among the document's tables (markdown::Document::tables; count 0: not
    // measured), and each ordered list's marker width by block index.
    // A table's rows are no blocks (markdown::table_rows): their heights are `row_heights`,
    // every table's rows one table after another, the table's from `first_row` on.
    struct Columns_At {
        int32_t first = 0, count = 0;
        int32_t first_row = 0;
    };
    // A column's widths, 32-bit: a long document of small tables keeps a pair for each column.
    struct Kept_Column {
        int32_t natural = 0, minimum = 0;
    };
    std::vector<Kept_Column> table_columns;
    std::vector<Columns_At> table_columns_at;
    std::vector<int32_t> row_heights;
    std::unordered_map<int64_t, int64_t> marker_widths;
    // Bumped whenever a height is measured or guessed anew, or the heights are emptied.
    uint64_t measurings = 0;
    // Top-level blocks are measured in steps: those that meet the window at once, the rest
    // in document order over the next frames, for a bounded time a frame. Until
    // measured, a top-level block's height is guessed from its lines. By block index, 1 for
    // a measured top-level block; `measure_next` is where the next step starts (-1: every
    // block measured), `unmeasured` how many are left.
    std::vector<bool> measured;  // a bit a block
    int64_t measure_next = -1;
    int64_t unmeasured = 0;
    // A block's shown children in order, where each starts (relative to the block's top, by
    // the gap rule), and the height of them all. A child ends at its start plus its measured
    // height (placed_end), which `heights` or `row_heights` keeps: a placement holds no copy.
    struct Placement {
        std::vector<int32_t> blocks;  // block indices, 32-bit as in the document; none for a table's rows
        std::vector<int64_t> starts;
        // The gap above each child as the gap rule gave it, when below `gap_asked`; else the
        // rule is asked again. A byte a child: placing again after a measuring reads no block.
        std::vector<uint8_t> gaps;
        int64_t total = 0;
        int32_t first_row = -1;  // a table's rows: where their heights begin in `row_heights`; -1: blocks'
        bool ordered = true;  // starts and ends never decrease: the window is found by bisection
        uint64_t measuring = 0;
        Filter filter = nullptr;
        uint64_t filter_stamp = 0;
        bool valid = false;
    };
    // The top-level blocks', kept while the heights and the filter's answers stay the same
    // (see View::filter_stamp); and those of the blocks with many children (a long list), by
    // block index, kept with the heights (a long table's are its rows').
    Placement placement;
    std::unordered_map<int64_t, Placement> child_placements;
    bool initialised = false;
};

// The measured height of row `row` of the table at block `table` (markdown::table_rows); 0
// before the heights are made.
int64_t table_row_height(const Cache* cache, const markdown::Document& doc, int64_t table, int64_t row);

constexpr uint8_t gap_asked = 255;

// The measured height of the placement's child k: its block's, or its row's.
inline int64_t placed_height(const Cache& c, const Cache::Placement& p, size_t k) {
    return p.first_row >= 0 ? c.row_heights[size_t(p.first_row) + k] : c.heights[size_t(p.blocks[k])];
}
// Where the placement's child k ends, relative to the block's top.
inline int64_t placed_end(const Cache& c, const Cache::Placement& p, size_t k) { return p.starts[k] + placed_height(c, p, k); }

// Prepares a cache for first use (4096 layouts at most); nothing when already prepared.
void cache_init(Cache* cache);
// Empties a prepared cache when its document is dropped: no layouts, no heights; the
// storage is kept.
void cache_clear(Cache* cache);
// Frees everything and zeroes the cache; nothing when it was never prepared.
void cache_destroy(Cache* cache);

// ---- measuring, without elements ----

// The height the block's elements take at `width`.
int64_t block_height(View* view, int64_t block, int64_t width);
// The block's shown children stacked with their gaps at `width`.
int64_t children_height(View* view, int64_t block, int64_t width, bool tight);
// Makes cache->heights usable for the document element's laid-out width: measured heights
// while the width, the theme and the fonts stay, else every top-level block's guessed height,
// to be measured by heights_measure and heights_step.
void heights_ensure(View* view, Cache* cache, int64_t width);
// Measures top-level block `block` now, when it is not yet; returns how much its height
// changed.
int64_t heights_measure(View* view, Cache* cache, int64_t block);
// Measures the next unmeasured top-level blocks in document order: at least one, and blocks
// of `measure_step_least` block indices in all with what they hold, and then more until
// `deadline_ns` (base::monotonic_ns) has passed; `changed` receives each measured block with
// how much its height changed. A frame's step is given `measure_step_ns`, so that the frames
// that measure a long document stay within their time, while a document of up to
// `measure_step_least` blocks is always measured whole in one step, however slow the machine.
constexpr int64_t measure_step_ns = 4'000'000;
constexpr int64_t measure_step_least = 1024;
struct Height_Change {
    int64_t block = 0, delta = 0;
};
void heights_step(View* view, Cache* cache, int64_t deadline_ns, std::vector<Height_Change>* changed);
// Whether every top-level block is measured.
inline bool heights_complete(const Cache* cache) { return cache->height_valid && cache->unmeasured == 0; }

// ---- building ----

// The document element (key "markdown", H_Fill, inspect name "Markdown document") under
// `parent`, measured and built for the visible window of `scroll`: see the file comment.
// Without a scroll view every block is built (a picture of the whole document).
Md_Document* build_document(View* view, ui::Element* parent, ui::Scroll_View* scroll);
// The elements of the top-level blocks that meet the scroll view's visible window widened
// by two body lines, placed by the cached heights (heights_ensure first); fills the
// document element's total and offsets.
void build_virtual(View* view, Md_Document* document, ui::Scroll_View* scroll);
// Where the first shown top-level block holding a search mark (the `marks` hook) starts,
// relative to the document element's top, after build_document; -1 without marks or a
// match. A match may lie in a block the virtual build did not make, so a reader that
// reveals the first match scrolls here first and finds the marked label once it is built.
int64_t first_mark_top(View* view, const Md_Document* document);
// The shown children of a block under `parent`, with gap elements between them.
void build_children(View* view, ui::Element* parent, int64_t block, bool tight);
// One block under `parent`; `tight` is that of the list the block sits in.
void build_block(View* view, ui::Element* parent, int64_t block, bool tight);
// The styled text of a leaf (a heading, a paragraph, or a table cell by its
// markdown::cell_id), in the frame arena.
ui::Rich_Text rich_for(View* view, int64_t block, ui::Text_Style style, bool bold, bool low);
// Takes this frame's activations of the label's links and records the first in the view.
void rich_link_title(View* view, ui::Rich_Label* label, int64_t block);

}  // namespace markdown_view
