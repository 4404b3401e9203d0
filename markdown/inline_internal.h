// markdown/inline_internal.h: the inline parser's working state, shared by the main scan
// (inline_parser.cpp), emphasis pairing (emphasis.cpp) and the link constructs (links.cpp).
// One state serves every leaf block of the thread's parses; each block starts it afresh, and
// its arrays keep their pages from block to block and parse to parse.
//
// Positions, lengths and node indices are 32-bit: a leaf block's text is at most
// max_inline_text bytes, and a block makes at most one node per byte and a few more.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "markdown/markdown_internal.h"
#include "markdown/work_array.h"

namespace markdown {

constexpr uint32_t no_node = UINT32_MAX;

// One piece of a block's result, in source order. 16 bytes: a long paragraph of markup makes
// a node for nearly every byte, and most nodes are not delimiter runs, so the live delimiter
// list is kept beside the nodes (Delimiter_Link) rather than in each of them. A delimiter
// run's node, and a code span's, also holds the plain text right before it, up to max_prefix
// bytes of it, which would otherwise be a node of its own.
struct Inline_Node {
    uint32_t start = 0;   // the text: in the block text, or in Inline_State::extra
    uint32_t length = 0;  // a delimiter run's length as found
    uint32_t count = 0;   // delimiter run: characters not yet used by emphasis; autolink: its
                          // link, counted from 1 among the links this block added; code span
                          // with a prefix: where the prefix begins in the block text
    uint8_t flags = 0;      // Inline_Flag bits the node carries itself (Code, Link)
    uint8_t delimiter = 0;  // '*', '_' or '~' for a delimiter run
    // Node_Bit values. A byte of its own, not bit-fields: the scan writes nodes one after
    // another, and bit-fields made each a read-modify-write that stalled the copy after it.
    uint8_t bits = 0;
    // Delimiter run, code span or bare address: the bytes of plain block text before it that
    // it shows first (prefix_start), up to max_prefix.
    uint8_t prefix = 0;

    bool can_open() const { return bits & Can_Open; }
    bool can_close() const { return bits & Can_Close; }
    bool extra() const { return bits & Extra; }
    void cannot_pair() { bits &= uint8_t(~(Can_Open | Can_Close)); }

