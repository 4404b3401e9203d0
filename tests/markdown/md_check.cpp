// tests/markdown/md_check.cpp: the invariant checker: a tree whose parents come before their
// children and whose sibling chains end at last_child, text and span ranges that tile their
// arrays, line ranges within the source, and the shape each block kind promises.
#include "tests/markdown/md_check.h"

#include "tests/markdown/md_cells.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace md_test {

namespace {

using markdown::Block;
using markdown::Block_Kind;

// A last line without a line feed still counts, and a final line feed opens no further line:
// "a\nb" and "a\nb\n" both give 2. The empty source has to return first, since back() needs a
// character to read.
int64_t count_lines(std::string_view source) {
    if (source.empty()) return 0;
    int64_t lines = std::count(source.begin(), source.end(), '\n');
    return source.back() == '\n' ? lines : lines + 1;
}

// Table and Table_Row are left out although they have children too, so the checks on parents and
// on leaves name those two kinds beside this test.
bool is_container(Block_Kind k) {
    return k == Block_Kind::Document || k == Block_Kind::List || k == Block_Kind::Item ||
           k == Block_Kind::Quote;
}

// These kinds alone may own spans. Table_Cell matters here because the main check runs on the copy
// in which cells have become blocks.
bool has_inline_text(Block_Kind k) {
    return k == Block_Kind::Heading || k == Block_Kind::Paragraph || k == Block_Kind::Table_Cell;
}

bool has_literal_text(Block_Kind k) { return k == Block_Kind::Code || k == Block_Kind::Front_Matter; }

// The message is cut to fit the buffer if it is too long; snprintf ends it with a null either way.
std::string at(int64_t i, const char* what) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "block %lld: %s", static_cast<long long>(i), what);
    return buf;
}

