// markdown/markdown.h: the Markdown document model and the parser that fills it.
// A Document is a few flat arrays: a block tree linked by indices (index 0 is the root), the
// visible text of the blocks in one buffer, the inline spans over each block's text and the
// links. A block whose visible text is a stretch of the source as it stands (a line without
// markup, a fenced code block) refers to the source instead, so that a text is not copied
// only to be read; block_text gives either.
//
//     markdown::Document doc = markdown::parse(body);
//     for (size_t i = 1; i < doc.blocks.size(); i++) { ... doc.blocks[i] ... }
//     markdown::destroy(&doc);
//
// A caller that parses many texts one after another (every task body, a reader whose text
// changes) keeps one document and parses into it: its arrays keep their capacity, so a parse
// no larger than the ones before allocates nothing and touches no new memory:
//
//     markdown::Document doc;
//     for (const std::string& body : bodies) { markdown::parse(body, &doc); ... }
//     markdown::destroy(&doc);
//
// Parsing never fails on a text of up to max_source_bytes: every one, an empty one too, gives
// a document. At most max_container_depth quotes, lists and items nest; a marker that would
// open a deeper one is read as text, so code that walks the tree may recurse.
//
// The parser's working memory belongs to the calling thread and keeps its pages from one parse
// to the next (beyond 32 MiB an array gives back what a parse touched). A destroyed document's
// arrays stay with the thread too, for the next parse(source) on it, so parsing and destroying
// one document after another also touches no new memory. A document belongs to one thread at
// a time.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/work_array.h"

