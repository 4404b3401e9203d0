// tests/markdown/md_cells.cpp: the document with its rows and cells made blocks again (md_cells.h).
#include "tests/markdown/md_cells.h"

#include <vector>

namespace md_test {

markdown::Document cell_blocks(const markdown::Document& doc) {
    using markdown::Block;
    // Each block's number among the blocks made, and after a table the numbers its rows and
    // their cells take.
    std::vector<int32_t> number_of(doc.blocks.size());
    int64_t n = 0;
    for (size_t i = 0; i < doc.blocks.size(); i++) {
        number_of[i] = int32_t(n++);
        const markdown::Table_Rows rows = markdown::table_rows(doc, int64_t(i));
        for (size_t r = 0; r < rows.size(); r++) n += 1 + int64_t(rows[r].size());
    }
    const auto mapped = [&](int32_t b) { return b < 0 ? -1 : number_of[size_t(b)]; };

    markdown::Document out;
    out.source = doc.source;
    out.text.append(doc.text.data(), doc.text.size());
    for (const markdown::Span& s : doc.spans) out.spans.push_back(s);
    out.span_links.append(doc.span_links.data(), doc.span_links.size());
    out.span_link_ranks.append(doc.span_link_ranks.data(), doc.span_link_ranks.size());
    out.links.append(doc.links.data(), doc.links.size());
    out.titles.append(doc.titles.data(), doc.titles.size());
    out.strings.append(doc.strings.data(), doc.strings.size());
    out.infos = doc.infos;
    for (markdown::Code_Info info : doc.code_infos) {
        info.block = mapped(info.block);
        out.code_infos.push_back(info);
    }
    for (markdown::Block_Number number : doc.numbers) {
        number.block = mapped(number.block);
        out.numbers.push_back(number);
    }
    for (size_t i = 0; i < doc.blocks.size(); i++) {
        Block b = doc.blocks[i];
        b.parent = mapped(b.parent);
        b.next = mapped(b.next);
        out.blocks.push_back(b);
        // A row made a block: empty, its spans starting where its first cell's do, on its line;
        // its cells follow it and the next row follows them.
        const markdown::Table_Rows rows = markdown::table_rows(doc, int64_t(i));
        for (size_t r = 0; r < rows.size(); r++) {
            const markdown::Row_Cells cells = rows[r];
            const int32_t row = int32_t(out.blocks.size());
            Block rb;
            rb.kind = markdown::Block_Kind::Table_Row;
            rb.parent = number_of[i];
            rb.next = r + 1 < rows.size() ? row + 1 + int32_t(cells.size()) : -1;
            rb.header = rows.header(r);
            rb.span_start = cells[0].span_start;
            rb.line_first = rb.line_last = int32_t(rows.line(r));
            out.blocks.push_back(rb);
            for (size_t c = 0; c < cells.size(); c++) {
                Block cell;
                cell.kind = markdown::Block_Kind::Table_Cell;
                cell.parent = row;
                cell.next = c + 1 < cells.size() ? row + 2 + int32_t(c) : -1;
                cell.header = cells[c].header;
                cell.align = cells[c].align;
                cell.in_source = cells[c].in_source;
                cell.text_start = cells[c].text_start;
                cell.text_end = cells[c].text_end;
                cell.span_start = cells[c].span_start;
                cell.line_first = cell.line_last = rb.line_first;
                out.blocks.push_back(cell);
            }
        }
    }
    return out;
}

}  // namespace md_test
