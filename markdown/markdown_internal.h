// markdown/markdown_internal.h: what the parser's files share and nothing outside the package
// uses: the block parser's state, the line recognisers, the table builder, the character
// classes and the entry into the inline parser.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "markdown/markdown.h"
#include "markdown/work_array.h"

// A broken promise inside the parser (an index outside its array): stop with the position.
#define MD_ASSERT(cond)                                                                   \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: markdown: %s does not hold\n", __FILE__, __LINE__, \
                         #cond);                                                          \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace markdown {

struct Inline_State;

// ---- character classes (text_classes.cpp) ----

// White space for trimming: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
// White space for delimiter flanking: the trimming set plus U+200B, U+200E, U+200F, U+FEFF.
bool is_flank_space(char32_t code);
// ASCII punctuation (bytes 33..47, 58..64, 91..96, 123..126), and above 127 every code point
// of the general categories P and S.
bool is_unicode_punctuation(char32_t code);
constexpr bool is_ascii_punct(uint8_t c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}
constexpr bool is_ascii_alpha(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_ascii_digit(uint8_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(uint8_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
// A blank byte is a space, a tab or a carriage return.
constexpr bool is_blank_byte(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }
// Whether the text is only spaces, tabs and carriage returns. Asked several times of every
// line, which most often begins with something else: that answer is given here, the rest by
// blank_rest (text_classes.cpp).
bool blank_rest(std::string_view text);
inline bool is_blank(std::string_view text) {
    return text.empty() || (is_blank_byte(uint8_t(text[0])) && blank_rest(text));
}
// U+0020 only; a line's indent is a few bytes, too short for a call to pay.
inline int64_t leading_spaces(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[n] == ' ') n++;
    return int64_t(n);
}
// U+0009..U+000D and U+0020: the white space of one byte.
constexpr bool is_ascii_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Trimming follows Unicode white space, as base/text.h does it. The ASCII white space at either
// end, all that a cell or a line most often has, is taken off here without a call; only an end
// on a byte above 127, which may begin or end wider white space, is left to base/text.h.
inline std::string_view trim_end(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && is_ascii_space(uint8_t(text[end - 1]))) end--;
    text = text.substr(0, end);
    return end > 0 && uint8_t(text[end - 1]) >= 0x80 ? base::trim_space_end(text) : text;
}
inline std::string_view trim(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && is_ascii_space(uint8_t(text[start]))) start++;
    text.remove_prefix(start);
    return !text.empty() && uint8_t(text[0]) >= 0x80 ? base::trim_space(text) : trim_end(text);
}

// ---- line recognisers (recognisers.cpp) ----

struct List_Marker {
    bool ordered = false;
    uint8_t marker = 0;
    int64_t number = 0;
    int64_t width = 0;           // bytes of the marker
    int64_t content_offset = 0;  // where the item's content begins, from the marker's start
    int64_t text_offset = 0;     // where the item's text begins, after a task box
    Task_State task = Task_State::None;
};

struct Atx_Heading {
    int64_t level = 0;
    std::string_view content;
};

struct Fence {
    uint8_t fence_char = 0;
    int64_t length = 0;
    std::string_view info;
};

// What a line whose text (after its leading spaces) begins with a byte may start: a bit
// set of Line_Start, for the recognisers to be asked only where they can answer yes.
enum Line_Start : uint8_t {
    Starts_Quote = 1, Starts_Heading = 2, Starts_Fence = 4, Starts_Setext = 8, Starts_Break = 16,
    Starts_Item = 32, Starts_Row = 64,
};
extern const std::array<uint8_t, 256> line_starts;

// A line's list marker as read: the text it was read from and how, so that the same question
// asked again of the line (by the paragraph interruption test, then by the item start) is
// answered without reading the marker twice.
struct Marker_Read {
    const char* text = nullptr;  // none read yet
    size_t size = 0;
    bool interrupting = false;
    bool found = false;
    List_Marker marker;  // when found
};
// list_marker into read->marker, unless `read` holds the answer for the same text and flag.
bool list_marker_read(std::string_view text, bool interrupting, Marker_Read* read);

