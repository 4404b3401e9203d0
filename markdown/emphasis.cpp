// markdown/emphasis.cpp: delimiter runs of "*", "_" and "~": their flanking classification and
// the pairing that turns them into emphasis, strong emphasis and strikethrough.
//
// Runs that may still open or close sit on a linked list in node order, so a search passes
// only over live runs; a pair takes the runs between its ends off the list, and a search
// that fails remembers how far down it looked for that kind of closer. Together these keep
// the pairing linear on any input while choosing exactly the openers a plain backward walk
// over every node would choose.
//
// Outside link texts a run that may close is paired as soon as it is pushed, the runs before
// it having been taken already; the openers it may pair with then wait on a stack of their
// own above the list (Inline_State::openers), which a pair cuts back to its opener.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "base/utf8.h"
#include "markdown/inline_internal.h"

namespace markdown {

namespace {

void link_delimiter(Inline_State* s, uint32_t node) {
    const uint32_t index = uint32_t(s->delims.size());
    s->delims.push_back({node, s->delim_tail, no_node});
    if (s->delim_tail != no_node) s->delims[s->delim_tail].next = index;
    else s->delim_head = index;
    s->delim_tail = index;
}

int closer_class(const Inline_Node& c) {
    if (c.delimiter == '~') return 12 + (c.count == 2 ? 1 : 0);
    int base = c.delimiter == '*' ? 0 : 6;
    return base + (c.can_open() ? 3 : 0) + int(c.length % 3);
}

bool pairs_with(const Inline_Node& opener, const Inline_Node& closer) {
    if (opener.delimiter != closer.delimiter || !opener.can_open() || opener.count <= 0) return false;
    if (closer.delimiter == '~') return opener.count == closer.count;
    uint32_t a = opener.length, b = closer.length;
    bool rule_of_3 = (opener.can_close() || closer.can_open()) && (a + b) % 3 == 0 &&
                     !(a % 3 == 0 && b % 3 == 0);
    return !rule_of_3;
}

// What the code point next to a run is, for the flanking rules.
enum class Neighbour : uint8_t { Other = 0, Space = 1, Punctuation = 2 };

Neighbour neighbour_of(char32_t code) {
    if (is_flank_space(code)) return Neighbour::Space;
    return is_unicode_punctuation(code) ? Neighbour::Punctuation : Neighbour::Other;
}

constexpr std::array<Neighbour, 128> ascii_neighbours = [] {
    std::array<Neighbour, 128> t{};
    for (int c = 0; c < 128; c++) {
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) t[size_t(c)] = Neighbour::Space;
        else if (is_ascii_punct(uint8_t(c))) t[size_t(c)] = Neighbour::Punctuation;
    }
    return t;
}();

struct Run_Powers {
    bool can_open, can_close;
};

// The flanking rules for every pair of neighbours, for "*" and "~" (0) and for "_" (1): a run
// is left-flanking when no space follows it and either no punctuation follows or space or
// punctuation comes before; right-flanking the other way round. "_" inside a word (flanking
// both ways) opens only after punctuation and closes only before it.
constexpr std::array<std::array<std::array<Run_Powers, 3>, 3>, 2> run_powers = [] {
    std::array<std::array<std::array<Run_Powers, 3>, 3>, 2> t{};
    for (int b = 0; b < 3; b++) {
        for (int a = 0; a < 3; a++) {
            bool space_before = b == 1, punct_before = b == 2, space_after = a == 1, punct_after = a == 2;
            bool left = !space_after && (space_before || !punct_after || punct_before);
            bool right = !space_before && (space_after || !punct_before || punct_after);
            t[0][size_t(b)][size_t(a)] = {left, right};
            t[1][size_t(b)][size_t(a)] = {left && (!right || punct_before), right && (!left || punct_after)};
        }
    }
    return t;
}();

enum class Pair_Kind : uint8_t { Emphasis, Strong, Strike };

template <typename Count>
void mark_pair(Work_Array<Node_Marks<Count>>* marks, size_t nodes, uint32_t opener_node, uint32_t closer_node,
               Pair_Kind kind) {
    if (marks->size() < nodes) marks->resize(nodes);
    Pair_Counts<Count>& opened = (*marks)[opener_node].opened;
    Pair_Counts<Count>& closed = (*marks)[closer_node].closed;
    switch (kind) {
        case Pair_Kind::Emphasis: opened.emphasis++, closed.emphasis++; break;
        case Pair_Kind::Strong: opened.strong++, closed.strong++; break;
        case Pair_Kind::Strike: opened.strike++, closed.strike++; break;
    }
}

[[gnu::noinline]] void widen_marks(Inline_State* s) {
    s->marks_wide = true;
    s->wide_marks.clear();
    for (const Pair_Marks& m : s->marks)
        s->wide_marks.push_back({{m.opened.emphasis, m.opened.strong, m.opened.strike},
                                 {m.closed.emphasis, m.closed.strong, m.closed.strike}});
    s->marks.clear();
}

void use_delimiters(Inline_State* s, Inline_Node& node, uint32_t used) {
    node.count -= used;
    if (node.count == 0 && node.prefix == 0) s->visible--;
}

// How many characters a pair takes from each end, and what it makes.
uint32_t pair_used(const Inline_Node& o, const Inline_Node& c) {
    return c.delimiter == '~' ? c.count : (o.count >= 2 && c.count >= 2 ? 2 : 1);
}
Pair_Kind pair_kind(const Inline_Node& c, uint32_t used) {
    return c.delimiter == '~' ? Pair_Kind::Strike : used == 2 ? Pair_Kind::Strong : Pair_Kind::Emphasis;
}

[[gnu::always_inline]] inline void mark(Inline_State* s, uint32_t opener_node, uint32_t closer_node, Pair_Kind kind) {
    if (s->marks_wide) mark_pair(&s->wide_marks, s->nodes.size(), opener_node, closer_node, kind);
    else mark_pair(&s->marks, s->nodes.size(), opener_node, closer_node, kind);
}

// Pairs a run that may close as soon as it is pushed, with no opener on the bracket stack and
// every run before it taken already: first with the openers waiting in `openers`, a stack
// whose top is nearest, then with those on the live list below them. What is left of it
// waits among the openers when it can open.
// Unlinks the runs from `j` up to `end` (or the list's end), marking each as pairing with nothing.
void drop_runs_between(Inline_State* s, uint32_t j, uint32_t end) {
    while (j != end && j != no_node) {
        const uint32_t next = s->delims[j].next;
        s->nodes[s->delims[j].node].cannot_pair();
        unlink_delimiter(s, j);
        j = next;
    }
}

// Whether node marks `at` open no pair and close only kinds of pair that `by` closes too.
template <typename Count>
bool closes_within(const Node_Marks<Count>& at, const Node_Marks<Count>& by) {
    if (at.opened.emphasis || at.opened.strong || at.opened.strike) return false;
    return (!at.closed.emphasis || by.closed.emphasis) && (!at.closed.strong || by.closed.strong) &&
           (!at.closed.strike || by.closed.strike);
}

// The closes of `a` and `b` together, or false where a count would not fit.
template <typename Count>
bool closed_sum(const Node_Marks<Count>& a, const Node_Marks<Count>& b, Node_Marks<Count>* out) {
    constexpr int64_t most = std::numeric_limits<Count>::max();
    const int64_t emphasis = int64_t(a.closed.emphasis) + b.closed.emphasis;
    const int64_t strong = int64_t(a.closed.strong) + b.closed.strong;
    const int64_t strike = int64_t(a.closed.strike) + b.closed.strike;
    if (emphasis > most || strong > most || strike > most) return false;
    *out = {};
    out->closed = {Count(emphasis), Count(strong), Count(strike)};
    return true;
}

// Appends [from, from + length) of the block text to `extra` with its soft breaks as spaces,
// as emit would write it.
void append_as_shown(Inline_State* s, uint32_t from, uint32_t length) {
    char* to = s->extra.grow_by(length);
    const char* text = s->text.data() + from;
    for (uint32_t k = 0; k < length; k++) to[k] = text[k] == '\n' ? ' ' : text[k];
}

// A closer `c` (the last node) whose run is used up, right after a node `h` that shows no
// run and only closes pairs of kinds that `c` closes too: the text before `c` (its prefix)
// shows with the same flags before `h`'s closes as after them, since `c`'s own pairs, whose
// openers all lie before `h`, hold those kinds open over it. So the prefix is moved before
// those closes, and `c`'s closes join `h`'s: `h`'s prefix and `c`'s become one text in
// `extra`, `h` keeps the closes alone, and each later such closer adds its prefix to that
// text and its closes to `h` and is dropped. A paragraph of nested pairs then holds a node
// for each opener and not also one for each closer.
template <typename Count>
void fold_closed_run(Inline_State* s, Work_Array<Node_Marks<Count>>* marks, uint32_t c_index) {
    Work_Array<Inline_Node>& nodes = s->nodes;
    if (c_index < 1 || marks->size() != nodes.size()) return;
    Inline_Node& c = nodes[c_index];
    Inline_Node& h = nodes[c_index - 1];
    if (h.delimiter == 0 || h.count != 0 || h.flags != 0) return;
    if (!closes_within((*marks)[c_index - 1], (*marks)[c_index])) return;
    Node_Marks<Count> sum;
    if (!closed_sum((*marks)[c_index - 1], (*marks)[c_index], &sum)) return;
    const uint32_t c_prefix = c.prefix;
    const uint32_t c_from = c.start - c.prefix;
    if (h.prefix == 0 && c_index >= 2) {
        Inline_Node& t = nodes[c_index - 2];
        if (t.bits == Inline_Node::Extra && t.flags == 0 && t.delimiter == 0 && t.prefix == 0 &&
            t.start + t.length == s->extra.size()) {
            const bool t_showed = shows_text(t);
            append_as_shown(s, c_from, c_prefix);
            t.length += c_prefix;
            s->visible += uint32_t(shows_text(t)) - uint32_t(t_showed) - uint32_t(shows_text(c));
            (*marks)[c_index - 1] = sum;
            nodes.pop_back();
            marks->resize(nodes.size());
            s->out_of_order = true;
            return;
        }
    }
    if (h.prefix + c_prefix == 0) return;
    const uint32_t at = uint32_t(s->extra.size());
    append_as_shown(s, h.start - h.prefix, h.prefix);
    append_as_shown(s, c_from, c_prefix);
    s->visible -= uint32_t(shows_text(h)) + uint32_t(shows_text(c));
    Inline_Node closes = h;
    closes.prefix = 0;
    Inline_Node text;
    text.start = at;
    text.length = uint32_t(h.prefix) + c_prefix;
    text.bits = Inline_Node::Extra;
    nodes[c_index - 1] = text;
    nodes[c_index] = closes;
    s->visible++;
    (*marks)[c_index - 1] = {};
    (*marks)[c_index] = sum;
    s->out_of_order = true;
}

constexpr size_t openers_stretch = (size_t(64) << 10) / sizeof(uint32_t);  // a whole number of pages

// The pages of the waiting openers' stack above a stretch past its top are given back as
// closers take them, so that a paragraph of nested pairs does not hold the whole stack to
// its end beside the nodes.
[[gnu::noinline]] void give_back_openers(Inline_State* s) {
    const size_t kept = (s->openers.size() / openers_stretch + 1) * openers_stretch;
    work_discard(s->openers.data(), kept * sizeof(uint32_t), s->openers_high * sizeof(uint32_t));
    s->openers_high = kept;
}

void pair_closer(Inline_State* s, uint32_t closer_node) {
    Work_Array<Inline_Node>& nodes = s->nodes;
    Work_Array<uint32_t>& waiting = s->openers;
    Work_Array<Delimiter_Link>& links = s->delims;
    Inline_Node& c = nodes[closer_node];
    s->openers_high = std::max(s->openers_high, waiting.size());
    while (c.count > 0) {
        const int klass = closer_class(c);
        const uint32_t low = s->openers_bottom[klass];
        size_t k = waiting.size();
        bool found = false, below = false;
        for (; k > 0; k--) {
            const uint32_t n = waiting[k - 1];
            if (n < low) {
                below = true;
                break;
            }
            if (pairs_with(nodes[n], c)) {
                found = true;
                break;
            }
        }
        uint32_t opener = no_node;  // on the live list
        if (!found && !below) {
            for (uint32_t j = s->delim_tail; j != no_node && links[j].node >= low; j = links[j].prev) {
                if (pairs_with(nodes[links[j].node], c)) {
                    opener = j;
                    break;
                }
            }
        }
        if (!found && opener == no_node) {
            s->openers_bottom[klass] = closer_node;
            s->bottoms_raised = true;
            break;
        }
        const uint32_t opener_node = found ? waiting[k - 1] : links[opener].node;
        Inline_Node& o = nodes[opener_node];
        const uint32_t used = pair_used(o, c);
        mark(s, opener_node, closer_node, pair_kind(c, used));
        // Runs strictly between the pair can pair with nothing any more.
        if (found) {
            waiting.resize(k);
        } else {
            waiting.clear();
            drop_runs_between(s, links[opener].next, no_node);
        }
        use_delimiters(s, o, used);
        use_delimiters(s, c, used);
        if (o.count == 0) {
            if (found) waiting.pop_back();
            else unlink_delimiter(s, opener);
        }
    }
    if (c.count > 0) {
        if (c.can_open()) waiting.push_back(closer_node);
        return;
    }
    if (s->openers_high > waiting.size() + 2 * openers_stretch) [[unlikely]] give_back_openers(s);
    // A run used up with no link range or live run that could see the nodes change.
    if (s->ranges.empty() && s->run_ranges.empty() && !s->node_ranges && s->delim_tail == no_node &&
        closer_node + 1 == nodes.size()) {
        if (s->marks_wide) fold_closed_run(s, &s->wide_marks, closer_node);
        else fold_closed_run(s, &s->marks, closer_node);
    }
}

}  // namespace

