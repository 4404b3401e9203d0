// markdown_view/elements.h: the element types of the Markdown view - a vertical stack (lists,
// quotes with their bar, an item's content), a fixed gap, a list item with its bullet,
// number or task box, a code box, a thematic break, a table grid and the document. They
// only place their children and draw markers, bars, rules, boxes and grid lines; text is
// drawn by rich labels, and links, selection and scrolling belong to the labels and scroll
// views inside them. None takes input. All live in the frame element arena.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "markdown/markdown.h"
#include "ui/element.h"
#include "ui/rich_text.h"

namespace markdown_view {

// A table column's widths over all its rows, cell padding included.
struct Column_Width {
    int64_t natural = 0, minimum = 0;
};

struct Md_Stack : ui::Element {
    int64_t measure = 0;  // widest content; 0 or less: no limit
    int64_t indent = 0;   // left indent of the content
    bool quote = false;   // draws a quote bar in the indent
};

struct Md_Space : ui::Element {
    int64_t height = 0;
};

struct Md_Item : ui::Element {
    std::string_view marker;  // "%d." of an ordered item that is no task, else empty
    int64_t marker_width = 0;
    int64_t gap = 0;          // after the marker column
    int64_t line_height = 0;  // of the item's first line; also its least height
    bool ordered = false;
    markdown::Task_State task = markdown::Task_State::None;
    int64_t depth = 1;  // 1..3: the bullet's shape
};

struct Md_Code_Box : ui::Element {
    int64_t padding = 0;
};

struct Md_Rule : ui::Element {};
constexpr int64_t rule_height = 9;

// The cells are the table's children in row order, `columns` to a row. A long table may be
// built in part: its children are then the rows first_row .. first_row + rows - 1 of
// row_total, with the measured heights of the rows left out above and below.
struct Md_Table : ui::Element {
    int64_t rows = 0, columns = 0, header_rows = 0;
    int64_t padding = 0;
    int64_t radius = 0;  // 0 or less: the theme's XS radius
    bool column_rules = false;
    std::span<int64_t> widths;   // per column, by table_measure
    std::span<int64_t> heights;  // per built row, by table_measure
    std::span<ui::Element*> cells;  // by table_cell
    // The columns measured over all rows (from the view's cache), else measured from the
    // cells' labels.
    std::span<const Column_Width> column_cache;
    int64_t first_row = 0, row_total = 0;  // row_total 0: every row is built
    int64_t above = 0, below = 0;          // heights of the rows not built
    // The width the table is fitted into: its scroll view's, set by that view's layout, so
    // that the table is laid out at the width it was measured at; 0: its own bounds.
    int64_t fit = 0;
    int64_t measured_width = -1;  // of the last table_measure in this frame
    int64_t measured_height = 0;
};

struct Md_Document : ui::Element {
    int64_t measure = 0;
    int64_t total = 0;               // height of the whole document
    std::span<int64_t> offsets;      // top of each child; absent until the virtual build
    bool has_offsets = false;
    int64_t measured_width = -1;     // the laid-out width the cached heights are for
};

Md_Stack* md_stack_make(ui::Element* parent, std::string_view key, int64_t indent, int64_t measure, bool quote);
Md_Space* md_space_make(ui::Element* parent, std::string_view key, int64_t height);
Md_Item* md_item_make(ui::Element* parent, std::string_view key);
Md_Code_Box* md_code_box_make(ui::Element* parent, std::string_view key, int64_t padding);
Md_Rule* md_rule_make(ui::Element* parent, std::string_view key);
Md_Table* md_table_make(ui::Element* parent, std::string_view key);
Md_Document* md_document_make(ui::Element* parent, std::string_view key, int64_t measure);

// Fills the table's widths and heights for width W; returns its height.
int64_t table_measure(Md_Table* table, int64_t width);
// The cell element of a built row and a column, or none.
ui::Element* table_cell(Md_Table* table, int64_t row, int64_t column);
// A column's natural and minimum width.
Column_Width column_widths(Md_Table* table, int64_t column);
// The widths of the columns at W, by the natural widths, the minimum widths or in between.
void table_fit(std::span<const Column_Width> columns, int64_t width, std::span<int64_t> out);
// A cell's natural and minimum width, without padding, from its unwrapped layout.
Column_Width cell_width(const ui::Rich_Layout& unwrapped, std::string_view text);
// A column's widths from the widest natural and minimum cell widths (no cells: zeros).
Column_Width column_of_cells(int64_t natural, int64_t minimum, int64_t padding);

// The layout of a table's scroll view: fits the table to the view's width first.
void table_scroll_layout(ui::Element* scroll);

}  // namespace markdown_view
