// markdown_view/view_internal.h: what measuring and building share - the block lookup, which
// children are shown, the gap rule, the styles of leaf blocks, list markers and the runs of
// a block's styled text.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "markdown_view/markdown_view.h"

namespace markdown_view {

// The block at index `b`; an index outside the document stops the program.
markdown::Block block_at(const View* view, int64_t b);

std::string_view block_text(const View* view, const markdown::Block& block);

// The text and spans of a leaf: a block, or a table cell by its markdown::cell_id; an id
// outside the document stops the program.
markdown::Leaf_Text leaf_of(const View* view, int64_t id);

// A child of the root only when the filter accepts it; front matter only when asked for.
bool child_shown(const View* view, int64_t parent, int64_t child);

// The gap above `child`, which follows the shown sibling `previous`.
int64_t gap_before(const View* view, int64_t previous, int64_t child, bool tight);

// The gap between two items of a list.
inline int64_t item_gap(const View* view, const markdown::Block& list) {
    return list.tight ? view->theme.tight_gap : view->theme.block_gap;
}

// The heights of the cache belong to this document and the current measuring.
bool heights_usable(const View* view);

// A table's place among the document's tables (markdown::Document::tables); -1 for a block
// that is no table.
int64_t table_place(const markdown::Document& doc, int64_t table);
// Where the table's rows' heights begin in Cache::row_heights; -1 before the heights are made.
int64_t table_first_row(const View* view, int64_t table);
// How many table rows the blocks [from, to) hold.
int64_t rows_within(const View* view, int64_t from, int64_t to);
// The table's columns as measured with the heights, in the frame arena; empty before it is
// measured.
std::span<const Column_Width> measured_columns(const View* view, int64_t table);

struct Leaf_Style {
    ui::Text_Style style = ui::Text_Style::Body;
    bool bold = false, low = false;
};
// A heading's or a paragraph's text style.
Leaf_Style leaf_style(const View* view, const markdown::Block& block);

// The marker column of a list: the theme's, or wider for an ordered list's widest "%d.".
int64_t list_marker_width(View* view, int64_t list);
// An item's marker column: at least 16 for a task item.
int64_t item_marker_column(const markdown::Block& item, int64_t marker_width);
inline int64_t item_depth(const markdown::Block& item) { return item.level < 1 ? 1 : item.level > 3 ? 3 : item.level; }

// The runs of a leaf's text (a block or a cell by its id) and the link entries they refer
// to, into the caller's vectors (emptied first).
void block_runs(View* view, int64_t b, bool bold, bool low, std::vector<ui::Rich_Span>* spans,
                std::vector<std::string_view>* links);

// A leaf block's rich text over the given runs and links, with the search marks.
ui::Rich_Text leaf_rich(View* view, int64_t b, ui::Text_Style style, std::span<const ui::Rich_Span> spans,
                        std::span<const std::string_view> links);

// A code block's or front matter's text: no spans but the search marks.
ui::Rich_Text code_rich(View* view, int64_t b);

constexpr int64_t task_marker_least = 16;

}  // namespace markdown_view