void unlink_delimiter(Inline_State* s, uint32_t index) {
    Delimiter_Link& link = s->delims[index];
    if (link.prev != no_node) s->delims[link.prev].next = link.next;
    else s->delim_head = link.next;
    if (link.next != no_node) s->delims[link.next].prev = link.prev;
    else s->delim_tail = link.prev;
    link.prev = link.next = no_node;
}

// A long list of openers is linked a stretch at a time, and the pages of the stretches
// linked are given back as it goes, so that the list and the openers are never held whole
// together.
void link_openers(Inline_State* s) {
    constexpr size_t stretch = size_t(64) << 10;  // bytes of `openers`, a whole number of pages
    constexpr size_t per_stretch = stretch / sizeof(uint32_t);
    const size_t count = s->openers.size();
    for (size_t k = 0; k < count; k += per_stretch) {
        const size_t end = std::min(count, k + per_stretch);
        for (size_t j = k; j < end; j++) link_delimiter(s, s->openers[j]);
        if (end - k == per_stretch) work_discard(s->openers.data(), k * sizeof(uint32_t), end * sizeof(uint32_t));
    }
    s->openers.clear();
    s->openers_high = 0;
}

namespace {

// The Node_Bit powers of the run [start, end) of the block text.
inline uint8_t delimiter_bits(const Inline_State* s, int64_t start, int64_t end) {
    std::string_view t = s->text;
    uint8_t c = uint8_t(t[size_t(start)]);
    if (c == '~' && end - start >= 3) return 0;
    // Neighbours are mostly ASCII, classed by a table without the decoders.
    Neighbour before = start == 0 ? Neighbour::Space
                       : uint8_t(t[size_t(start - 1)]) < 0x80
                           ? ascii_neighbours[uint8_t(t[size_t(start - 1)])]
                           : neighbour_of(base::utf8_decode_last(t, size_t(start)).code);
    Neighbour after = end >= int64_t(t.size()) ? Neighbour::Space
                      : uint8_t(t[size_t(end)]) < 0x80 ? ascii_neighbours[uint8_t(t[size_t(end)])]
                                                       : neighbour_of(base::utf8_decode(t, size_t(end)).code);
    const Run_Powers& powers = run_powers[c == '_'][int(before)][int(after)];
    return uint8_t((powers.can_open ? Inline_Node::Can_Open : 0) | (powers.can_close ? Inline_Node::Can_Close : 0));
}

// The gaps between runs' starts, as lazy_openers and nest_closers keep them: a byte below 255,
// else 255, the gap's four bytes and 255 again, so that the last gap reads from the end too.
inline void push_gap(Work_Array<uint8_t>* gaps, uint32_t gap) {
    if (gap < 255) {
        gaps->push_back(uint8_t(gap));
        return;
    }
    uint8_t* to = gaps->grow_by(6);
    to[0] = 255;
    std::memcpy(to + 1, &gap, 4);
    to[5] = 255;
}

inline uint32_t read_gap(const uint8_t** at) {
    uint32_t gap = *(*at)++;
    if (gap == 255) {
        std::memcpy(&gap, *at, 4);
        *at += 5;
    }
    return gap;
}

// The last gap of the `*size` bytes at `data`, taken off them.
uint32_t take_last_gap(const uint8_t* data, size_t* size) {
    const uint8_t last = data[*size - 1];
    if (last != 255) {
        (*size)--;
        return last;
    }
    uint32_t gap;
    std::memcpy(&gap, data + *size - 5, 4);
    *size -= 6;
    return gap;
}

// Reads gaps from `at` on, giving back the pages of those read a stretch at a time.
struct Gap_Reader {
    static constexpr size_t stretch = size_t(64) << 10;  // a whole number of pages
    uint8_t* data;
    const uint8_t* at;
    size_t kept_from = 0;  // the bytes before it are given back