    enum Node_Bit : uint8_t {
        Can_Open = 1, Can_Close = 2,
        Extra = 4,  // the text is in Inline_State::extra
    };
};
static_assert(sizeof(Inline_Node) == 16);
constexpr int64_t max_prefix = UINT8_MAX;

// Where a node's prefix begins in the block text: right before a delimiter run or a bare
// address, which are shown from their own first byte; a code span's text begins after its
// backticks.
inline uint32_t prefix_start(const Inline_Node& node) {
    return node.delimiter || (node.flags & flag_bit(Inline_Flag::Link)) ? node.start - node.prefix : node.count;
}

// A delimiter run that may open or close, one per such run in node order; the live ones
// (runs that may still open or close) are linked by `prev` and `next`, indices of this array.
struct Delimiter_Link {
    uint32_t node;
    uint32_t prev = no_node, next = no_node;
};

// A link or image opener on the bracket stack, or a run of openers of one kind each right
// after the one before ("[[[", "![!["): a run is one entry however long it is. An opener makes
// no node: its bytes stay in the pending text, and most openers never complete, so they stay
// plain text there. Only when pending text holding openers that may still complete is pushed
// does the run get a node, one for all its openers, that ends with their bytes
// (settle_openers), so that completing the top one takes its bytes off that node's end;
// openers that can no longer complete stay inside the text.
//
// Every opener of a run shows the same bytes, so a run's node ends with the bytes of the
// openers still on the stack and then those of the openers above them that closed nothing
// (its `count` counts those: a plain node has no other use for it). A link completed below
// such openers shows them first: its range begins inside the node (Run_Range).
struct Bracket {
    // Pending: the run's first byte, its first "[" or the "!" of its first "![". Settled: the
    // node ending with the run's openers. no_node for openers that can no longer complete,
    // pending or settled: their bytes are plain text.
    uint32_t at;
    uint32_t delim_tail;  // the last live delimiter link when the run began, or no_node
    uint32_t visible;     // settled: nodes showing text through the run's node
    uint32_t count : 31;  // openers of the run still on the stack
    uint32_t image : 1;
};
static_assert(sizeof(Bracket) == 16);

// A completed link or image: the nodes [start, end) carry its link and flags. Completed ranges
// nest: one completed later either holds an earlier one whole or lies after it. Most links
// keep no range: a link whose text is one plain node marks that node (its Link and Image
// flags, its link in `count`, as an autolink's node), and one whose opener's node is emptied
// by its completion keeps its range there (Link and Image flags, no length, the range's end
// in `start`, its link in `count`; the range begins after that node).
struct Link_Range {
    uint32_t start, end;
    uint32_t link : 31;  // counted from 1 among the links this block added
    uint32_t image : 1;
};
static_assert(sizeof(Link_Range) == 12);

// A completed link or image whose range begins inside a run's node, before the last `tail`
// bytes of it (openers above it in the run that closed nothing), and ends before node `end`.
struct Run_Range {
    uint32_t node, tail, end;
    uint32_t link : 31;  // counted from 1 among the links this block added
    uint32_t image : 1;
};
static_assert(sizeof(Run_Range) == 16);

// Ranges open at a node in emit's sweep that end at one node: the link of the outermost and
// how many are images.
struct Open_Range {
    uint32_t end, link, images;
};

// The result of a forward search remembered: the first match at or after `from` is `at`
// (the text's length for none), so a later search from anywhere in [from, at] is answered
// without scanning again.
struct Search_Memo {
    int64_t from = -1;
    int64_t at = 0;
};

// Emphasis pairs mark the nodes strictly between them by a start (+1) and an end (-1) count
// per flag; emit sums them up in one pass instead of touching every node per pair. A node's
// counts are at most the length of its delimiter run (a run pairs at most once a character),
// so a block whose runs are all shorter than 256 characters keeps a byte a count, and one with
// a longer run four (Wide_Marks).
//
// A node's marks are the pairs its delimiter run opens, which begin after it, and those it
// closes, which end after its prefix (the text before the run) and before the run.
template <typename Count>
struct Pair_Counts {
    Count emphasis = 0, strong = 0, strike = 0;
};
template <typename Count>
struct Node_Marks {
    Pair_Counts<Count> opened, closed;
};
using Pair_Marks = Node_Marks<uint8_t>;
using Wide_Marks = Node_Marks<int32_t>;
using Wide_Counts = Pair_Counts<int32_t>;
constexpr uint32_t narrow_marks_longest_run = UINT8_MAX;

// The last plain scan for a link destination's end: from `from` it ended at `end`, and the
// last ")" it met was at `last_close` (-1 for none).
struct Destination_Memo {
    int64_t from = -1, end = 0, last_close = -1;
};

struct Backtick_Run {
    uint32_t length, start;
};

// A parenthesis depth still open in index_destinations, with the first position taken at it.
struct Open_Destination {
    uint32_t position, depth;
};

// Closers fall into classes that see the same openers: the byte, and for "*" and "_"
// whether the closer can also open and its length modulo 3 (the rule of 3), for "~" its count.
constexpr int closer_classes = 14;

// A long block's nodes are written into the document once they are settled: no opener on the
// bracket stack and no delimiter run that may still pair, so that nothing after them changes
// them. The scan looks for that each time this many more nodes are made; shorter blocks never.
constexpr uint32_t settled_write_nodes = 4096;

struct Inline_State {
    Document* doc = nullptr;
    std::string_view text;
    int64_t i = 0;  // scan position
    int64_t p = 0;  // start of the pending plain text
    size_t link_base = 0;  // links the document held when the block began
    Work_Array<Inline_Node> nodes;
    Work_Array<char> extra;         // node texts that are not slices of the block text
    Work_Array<Pair_Marks> marks;   // per node once a pair formed, else empty
    Work_Array<Wide_Marks> wide_marks;  // in place of marks once a longer run is met
    bool marks_wide = false;
    Work_Array<Bracket> brackets;
    int64_t last_tail = -2;  // where the block text's last "](" begins: -1 for none, -2 not looked for
    int64_t open_count = 0;  // openers on the stack, the runs' counts summed
    // Entries from this one up hold openers whose bytes are still in the pending text.
    size_t pending_brackets = 0;
    // Entries below this one hold only openers that can no longer complete (their `at` is
    // no_node): a stack of them alone leaves the nodes settled. Lowered as entries go.
    size_t dead_brackets = 0;
    // Every "[" opener below this stack position (counted in openers) was made inactive by a
    // completed link.
    int64_t inactive_below = 0;
    int64_t image_openers = 0;  // "![" openers on the stack
    Work_Array<Delimiter_Link> delims;
    uint32_t delim_head = no_node, delim_tail = no_node;  // the live list's ends, in delims
    // Runs pushed while the bracket stack was empty that may still open and can no longer
    // close (those that can only open, and closers already paired as far as they go), after
    // every run on the live list and not on it (their nodes): a stack, since a closer met then
    // is paired at once, and a pair drops every run between its ends. A paragraph of openers
    // costs a node and four bytes a run. They join the list (link_openers) when a link opener
    // comes after them.
    Work_Array<uint32_t> openers;
    // The most openers waited at once since their pages were last given back (at least).
    size_t openers_high = 0;
    // Runs that can only open, met after every node with the bracket stack empty, above the
    // openers: they make no node and stay in the pending text, so that a paragraph of runs
    // that never close costs their text alone and a byte a run (settle_lazy_openers gives
    // them their nodes once anything is pushed after them, and the block's end drops them,
    // their bytes plain text). Each run's start less the one before's (the first's less
    // lazy_base): one byte below 255, else 255, the four bytes of the difference and 255 again,
    // so that the last entry is read from the end as well.
    Work_Array<uint8_t> lazy_openers;
    uint32_t lazy_count = 0;    // entries: those still waiting, then those of the nest's pairs
    // While a nest is kept: the entries still waiting, and their bytes in lazy_openers.
    uint32_t lazy_waiting = 0;
    size_t lazy_waiting_bytes = 0;
    uint32_t lazy_last = 0;  // the last waiting one's start, or lazy_base for none
    uint32_t lazy_base = 0;  // what the first one's start is counted from: at most s->p
    // A closer that pairs with the last run still waiting, each using the other up, makes no
    // node either: the pairs so far nest, each closer pairing with the run waiting before the
    // last one's opener, so that only their outermost ends and the text between them, with
    // the delimiters dropped, are left to show (close_nest), all with the one kind of pair
    // they share. The nest's openers are the last entries of lazy_openers; its closers' starts
    // are kept as their gaps in the same form, the first counted from zero.
    Work_Array<uint8_t> nest_closers;
    uint32_t nest_pairs = 0;
    uint32_t nest_closer_last = 0;  // the last closer's start
    uint8_t nest_kind = 0;          // the pairs' Pair_Kind (emphasis.cpp)
    // Nodes below this one are settled: a plain text that follows is not merged into them.
    uint32_t merge_floor = 0;
    uint32_t visible = 0;       // nodes that currently show text
    Work_Array<Link_Range> ranges;
    Work_Array<Run_Range> run_ranges;
    bool node_ranges = false;  // a range is kept in an opener's node
    std::string unescaped;  // a link target being unescaped, before the document owns it

