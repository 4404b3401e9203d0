// markdown/table.cpp: GitHub-style tables: splitting rows into cells, reading the delimiter
// row, turning the header paragraph into a Table and adding rows of exactly `columns` cells.
#include <algorithm>

#include "markdown/markdown_internal.h"

namespace markdown {

void split_row(std::string_view line, Work_Array<std::string_view>* cells) {
    cells->clear();
    std::string_view s = trim(line);
    if (!s.empty() && s.front() == '|') s.remove_prefix(1);
    if (!s.empty() && s.back() == '|' && (s.size() == 1 || s[s.size() - 2] != '\\'))
        s.remove_suffix(1);

    size_t n = s.size();
    size_t cell_start = 0;
    size_t code_run = 0;  // length of the backtick run that opened a code span, 0 for none
    size_t i = 0;
    while (i < n) {
        char c = s[i];
        if (c == '\\' && i + 1 < n) {
            i += 2;
        } else if (c == '`') {
            size_t r = i;
            while (r < n && s[r] == '`') r++;
            size_t run = r - i;
            if (code_run == 0) code_run = run;
            else if (code_run == run) code_run = 0;
            i = r;
        } else if (c == '|' && code_run == 0) {
            cells->push_back(s.substr(cell_start, i - cell_start));
            cell_start = i + 1;
            i++;
        } else {
            i++;
        }
    }
    cells->push_back(s.substr(cell_start));
}

bool delimiter_row(std::string_view line, Work_Array<std::string_view>* scratch,
                   Work_Array<Table_Align>* aligns) {
    split_row(line, scratch);
    aligns->clear();
    for (std::string_view raw : *scratch) {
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

void start_table(Block_Parser* parser, const Work_Array<std::string_view>& header) {
    Open_Block paragraph = parser->stack.back();
    parser->stack.pop_back();
    leaf_lines_clear(parser);
    Block& table = parser->doc->blocks[size_t(paragraph.block)];
    table.kind = Block_Kind::Table;
    table.line_last = parser->line;

    Open_Block entry;
    entry.block = paragraph.block;
    entry.kind = Block_Kind::Table;
    entry.columns = int64_t(parser->aligns.size());
    parser->stack.push_back(entry);
    add_row(parser, true, header);
}

void add_row(Block_Parser* parser, bool header, const Work_Array<std::string_view>& cells) {
    const Open_Block& table = parser->stack.back();
    MD_ASSERT(table.kind == Block_Kind::Table);
    Document* doc = parser->doc;
    const int64_t columns = table.columns;
    if (header) {
        // The table's cells are named after every earlier table's, all rows counted full.
        int32_t first_cell = 0;
        if (!doc->tables.empty()) {
            const Table_Cells& last = doc->tables.back();
            first_cell = last.first_cell + (int32_t(doc->row_starts.size()) - last.first_row) * last.columns;
        }
        doc->tables.push_back({int32_t(table.block), first_cell, int32_t(columns), int32_t(doc->row_starts.size())});
    }
    int64_t row = add_block(parser, Block_Kind::Table_Row, table.block);
    doc->blocks[size_t(row)].header = header;
    // A short row keeps the cells it has (a row has at least one); row_cells fills in the rest.
    const int64_t kept = std::min<int64_t>(columns, std::max<int64_t>(1, int64_t(cells.size())));
    const int64_t first = int64_t(doc->cells.size());
    doc->row_starts.push_back(int32_t(first));
    doc->cells.grow_by(size_t(kept));
    for (int64_t i = 0; i < kept; i++) {
        Table_Cell& c = doc->cells[size_t(first + i)];
        c = Table_Cell{};
        c.header = header;
        c.align = parser->aligns[size_t(i)];
        // An empty cell keeps empty ranges where the text and the spans stand after the
        // cells before it.
        c.text_start = c.text_end = int32_t(doc->text.size());
        c.span_start = c.span_end = int32_t(doc->spans.size());
        if (i >= int64_t(cells.size())) continue;
        std::string_view text = trim(cells[size_t(i)]);
        if (text.empty()) continue;
        if (text.find("\\|") != std::string_view::npos)
            text = unescape_pipes(text, &parser->cell_text);
        parse_cell_inlines(parser, first + i, text);
    }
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