    uint32_t next() {
        while (size_t(at - data) - kept_from >= stretch) [[unlikely]] {
            work_discard(data, kept_from, kept_from + stretch);
            kept_from += stretch;
        }
        return read_gap(&at);
    }
};

// Keeps a run that can only open, met with no node to settle before it, in lazy_openers.
inline void wait_lazy_opener(Inline_State* s, int64_t start, int64_t end) {
    // The nest before it can no longer grow: it gets its nodes.
    if (s->nest_pairs) [[unlikely]] settle_lazy_openers(s);
    // A run too long for a byte's count widens the marks, as when its node is pushed.
    if (end - start > int64_t(narrow_marks_longest_run) && !s->marks_wide) [[unlikely]] widen_marks(s);
    push_gap(&s->lazy_openers, uint32_t(start) - s->lazy_last);
    s->lazy_last = uint32_t(start);
    s->lazy_count++;
}

// Where the delimiter run that begins at `at` ends.
inline uint32_t run_end(std::string_view t, uint32_t at) {
    const char c = t[at];
    uint32_t end = at + 1;
    while (end < t.size() && t[end] == c) end++;
    return end;
}

// Pairs the run [start, end), which can only close, with the last run still waiting when
// each uses the other up with a pair of the nest's kind, as pair_closer would once the
// waiting runs had their nodes: that run is the top of the openers then, and pairs_with
// holds for it. Anything else is left to pair_closer.
inline bool pair_waiting_run(Inline_State* s, int64_t start, int64_t end) {
    // Closers that can only close are one or two characters long.
    const uint32_t length = uint32_t(end - start);
    if (length > 2 || (s->nest_pairs && s->lazy_waiting == 0)) return false;
    const char* t = s->text.data();
    const char c = t[start];
    const uint32_t at = s->lazy_last;
    // The last run waiting is as long as the closer: its end is before the closer's start.
    if (t[at] != c || t[at + length] == c || (length == 2 && t[at + 1] != c)) return false;
    if (s->unpaired < s->delims.size() || !s->brackets.empty()) return false;
    const Pair_Kind kind = c == '~' ? Pair_Kind::Strike : length == 2 ? Pair_Kind::Strong : Pair_Kind::Emphasis;
    if (s->nest_pairs == 0) {
        s->lazy_waiting = s->lazy_count;
        s->lazy_waiting_bytes = s->lazy_openers.size();
    } else if (kind != Pair_Kind(s->nest_kind)) {
        return false;
    }
    size_t bytes = s->lazy_waiting_bytes;
    s->lazy_last = at - take_last_gap(s->lazy_openers.data(), &bytes);
    s->lazy_waiting_bytes = bytes;
    s->lazy_waiting--;
    push_gap(&s->nest_closers, uint32_t(start) - s->nest_closer_last);
    s->nest_closer_last = uint32_t(start);
    s->nest_pairs++;
    s->nest_kind = uint8_t(kind);
    return true;
}

// A run used up, with the plain text before it that it shows first.
Inline_Node used_run(std::string_view t, uint32_t at, uint32_t end, int64_t prefix) {
    Inline_Node node;
    node.start = at;
    node.length = end - at;
    node.delimiter = uint8_t(t[at]);
    node.prefix = uint8_t(prefix);
    return node;
}

// Gives the nest after the runs still waiting its nodes, from the pending text (s->p) on: its
// outermost opener's node opening one pair of its kind, the text between it and the last
// closer with the delimiters dropped, and that closer's node closing the pair. Every pair of
// the nest has that kind, so the one pair shows every byte inside as they all would. Short
// stretches of that text are copied into `extra` as one node, long ones are nodes of their
// own; the last one before the closer is its node's own when short.
[[gnu::noinline]] void close_nest(Inline_State* s) {
    std::string_view t = s->text;
    Work_Array<char>& extra = s->extra;
    // The streams' pages are given back as they are read, so that they and the text copied
    // are never held whole together.
    Gap_Reader openers{s->lazy_openers.data(), s->lazy_openers.data() + s->lazy_waiting_bytes};
    const uint8_t* const openers_end = s->lazy_openers.data() + s->lazy_openers.size();
    uint32_t at = s->lazy_last + openers.next();
    uint32_t from = run_end(t, at);
    int64_t prefix = int64_t(at) - s->p;
    if (prefix > max_prefix) {
        push_plain(s, s->p, at);
        prefix = 0;
    }
    push_node(s, used_run(t, at, from, prefix));
    const uint32_t open_node = uint32_t(s->nodes.size() - 1);
    size_t extra_from = extra.size();
    auto push_copied = [&] {
        if (extra.size() == extra_from) return;
        Inline_Node node;
        node.start = uint32_t(extra_from);
        node.length = uint32_t(extra.size() - extra_from);
        node.bits = Inline_Node::Extra;
        push_node(s, node);
        extra_from = extra.size();
    };
    // The text from `from` up to the run at `to`, which the scan goes on after.
    auto text_before = [&](uint32_t to) {
        if (to - from > max_prefix) {
            push_copied();
            push_plain(s, from, to);
        } else if (to > from) {
            append_as_shown(s, from, to - from);
        }
        from = run_end(t, to);
    };
    while (openers.at < openers_end) {
        at += openers.next();
        text_before(at);
    }
    Gap_Reader closers{s->nest_closers.data(), s->nest_closers.data()};
    uint32_t closer = closers.next();
    for (uint32_t k = 1; k < s->nest_pairs; k++) {
        text_before(closer);
        closer += closers.next();
    }
    prefix = int64_t(closer) - from;
    push_copied();
    if (prefix > max_prefix) {
        push_plain(s, from, closer);
        prefix = 0;
    }
    const uint32_t end = run_end(t, closer);
    push_node(s, used_run(t, closer, end, prefix));
    mark(s, open_node, uint32_t(s->nodes.size() - 1), Pair_Kind(s->nest_kind));
    s->p = end;
    s->nest_closers.clear();
    s->nest_pairs = s->nest_closer_last = 0;
}

}  // namespace

