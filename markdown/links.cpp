// markdown/links.cpp: the link constructs of the inline parser: inline links and images with
// their tails, angle-bracket autolinks (URI and e-mail), bare web addresses, and the HTML
// comments and tags that are dropped from the text.
//
// Every terminator ("]("'s tail, ">", "-->", a title's quote) is found by a forward search
// whose result is remembered, so that text after many unmatched openers is not searched
// again for each of them.
#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "markdown/inline_internal.h"

namespace markdown {

namespace {

int64_t scan_byte(std::string_view t, int64_t from, uint8_t c) {
    if (from >= int64_t(t.size())) return int64_t(t.size());
    const void* hit = std::memchr(t.data() + from, c, t.size() - size_t(from));
    return hit ? static_cast<const char*>(hit) - t.data() : int64_t(t.size());
}

// The first "-->" starting at or after `from`, found by its ">": dashes are common in text
// that holds comments, the ">" is not.
int64_t scan_comment_end(std::string_view t, int64_t from, uint8_t) {
    int64_t n = int64_t(t.size());
    for (int64_t k = from + 2; k < n;) {
        const void* hit = std::memchr(t.data() + k, '>', size_t(n - k));
        if (!hit) break;
        k = static_cast<const char*>(hit) - t.data();
        if (t[size_t(k - 1)] == '-' && t[size_t(k - 2)] == '-') return k - 2;
        k++;
    }
    return n;
}

int64_t scan_not_space(std::string_view t, int64_t from, uint8_t) {
    int64_t i = from;
    while (i < int64_t(t.size()) && (t[size_t(i)] == ' ' || t[size_t(i)] == '\n')) i++;
    return i;
}

// Searches over escapes: a backslash takes the byte after it along. `c` 0 stands for the
// end of an angle-bracket destination: ">", or "<" or a line feed, which fail it.
int64_t scan_escaped(std::string_view t, int64_t from, uint8_t c) {
    int64_t n = int64_t(t.size());
    int64_t i = from;
    while (i < n) {
        uint8_t b = uint8_t(t[size_t(i)]);
        if (b == '\\') {
            i += i + 1 < n ? 2 : 1;
            continue;
        }
        if (c ? b == c : (b == '>' || b == '<' || b == '\n')) return i;
        i++;
    }
    return n;
}

bool equal_ignoring_case(std::string_view a, std::string_view lower) {
    if (a.size() < lower.size()) return false;
    for (size_t i = 0; i < lower.size(); i++) {
        uint8_t c = uint8_t(a[i]);
        if (c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
        if (c != uint8_t(lower[i])) return false;
    }
    return true;
}

// Bytes that end or change a link destination written without angle brackets.
constexpr std::array<bool, 256> destination_bytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c <= 32; c++) t[size_t(c)] = true;
    t['\\'] = t['('] = t[')'] = true;
    return t;
}();

// The first of destination_bytes in [i, n) of `t`, or n: the first four bytes one at a time
// (a destination may end or nest at once, "[](" over and over), then sixteen at a time, an
// address being a few dozen bytes of none of them, then a byte at a time over the last few.
int64_t next_destination_byte(const char* t, int64_t i, int64_t n) {
    for (const int64_t near = std::min(n, i + 4); i < near; i++)
        if (destination_bytes[uint8_t(t[i])]) return i;
#if defined(__x86_64__)
    const __m128i space = _mm_set1_epi8(' '), backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('('), close = _mm_set1_epi8(')');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        __m128i stop = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);  // at most 32
        stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, backslash),
                                               _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close))));
        const unsigned hits = unsigned(_mm_movemask_epi8(stop));
        if (hits) return i + __builtin_ctz(hits);
    }
#endif
    while (i < n && !destination_bytes[uint8_t(t[i])]) i++;
    return i;
}

struct Tail {
    int64_t destination_start = 0, destination_end = 0;
    int64_t title_start = -1, title_end = -1;
    int64_t end = 0;  // after the closing ")"
};

// Where the last "](" of the text begins, -1 for none.
int64_t last_link_tail(std::string_view t) {
    size_t end = t.size();
    while (end >= 2) {
        const void* hit = memrchr(t.data(), ']', end - 1);
        if (!hit) break;
        const size_t q = size_t(static_cast<const char*>(hit) - t.data());
        if (t[q + 1] == '(') return int64_t(q);
        end = q + 1;
    }
    return -1;
}