// The rows and cells beside the blocks: one entry per table, in block order, and no Table_Row
// or Table_Cell block. A table's rows are the lines from its delimiter row's to its last, and
// each keeps from one cell to `columns`, the header row all of them, one row's after
// another's; a table whose rows are all full has no row starts. The tables' kept cells fill
// the cell array, and their names count every row as full.
std::string check_cells(const markdown::Document& doc) {
    const markdown::Block_Store& blocks = doc.blocks;
    const int64_t n = int64_t(blocks.size());
    // Running totals over the tables: cells named with each row counted at full width, cells
    // really kept, row starts used, and tables met. Each table must begin exactly where these
    // stand, which is how gaps and overlaps between tables show up.
    int64_t named = 0, kept = 0, starts = 0, tables = 0;
    for (int64_t i = 0; i < n; i++) {
        const Block& b = blocks[size_t(i)];
        if (b.kind == Block_Kind::Table_Cell) return at(i, "a table cell kept as a block");
        if (b.kind == Block_Kind::Table_Row) return at(i, "a table row kept as a block");
        if (b.kind != Block_Kind::Table) continue;
        if (tables >= int64_t(doc.tables.size())) return at(i, "a table without its cells");
        const markdown::Table_Cells& t = doc.tables[size_t(tables++)];
        // The sign of cells_at picks the layout. From 0 up it is the index of the table's first
        // cell and the rows are all full; below 0 it encodes an index into row_starts as -1 -
        // index, so -1 means entry 0 and -4 means entry 3.
        const bool full = t.cells_at >= 0;
        // first_cell counts names, not kept cells: after one table of 2 rows and 3 columns the
        // next must have first_cell 6, even if the second row kept only 2 cells and the cell array
        // stands at 5.
        if (t.block != i || t.first_cell != named || t.columns < 1 || (full ? t.cells_at != kept : -1 - t.cells_at != starts))
            return at(i, "the table's cells out of order");
        if (markdown::first_child(doc, i) != -1) return at(i, "a table with child blocks");
        const markdown::Table_Rows rows = markdown::table_rows(doc, i);
        if (rows.empty()) return at(i, "a table without a header row");
        // Where the table's kept cells end: the next table's first, or the array's end.
        int64_t end = int64_t(doc.cells.size());
        // `tables` has already moved past this table, so it indexes the next one. If that table's
        // row start lies outside the array, end becomes -1, which no count of kept cells can
        // match, so the check fails instead of reading out of range.
        if (size_t(tables) < doc.tables.size()) {
            const markdown::Table_Cells& next = doc.tables[size_t(tables)];
            end = next.cells_at >= 0 ? next.cells_at
                  : size_t(-1 - next.cells_at) < doc.row_starts.size() ? doc.row_starts[size_t(-1 - next.cells_at)]
                                                                       : -1;
        }
        int64_t short_rows = 0, spans_at = rows[0][0].span_start;
        for (size_t r = 0; r < rows.size(); r++) {
            int64_t row_kept = t.columns;
            if (!full) {
                if (size_t(starts) >= doc.row_starts.size() || doc.row_starts[size_t(starts)] != kept)
                    return at(i, "a row's cells do not follow the row's before it");
                // The next row start may belong to a later table with full tables between, so it
                // is clipped to this table's end. With 3 columns, starts 0 and 3 and end 5, the
                // header keeps 3 cells and the second row 5 - 3 = 2.
                const int64_t next_start = size_t(starts) + 1 < doc.row_starts.size() ? doc.row_starts[size_t(starts) + 1] : end;
                row_kept = std::min(next_start, end) - kept;
                // The width worked out from the raw arrays must agree with what table_rows
                // reports, so the reader is checked along with the data.
                if (row_kept != int64_t(rows[r].kept)) return at(i, "a row's kept cells read otherwise");
                starts++;
            }
            if (row_kept < 1 || row_kept > t.columns || (r == 0 && row_kept != t.columns))
                return at(i, "a row keeps no cell, more than its columns, or a short header");
            // Each cell's spans, as its row reads them, follow the cell's before it and lie in
            // its text.
            for (const markdown::Row_Cell& cell : rows[r]) {
                // spans_at carries on from one row to the next, so the cells of the whole table
                // share one unbroken run of spans.
                if (cell.span_start != spans_at || cell.span_end < cell.span_start) return at(i, "a cell's spans out of order");
                spans_at = cell.span_end;
                // Span offsets count from the start of the cell's text, so they are compared with
                // its length and not with text_end.
                const int64_t length = cell.text_end - cell.text_start;
                for (int64_t k = cell.span_start; k < cell.span_end; k++)
                    if (size_t(k) >= doc.spans.size() || doc.spans[size_t(k)].end > length)
                        return at(i, "a cell's span outside its text");
            }
            short_rows += row_kept < t.columns;
            kept += row_kept;
            // A short row still takes a full row of names, so `named` grows by the column count
            // while `kept` grows by the cells stored.
            named += t.columns;
        }
        if (kept != end) return at(i, "the table's rows do not hold its kept cells");
        // Row starts are present exactly when at least one row is short; a table with only full
        // rows must use the plain cell index.
        if (!full != (short_rows > 0)) return at(i, "row starts kept for a table without a short row");
    }
    // The loop proved that each table block has its entry in order. These totals catch what is
    // left over at the end of the arrays.
    if (tables != int64_t(doc.tables.size())) return "cells of a block that is no table";
    if (kept != int64_t(doc.cells.size())) return "the tables' cells do not fill the cell array";
    if (starts != int64_t(doc.row_starts.size())) return "row starts of rows that are no table's";
    // Cell names are numbered after the blocks: 10 blocks and one table of 2 rows by 3 columns put
    // the end at 16.
    if (markdown::cell_ids_end(doc) != n + named) return "the cells' names do not end after every row's columns";
    return {};
}

}  // namespace

