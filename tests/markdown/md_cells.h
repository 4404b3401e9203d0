// tests/markdown/md_cells.h: a document with its table cells as blocks, for the tests' dumps
// and checks, which read every cell as a Table_Cell child of its row.
#pragma once
#include "markdown/markdown.h"

namespace md_test {

// A copy of `doc` whose every table cell is a block of kind Table_Cell following its row, in
// column order, with the row's lines, its header flag and its column's alignment; the blocks
// after it move up by the cells before them. The text, spans and links are the same (links
// still refer into `doc`, which must outlive the copy); its `cells` and `tables` are empty.
markdown::Document cell_blocks(const markdown::Document& doc);

}  // namespace md_test