namespace markdown {

enum class Block_Kind : uint8_t {
    Document = 0, Heading = 1, Paragraph = 2, List = 3, Item = 4, Quote = 5, Code = 6,
    Table = 7, Table_Row = 8, Table_Cell = 9, Rule = 10, Front_Matter = 11,
};

// Bit numbers of Span::flags: bit n is set for the flag of value n.
enum class Inline_Flag : uint8_t {
    Emphasis = 0, Strong = 1, Code = 2, Strike = 3, Link = 4, Image = 5,
};
constexpr uint8_t flag_bit(Inline_Flag flag) { return uint8_t(1u << uint8_t(flag)); }

enum class Task_State : uint8_t { None = 0, Open = 1, Done = 2 };
enum class Table_Align : uint8_t { None = 0, Left = 1, Center = 2, Right = 3 };

constexpr int64_t max_container_depth = 32;

// The longest text the parser reads. Every index, range, count and line number of a document
// is 32-bit, which this bound keeps in range: a block's text is at most four times its
// source (a tab becomes up to four spaces), and a byte of source makes at most a few blocks.
constexpr size_t max_source_bytes = size_t(256) << 20;

// 32 bytes: lists make three blocks per item (a table none per row), so a long document is
// mostly blocks; the flags share one byte, and the fields only a few blocks have are kept
// beside the blocks: a fenced code block's info string (Document::code_infos) and a numbered
// list's or item's number (Document::numbers, read through block_number). Nothing in a block
// owns memory, so blocks are copied, cleared and freed as plain bytes.
//
// The blocks are in document order, each block's descendants right after it, so a block's
// first child is the block after it when that block's parent is it (first_child), and the
// spans of the leaves follow each other in block order, so a leaf's spans end where the next
// block's begin (span_end); neither is kept. A block's last child is the end of the chain
// from its first child (last_child walks it).
//
// A table's rows and cells are no blocks: a Table has no child blocks. Its rows are numbered
// from 0, the header row, each on a line of its own (the header row on the delimiter row's),
// and read through table_rows; a row's cells, one per column, are its range of
// Document::cells, then blanks (Row_Cells). Where a cell needs a name among the blocks (an
// element's key, a layout, a hook), it is cell_id: an index past the blocks.
struct Block {
    Block_Kind kind = Block_Kind::Document;
    uint8_t level = 0;        // Heading 1..6; List and Item: 1 + the List blocks above
    uint8_t bullet = 0;       // List and Item: '-', '*', '+', or '.' / ')' after a number
    bool ordered : 1 = false;  // List and Item: numbered
    bool tight : 1 = true;     // List: no blank line between its blocks; false on the root
    bool header : 1 = false;   // Table_Row and Table_Cell, as blocks made of rows and cells: in the header row
    Task_State task : 2 = Task_State::None;     // Item: the task box at its start
    Table_Align align : 2 = Table_Align::None;  // Table_Cell: its column's alignment
    bool in_source : 1 = false;  // the text range is in Document::source, not Document::text
    int32_t parent = -1;
    int32_t next = -1;
    int32_t text_start = 0, text_end = 0;   // range in Document::text, or the source
    int32_t span_start = 0;                 // where its range in Document::spans begins
    int32_t line_first = 0, line_last = 0;  // lines of the source, counted from 1
};

// A table cell: a leaf of inline text as a paragraph is. 16 bytes, half a block: a wide table
// is mostly cells. Only the cells a row has are kept: the blanks that fill a short row out to
// its table's columns are made as they are read (Row_Cells). A table's kept cells' spans
// follow each other, so a cell's end where the next one's begin, and the last one's where the
// block after the table's begin: Row_Cells gives them.
struct Table_Cell {
    int32_t text_start = 0, text_end = 0;  // range in Document::text, or the source
    int32_t span_start = 0;                // where its range in Document::spans begins
    Table_Align align : 2 = Table_Align::None;  // its column's alignment
    bool header : 1 = false;                    // in the header row
    bool in_source : 1 = false;  // the text range is in Document::source, not Document::text
};

// Where the rows and cells of a table are: its rows are the lines from the one after the
// Table block's first to its last (table_rows), and their kept cells follow each other in
// Document::cells. While every row is full, row r's are the `columns` from cells_at + r *
// columns. A table with a short row has each row's first in Document::row_starts from
// -1 - cells_at on instead. Its cells are named as if every row were full: cell c of row r is
// first_cell + r * columns + c past the blocks (cell_id).
// 16 bytes: a document of many small tables keeps one of these for each.
struct Table_Cells {
    int32_t block = 0;
    int32_t first_cell = 0;
    int32_t columns = 0;
    int32_t cells_at = 0;
};

// The number of a numbered list or item whose number is not 0, by block index.
struct Block_Number {
    int32_t block = 0;
    int32_t number = 0;
};

// A fenced code block's info string: a range in Document::infos.
struct Code_Info {
    int32_t block = 0;
    int32_t start = 0, end = 0;
};

// A span as it is read: 8 bytes, though Document::spans keeps most spans in 4 (Span_Array).
// A paragraph of markup makes a span for every few bytes of its text, and few spans are
// links, so a span's link is kept beside the spans (Document::span_links, read through
// span_link). A leaf's visible text is at most as long as the text the inline parser reads,
// which is shorter than 2^29 bytes (max_inline_text), so 29 bits hold every offset.
struct Span {
    uint64_t start : 29 = 0, end : 29 = 0;  // byte offsets relative to the owning block's text_start
    uint64_t flags : 6 = 0;                 // bit set of Inline_Flag
};
constexpr size_t span_offset_bits = 29;
// Document::span_link_ranks holds a count for every this many spans.
constexpr size_t spans_per_rank = 64;

// A walk over a container read by index that makes its elements as they are read (the
// spans, a row's cells): each element by value.
template <class Container>
struct Index_Iterator {
    const Container* of = nullptr;
    size_t k = 0;
    auto operator*() const { return (*of)[k]; }
    Index_Iterator& operator++() {
        k++;
        return *this;
    }
    bool operator==(const Index_Iterator& o) const { return k == o.k; }
};

// A document's spans, read as Spans by index (by value) and kept in 4 bytes each: a paragraph
// of code spans or emphasis makes a span for every few bytes of its text. A record holds its
// flags and, for most spans, its start as an offset from its group's base (the groups are of
// spans_per_rank spans, each's base the start of its first span when that is far into a long
// block, else 0) and its length; a span that does not fit (a long one, one far from its
// group's base, one of a block after a long one in the group) is kept whole beside them, in
// `wide`, and its record holds its index there. Few spans are that: a record that does not
// fit is one a span at least 1 KiB long, or one of at most a group's spans for every 32 KiB of
// text.
class Span_Array {
public:
    size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    // The records, whose address stays while a kept document is parsed into again.
    const uint32_t* data() const { return packed_.data(); }
    Span operator[](size_t k) const {
        const uint32_t r = packed_[k];
        Span s;
        if (!(r & wide_bit)) [[likely]] {
            const uint64_t start = uint64_t(base_of(k)) + ((r >> offset_shift) & offset_mask);
            s.start = start;
            s.end = start + (r >> length_shift);
        } else {
            s = wide_at(r >> offset_shift);
        }
        s.flags = r & flags_mask;
        return s;
    }
    // The flags alone, without the offsets.
    uint8_t flags(size_t k) const { return uint8_t(packed_[k] & flags_mask); }
    Span back() const { return (*this)[size() - 1]; }