int64_t skip_space(Inline_State* s, int64_t from) {
    return search(&s->not_space, from, s->text, scan_not_space, 0);
}

// A link tail from just after its "(".
bool link_tail(Inline_State* s, int64_t from, Tail* tail) {
    std::string_view t = s->text;
    int64_t n = int64_t(t.size());
    int64_t q = skip_space(s, from);
    if (q >= n) return false;
    int64_t pos;
    if (t[size_t(q)] == '<') {
        int64_t e = search(&s->angle_destination, q + 1, t, scan_escaped, 0);
        if (e >= n || t[size_t(e)] != '>') return false;
        tail->destination_start = q + 1;
        tail->destination_end = e;
        pos = e + 1;
    } else {
        int64_t e = destination_end(s, q);
        tail->destination_start = q;
        tail->destination_end = e;
        pos = e;
    }
    int64_t r = skip_space(s, pos);
    if (r >= n) return false;
    uint8_t quote = uint8_t(t[size_t(r)]);
    if (r > pos && (quote == '"' || quote == '\'' || quote == '(')) {
        int slot = quote == '"' ? 0 : quote == '\'' ? 1 : 2;
        uint8_t closer = quote == '(' ? ')' : quote;
        int64_t e = search(&s->title_end[slot], r + 1, t, scan_escaped, closer);
        if (e >= n) return false;
        tail->title_start = r + 1;
        tail->title_end = e;
        r = skip_space(s, e + 1);
        if (r >= n) return false;
    }
    if (t[size_t(r)] != ')') return false;
    tail->end = r + 1;
    return true;
}

// An autolink whose text is [start, end) of the block text, to `scheme` and `destination`.
void push_link_node(Inline_State* s, int64_t start, int64_t end, std::string_view destination,
                    std::string_view scheme = {}) {
    s->doc->links.push_back({unescape(s, destination, scheme)});
    Inline_Node node;
    node.start = uint32_t(start);
    node.length = uint32_t(end - start);
    node.flags = flag_bit(Inline_Flag::Link);
    node.count = uint32_t(s->doc->links.size() - s->link_base);
    push_node(s, node);
}

// The opener a "]" closes: the top one of the stack, taken off it.
struct Opener {
    int64_t position = 0;  // its first byte
    int64_t width = 1;     // 1 for "[", 2 for "!["
    bool image = false;
    bool pending = false;  // its bytes are still in the pending text; else node and visible hold
    uint32_t node = 0;     // its run's node, which ends with its bytes and those of openers
                           // above it that closed nothing
    uint32_t visible = 0;  // nodes showing text through that node
    uint32_t delim_tail = no_node;
};