// Returns an empty string when all the rules hold, otherwise a message for the first one broken.
// Later checks index arrays with values that earlier ones have bounded, so their order matters.
std::string check_document(const markdown::Document& compact, std::string_view source) {
    // This comes before the expansion because afterwards the compact layout can no longer be
    // checked: the copy has no cells or tables. Block numbers in messages from here on are the
    // copy's: a table at block 4 with 2 rows of 3 cells takes blocks 5 to 12, so the block after
    // it is 13.
    if (std::string broken = check_cells(compact); !broken.empty()) return broken;
    // The rest holds of the document with its cells read as the blocks they stand for.
    const markdown::Document doc = cell_blocks(compact);
    const markdown::Block_Store& blocks = doc.blocks;
    int64_t n = int64_t(blocks.size());
    int64_t lines = count_lines(source);
    // The pointer is compared, not the bytes, so a document that refers to another buffer with
    // equal text fails.
    if (compact.source.data() != source.data() || doc.source.size() != source.size())
        return "the document does not refer to its source";
    if (n == 0) return "no root block";
    const Block& root = blocks[0];
    if (root.kind != Block_Kind::Document || root.parent != -1 || root.next != -1 || root.tight)
        return at(0, "the root is not a Document block with no parent, no sibling, not tight");
    if (root.line_first != 1 || root.line_last != lines) return at(0, "root line range");
    if (root.text_start != root.text_end || root.span_start != markdown::span_end(doc, 0))
        return at(0, "the root holds text or spans");

    // The numbers kept beside the blocks: by block index, each on a numbered list or item.
    for (size_t k = 0; k < doc.numbers.size(); k++) {
        const markdown::Block_Number& e = doc.numbers[k];
        // Strictly rising indexes also rule out two numbers for one block, and the root can have
        // none.
        if (e.block <= 0 || e.block >= n || (k > 0 && doc.numbers[k - 1].block >= e.block))
            return "numbers out of block order";
        const Block& b = blocks[size_t(e.block)];
        // A number of 0 is never stored: a list that starts at 0 has no entry for itself or its
        // first item.
        if ((b.kind != Block_Kind::List && b.kind != Block_Kind::Item) || !b.ordered || e.number == 0)
            return at(e.block, "a number on a block that is no numbered list or item");
    }

    int64_t text_size = int64_t(doc.text.size());
    int64_t span_count = int64_t(doc.spans.size());
    // The spans' links beside them: one for each span flagged Link, and a count of those
    // before every spans_per_rank spans.
    {
        constexpr size_t per = markdown::spans_per_rank;
        // The division rounds up: no spans need no counts, and per + 1 spans need two.
        if (doc.span_link_ranks.size() != (doc.spans.size() + per - 1) / per) return "span link counts";
        size_t before = 0;
        for (size_t k = 0; k < doc.spans.size(); k++) {
            // The count is compared before this span's own flag is added, so it covers only the
            // spans ahead of the group.
            if (k % per == 0 && doc.span_link_ranks[k / per] != before) return "span link count";
            before += (doc.spans[k].flags & markdown::flag_bit(markdown::Inline_Flag::Link)) != 0;
        }
        if (before != doc.span_links.size()) return "span links";
    }
    std::vector<int64_t> reached(size_t(n), 0);
    std::vector<int64_t> depth(size_t(n), 0);  // containers (quotes, lists, items) above and at
    std::vector<std::pair<int64_t, int64_t>> texts, span_ranges;

    for (int64_t i = 0; i < n; i++) {
        const Block& b = blocks[size_t(i)];
        const int64_t span_end = markdown::span_end(doc, i), first_child = markdown::first_child(doc, i);
        if (i > 0) {
            // With parents strictly earlier, depth[b.parent] is already filled in when it is read,
            // and a walk up through the parents must end at the root.
            if (b.parent < 0 || b.parent >= i) return at(i, "parent does not come before it");
            if (!is_container(blocks[size_t(b.parent)].kind) &&
                blocks[size_t(b.parent)].kind != Block_Kind::Table &&
                blocks[size_t(b.parent)].kind != Block_Kind::Table_Row)
                return at(i, "parent cannot have children");
        }
        // The same two offsets index the source or the document's own text, depending on
        // in_source, so the limit changes with the flag.
        if (b.text_start < 0 || b.text_start > b.text_end ||
            b.text_end > (b.in_source ? int64_t(doc.source.size()) : text_size))
            return at(i, "text range outside the text");
        if (b.in_source && b.text_start == b.text_end) return at(i, "an empty text in the source");
        // A soft break shows as a space, so inline text with a line feed is never the source's.
        if (b.in_source && has_inline_text(b.kind) &&
            markdown::block_text(doc, b).find('\n') != std::string_view::npos)
            return at(i, "inline text in the source holds a line feed");
        if (b.span_start < 0 || b.span_start > span_end || span_end > span_count)
            return at(i, "span range outside the spans");
        if (i > 0 && (b.line_first < 1 || b.line_first > b.line_last || b.line_last > lines))
            return at(i, "line range");
        // The Document is left out so that the root has depth 0. A list item inside a list inside
        // a quote has depth 3, and a paragraph in that item keeps 3.
        bool container_kind = b.kind == Block_Kind::Quote || b.kind == Block_Kind::List ||
                              b.kind == Block_Kind::Item;
        if (i > 0) depth[size_t(i)] = depth[size_t(b.parent)] + (container_kind ? 1 : 0);
        if (depth[size_t(i)] > markdown::max_container_depth) return at(i, "nested too deep");
        if (i > 0 && b.line_first < blocks[size_t(b.parent)].line_first)
            return at(i, "starts before its parent");

        // Children: a chain from first_child through next to last_child, in index order.
        int64_t last = -1;
        int64_t children = 0;
        for (int64_t c = first_child; c != -1; c = blocks[size_t(c)].next) {
            // The bounds are tested before c is used as an index. Together with the rising order
            // below, this means the chain cannot go round in a loop.
            if (c <= i || c >= n) return at(i, "child index out of order");
            if (c <= last) return at(i, "siblings out of order");
            if (blocks[size_t(c)].parent != i) return at(c, "child's parent is not its parent");
            // The old value is tested and then raised, so the first visit passes and a second is
            // reported.
            if (reached[size_t(c)]++) return at(c, "reached twice");
            last = c;
            children++;
            if (children > n) return at(i, "sibling chain loops");
        }
        if (last != markdown::last_child(doc, int64_t(i))) return at(i, "sibling chain does not end at last_child");
        if (last != -1 && b.line_last < blocks[size_t(last)].line_last)
            return at(i, "ends before its last child");

        // Code and front matter may hold text but no spans; kinds outside both groups must hold
        // neither.
        if (!has_inline_text(b.kind) && b.span_start != span_end) return at(i, "spans on a block without inline text");
        if (!has_inline_text(b.kind) && !has_literal_text(b.kind) && b.text_start != b.text_end)
            return at(i, "text on a block that holds none");
        if (!is_container(b.kind) && b.kind != Block_Kind::Table && b.kind != Block_Kind::Table_Row &&
            first_child != -1)
            return at(i, "a leaf with children");
        // `tight` can be false only on a list or on the root, where it must be false, as checked
        // above.
        if (b.kind != Block_Kind::List && i > 0 && !b.tight) return at(i, "not tight but not a list");
        if (b.kind == Block_Kind::Heading && (b.level < 1 || b.level > 6)) return at(i, "heading level");
        if (b.kind != Block_Kind::Code && !markdown::code_info(doc, int64_t(i)).empty())
            return at(i, "info on a block that is not code");
        if (b.kind == Block_Kind::Front_Matter && (b.parent != 0 || markdown::first_child(doc, 0) != i))
            return at(i, "front matter is not the root's first child");
        // Text that lies in the source takes no bytes of doc.text, so it stays out of the tiling,
        // while spans are gathered wherever the text lies. Empty ranges are skipped, as they cover
        // nothing.
        if (b.text_start < b.text_end && !b.in_source) texts.push_back({b.text_start, b.text_end});
        if (b.span_start < span_end) span_ranges.push_back({b.span_start, span_end});

        if (b.kind == Block_Kind::List || b.kind == Block_Kind::Item) {
            int64_t lists = 0;
            // The walk starts at the parent, so a list does not count itself but an item counts
            // its own list. An outer list and its items have level 1; a list nested in one of
            // those items, and its items, have level 2.
            for (int64_t a = b.parent; a != -1; a = blocks[size_t(a)].parent)
                lists += blocks[size_t(a)].kind == Block_Kind::List;
            if (b.kind == Block_Kind::List && b.level != lists + 1) return at(i, "list level");
            if (b.kind == Block_Kind::Item && b.level != lists) return at(i, "item level");
        }
        if (b.kind == Block_Kind::List) {
            int64_t position = 0;
            for (int64_t c = first_child; c != -1; c = blocks[size_t(c)].next, position++) {
                const Block& item = blocks[size_t(c)];
                if (item.kind != Block_Kind::Item) return at(c, "a list child that is not an item");
                if (item.ordered != b.ordered || item.bullet != b.bullet) return at(c, "item marker differs from its list");
                // Items count up by one from the list's own number: a list numbered 3 has items 3,
                // 4 and 5. In a bullet list the number must read as 0.
                if (markdown::block_number(doc, c) !=
                    (b.ordered ? markdown::block_number(doc, int64_t(i)) + position : 0))
                    return at(c, "item number");
            }
            if (first_child == -1) return at(i, "empty list");
        }
        if (b.kind == Block_Kind::Table) {
            // The first row sets the width for the rest. A row that keeps fewer cells in the
            // compact form must still read at full width here.
            int64_t columns = -1;
            bool first = true;
            for (int64_t r = first_child; r != -1; r = blocks[size_t(r)].next) {
                const Block& row = blocks[size_t(r)];
                // The header flag must be set on the first row and on no other.
                if (row.kind != Block_Kind::Table_Row || row.header != first) return at(r, "table row");
                int64_t cells = 0;
                for (int64_t c = markdown::first_child(doc, r); c != -1; c = blocks[size_t(c)].next, cells++)
                    if (blocks[size_t(c)].kind != Block_Kind::Table_Cell || blocks[size_t(c)].header != row.header)
                        return at(c, "table cell");
                if (columns == -1) columns = cells;
                if (cells != columns || cells == 0) return at(r, "row width differs from the table's");
                first = false;
            }
            if (first_child == -1) return at(i, "table without a header row");
        }

        for (int64_t k = b.span_start; k < span_end; k++) {
            const markdown::Span& s = doc.spans[size_t(k)];
            // Offsets are relative to the block's text: for text from 10 to 25, a span may end at
            // 15 at most. Empty spans are refused.
            if (s.start < 0 || s.start >= s.end || s.end > b.text_end - b.text_start)
                return at(i, "span outside its block's text");
            // Spans may touch but not overlap: after a span from 0 to 4, the next may start at 4
            // but not at 3.
            if (k > b.span_start && s.start < doc.spans[size_t(k - 1)].end) return at(i, "spans overlap");
            // At least one flag is needed, and only the low six bits may be used.
            if (s.flags == 0 || s.flags >= 64) return at(i, "span flags");
            const int64_t link = markdown::span_link(doc, size_t(k));
            // 0 means no link and other values count from 1, so the size of `links` is itself a
            // valid value.
            if (link < 0 || link > int64_t(doc.links.size())) return at(i, "span link index");
            bool link_flag = s.flags & markdown::flag_bit(markdown::Inline_Flag::Link);
            if (link_flag != (link != 0)) return at(i, "span link flag and index disagree");
            // An image must carry the Link flag too, while a link need not be an image.
            if ((s.flags & markdown::flag_bit(markdown::Inline_Flag::Image)) && !link_flag)
                return at(i, "image span without link");
        }
    }
    // The root is skipped because it is nobody's child. Any other block must have been met in its
    // parent's sibling chain, so one left out of the chain is found here even if its own fields
    // are sound.
    for (int64_t i = 1; i < n; i++)
        if (!reached[size_t(i)]) return at(i, "not reached from the root");

    // Every byte of the text and every span belongs to exactly one block.
    for (auto* ranges : {&texts, &span_ranges}) {
        // Once sorted, each range must start where the last one ended. 0-5 and 5-9 pass; 0-5 and
        // 6-9 leave a gap, and 0-5 and 4-9 overlap, and both fail the same test.
        std::sort(ranges->begin(), ranges->end());
        int64_t end = 0;
        for (auto [a, b] : *ranges) {
            if (a != end) return "block ranges do not tile the text or the spans";
            end = b;
        }
        // This catches bytes or spans after the last range. With no ranges at all, end stays 0 and
        // the array must be empty.
        if (end != (ranges == &texts ? text_size : span_count))
            return "block ranges do not cover the text or the spans";
    }
    return {};
}

}  // namespace md_test