    // The last span's end, for a span that may join it.
    uint32_t back_end() const { return last_end_; }

    void push_back(const Span& s) { push(uint32_t(s.start), uint32_t(s.end), uint8_t(s.flags)); }
    [[gnu::always_inline]] void push(uint32_t start, uint32_t end, uint8_t flags) {
        if (packed_.size() % spans_per_rank == 0) [[unlikely]] push_base(start);
        last_end_ = end;
        // An offset below the base wraps round to one too large.
        const uint32_t offset = start - base_, length = end - start;
        if (offset <= offset_mask && length < length_limit) [[likely]]
            packed_.push_back(flags | offset << offset_shift | length << length_shift);
        else
            packed_.push_back(push_wide(start, end, flags));
    }
    // Moves the last span's end to `end`.
    void extend_back(uint32_t end) {
        last_end_ = end;
        const size_t k = packed_.size() - 1;
        uint32_t& r = packed_[k];
        if (r & wide_bit) {
            // A wide record is the last of `wide`: the records are written in order.
            wide_last().end = end;
            return;
        }
        const uint32_t start = base_ + ((r >> offset_shift) & offset_mask);
        if (end - start < length_limit) [[likely]] {
            r = (r & ~(~0u << length_shift)) | (end - start) << length_shift;
            return;
        }
        r = push_wide(start, end, uint8_t(r & flags_mask));
    }
    void clear() {
        packed_.clear();
        bases_.clear();
        wide_.clear();
        base_ = first_base_ = last_end_ = wide_count_ = 0;
    }
    void reserve(size_t count) {
        packed_.reserve(count);
        bases_.reserve(count / spans_per_rank);
    }
    size_t capacity_bytes() const {
        return packed_.capacity() * sizeof(uint32_t) + bases_.capacity() * sizeof(uint32_t) +
               wide_.capacity() * sizeof(Span);
    }

    Index_Iterator<Span_Array> begin() const { return {this, 0}; }
    Index_Iterator<Span_Array> end() const { return {this, size()}; }

private:
    static constexpr uint32_t flags_mask = 63, wide_bit = 64;
    static constexpr uint32_t offset_shift = 7, offset_mask = (1u << 15) - 1;
    static constexpr uint32_t length_shift = 22, length_limit = 1u << 10;

