// markdown/emphasis.cpp: delimiter runs of "*", "_" and "~": their flanking classification and
// the pairing that turns them into emphasis, strong emphasis and strikethrough.
//
// Runs that may still open or close sit on a linked list in node order, so a search passes
// only over live runs; a pair takes the runs between its ends off the list, and a search
// that fails remembers how far down it looked for that kind of closer. Together these keep
// the pairing linear on any input while choosing exactly the openers a plain backward walk
// over every node would choose.
#include <algorithm>

#include "base/utf8.h"
#include "markdown/inline_internal.h"

namespace markdown {

namespace {

void link_delimiter(Inline_State* s, uint32_t index) {
    Inline_Node& node = s->nodes[index];
    node.prev_delim = s->delim_tail;
    node.next_delim = no_node;
    if (s->delim_tail != no_node) s->nodes[s->delim_tail].next_delim = index;
    else s->delim_head = index;
    s->delim_tail = index;
}

// Closers fall into classes that see the same openers: the byte, and for "*" and "_"
// whether the closer can also open and its length modulo 3 (the rule of 3), for "~" its count.
constexpr int closer_classes = 14;

int closer_class(const Inline_Node& c) {
    if (c.delimiter == '~') return 12 + (c.count == 2 ? 1 : 0);
    int base = c.delimiter == '*' ? 0 : 6;
    return base + (c.can_open ? 3 : 0) + int(c.length % 3);
}

bool pairs_with(const Inline_Node& opener, const Inline_Node& closer) {
    if (opener.delimiter != closer.delimiter || !opener.can_open || opener.count <= 0) return false;
    if (closer.delimiter == '~') return opener.count == closer.count;
    uint32_t a = opener.length, b = closer.length;
    bool rule_of_3 = (opener.can_close || closer.can_open) && (a + b) % 3 == 0 &&
                     !(a % 3 == 0 && b % 3 == 0);
    return !rule_of_3;
}

void use_delimiters(Inline_State* s, Inline_Node& node, uint32_t used) {
    node.count -= used;
    if (node.count == 0) s->visible--;
}

}  // namespace

void unlink_delimiter(Inline_State* s, uint32_t index) {
    Inline_Node& node = s->nodes[index];
    if (node.prev_delim != no_node) s->nodes[node.prev_delim].next_delim = node.next_delim;
    else s->delim_head = node.next_delim;
    if (node.next_delim != no_node) s->nodes[node.next_delim].prev_delim = node.prev_delim;
    else s->delim_tail = node.prev_delim;
    node.prev_delim = node.next_delim = no_node;
}

void push_delimiter(Inline_State* s, int64_t start, int64_t end) {
    std::string_view t = s->text;
    uint8_t c = uint8_t(t[size_t(start)]);
    // Neighbours are mostly ASCII, read without the decoders.
    char32_t before = start == 0 ? U' '
                      : uint8_t(t[size_t(start - 1)]) < 0x80 ? char32_t(t[size_t(start - 1)])
                                                             : base::utf8_decode_last(t, size_t(start)).code;
    char32_t after = end >= int64_t(t.size()) ? U' '
                     : uint8_t(t[size_t(end)]) < 0x80 ? char32_t(t[size_t(end)])
                                                      : base::utf8_decode(t, size_t(end)).code;
    auto flank_space = [](char32_t c) { return c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) : is_flank_space(c); };
    bool space_before = flank_space(before);
    bool space_after = flank_space(after);
    // Punctuation is looked up only where it can change the outcome.
    int punct_before = -1, punct_after = -1;
    auto punct = [](char32_t c) { return c < 0x80 ? is_ascii_punct(uint8_t(c)) : is_unicode_punctuation(c); };
    auto before_is_punct = [&] {
        if (punct_before < 0) punct_before = punct(before);
        return punct_before == 1;
    };
    auto after_is_punct = [&] {
        if (punct_after < 0) punct_after = punct(after);
        return punct_after == 1;
    };
    bool left = !space_after && (space_before || !after_is_punct() || before_is_punct());
    bool right = !space_before && (space_after || !before_is_punct() || after_is_punct());

    Inline_Node node;
    node.start = uint32_t(start);
    node.length = uint32_t(end - start);
    node.delimiter = c;
    node.count = node.length;
    if (c == '_') {
        node.can_open = left && (!right || before_is_punct());
        node.can_close = right && (!left || after_is_punct());
    } else {
        node.can_open = left;
        node.can_close = right;
    }
    if (c == '~' && node.count >= 3) node.can_open = node.can_close = false;
    push_node(s, node);
    if (node.can_open || node.can_close) link_delimiter(s, uint32_t(s->nodes.size() - 1));
}

void process_emphasis(Inline_State* s, uint32_t bottom, uint32_t first) {
    uint32_t openers_bottom[closer_classes];
    std::fill(openers_bottom, openers_bottom + closer_classes, bottom);
    Work_Array<Inline_Node>& nodes = s->nodes;

    uint32_t closer = first;
    while (closer != no_node) {
        Inline_Node& c = nodes[closer];
        if (!c.can_close || c.count <= 0) {
            closer = c.next_delim;
            continue;
        }
        int klass = closer_class(c);
        uint32_t low = std::max(bottom, openers_bottom[klass]);
        uint32_t opener = no_node;
        for (uint32_t j = c.prev_delim; j != no_node && j >= low; j = nodes[j].prev_delim) {
            if (pairs_with(nodes[j], c)) {
                opener = j;
                break;
            }
        }
        if (opener == no_node) {
            // Nothing below this closer can pair with its class, now or later: runs only
            // ever lose the power to open.
            openers_bottom[klass] = closer;
            uint32_t next = c.next_delim;
            if (!c.can_open) unlink_delimiter(s, closer);
            closer = next;
            continue;
        }

        Inline_Node& o = nodes[opener];
        uint32_t used = c.delimiter == '~' ? c.count : (o.count >= 2 && c.count >= 2 ? 2 : 1);
        if (s->marks.size() < nodes.size()) s->marks.resize(nodes.size());
        Pair_Marks& after_opener = s->marks[opener + 1];
        Pair_Marks& at_closer = s->marks[closer];
        if (c.delimiter == '~') {
            after_opener.strike++;
            at_closer.strike--;
        } else if (used == 2) {
            after_opener.strong++;
            at_closer.strong--;
        } else {
            after_opener.emphasis++;
            at_closer.emphasis--;
        }
        // Runs strictly between the pair can pair with nothing any more.
        for (uint32_t j = o.next_delim; j != closer && j != no_node;) {
            uint32_t next = nodes[j].next_delim;
            nodes[j].can_open = nodes[j].can_close = false;
            unlink_delimiter(s, j);
            j = next;
        }
        use_delimiters(s, o, used);
        use_delimiters(s, c, used);
        if (o.count == 0) unlink_delimiter(s, opener);
        if (c.count == 0) {
            uint32_t next = c.next_delim;
            unlink_delimiter(s, closer);
            closer = next;
        }
    }
}

}  // namespace markdown