// A long wait's bytes are given back a stretch at a time as their runs get nodes, so that the
// two are never held whole together.
int64_t settle_lazy_openers(Inline_State* s) {
    constexpr size_t stretch = size_t(64) << 10;  // a whole number of pages
    std::string_view t = s->text;
    const int64_t n = int64_t(t.size());
    const uint32_t count = s->nest_pairs ? s->lazy_waiting : s->lazy_count;  // those waiting
    s->lazy_count = 0;
    uint8_t* const data = s->lazy_openers.data();
    const uint8_t* gaps = data;
    size_t kept_from = 0;  // the bytes before it are given back
    uint32_t at = s->lazy_base;
    for (uint32_t r = 0; r < count; r++) {
        if (size_t(gaps - data) - kept_from >= stretch) [[unlikely]] {
            work_discard(data, kept_from, kept_from + stretch);
            kept_from += stretch;
        }
        at += read_gap(&gaps);
        const char c = t[at];
        int64_t end = at + 1;
        while (end < n && t[size_t(end)] == c) end++;
        int64_t prefix = int64_t(at) - s->p;
        if (prefix > max_prefix) {
            push_plain(s, s->p, at);
            prefix = 0;
        }
        Inline_Node node;
        node.start = at;
        node.length = uint32_t(end - at);
        node.delimiter = uint8_t(c);
        node.count = node.length;
        node.prefix = uint8_t(prefix);
        node.bits = Inline_Node::Can_Open;
        push_node(s, node);
        s->openers.push_back(uint32_t(s->nodes.size() - 1));
        s->p = end;
    }
    if (s->nest_pairs) [[unlikely]] close_nest(s);
    s->lazy_openers.clear();
    s->lazy_waiting = 0;
    s->lazy_waiting_bytes = 0;
    // The next runs are after the pending text's start: their gaps count from there.
    s->lazy_base = s->lazy_last = uint32_t(s->p);
    return s->p;
}