    [[gnu::noinline, gnu::cold]] void push_base(uint32_t start) {
        base_ = start > offset_mask ? start : 0;
        if (packed_.empty()) first_base_ = base_;
        else bases_.push_back(base_);
    }
    uint32_t base_of(size_t k) const {
        return k < spans_per_rank ? first_base_ : bases_[k / spans_per_rank - 1];
    }
    const Span& wide_at(size_t i) const { return i < wide_head ? wide_head_[i] : wide_[i - wide_head]; }
    Span& wide_last() { return wide_count_ <= wide_head ? wide_head_[wide_count_ - 1] : wide_.back(); }
    // Keeps the span in `wide` and returns its record. At most a few spans for each KiB of
    // text are kept so (see above): 25 bits count them all.
    [[gnu::noinline]] uint32_t push_wide(uint32_t start, uint32_t end, uint8_t flags) {
        Span s;
        s.start = start;
        s.end = end;
        if (wide_count_ < wide_head) wide_head_[wide_count_] = s;
        else wide_.push_back(s);
        return uint32_t(flags) | wide_bit | wide_count_++ << offset_shift;
    }

    Work_Array<uint32_t> packed_;
    // The first group's base and the first few wide spans are kept here, so that a document
    // of few spans touches no page of those arrays.
    static constexpr uint32_t wide_head = 2;
    Work_Array<uint32_t> bases_;  // each group's base after the first's
    Work_Array<Span> wide_;       // the spans whose records do not fit them, in order, after wide_head_'s
    Span wide_head_[wide_head];
    uint32_t first_base_ = 0;
    uint32_t wide_count_ = 0;
    uint32_t base_ = 0;           // the last group's base
    uint32_t last_end_ = 0;       // the last span's end
};

// A link's destination or title: a stretch of the source as it stands, or else of
// Document::strings (one unescaped, one with a scheme put before it, or one made of a
// paragraph's joined lines); read through link_destination and link_title. An empty one owns
// nothing. Offsets, not views: the strings grow as a working array does, by moving pages.
struct Text_Ref {
    uint32_t at = 0;
    uint32_t length : 31 = 0;
    uint32_t owned : 1 = 0;  // in Document::strings, else in the source
};

// 8 bytes, the destination alone: a text of nested or repeated links is mostly links, and few
// have a title (Document::titles keeps those).
struct Link {
    Text_Ref destination;
};

// The title of the link at `link` of Document::links, for the links with a non-empty one.
struct Link_Title {
    int32_t link = 0;
    Text_Ref title;
};

// A run of blocks opened on one line, each the only child of the one before: an Item whose
// one child is a List whose one item is an Item ..., as a line of nested list markers makes.
// A run is kept as this one record rather than a block each (Block_Store): a text of
// deepening lists makes a block for every marker. Each block of the run is an unordered,
// tight container without a task box, its kinds alternating from first_kind, its level one
// more at each List, with the run's bullet, the empty text at text_at and the empty range of
// spans at span_at, on lines line_first to line_last; its parent is the block before it (the
// first's is the block before the run, which is kept whole) and it has no next sibling.
// 32 bytes.
struct Block_Run {
    int32_t first = 0;  // the index of its first block
    int32_t count = 0;  // the blocks it holds
    int32_t after = 0;  // where the block after it is kept among Block_Store's records
    int32_t text_at = 0, span_at = 0;
    int32_t line_first = 0, line_last = 0;
    Block_Kind first_kind = Block_Kind::List;
    uint8_t level = 0;  // the first block's
    uint8_t bullet = 0;
};

// Block j of the run, as Block_Run describes it.
inline Block run_block(const Block_Run& r, size_t j) {
    Block b;
    const bool item_first = r.first_kind == Block_Kind::Item;
    const bool item = (j % 2 == 0) == item_first;
    b.kind = item ? Block_Kind::Item : Block_Kind::List;
    // A List is a level deeper than the Item it is in; an Item is at its List's level.
    b.level = uint8_t(size_t(r.level) + (j + (item_first ? 1 : 0)) / 2);
    b.bullet = r.bullet;
    b.parent = int32_t(r.first) + int32_t(j) - 1;
    b.text_start = b.text_end = r.text_at;
    b.span_start = r.span_at;
    b.line_first = r.line_first;
    b.line_last = r.line_last;
    return b;
}

// A document's blocks by index, read by value. The blocks of a Block_Run are made as they are
// read; every other block is kept whole among the records, in index order. While a document
// has no run, which is every document but those of list markers nested on their lines, block
// i is record i and reading it costs one test more than reading the record. Only the parser
// writes (records_to_write, fold_run in markdown_internal.h).
class Block_Store {
public:
    Block_Store() = default;
    // A store moved from is empty, as its arrays are.
    Block_Store(Block_Store&& from) noexcept
        : records_(std::move(from.records_)), runs_(std::move(from.runs_)), folded_(std::exchange(from.folded_, 0)) {}
    Block_Store& operator=(Block_Store&& from) noexcept {
        records_ = std::move(from.records_);
        runs_ = std::move(from.runs_);
        folded_ = std::exchange(from.folded_, 0);
        return *this;
    }

