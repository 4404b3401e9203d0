// markdown/document.cpp: the document record's own operations: emptying it for a parse,
// appending a block into the tree, owning strings, and freeing a document.
//
// A destroyed document's arrays are kept by the thread as its spare, and the next document
// made by parse(source) on the thread starts from them: a program that parses and destroys
// document after document touches its memory once, as one parsing into a kept document does.
#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "markdown/markdown_internal.h"

namespace markdown {

// Emptying and freeing the arrays must not visit their elements.
static_assert(std::is_trivially_destructible_v<Block> && std::is_trivially_copyable_v<Block>);
static_assert(std::is_trivially_destructible_v<Span> && std::is_trivially_destructible_v<Link>);
static_assert(std::is_trivially_copyable_v<Table_Cell> && std::is_trivially_destructible_v<Table_Cell>);
static_assert(std::is_trivially_copyable_v<Block_Run> && sizeof(Block_Run) == 32);
static_assert(sizeof(Block) == 32 && sizeof(Span) == 8 && sizeof(Table_Cell) == 16 && sizeof(Link) == 8);
// The 32-bit fields hold what the longest source can make: its text (at most four bytes per
// byte), its lines, and its blocks (a few per byte, and the filled-in cells of short table
// rows, at most one per 8 bytes and 65536 more).
static_assert(4 * max_source_bytes + 65536 < size_t(INT32_MAX));

namespace {

// What texts of real Markdown hold per byte of source, erring high: a block per 32 bytes, a
// span per 64 and a link per 512. Room that a text does not use is never touched, so it
// costs address space, not memory; a text that needs more grows the arrays as usual.
// Task bodies of lists and tables make a block per 37 bytes: a reservation short of that
// copies the block array once it is full, touching the old and the new one both.
constexpr size_t bytes_per_block = 32, bytes_per_span = 64, bytes_per_link = 512;

// The most a thread's spare keeps; the arrays of a larger document are freed with it.
constexpr size_t kept_spare_bytes = size_t(64) << 20;

size_t capacity_bytes(const Document& doc) {
    size_t bytes = doc.text.capacity() + doc.infos.capacity() + doc.blocks.capacity_bytes() +
                   doc.spans.capacity_bytes() + doc.links.capacity() * sizeof(Link) +
                   (doc.span_links.capacity() + doc.span_link_ranks.capacity()) * sizeof(uint32_t) +
                   doc.code_infos.capacity() * sizeof(Code_Info) + doc.numbers.capacity() * sizeof(Block_Number) +
                   doc.cells.capacity() * sizeof(Table_Cell) + doc.row_starts.capacity() * sizeof(int32_t) +
                   doc.tables.capacity() * sizeof(Table_Cells) + doc.titles.capacity() * sizeof(Link_Title) +
                   doc.strings.capacity();
    return bytes;
}

Document& thread_spare() {
    thread_local Document spare;
    return spare;
}

}  // namespace

Document parse(std::string_view source) {
    Document doc;
    std::swap(doc, thread_spare());
    parse(source, &doc);
    return doc;
}

void document_begin(Document* doc, std::string_view source) {
    doc->source = source;
    doc->text.clear();
    doc->blocks.clear();
    doc->spans.clear();
    doc->span_links.clear();
    doc->span_link_ranks.clear();
    doc->links.clear();
    doc->infos.clear();
    doc->code_infos.clear();
    doc->numbers.clear();
    doc->cells.clear();
    doc->row_starts.clear();
    doc->tables.clear();
    doc->titles.clear();
    doc->strings.clear();
    doc->text.reserve(source.size());
    doc->blocks.reserve(std::max<size_t>(64, source.size() / bytes_per_block));
    doc->spans.reserve(std::max<size_t>(64, source.size() / bytes_per_span));
    doc->links.reserve(std::max<size_t>(8, source.size() / bytes_per_link));
}

int64_t add_block(Block_Parser* parser, Block_Kind kind, int64_t parent) {
    Document* doc = parser->doc;
    Work_Array<Block>& blocks = doc->blocks.records_to_write();
    MD_ASSERT(parent >= 0 && parent < int64_t(doc->blocks.size()));
    const int32_t index = int32_t(doc->blocks.size());
    // A blank block is copied in whole and its fields are then set where it lies: a block
    // made on the stack would be read back in wide words over its one-byte fields just
    // written, which the processor cannot forward and waits for; value-initialising the new
    // element in place zeroes it with a slow string instruction first.
    static const Block blank;
    blocks.push_back(blank);
    Block& b = blocks.back();
    b.kind = kind;
    b.parent = int32_t(parent);
    b.text_start = b.text_end = int32_t(doc->text.size());
    b.span_start = int32_t(doc->spans.size());
    b.line_first = b.line_last = int32_t(parser->line);
    // A first child is the block after its parent (first_child): only a later one is linked.
    int32_t* last = last_child_slot(parser, parent);
    if (*last != -1) blocks[size_t(*last)].next = index;
    *last = int32_t(blocks.size()) - 1;
    return index;
}

Block Block_Store::read_with_runs(size_t i) const {
    // The last run that begins at or before block i.
    const Block_Run* it = std::upper_bound(runs_.begin(), runs_.end(), i,
                                           [](size_t v, const Block_Run& r) { return v < size_t(r.first); });
    if (it == runs_.begin()) return records_[i];
    const Block_Run& r = *--it;
    const size_t end = size_t(r.first) + size_t(r.count);
    if (i < end) return run_block(r, i - size_t(r.first));
    return records_[size_t(r.after) + (i - end)];
}

namespace {

bool is_container(Block_Kind kind) { return kind == Block_Kind::List || kind == Block_Kind::Item; }

// Whether `b` reads as block j of the run, field by field as run_block makes it: compared
// without making that block, whose one-byte fields just written would be read back in wide
// words, which the processor cannot forward from the stores and waits for.
bool run_holds(const Block_Run& r, size_t j, const Block& b) {
    const bool item_first = r.first_kind == Block_Kind::Item;
    const Block_Kind kind = (j % 2 == 0) == item_first ? Block_Kind::Item : Block_Kind::List;
    const size_t level = size_t(r.level) + (j + (item_first ? 1 : 0)) / 2;
    return b.kind == kind && size_t(b.level) == level && b.bullet == r.bullet && !b.ordered && b.tight && !b.header &&
           b.task == Task_State::None && b.align == Table_Align::None && !b.in_source &&
           int64_t(b.parent) == int64_t(r.first) + int64_t(j) - 1 && b.next == -1 && b.text_start == r.text_at &&
           b.text_end == r.text_at && b.span_start == r.span_at && b.line_first == r.line_first &&
           b.line_last == r.line_last;
}

}  // namespace

void fold_run(Block_Parser* parser, const Open_Block& head) {
    Block_Store& store = parser->doc->blocks;
    Work_Array<Block>& records = store.records_to_write();
    Work_Array<Block_Run>& runs = store.runs_to_write();
    // Down the chain of first children from the head: each step folds the run below the
    // block it stands on, or finds none and goes one block down. The blocks of the chain
    // closed before the head without folding (close_top), so no run begins among them.
    int64_t on = head.block;
    size_t on_record = size_t(head.record);
    for (;;) {
        const size_t at = on_record + 1;  // the record of its first child
        // A run takes at least two blocks: a first child and its own first child.
        if (at + 1 >= records.size()) return;
        const Block& first = records[at];
        const Block& second = records[at + 1];
        if (first.parent != on || !is_container(first.kind) || second.parent != on + 1 || !is_container(second.kind))
            return;
        Block_Run r;
        r.first = int32_t(on + 1);
        r.after = int32_t(at);
        r.text_at = first.text_start;
        r.span_at = first.span_start;
        r.line_first = first.line_first;
        r.line_last = first.line_last;
        r.first_kind = first.kind;
        r.level = first.level;
        r.bullet = first.bullet;
        size_t taken = 0;
        while (at + taken < records.size() && run_holds(r, taken, records[at + taken])) taken++;
        // A run of one block would take the room of the block it folds.
        if (taken < 2) {
            on++;
            on_record = at;
            continue;
        }
        // The runs among the head's descendants are the last ones, past the chain: they
        // closed after it opened, and their blocks are kept after these records.
        size_t later = runs.size();
        while (later > 0 && runs[later - 1].first > on) later--;
        std::memmove(static_cast<void*>(records.data() + at), records.data() + at + taken,
                     (records.size() - at - taken) * sizeof(Block));
        records.resize(records.size() - taken);
        store.folded_to_write() += taken;
        for (size_t k = later; k < runs.size(); k++) runs[k].after -= int32_t(taken);
        r.count = int32_t(taken);
        runs.push_back(r);
        for (size_t k = runs.size() - 1; k > later; k--) runs[k] = runs[k - 1];
        runs[later] = r;
        // The block that ended the run, kept whole, may begin the next one: its parent is
        // the run's last block.
        on += int64_t(taken);
        on_record = at - 1;
    }
}

int64_t block_number(const Document& doc, int64_t block) {
    const Block_Number* it = std::lower_bound(doc.numbers.begin(), doc.numbers.end(), block,
                                              [](const Block_Number& n, int64_t b) { return n.block < b; });
    return it != doc.numbers.end() && it->block == block ? it->number : 0;
}

void set_block_number(Document* doc, int64_t block, int64_t number) {
    if (number == 0) return;
    MD_ASSERT(doc->numbers.empty() || doc->numbers.back().block < block);
    doc->numbers.push_back({int32_t(block), int32_t(number)});
}

namespace {

// The table's record, by its Table block; null for a block that is no table.
const Table_Cells* table_of(const Document& doc, int64_t table) {
    const Table_Cells* it = std::lower_bound(doc.tables.begin(), doc.tables.end(), table,
                                             [](const Table_Cells& t, int64_t b) { return t.block < b; });
    return it != doc.tables.end() && it->block == table ? it : nullptr;
}

// The cells of the table's row at `r` (0 for its header row).
Row_Cells cells_of_row(const Document& doc, const Table_Cells& t, int64_t r) {
    Row_Cells cells;
    cells.doc = &doc;
    cells.columns = t.columns;
    cells.header_first = int32_t(table_first_kept(doc, t));
    cells.first_id = int64_t(doc.blocks.size()) + int64_t(t.first_cell) + r * int64_t(t.columns);
    if (t.cells_at >= 0) {
        cells.first = int32_t(t.cells_at + r * t.columns);
        cells.kept = t.columns;
    } else {
        // The row's cells end where the next row's begin, or the next table's.
        const size_t k = size_t(-1 - int64_t(t.cells_at) + r);
        MD_ASSERT(k < doc.row_starts.size());
        cells.first = doc.row_starts[k];
        const size_t next_table = size_t(&t - doc.tables.data()) + 1;
        int64_t end = k + 1 < doc.row_starts.size() ? doc.row_starts[k + 1] : int64_t(doc.cells.size());
        if (next_table < doc.tables.size()) end = std::min(end, table_first_kept(doc, doc.tables[next_table]));
        cells.kept = int32_t(end - cells.first);
    }
    MD_ASSERT(cells.kept >= 1 && cells.kept <= cells.columns && size_t(cells.first + cells.kept) <= doc.cells.size());
    // The row's spans end where the next row's begin, or after the table: where the block
    // after it begins its spans, which the table has none between.
    const size_t after = size_t(cells.first + cells.kept);
    const size_t next_table = size_t(&t - doc.tables.data()) + 1;
    const size_t table_end = next_table < doc.tables.size() ? size_t(table_first_kept(doc, doc.tables[next_table])) : doc.cells.size();
    const size_t block_after = size_t(t.block) + 1;
    cells.spans_end = after < table_end ? doc.cells[after].span_start
                      : block_after < doc.blocks.size() ? doc.blocks[block_after].span_start
                                                        : int32_t(doc.spans.size());
    return cells;
}

}  // namespace

Row_Cells Table_Rows::operator[](size_t r) const {
    MD_ASSERT(r < size());
    return cells_of_row(*doc, *table, int64_t(r));
}

Table_Rows table_rows(const Document& doc, int64_t table) {
    if (table < 0 || table >= int64_t(doc.blocks.size()) || doc.blocks[size_t(table)].kind != Block_Kind::Table) return {};
    const Table_Cells* t = table_of(doc, table);
    MD_ASSERT(t != nullptr);
    Table_Rows rows;
    rows.doc = &doc;
    rows.table = t;
    rows.count = table_row_count(doc, *t);
    rows.line_first = doc.blocks[size_t(table)].line_first + 1;
    return rows;
}

int64_t cell_ids_end(const Document& doc) {
    if (doc.tables.empty()) return int64_t(doc.blocks.size());
    const Table_Cells& last = doc.tables.back();
    return int64_t(doc.blocks.size()) + last.first_cell + table_row_count(doc, last) * last.columns;
}

Leaf_Text leaf_text(const Document& doc, int64_t id) {
    if (is_cell_id(doc, id)) {
        MD_ASSERT(id < cell_ids_end(doc));
        const int64_t k = id - int64_t(doc.blocks.size());
        const Table_Cells* it = std::upper_bound(doc.tables.begin(), doc.tables.end(), k,
                                                 [](int64_t v, const Table_Cells& t) { return v < t.first_cell; });
        MD_ASSERT(it != doc.tables.begin());
        const Table_Cells& t = *--it;
        const int64_t at = k - t.first_cell;
        const Row_Cell c = cells_of_row(doc, t, at / t.columns)[size_t(at % t.columns)];
        return {cell_text(doc, c), c.span_start, c.span_end};
    }
    MD_ASSERT(id >= 0);
    const Block& b = doc.blocks[size_t(id)];
    return {block_text(doc, b), b.span_start, span_end(doc, id)};
}

int64_t last_child(const Document& doc, int64_t block) {
    int64_t last = -1;
    for (int64_t c = first_child(doc, block); c != -1; c = doc.blocks[size_t(c)].next) last = c;
    return last;
}

std::string_view code_info(const Document& doc, int64_t block) {
    const Code_Info* it = std::lower_bound(doc.code_infos.begin(), doc.code_infos.end(), block,
                                           [](const Code_Info& info, int64_t b) { return info.block < b; });
    if (it == doc.code_infos.end() || it->block != block) return {};
    return std::string_view(doc.infos).substr(size_t(it->start), size_t(it->end - it->start));
}

Text_Ref own_joined(Document* doc, std::string_view first, std::string_view second) {
    const size_t size = first.size() + second.size();
    if (size == 0) return {};
    Text_Ref ref;
    ref.length = uint32_t(size);
    ref.owned = 1;
    // A string the same as the one owned last (an address repeated, a bare address's added
    // scheme before the same text) refers to it rather than being copied again.
    const std::string_view owned = doc->strings;
    if (owned.size() >= size) {
        const std::string_view last = owned.substr(owned.size() - size);
        if (last.starts_with(first) && last.substr(first.size()) == second) {
            ref.at = uint32_t(owned.size() - size);
            return ref;
        }
    }
    ref.at = uint32_t(doc->strings.size());
    doc->strings.append(first);
    doc->strings.append(second);
    return ref;
}

Text_Ref own(Document* doc, std::string_view text) {
    if (text.empty()) return {};
    // A stretch of the source lives as long as the document may be read: it is not copied.
    const std::string_view source = doc->source;
    if (std::less_equal<const char*>()(source.data(), text.data()) &&
        std::less_equal<const char*>()(text.data() + text.size(), source.data() + source.size())) {
        Text_Ref ref;
        ref.at = uint32_t(text.data() - source.data());
        ref.length = uint32_t(text.size());
        return ref;
    }
    return own_joined(doc, text, {});
}

std::string_view link_title(const Document& doc, size_t link) {
    const Link_Title* it = std::lower_bound(doc.titles.begin(), doc.titles.end(), link,
                                            [](const Link_Title& t, size_t l) { return size_t(t.link) < l; });
    return it != doc.titles.end() && size_t(it->link) == link ? ref_text(doc, it->title) : std::string_view();
}

void destroy(Document* doc) {
    // Swapping hands the buffers on; assigning an empty record could keep the old capacity.
    Document taken;
    std::swap(*doc, taken);
    Document& spare = thread_spare();
    size_t bytes = capacity_bytes(taken);
    if (bytes <= kept_spare_bytes && bytes > capacity_bytes(spare)) {
        taken.source = {};
        std::swap(spare, taken);
    }
}

}  // namespace markdown