void complete_link(Inline_State* s, const Opener& o, const Tail& tail) {
    std::string_view t = s->text;
    Link link;
    link.destination = unescape(s, t.substr(size_t(tail.destination_start),
                                            size_t(tail.destination_end - tail.destination_start)));
    if (tail.title_start >= 0) {
        const Text_Ref title = unescape(s, t.substr(size_t(tail.title_start), size_t(tail.title_end - tail.title_start)));
        if (title.length) s->doc->titles.push_back({int32_t(s->doc->links.size()), title});
    }
    s->doc->links.push_back(link);
    uint32_t index = uint32_t(s->doc->links.size() - s->link_base);

    // A link makes every "[" opener below it inactive, so that those still in the pending
    // text are pushed with it as plain text.
    if (!o.image) s->inactive_below = s->open_count;
    uint32_t start = o.node + 1;  // the link text's first node
    uint32_t through = o.visible;
    if (o.pending) {
        push_text(s, s->p, o.position);
        s->p = o.position + o.width;
        start = uint32_t(s->nodes.size());
        through = s->visible;
    }
    flush(s);

    // Emphasis inside the link text is settled first, then cannot reach across its edges.
    uint32_t first = o.delim_tail == no_node ? s->delim_head : s->delims[o.delim_tail].next;
    process_emphasis(s, start, first);
    if (o.delim_tail == no_node) {
        s->delim_head = s->delim_tail = no_node;
    } else {
        s->delims[o.delim_tail].next = no_node;
        s->delim_tail = o.delim_tail;
    }

    // The bytes of openers above this one in its run that closed nothing, shown at the link
    // text's start.
    const uint32_t shown = o.pending ? 0 : s->nodes[o.node].count * uint32_t(o.width);
    const bool empty = s->visible == through && shown == 0;
    bool emptied = false;  // the opener's node shows nothing now
    if (!o.pending) {
        Inline_Node& opener = s->nodes[o.node];
        opener.length -= uint32_t(o.width);
        emptied = opener.length == 0;
        if (emptied) s->visible--;
    }
    if (empty) push_extra(s, ref_text(*s->doc, link.destination));
    const uint32_t end = uint32_t(s->nodes.size());
    const uint8_t flags = uint8_t(flag_bit(Inline_Flag::Link) | (o.image ? flag_bit(Inline_Flag::Image) : 0));
    if (shown > 0) [[unlikely]] {
        s->run_ranges.push_back({o.node, shown, end, index, o.image});
        s->merge_floor = end;
        return;
    }
    MD_ASSERT(start < end);
    Inline_Node& first_node = s->nodes[start];
    // A node of no length marked so would read as an opener's node holding a range, and a run's
    // node with a range inside it needs the range of this link to begin before that one.
    const bool ranges_inside = !s->run_ranges.empty() && s->run_ranges.back().node >= start;
    if (end == start + 1 && first_node.length > 0 && first_node.flags == 0 && first_node.delimiter == 0 &&
        first_node.prefix == 0 && !ranges_inside) {
        first_node.flags = flags;
        first_node.count = index;
    } else if (emptied) {
        Inline_Node& opener = s->nodes[o.node];
        opener.flags = flags;
        opener.start = end;
        opener.count = index;
        s->node_ranges = true;
    } else if (!s->ranges.empty() && s->ranges.back().start == start && s->ranges.back().end == end) {
        // Ranges over the same nodes (images nested in a run, each the whole text of the
        // one around it) are one: the outermost's link shows, and any image makes them one.
        Link_Range& same = s->ranges.back();
        same.link = index;
        same.image |= o.image;
    } else {
        s->ranges.push_back({start, end, index, o.image});
    }
    s->merge_floor = end;
}

// Where the first of `Bytes` in [i, n) of `t` is, sixteen bytes at a time: at one of them, or
// where fewer than sixteen are left, the caller going on from there a byte at a time.
template <char... Bytes>
int64_t skip_none_of(const char* t, int64_t i, int64_t n) {
#if defined(__x86_64__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i hit = (_mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)) | ...);
        const unsigned hits = unsigned(_mm_movemask_epi8(hit));
        if (hits) return i + __builtin_ctz(hits);
    }
#else
    (void)t, (void)n;
#endif
    return i;
}

bool holds_space(std::string_view text) {
    const int64_t n = int64_t(text.size());
    for (int64_t i = skip_none_of<' ', '\t', '\n'>(text.data(), 0, n); i < n; i++) {
        const char c = text[size_t(i)];
        if (c == ' ' || c == '\t' || c == '\n') return true;
    }
    return false;
}