    size_t size() const { return records_.size() + folded_; }
    bool empty() const { return size() == 0; }
    Block operator[](size_t i) const {
        if (runs_.empty()) [[likely]] return records_[i];
        return read_with_runs(i);
    }
    Block front() const { return (*this)[0]; }
    Block back() const { return (*this)[size() - 1]; }
    Index_Iterator<Block_Store> begin() const { return {this, 0}; }
    Index_Iterator<Block_Store> end() const { return {this, size()}; }

    // The blocks kept whole, and the runs, each in index order.
    const Work_Array<Block>& records() const { return records_; }
    const Work_Array<Block_Run>& runs() const { return runs_; }
    size_t capacity_bytes() const { return records_.capacity() * sizeof(Block) + runs_.capacity() * sizeof(Block_Run); }
    size_t size_bytes() const { return records_.size() * sizeof(Block) + runs_.size() * sizeof(Block_Run); }

    // Adds a block after the last, kept whole: index size() before the call.
    void push_back(const Block& b) { records_.push_back(b); }

    // The parser's.
    Work_Array<Block>& records_to_write() { return records_; }
    Work_Array<Block_Run>& runs_to_write() { return runs_; }
    size_t& folded_to_write() { return folded_; }
    void clear() {
        records_.clear();
        runs_.clear();
        folded_ = 0;
    }
    void reserve(size_t n) { records_.reserve(n); }

private:
    Block read_with_runs(size_t i) const;
    Work_Array<Block> records_;
    Work_Array<Block_Run> runs_;
    size_t folded_ = 0;  // the blocks the runs hold
};

// The arrays grow as the parser's working arrays do (markdown/work_array.h): by moving page
// mappings, never by copying, so a text larger than the parser guessed from its size costs
// no second copy of them; the text reads as a std::string_view.
struct Document {
    std::string_view source;  // the parsed text: referred to, not copied; keep it alive
    Work_Array<char> text;    // the text of every block not in_source, each block's one range
    Block_Store blocks;       // read by value; a block is named by its index
    Span_Array spans;         // each block's spans are one contiguous range
    // The link of each span flagged Link, in span order, 1-based into `links`; and for every
    // spans_per_rank spans, how many spans flagged Link come before them.
    Work_Array<uint32_t> span_links;
    Work_Array<uint32_t> span_link_ranks;
    Work_Array<Link> links;   // in the order the inline parser completed them
    Work_Array<Link_Title> titles;  // by link index, for the links with a title
    std::string infos;        // the info strings of fenced code blocks, one after another
    Work_Array<Code_Info> code_infos;  // by block index, for the fenced code blocks with one
    Work_Array<Block_Number> numbers;  // by block index, for the numbered lists and items
    Work_Array<Table_Cell> cells;      // every table's rows' kept cells, row by row
    Work_Array<int32_t> row_starts;    // the first kept cell of each row of a table with a short row
    Work_Array<Table_Cells> tables;    // by block index, one per table
    // The bytes of the strings the document owns (every non-empty link destination and
    // title that is not a stretch of the source), one after another; Text_Ref points in.
    Work_Array<char> strings;
};

Document parse(std::string_view source);

// Parses into `doc`, replacing all it held: its arrays are emptied but keep their capacity.
// The document refers to `source` afterwards, as one from parse(source) does.
// A source longer than max_source_bytes is refused: the document is then the root block
// alone, over an empty source, and the call returns false (parse(source) gives that document
// too, so a caller whose texts may be that long compares their size first).
bool parse(std::string_view source, Document* doc);

// A block's visible text; span offsets are relative to its start.
inline std::string_view block_text(const Document& doc, const Block& block) {
    const std::string_view all = block.in_source ? doc.source : std::string_view(doc.text);
    return all.substr(size_t(block.text_start), size_t(block.text_end - block.text_start));
}

inline std::string_view ref_text(const Document& doc, Text_Ref ref) {
    if (ref.length == 0) return {};
    return {(ref.owned ? doc.strings.data() : doc.source.data()) + ref.at, size_t(ref.length)};
}
// The destination and the title (empty when absent) of the link at `link` of Document::links,
// which a span's `link` names counted from 1.
inline std::string_view link_destination(const Document& doc, size_t link) {
    return ref_text(doc, doc.links[link].destination);
}
std::string_view link_title(const Document& doc, size_t link);

// How many spans flagged Link come before the span at `span` of Document::spans (at most
// its length): the index in Document::span_links of the link of the first such span from it
// on, so that a walk over spans in order reads their links one after another.
inline size_t span_links_before(const Document& doc, size_t span) {
    constexpr uint8_t link_bit = flag_bit(Inline_Flag::Link);
    if (span % spans_per_rank == 0 && span == doc.spans.size()) return doc.span_links.size();
    size_t rank = doc.span_link_ranks[span / spans_per_rank];
    for (size_t k = span - span % spans_per_rank; k < span; k++) rank += (doc.spans.flags(k) & link_bit) != 0;
    return rank;
}

// The link of the span at `span` of Document::spans, 1-based into Document::links; 0 for a
// span not flagged Link.
inline int64_t span_link(const Document& doc, size_t span) {
    if (!(doc.spans.flags(span) & flag_bit(Inline_Flag::Link))) return 0;
    return doc.span_links[span_links_before(doc, span)];
}

// The block's first child, -1 for none.
inline int64_t first_child(const Document& doc, int64_t block) {
    const size_t after = size_t(block) + 1;
    return after < doc.blocks.size() && doc.blocks[after].parent == block ? int64_t(after) : -1;
}

// Whether a block of this kind has inline text of its own, and so spans: the others' span
// ranges are empty.
constexpr bool has_spans(Block_Kind kind) {
    return kind == Block_Kind::Heading || kind == Block_Kind::Paragraph || kind == Block_Kind::Table_Cell;
}

// Where the block's range in Document::spans ends.
inline int64_t span_end(const Document& doc, int64_t block) {
    const Block b = doc.blocks[size_t(block)];
    if (!has_spans(b.kind)) return b.span_start;
    const size_t after = size_t(block) + 1;
    return after < doc.blocks.size() ? doc.blocks[after].span_start : int64_t(doc.spans.size());
}

// A table cell as its row reads it: a kept cell, or a blank that fills a short row, with its
// name among the blocks (cell_id).
struct Row_Cell : Table_Cell {
    int32_t span_end = 0;  // where its range in Document::spans ends
    int64_t id = 0;
};

// A row's cells, as many as its table has columns: those the row kept, then blanks.
// A blank has an empty text at the start of Document::text, an empty range of spans where the
// kept cells' end, and its column's alignment.
struct Row_Cells {
    const Document* doc = nullptr;
    int32_t first = 0, kept = 0;  // the kept cells: [first, first + kept) of Document::cells
    int32_t columns = 0;
    int32_t header_first = 0;  // the table's header row's first cell, which holds every column
    int32_t spans_end = 0;     // where the row's kept cells' spans end
    int64_t first_id = 0;

