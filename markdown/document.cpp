// markdown/document.cpp: the document record's own operations: appending a block into the
// tree and freeing a document.
#include <utility>

#include "markdown/markdown_internal.h"

namespace markdown {

int64_t add_block(Block_Parser* parser, Block_Kind kind, int64_t parent) {
    Document* doc = parser->doc;
    std::vector<Block>& blocks = doc->blocks;
    MD_ASSERT(parent >= 0 && parent < int64_t(blocks.size()));
    int64_t index = int64_t(blocks.size());
    Block& b = blocks.emplace_back();
    b.kind = kind;
    b.parent = parent;
    b.text_start = b.text_end = int64_t(doc->text.size());
    b.span_start = b.span_end = int64_t(doc->spans.size());
    b.line_first = b.line_last = parser->line;
    Block& p = blocks[size_t(parent)];
    if (p.last_child == -1) p.first_child = index;
    else blocks[size_t(p.last_child)].next = index;
    p.last_child = index;
    return index;
}

void destroy(Document* doc) {
    // Swapping hands the buffers to a record that frees them; assigning an empty record
    // could keep the old capacity.
    Document empty;
    std::swap(*doc, empty);
}

}  // namespace markdown