bool uri_autolink(std::string_view inner) {
    size_t colon = inner.find(':');
    if (colon == std::string_view::npos || colon < 2 || colon > 32) return false;
    if (holds_space(inner)) return false;
    if (!is_ascii_alpha(uint8_t(inner[0]))) return false;
    for (size_t i = 0; i < colon; i++) {
        uint8_t c = uint8_t(inner[i]);
        if (!is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool email_autolink(std::string_view inner) {
    if (inner.size() < 3 || holds_space(inner)) return false;
    size_t at = inner.find('@', 1);
    return at != std::string_view::npos && at + 1 < inner.size() &&
           inner.find('.', at + 1) != std::string_view::npos;
}

bool html_tag(std::string_view inner) {
    size_t k = 0;
    if (k < inner.size() && inner[k] == '/') k++;
    if (k >= inner.size() || !is_ascii_alpha(uint8_t(inner[k]))) return false;
    k++;
    while (k < inner.size() && (is_ascii_alnum(uint8_t(inner[k])) || inner[k] == '-')) k++;
    return k == inner.size() || inner[k] == ' ' || inner[k] == '\n' || inner[k] == '/';
}

}  // namespace

int64_t search(Search_Memo* memo, int64_t from, std::string_view text,
               int64_t (*scan)(std::string_view text, int64_t from, uint8_t c), uint8_t c) {
    if (memo->from >= 0 && memo->from <= from && from <= memo->at) return memo->at;
    memo->from = from;
    memo->at = scan(text, from, c);
    return memo->at;
}

void index_destinations(Inline_State* s) {
    std::string_view t = s->text;
    uint32_t n = uint32_t(t.size());
    s->destination_stop.assign(n + 1, n);
    s->destination_drop.assign(n + 1, n);
    s->drop_stack.clear();
    // Starts of destinations are always token starts of one forward tokenisation (a
    // backslash and its byte form one token), so depths can be counted once from 0. A
    // destination starting at depth d ends at the first ")" taken at depth d. Depths are
    // kept offset by n, so that they stay unsigned below 0.
    //
    // The stack holds one entry per depth still open, the first position taken at it: the
    // positions of a depth are those from there on that no deeper stretch took. A ")" gives
    // them its position, stepping over each deeper stretch, whose first position holds the
    // ")" that ended it and whose every position is given already; so the stack stays as
    // deep as the parentheses, not as long as the text, and each position is given once.
    uint32_t depth = n;
    for (uint32_t i = 0; i < n;) {
        if (s->drop_stack.empty() || s->drop_stack.back().depth != depth) s->drop_stack.push_back({i, depth});
        uint8_t c = uint8_t(t[i]);
        if (c == '\\') {
            i += i + 1 < n ? 2 : 1;
            continue;
        }
        if (c <= 32) {
            s->destination_stop[i] = i;
        } else if (c == '(') {
            depth++;
        } else if (c == ')') {
            if (!s->drop_stack.empty() && s->drop_stack.back().depth == depth) {
                for (uint32_t k = s->drop_stack.back().position; k <= i;) {
                    uint32_t& drop = s->destination_drop[k];
                    if (drop == n) drop = i, k++;
                    else k = drop + 1;
                }
                s->drop_stack.pop_back();
            }
            depth--;
        }
        i++;
    }
    uint32_t next = n;
    for (uint32_t i = n; i-- > 0;) {
        if (s->destination_stop[i] == i) next = i;
        else s->destination_stop[i] = next;
    }
    s->destination_indexed = true;
}

int64_t destination_end(Inline_State* s, int64_t from) {
    if (s->destination_indexed)
        return int64_t(std::min(s->destination_stop[size_t(from)], s->destination_drop[size_t(from)]));
    // A later start within the last scan, past its last ")", meets no ")" before that scan's
    // end, nor a byte <= 32: it ends there too, unless that end was a ")" (which it is past).
    // Text after many openers whose tails never close ("[](" over and over) costs one scan.
    Destination_Memo& memo = s->destination_memo;
    if (memo.from >= 0 && from >= memo.from && from > memo.last_close && from <= memo.end) return memo.end;
    std::string_view t = s->text;
    int64_t n = int64_t(t.size());
    int64_t depth = 0;
    int64_t i = from;
    int64_t last_close = -1;
    while (i < n) {
        // Most bytes of an address are none of the four kinds looked at.
        i = next_destination_byte(t.data(), i, n);
        if (i >= n) break;
        uint8_t c = uint8_t(t[size_t(i)]);
        if (c == '\\') {
            i += i + 1 < n ? 2 : 1;
            continue;
        }
        if (c <= 32) break;
        if (c == '(') {
            depth++;
        } else if (c == ')') {
            last_close = i;
            if (depth == 0) break;
            depth--;
        }
        i++;
    }
    memo = {from, i, last_close};
    // Plain scans until they have read about twice the block; then one index answers all.
    s->destination_scanned += i - from + 1;
    if (s->destination_scanned > 2 * n + 256) index_destinations(s);
    return i;
}

void settle_openers(Inline_State* s, int64_t start, int64_t end) {
    // The stack position of the first pending entry's first opener.
    int64_t below = s->open_count;
    for (size_t e = s->pending_brackets; e < s->brackets.size(); e++) below -= s->brackets[e].count;
    int64_t from = start;
    for (size_t e = s->pending_brackets; e < s->brackets.size(); e++) {
        Bracket& b = s->brackets[e];
        const bool live = b.at != no_node && (b.image || below >= s->inactive_below);
        below += b.count;
        const int64_t position = b.at;
        b.at = no_node;
        if (!live) continue;
        const int64_t width = b.image ? 2 : 1;
        MD_ASSERT(from <= position && position + b.count * width <= end);
        // One node for the text before the run and all its openers.
        const int64_t run_end = position + b.count * width;
        push_plain(s, from, run_end);
        b.at = uint32_t(s->nodes.size() - 1);
        b.visible = s->visible;
        from = run_end;
        // Completing an opener takes its bytes off its node's end: nothing joins that node.
        s->merge_floor = uint32_t(s->nodes.size());
    }
    s->pending_brackets = s->brackets.size();
    push_plain(s, from, end);
}

void open_bracket(Inline_State* s, bool image) {
    const int64_t width = image ? 2 : 1;
    // An opener with no "](" after it can never complete: it is no run's first byte and
    // gets no node, and joins the top entry when that one can no longer complete either and
    // is of its kind, so that text of such openers keeps no entry each.
    if (s->last_tail == -2) s->last_tail = last_link_tail(s->text);
    const bool dead = s->last_tail < s->i + width;
    bool joined = false;
    if (!s->brackets.empty()) {
        Bracket& top = s->brackets.back();
        if (bool(top.image) == image) {
            if (dead) {
                joined = top.at == no_node;
            } else {
                // The opener right after a pending one of its kind joins its run.
                joined = s->pending_brackets < s->brackets.size() && top.at != no_node &&
                         top.at + int64_t(top.count) * width == s->i;
            }
            if (joined) top.count++;
        }
    }
    if (!joined) s->brackets.push_back({dead ? no_node : uint32_t(s->i), s->delim_tail, 0, 1, image});
    s->open_count++;
    if (image) s->image_openers++;
    s->i += width;
}

void close_bracket(Inline_State* s) {
    std::string_view t = s->text;
    int64_t i = s->i;
    if (!s->brackets.empty()) {
        Bracket& top = s->brackets.back();
        const int64_t c = int64_t(top.count) - 1;  // the top opener's place in its run
        Opener o;
        o.image = top.image;
        o.width = o.image ? 2 : 1;
        o.pending = s->brackets.size() > s->pending_brackets;
        if (o.pending) o.position = int64_t(top.at) + c * o.width;
        else o.node = top.at;
        o.visible = top.visible;
        o.delim_tail = top.delim_tail;
        if (top.count > 1) top.count--;
        else s->brackets.pop_back();
        s->pending_brackets = std::min(s->pending_brackets, s->brackets.size());
        s->dead_brackets = std::min(s->dead_brackets, s->brackets.size());
        const int64_t position = --s->open_count;
        bool active = o.image || position >= s->inactive_below;
        if (o.image) s->image_openers--;
        s->inactive_below = std::min(s->inactive_below, position);
        Tail tail;
        if (active && i + 1 < int64_t(t.size()) && t[size_t(i + 1)] == '(' && link_tail(s, i + 2, &tail)) {
            complete_link(s, o, tail);
            s->i = s->p = tail.end;
            return;
        }
        // A settled opener that closes nothing shows its bytes at the end of its run's node,
        // after those of the openers below it.
        if (!o.pending && o.node != no_node) s->nodes[o.node].count++;
    }
    // A "]" that closes nothing is plain text and stays in the pending text.
    s->i = i + 1;
}

void angle(Inline_State* s) {
    std::string_view t = s->text;
    int64_t n = int64_t(t.size());
    int64_t i = s->i;
    if (i + 3 < n && t[size_t(i + 1)] == '!' && t[size_t(i + 2)] == '-' && t[size_t(i + 3)] == '-') {
        int64_t end = search(&s->comment_end, i + 4, t, scan_comment_end, 0);
        if (end < n) {
            push_text_joining(s);
            s->i = s->p = end + 3;
        } else {
            s->no_gt_after = search(&s->gt, i + 1, t, scan_byte, '>') >= n;
            s->i++;
        }
        return;
    }
    int64_t gt = search(&s->gt, i + 1, t, scan_byte, '>');
    s->no_gt_after = gt >= n;
    if (gt >= n || gt == i + 1 || search(&s->lt, i + 1, t, scan_byte, '<') < gt) {
        s->i++;
        return;
    }
    std::string_view inner = t.substr(size_t(i + 1), size_t(gt - i - 1));
    if (uri_autolink(inner)) {
        flush(s);
        push_link_node(s, i + 1, gt, inner);
    } else if (email_autolink(inner)) {
        flush(s);
        push_link_node(s, i + 1, gt, inner, "mailto:");
    } else if (html_tag(inner)) {
        push_text_joining(s);
    } else {
        s->i++;
        return;
    }
    s->i = s->p = gt + 1;
}

void bare_url(Inline_State* s) {
    std::string_view t = s->text;
    int64_t n = int64_t(t.size());
    int64_t i = s->i;
    if (i > 0 && is_ascii_alnum(uint8_t(t[size_t(i - 1)]))) {
        s->i++;
        return;
    }
    std::string_view rest = t.substr(size_t(i));
    size_t prefix = 0;
    bool www = false;
    if (rest[0] == 'w' || rest[0] == 'W') {
        if (equal_ignoring_case(rest, "www.")) prefix = 4, www = true;
    } else if (equal_ignoring_case(rest, "https://")) {
        prefix = 8;
    } else if (equal_ignoring_case(rest, "http://")) {
        prefix = 7;
    }
    if (!prefix) {
        s->i++;
        return;
    }
    // Inside a bracket that may still become a link, "]" ends the address, so that an
    // address written as a link's text does not swallow the link.
    bool in_link_text = s->image_openers > 0 || s->open_count > s->inactive_below;
    int64_t end = in_link_text ? skip_none_of<'\t', '\n', ' ', '<', ']'>(t.data(), i, n)
                               : skip_none_of<'\t', '\n', ' ', '<'>(t.data(), i, n);
    while (end < n) {
        uint8_t c = uint8_t(t[size_t(end)]);
        if (c == '\t' || c == '\n' || c == ' ' || c == '<' || (c == ']' && in_link_text)) break;
        end++;
    }
    std::string_view address = t.substr(size_t(i), size_t(end - i));
    int64_t opens = std::count(address.begin(), address.end(), '(');
    int64_t closes = std::count(address.begin(), address.end(), ')');
    constexpr std::string_view trailing = "!\"'*,.:?_~";
    while (!address.empty()) {
        char last = address.back();
        if (trailing.find(last) != std::string_view::npos) {
            address.remove_suffix(1);
        } else if (last == ')' && closes > opens) {
            closes--;
            address.remove_suffix(1);
        } else {
            break;
        }
    }
    if (address.size() <= prefix) {
        s->i++;
        return;
    }
    if (s->lazy_count) settle_lazy_openers(s);
    // A short plain text before the address is its node's own, as before a delimiter run.
    const int64_t before = i - s->p;
    const bool own_prefix = before > 0 && before <= max_prefix && s->pending_brackets == s->brackets.size();
    if (!own_prefix) flush(s);
    int64_t end_of_address = i + int64_t(address.size());
    if (www) {
        push_link_node(s, i, end_of_address, address, "http://");
    } else {
        push_link_node(s, i, end_of_address, address);
    }
    if (own_prefix) s->nodes.back().prefix = uint8_t(before);
    s->i = s->p = i + int64_t(address.size());
}

Text_Ref unescape(Inline_State* s, std::string_view text, std::string_view scheme) {
    // The scheme holds neither a reference nor an escape, nor ends in a backslash.
    if (text.empty() || (!std::memchr(text.data(), '\\', text.size()) && !std::memchr(text.data(), '&', text.size())))
        return scheme.empty() ? own(s->doc, text) : own_joined(s->doc, scheme, text);
    std::string& out = s->unescaped;
    out.assign(scheme);
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            Entity e;
            if (entity(text.substr(i), &e)) {
                out.append(e.text());
                i += size_t(e.consumed);
                continue;
            }
        } else if (text[i] == '\\' && i + 1 < text.size() && is_ascii_punct(uint8_t(text[i + 1]))) {
            out.push_back(text[i + 1]);
            i += 2;
            continue;
        }
        out.push_back(text[i]);
        i++;
    }
    return own(s->doc, out);
}

}  // namespace markdown