void drop_lazy_openers(Inline_State* s) {
    s->lazy_count = 0;
    if (s->nest_pairs) close_nest(s);
    s->lazy_openers.clear();
    s->lazy_waiting = 0;
    s->lazy_waiting_bytes = 0;
    s->lazy_base = s->lazy_last = 0;
}

void push_delimiter(Inline_State* s, int64_t start, int64_t end) {
    const uint8_t bits = delimiter_bits(s, start, end);
    s->i = end;
    // A run that can only open waits without a node while nothing follows it but text.
    if (bits == Inline_Node::Can_Open && s->brackets.empty()) {
        wait_lazy_opener(s, start, end);
        return;
    }
    if (s->lazy_count) {
        // So does one that only closes and pairs with the last of them.
        if (bits == Inline_Node::Can_Close && pair_waiting_run(s, start, end)) return;
        settle_lazy_openers(s);
    }
    // A short plain text before the run is the run's node's own: a paragraph of emphasis is
    // mostly short words between runs.
    int64_t prefix = start - s->p;
    if (prefix > max_prefix || s->pending_brackets < s->brackets.size()) {
        push_text(s, s->p, start);
        prefix = 0;
    }
    s->p = end;
    Inline_Node node;
    node.start = uint32_t(start);
    node.length = uint32_t(end - start);
    node.delimiter = uint8_t(s->text[size_t(start)]);
    node.count = node.length;
    node.prefix = uint8_t(prefix);
    node.bits = bits;
    push_node(s, node);
    // A run too long for a byte's count widens the marks, those made so far too.
    if (node.length > narrow_marks_longest_run && !s->marks_wide) [[unlikely]] widen_marks(s);
    if (!node.bits) return;
    const uint32_t index = uint32_t(s->nodes.size() - 1);
    // Inside a link text, runs wait on the live list for the link's end or the block's.
    if (!s->brackets.empty()) {
        if (!s->openers.empty()) [[unlikely]] link_openers(s);
        link_delimiter(s, index);
        return;
    }
    if (!node.can_close()) {
        s->openers.push_back(index);
        return;
    }
    if (s->unpaired < s->delims.size()) pair_pending_runs(s);  // runs left from a link text
    pair_closer(s, index);
}