    // Remembered searches, so that no byte is searched again and again.
    Search_Memo gt, lt, comment_end;      // ">", "<", "-->"
    Search_Memo angle_destination;        // ">", "<" or line feed, over escapes
    Search_Memo title_end[3];             // '"', '\'' and ')', over escapes
    Search_Memo not_space;                // the first byte that is neither space nor line feed
    bool no_gt_after = false;             // no ">" follows the last "<" looked at
    bool runs_indexed = false;            // backtick runs after a failed code span search
    Work_Array<Backtick_Run> runs;        // sorted by (length, start)
    int64_t destination_scanned = 0;      // bytes read by plain link destination scans
    bool destination_indexed = false;
    Destination_Memo destination_memo;
    Work_Array<uint32_t> destination_stop;  // per position: the first byte <= 32 token
    Work_Array<uint32_t> destination_drop;  // per position: the first unbalanced ")"
    Work_Array<Open_Destination> drop_stack;
    Work_Array<Open_Range> open_ranges;   // emit's sweep over the ranges
    bool line_feeds = false;              // the block text has a soft break

    // Emphasis paired as the scan goes (pair_pending_runs): runs from this index of delims on
    // have not been taken as closers, and below openers_bottom[class] no opener pairs with a
    // closer of that class.
    uint32_t unpaired = 0;
    uint32_t openers_bottom[closer_classes] = {};
    bool bottoms_raised = false;  // some bound is above 0
    // Settled nodes written out before the block ends (write_settled).
    bool in_place = false;   // the block text ends the document's text
    bool written = false;    // some nodes were written: the block is not shown verbatim
    bool out_of_order = false;  // a node checked so far does not show the text as it stands
    uint32_t order_node = 0;    // nodes checked for that, and the text they showed
    uint64_t order_at = 0;
    // The block text's first bytes that settled nodes showed as they stand: their spans are
    // written, and the text only once the block turns out not to be verbatim after all.
    uint64_t verbatim_at = 0;
    uint32_t write_at = settled_write_nodes;  // nodes at which the next look is taken
    size_t first_span = 0;  // the block's first span
    size_t out_base = 0;    // where the block's visible text begins in the document's text
};

// The longest leaf block text that the inline parser reads; a longer one is kept as written.
// Its visible text is never longer (escapes, references, breaks and autolinks all show in at
// most the bytes they take), so a span's offsets fit their bits. Only a source of tabs
// expanded past the limit makes a leaf this long.
constexpr size_t max_inline_text = (size_t(1) << span_offset_bits) - 1;
static_assert(max_source_bytes <= max_inline_text);

// Nodes and the pending text.
inline bool shows_text(const Inline_Node& node) {
    return node.prefix > 0 || (node.length > 0 && (node.delimiter == 0 || node.count > 0));
}

// Gives each opener in the pending text that may still complete a node ending with it,
// pushing [start, end) of the block text around them.
void settle_openers(Inline_State* s, int64_t start, int64_t end);

// Gives each run waiting in lazy_openers its node, as delimiter_run would have made it, with
// the plain text before it, and the nest after them its nodes; returns where the pending
// text now begins (s->p).
int64_t settle_lazy_openers(Inline_State* s);
// At the block's end: the runs still waiting pair with nothing and stay plain text, the nest
// after them gets its nodes.
void drop_lazy_openers(Inline_State* s);

// Every node is pushed after the pending text before it, which settles its openers.
inline void push_node(Inline_State* s, const Inline_Node& node) {
#ifndef NDEBUG
    MD_ASSERT(s->pending_brackets == s->brackets.size());
    MD_ASSERT(s->lazy_count == 0);
#endif
    s->nodes.push_back(node);
    if (shows_text(node)) s->visible++;
}

// Pushes [start, end) of the block text as plain text, with no openers in it left unsettled.
inline void push_plain(Inline_State* s, int64_t start, int64_t end) {
#ifndef NDEBUG
    MD_ASSERT(s->lazy_count == 0);
#endif
    if (start >= end) return;
    Inline_Node node;
    node.start = uint32_t(start);
    node.length = uint32_t(end - start);
    s->nodes.push_back(node);
    s->visible++;
}

// Pushes pending text, [start, end) of the block text; `start` is where it begins (s->p).
inline void push_text(Inline_State* s, int64_t start, int64_t end) {
    if (s->lazy_count) [[unlikely]] start = settle_lazy_openers(s);
    if (s->pending_brackets < s->brackets.size()) settle_openers(s, start, end);
    else push_plain(s, start, end);
}

// A node whose text is a copy of `text` in `extra`; returns it for changes in place.
Inline_Node& push_extra(Inline_State* s, std::string_view text);

inline void flush(Inline_State* s) {
    push_text(s, s->p, s->i);
    s->p = s->i;
}

// The same before a tag or comment dropped from the visible text: the pending text joins the
// plain node before it where it can, both then copied into `extra` with their soft breaks as
// spaces, so that a text of many tags does not make a node for each stretch between them.
void push_text_joining(Inline_State* s);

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
// Takes the delimiter run [start, end) of the block text at the scan position (s->i), with
// the short plain text before it as its node's own; the scan goes on from `end`.
void push_delimiter(Inline_State* s, int64_t start, int64_t end);
// Pairs the runs among the nodes from `bottom` on; `first` is the first live run there (an
// index of delims).
void process_emphasis(Inline_State* s, uint32_t bottom, uint32_t first);
// Pairs the runs not yet taken as closers; the bracket stack must be empty.
void pair_pending_runs(Inline_State* s);
void unlink_delimiter(Inline_State* s, uint32_t index);
void link_openers(Inline_State* s);

// Links, images, autolinks, bare addresses, comments and tags.
void open_bracket(Inline_State* s, bool image);
void close_bracket(Inline_State* s);
void angle(Inline_State* s);
void bare_url(Inline_State* s);
// The link-target form of `text` (references decoded, escapes removed) after `scheme` ("",
// "http://" or "mailto:"), owned by the document.
Text_Ref unescape(Inline_State* s, std::string_view text, std::string_view scheme = {});
// Where a link destination written without angle brackets, starting at `from`, ends: at a
// byte <= 32 or at an unbalanced ")"; a backslash takes the byte after it along.
int64_t destination_end(Inline_State* s, int64_t from);
// Indexes destination ends for every position, for blocks that ask for them too often.
void index_destinations(Inline_State* s);
int64_t search(Search_Memo* memo, int64_t from, std::string_view text,
               int64_t (*scan)(std::string_view text, int64_t from, uint8_t c), uint8_t c);

// Gives back what the state's arrays hold beyond what a thread keeps between parses.
void inline_state_trim(Inline_State* s);

}  // namespace markdown