bool interrupts_paragraph(std::string_view text, bool restrict, Marker_Read* read);
bool atx_heading(std::string_view text, Atx_Heading* out);
bool fence_open(std::string_view text, Fence* out);
bool thematic_break(std::string_view text);
bool list_marker(std::string_view text, bool interrupting, List_Marker* out);

// ---- block parser (block_parser.cpp) ----

// Copied on each open and close, so kept to 32 bits a field: a source is at most
// max_source_bytes long, and every count or width here is at most its size (a list number
// has at most nine digits). An entry is of one kind from its open to its close, so the
// fields of each kind share their room with the other kinds'.
struct Open_Block {
    int32_t block = 0;
    int32_t record = 0;          // where the block is kept among the records (Block_Store)
    int32_t last_child = -1;     // the record of the block's last child so far
    union {
        int32_t content_indent = 0;  // Item: spaces a following line needs to stay in the item
        int32_t items;               // List: items added so far
        int32_t columns;             // Table
        int32_t fence_length;        // Code
    };
    union {
        int32_t number = 0;    // List: its first number
        int32_t fence_indent;  // Code
    };
    Block_Kind kind = Block_Kind::Document;
    uint8_t marker = 0;          // List: the marker character of its items
    bool blank_seen = false;     // List: a blank line was read and no block started since
    bool fenced = false;         // Code
    uint8_t fence_char = 0;
    bool chain = false;          // Item: its first child is a List; List: so is its first item's (fold_run)
};
static_assert(sizeof(Open_Block) == 28);


// The working state of a parse. One is kept per thread and serves every parse on it, so
// that its arrays keep their pages from one parse to the next.
struct Block_Parser {
    Document* doc = nullptr;
    // Open blocks, outermost first; entry 0 is the root. Only the top entry can be a leaf
    // (Paragraph, Code or Table), so the leaf's collected lines and a table's alignments
    // are kept once here rather than in every entry. At most max_container_depth + 2 long.
    std::vector<Open_Block> stack;
    int64_t line = 0;
    // The line's list marker as read, asked by the paragraph interruption test and the item
    // start: kept here rather than made afresh for every line, and forgotten as a line begins.
    Marker_Read marker;
    // Some open list may have blank_seen set; while none has, a block's start settles nothing.
    bool blank_seen = false;
    // The last line read as a line of every block open then (extend_open_lines), or 0.
    int32_t extended_line = 0;
    bool line_rewritten = false;  // the line being read is a rewritten one, not the source's
    // The open leaf's lines. While they follow each other in one text, one line feed apart
    // (and for a paragraph, none after the first beginning with a space), they are kept as
    // that one stretch, `leaf_run` of `leaf_run_lines` lines, and `leaf_lines` stays empty: a
    // long paragraph or code block then costs no entry a line. Past the stretch a code block's
    // lines are entries of `leaf_lines`, and a paragraph's are joined where its text goes.
    Work_Array<std::string_view> leaf_lines;
    std::string_view leaf_run;
    int64_t leaf_run_lines = 0;
    // A paragraph whose lines are not one stretch has them joined at the end of the
    // document's text from `leaf_joined` on (else -1), the last one from `leaf_last_line`;
    // leaf_run_lines counts them all.
    int64_t leaf_joined = -1;
    int64_t leaf_last_line = 0;
    Work_Array<Table_Align> aligns;
    // Lines rewritten without tabs, one after another, kept while a leaf may still refer to
    // them. Its reservation is made once per parse for the whole text, so they never move.
    Work_Array<char> rewritten;
    Work_Array<char> cell_text;  // a table cell with "\|" unescaped
    // Cells added to fill short table rows; bounded so that a wide header over many short
    // lines cannot multiply the input into billions of blocks.
    int64_t padded_cells = 0;
    int64_t padded_limit = 0;
    std::unique_ptr<Inline_State> inlines;
};