namespace {

// Pairs the live runs from `first` on as closers, each with the nearest opener above `bottom`
// and above its class's bound in openers_bottom, which a failed search raises.
void pair_runs(Inline_State* s, uint32_t bottom, uint32_t first, uint32_t* openers_bottom) {
    Work_Array<Inline_Node>& nodes = s->nodes;
    Work_Array<Delimiter_Link>& links = s->delims;

    // `closer` and `opener` are indices of links; `closer_node` and `opener_node` of nodes.
    uint32_t closer = first;
    while (closer != no_node) {
        const uint32_t closer_node = links[closer].node;
        Inline_Node& c = nodes[closer_node];
        if (!c.can_close() || c.count <= 0) {
            closer = links[closer].next;
            continue;
        }
        int klass = closer_class(c);
        uint32_t low = std::max(bottom, openers_bottom[klass]);
        uint32_t opener = no_node;
        for (uint32_t j = links[closer].prev; j != no_node && links[j].node >= low; j = links[j].prev) {
            if (pairs_with(nodes[links[j].node], c)) {
                opener = j;
                break;
            }
        }
        if (opener == no_node) {
            // Nothing below this closer can pair with its class, now or later: runs only
            // ever lose the power to open. A closer taken again (one that waited among the
            // openers and joined the list) lowers no bound.
            openers_bottom[klass] = std::max(openers_bottom[klass], closer_node);
            uint32_t next = links[closer].next;
            if (!c.can_open()) unlink_delimiter(s, closer);
            closer = next;
            continue;
        }

        const uint32_t opener_node = links[opener].node;
        Inline_Node& o = nodes[opener_node];
        const uint32_t used = pair_used(o, c);
        mark(s, opener_node, closer_node, pair_kind(c, used));
        // Runs strictly between the pair can pair with nothing any more.
        drop_runs_between(s, links[opener].next, closer);
        use_delimiters(s, o, used);
        use_delimiters(s, c, used);
        if (o.count == 0) unlink_delimiter(s, opener);
        if (c.count == 0) {
            uint32_t next = links[closer].next;
            unlink_delimiter(s, closer);
            closer = next;
        }
    }
}

}  // namespace

void process_emphasis(Inline_State* s, uint32_t bottom, uint32_t first) {
    uint32_t openers_bottom[closer_classes];
    std::fill(openers_bottom, openers_bottom + closer_classes, bottom);
    pair_runs(s, bottom, first, openers_bottom);
}

// Taking closers in node order a batch at a time pairs exactly as one pass over them all at
// the block's end: a closer's search reads only the runs before it, which later closers
// change no more than they would in that pass, and runs only ever lose the power to pair,
// so each class's bound stays true from batch to batch.
void pair_pending_runs(Inline_State* s) {
    uint32_t first = s->delim_head;
    if (s->unpaired > 0) {
        // The runs not yet taken are the live list's end from that index on.
        first = no_node;
        for (uint32_t j = s->delim_tail; j != no_node && j >= s->unpaired; j = s->delims[j].prev) first = j;
    }
    s->unpaired = uint32_t(s->delims.size());
    if (first == no_node) return;
    s->bottoms_raised = true;
    pair_runs(s, 0, first, s->openers_bottom);
}

}  // namespace markdown
