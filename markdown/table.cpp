// markdown/table.cpp: GitHub-style tables: splitting rows into cells, reading the delimiter
// row, turning the header paragraph into a Table and adding its rows. A row is split as it is
// read, cell after cell, so that no array holds a wide row's cells before they are kept.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "markdown/markdown_internal.h"

namespace markdown {

Row_Split row_split(std::string_view line) {
    std::string_view s = trim(line);
    if (!s.empty() && s.front() == '|') s.remove_prefix(1);
    if (!s.empty() && s.back() == '|' && (s.size() == 1 || s[s.size() - 2] != '\\'))
        s.remove_suffix(1);
    return {s};
}

bool next_cell(Row_Split* split, std::string_view* cell) {
    if (split->done) return false;
    split->backslash = false;
    const std::string_view s = split->rest;
    const size_t n = s.size();
    size_t code_run = 0;  // length of the backtick run that opened a code span, 0 for none
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i bar = _mm_set1_epi8('|'), tick = _mm_set1_epi8('`'), backslash = _mm_set1_epi8('\\');
#endif
    while (i < n) {
#if defined(__SSE2__)
        // Bytes that are none of the three are passed sixteen at a time: a cell is mostly them.
        if (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            const unsigned hits = unsigned(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, bar), _mm_cmpeq_epi8(v, tick)), _mm_cmpeq_epi8(v, backslash))));
            if (!hits) {
                i += 16;
                continue;
            }
            i += unsigned(__builtin_ctz(hits));
        }
#endif
        char c = s[i];
        if (c == '\\' && i + 1 < n) {
            split->backslash = true;
            i += 2;
        } else if (c == '`') {
            size_t r = i;
            while (r < n && s[r] == '`') r++;
            size_t run = r - i;
            if (code_run == 0) code_run = run;
            else if (code_run == run) code_run = 0;
            i = r;
        } else if (c == '|' && code_run == 0) {
            *cell = s.substr(0, i);
            split->rest = s.substr(i + 1);
            return true;
        } else {
            i++;
        }
    }
    *cell = s;
    split->done = true;
    return true;
}

int64_t count_cells(std::string_view line, int64_t limit) {
    Row_Split split = row_split(line);
    std::string_view cell;
    int64_t n = 0;
    while (n < limit && next_cell(&split, &cell)) n++;
    return n;
}

bool delimiter_row(std::string_view line, Work_Array<Table_Align>* aligns) {
    aligns->clear();
    Row_Split split = row_split(line);
    std::string_view raw;
    while (next_cell(&split, &raw)) {
        std::string_view cell = trim(raw);
        if (cell.empty()) return false;
        bool left = cell.front() == ':';
        bool right = cell.back() == ':';
        size_t colons = size_t(left) + size_t(right);
        if (cell.size() <= colons) return false;
        for (size_t k = left ? 1 : 0; k < cell.size() - (right ? 1 : 0); k++)
            if (cell[k] != '-') return false;
        aligns->push_back(left && right ? Table_Align::Center
                          : left        ? Table_Align::Left
                          : right       ? Table_Align::Right
                                        : Table_Align::None);
    }
    if (aligns->size() == 1 && line.find('|') == std::string_view::npos) return false;
    return true;
}

void start_table(Block_Parser* parser, std::string_view header) {
    Open_Block paragraph = parser->stack.back();
    parser->stack.pop_back();
    leaf_lines_clear(parser);
    Block& table = parser->doc->blocks.records_to_write()[size_t(paragraph.record)];
    table.kind = Block_Kind::Table;
    table.line_last = parser->line;

    Open_Block entry;
    entry.block = paragraph.block;
    entry.record = paragraph.record;
    entry.kind = Block_Kind::Table;
    entry.columns = int32_t(parser->aligns.size());
    parser->stack.push_back(entry);
    add_row(parser, true, header);
}

int64_t add_row(Block_Parser* parser, bool header, std::string_view line) {
    const Open_Block& table = parser->stack.back();
    MD_ASSERT(table.kind == Block_Kind::Table);
    Document* doc = parser->doc;
    const int64_t columns = table.columns;
    if (header) {
        // The table's cells are named after every earlier table's, all rows counted full.
        Table_Cells t;
        t.block = int32_t(table.block);
        if (!doc->tables.empty()) {
            const Table_Cells& last = doc->tables.back();
            t.first_cell = int32_t(last.first_cell + table_row_count(*doc, last) * last.columns);
        }
        t.columns = int32_t(columns);
        t.cells_at = int32_t(doc->cells.size());
        doc->tables.push_back(t);
    }
    // A row is no block: its line and its cells are all it has (Table_Rows).
    // A short row keeps the cells it has (a row has at least one); its Row_Cells fills in the
    // rest. The cells are kept as the line is split, one pass over it.
    const int64_t first = int64_t(doc->cells.size());
    Row_Split split = row_split(line);
    std::string_view raw;
    int64_t kept = 0;
    while (kept < columns && next_cell(&split, &raw)) {
        Table_Cell c;
        c.header = header;
        c.align = parser->aligns[size_t(kept)];
        // An empty cell keeps empty ranges where the text and the spans stand after the
        // cells before it.
        c.text_start = c.text_end = int32_t(doc->text.size());
        c.span_start = int32_t(doc->spans.size());
        doc->cells.push_back(c);
        const int64_t cell = first + kept++;
        std::string_view text = trim(raw);
        if (text.empty()) continue;
        // Only a cell with a backslash can hold an escaped pipe.
        if (split.backslash && text.find("\\|") != std::string_view::npos)
            text = unescape_pipes(text, &parser->cell_text);
        parse_cell_inlines(parser, cell, text);
    }
    // The table's first short row writes out the starts of the full rows before it.
    Table_Cells& t = doc->tables.back();
    if (t.cells_at >= 0 && kept < columns) {
        const int64_t rows = (first - t.cells_at) / columns;
        for (int64_t r = 0; r < rows; r++) doc->row_starts.push_back(int32_t(t.cells_at + r * columns));
        t.cells_at = int32_t(-1 - (int64_t(doc->row_starts.size()) - rows));
    }
    if (t.cells_at < 0) doc->row_starts.push_back(int32_t(first));
    return kept;
}

int64_t table_first_kept(const Document& doc, const Table_Cells& t) {
    return t.cells_at >= 0 ? t.cells_at : doc.row_starts[size_t(-1 - int64_t(t.cells_at))];
}

std::string_view unescape_pipes(std::string_view text, Work_Array<char>* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
            out->push_back('|');
            i++;
        } else {
            out->push_back(text[i]);
        }
    }
    return {out->data(), out->size()};
}

}  // namespace markdown