    size_t size() const { return size_t(columns); }
    bool empty() const { return columns == 0; }
    Row_Cell operator[](size_t c) const {
        Row_Cell out;
        if (c < size_t(kept)) {
            static_cast<Table_Cell&>(out) = doc->cells[size_t(first) + c];
            out.span_end = c + 1 < size_t(kept) ? doc->cells[size_t(first) + c + 1].span_start : spans_end;
        } else {
            out.span_start = out.span_end = spans_end;
            out.header = doc->cells[size_t(first)].header;
            out.align = doc->cells[size_t(header_first) + c].align;
        }
        out.id = first_id + int64_t(c);
        return out;
    }
    Index_Iterator<Row_Cells> begin() const { return {this, 0}; }
    Index_Iterator<Row_Cells> end() const { return {this, size()}; }
};

// A table's rows, the header row first; none for a block that is no table. The Parts' reading
// of a table, a Table_Row of Table_Cell children for each row, is these rows and their cells.
struct Table_Rows {
    const Document* doc = nullptr;
    const Table_Cells* table = nullptr;
    int64_t count = 0;
    int64_t line_first = 0;  // the header row's line: row r is on line_first + r

    size_t size() const { return size_t(count); }
    bool empty() const { return count == 0; }
    // Row r's cells (r below size()).
    Row_Cells operator[](size_t r) const;
    int64_t line(size_t r) const { return line_first + int64_t(r); }
    bool header(size_t r) const { return r == 0; }
};
Table_Rows table_rows(const Document& doc, int64_t table);

inline std::string_view cell_text(const Document& doc, const Table_Cell& cell) {
    const std::string_view all = cell.in_source ? doc.source : std::string_view(doc.text);
    return all.substr(size_t(cell.text_start), size_t(cell.text_end - cell.text_start));
}

// A cell's name among the blocks: the number of blocks plus its place among every table's
// cells, counted as if every row had all its table's columns.
inline int64_t cell_id(const Document& doc, const Row_Cell& cell) {
    (void)doc;
    return cell.id;
}
inline bool is_cell_id(const Document& doc, int64_t id) { return id >= int64_t(doc.blocks.size()); }
// Where the cells' names end: every id below it is a block or a cell.
int64_t cell_ids_end(const Document& doc);

// The inline text of a block, or of a cell by its cell_id, with its range of spans.
struct Leaf_Text {
    std::string_view text;
    int64_t span_start = 0, span_end = 0;
};
Leaf_Text leaf_text(const Document& doc, int64_t id);

// A fenced code block's info string; empty for every other block.
std::string_view code_info(const Document& doc, int64_t block);

// List: its first number; Item of a numbered list: its number; 0 for every other block.
int64_t block_number(const Document& doc, int64_t block);

// The block's last child, -1 for none: the end of its chain of children, walked.
int64_t last_child(const Document& doc, int64_t block);

// Empties the document record; the source is untouched. The arrays' memory is freed, or kept
// for the thread's next parse(source) when no larger set is kept already (up to 64 MiB).
void destroy(Document* doc);

// Names for dumps and messages ("Table_Cell", "Strong", "Done", "Center").
constexpr std::array<std::string_view, 12> block_kind_names = {
    "Document", "Heading", "Paragraph", "List", "Item", "Quote", "Code",
    "Table", "Table_Row", "Table_Cell", "Rule", "Front_Matter",
};
constexpr std::array<std::string_view, 6> inline_flag_names = {
    "Emphasis", "Strong", "Code", "Strike", "Link", "Image",
};
constexpr std::array<std::string_view, 3> task_state_names = {"None", "Open", "Done"};
constexpr std::array<std::string_view, 4> table_align_names = {"None", "Left", "Center", "Right"};

constexpr std::string_view block_kind_name(Block_Kind kind) { return block_kind_names[size_t(kind)]; }
constexpr std::string_view task_state_name(Task_State s) { return task_state_names[size_t(s)]; }
constexpr std::string_view table_align_name(Table_Align a) { return table_align_names[size_t(a)]; }

}  // namespace markdown
