// markdown/inline_internal.h: the inline parser's working state, shared by the main scan
// (inline_parser.cpp), emphasis pairing (emphasis.cpp) and the link constructs (links.cpp).
// One state serves every leaf block of a parse; each block starts it afresh.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/markdown_internal.h"

namespace markdown {

// One piece of a block's result, in source order.
struct Inline_Node {
    std::string_view text;   // a slice of the block text, a constant, or a string in scratch
    int64_t link = 0;        // 1-based index into Document::links, 0 for none
    int64_t count = 0;       // delimiter run: characters not yet used by emphasis; the
                             // run's length as found is the length of `text`
    // The live delimiter list (runs that may still open or close), in node order.
    int64_t prev_delim = -1, next_delim = -1;
    uint8_t flags = 0;       // Inline_Flag bits the node carries itself (Code, Link)
    uint8_t delimiter = 0;   // '*', '_' or '~' for a delimiter run
    uint8_t bracket = 0;     // '[' for a link opener, '!' for an image opener
    bool can_open = false, can_close = false;
};

struct Bracket {
    int64_t node;            // the opener's node index
    int64_t delim_tail;      // the last live delimiter when the opener was pushed, -1 for none
    int64_t visible_before;  // nodes showing text before the opener was pushed
};

// A completed link or image: the nodes [start, end) carry its index and flags. Completed
// ranges nest: one completed later either holds an earlier one whole or lies after it.
struct Link_Range {
    int64_t start, end, link;
    bool image;
};

// The result of a forward search remembered: the first match at or after `from` is `at`
// (the text's length for none), so a later search from anywhere in [from, at] is answered
// without scanning again.
struct Search_Memo {
    int64_t from = -1;
    int64_t at = 0;
};

// Emphasis pairs mark the nodes strictly between them by a start (+1) and an end (-1) count
// per flag; emit sums them up in one pass instead of touching every node per pair.
struct Pair_Marks {
    int32_t emphasis = 0, strong = 0, strike = 0;
};

struct Backtick_Run {
    int64_t length, start;
};

struct Inline_State {
    Document* doc = nullptr;
    std::string_view text;
    int64_t i = 0;  // scan position
    int64_t p = 0;  // start of the pending plain text
    std::vector<Inline_Node> nodes;
    std::vector<Pair_Marks> marks;  // per node once a pair formed, else empty
    std::vector<Bracket> brackets;
    // Every "[" opener below this stack position was made inactive by a completed link.
    int64_t inactive_below = 0;
    int64_t image_openers = 0;  // "![" openers on the stack
    int64_t delim_head = -1, delim_tail = -1;
    int64_t visible = 0;        // nodes that currently show text
    std::vector<Link_Range> ranges;
    // Decoded and joined strings that nodes point into: the first `scratch_used` are this
    // block's; the others keep their capacity for later ones.
    std::deque<std::string> scratch;
    size_t scratch_used = 0;
    std::string unescaped;  // a link target being unescaped, before the document owns it

    // Remembered searches, so that no byte is searched again and again.
    Search_Memo gt, lt, comment_end;      // ">", "<", "-->"
    Search_Memo angle_destination;        // ">", "<" or line feed, over escapes
    Search_Memo title_end[3];             // '"', '\'' and ')', over escapes
    Search_Memo not_space;                // the first byte that is neither space nor line feed
    bool runs_indexed = false;            // backtick runs after a failed code span search
    std::vector<Backtick_Run> runs;       // sorted by (length, start)
    int64_t destination_scanned = 0;      // bytes read by plain link destination scans
    bool destination_indexed = false;
    std::vector<int64_t> destination_stop;  // per position: the first byte <= 32 token
    std::vector<int64_t> destination_drop;  // per position: the first unbalanced ")"
    std::vector<std::pair<int64_t, int64_t>> drop_stack;  // (position, paren depth)
    std::vector<size_t> open_ranges;                      // emit's sweep over `ranges`
};

// Nodes and the pending text.
void push_node(Inline_State* s, const Inline_Node& node);
void push_text(Inline_State* s, int64_t start, int64_t end);
void push_string(Inline_State* s, std::string_view text);  // a constant: never copied
void push_copy(Inline_State* s, std::string_view text);    // copied into scratch
// An empty string of the block's scratch, for a node to point into.
std::string& scratch_string(Inline_State* s);
void flush(Inline_State* s);
bool shows_text(const Inline_Node& node);

// A character reference at the start of `s` (which begins with "&").
struct Entity {
    std::string_view named;  // a named reference's text, a constant
    char bytes[4] = {};      // a numeric reference's UTF-8
    int length = 0;
    int64_t consumed = 0;
    std::string_view text() const { return named.empty() ? std::string_view(bytes, size_t(length)) : named; }
};
bool entity(std::string_view s, Entity* out);

// Emphasis and strikethrough.
void push_delimiter(Inline_State* s, int64_t start, int64_t end);
// Pairs the runs among the nodes from `bottom` on; `first` is the first live run there.
void process_emphasis(Inline_State* s, int64_t bottom, int64_t first);
void unlink_delimiter(Inline_State* s, int64_t index);

// Links, images, autolinks, bare addresses, comments and tags.
void open_bracket(Inline_State* s, bool image);
void close_bracket(Inline_State* s);
void angle(Inline_State* s);
void bare_url(Inline_State* s);
// The link-target form of `text` (references decoded, escapes removed), owned by the document.
std::string_view unescape(Inline_State* s, std::string_view text);
// Where a link destination written without angle brackets, starting at `from`, ends: at a
// byte <= 32 or at an unbalanced ")"; a backslash takes the byte after it along.
int64_t destination_end(Inline_State* s, int64_t from);
// Indexes destination ends for every position, for blocks that ask for them too often.
void index_destinations(Inline_State* s);
int64_t search(Search_Memo* memo, int64_t from, std::string_view text,
               int64_t (*scan)(std::string_view text, int64_t from, uint8_t c), uint8_t c);

}  // namespace markdown