// Appends a block as the last child of `parent`, an open block of the stack.
int64_t add_block(Block_Parser* parser, Block_Kind kind, int64_t parent);
// Folds the blocks below `head`, which has just closed, into Block_Runs where they make them:
// the head's first child, that one's first child, and so on, each the only child of the one
// before it and reading as the run's block (run_block); where a block of that chain reads
// otherwise it is kept whole and a run may begin below it.
void fold_run(Block_Parser* parser, const Open_Block& head);
// Where the record of the last child of `parent`, as add_block takes it, is kept.
int32_t* last_child_slot(Block_Parser* parser, int64_t parent);
// Records a numbered list's or item's number, in block order.
void set_block_number(Document* doc, int64_t block, int64_t number);
void leaf_lines_clear(Block_Parser* parser);
// Empties the document for a parse of `source`, keeping the capacity of its arrays, and
// reserves what a text of this size usually needs.
void document_begin(Document* doc, std::string_view source);
// `text` as the document keeps it: itself when it lies in the source, else a copy among the
// document's owned strings; empty text owns nothing.
Text_Ref own(Document* doc, std::string_view text);
// A copy of `first` followed by `second` among the document's owned strings, or the end of
// those strings when it already holds the same bytes.
Text_Ref own_joined(Document* doc, std::string_view first, std::string_view second);
void parse_block_inlines(Block_Parser* parser, int64_t index, std::string_view text);
// The same for the cell at `cell` of Document::cells.
void parse_cell_inlines(Block_Parser* parser, int64_t cell, std::string_view text);

// ---- tables (table.cpp) ----

// A row's cells read one after another: the line trimmed, without its outer pipes.
struct Row_Split {
    std::string_view rest;  // from the next cell on
    bool done = false;      // the last cell was read
    bool backslash = false;  // the last cell read holds a backslash
};
Row_Split row_split(std::string_view line);
// The next cell, up to a pipe that is neither escaped nor in a code span; false past the last.
bool next_cell(Row_Split* split, std::string_view* cell);
// How many cells the line splits into, counting no further than `limit`.
int64_t count_cells(std::string_view line, int64_t limit);
bool delimiter_row(std::string_view line, Work_Array<Table_Align>* aligns);
// Turns the open paragraph of one line into a Table whose header row is `header`.
void start_table(Block_Parser* parser, std::string_view header);
// Adds one row of the open table, the line, and returns how many cells it kept: those it
// splits into, at most the table's columns.
int64_t add_row(Block_Parser* parser, bool header, std::string_view line);
std::string_view unescape_pipes(std::string_view text, Work_Array<char>* out);
// The table's first kept cell.
int64_t table_first_kept(const Document& doc, const Table_Cells& t);
// How many rows a table has: one a line, from the delimiter row's line to its last. Every line
// a table stays open on adds a row (add_row), and the block parser moves the Table block's
// line_last to each one's.
inline int64_t table_row_count(const Document& doc, const Table_Cells& t) {
    const Block& b = doc.blocks[size_t(t.block)];
    return int64_t(b.line_last) - int64_t(b.line_first);
}

// ---- inline parser (inline_parser.cpp) ----

// Whether `text` ends the document's text: a paragraph's lines joined there.
inline bool in_text_end(const Document* doc, std::string_view text) {
    const char* end = doc->text.data() + doc->text.size();
    return !text.empty() && text.data() >= doc->text.data() && text.data() + text.size() == end;
}

// Appends the text's visible form to the document's text and its spans to the spans. With
// `may_refer`, a text whose visible form is the text itself is not copied: the call returns
// true and appends the spans alone. A text that ends the document's text (in_text_end) is
// replaced there by its visible form.
bool parse_inlines(Inline_State* state, Document* doc, std::string_view text, bool may_refer = false);

}  // namespace markdown
