// tests/markdown/md_cells.h: a document with its table rows and cells as blocks, for the tests'
// dumps and checks, which read every row as a Table_Row child of its table and every cell as a
// Table_Cell child of its row.
#pragma once
#include "markdown/markdown.h"

namespace md_test {

// A copy of `doc` whose every table row is a block of kind Table_Row, the rows following their
// table in order, each with its line and its header flag, and whose every cell is a block of
// kind Table_Cell following its row, in column order, with the row's line, its header flag
// and its column's alignment; the blocks after a table move up by its rows and cells. The text, spans and links are the same (links
// still refer into `doc`, which must outlive the copy); its `cells` and `tables` are empty.
markdown::Document cell_blocks(const markdown::Document& doc);

}  // namespace md_test
