// markdown/inline_parser.cpp: the inline parser's main scan over one leaf block's text: line
// breaks, backslash escapes, character references, code spans and delimiter runs, handing
// brackets, "<" and bare addresses to links.cpp; then emit writes the nodes into the document.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/number.h"
#include "base/utf8.h"
#include "markdown/inline_internal.h"

namespace markdown {

namespace {

// Bytes that may start a construct. A bare address is found from its first ":" or "." (the
// end of "http", "https" or "www"), not from its first letter: those letters are common and
// the punctuation is not. An image's "![" is found from its "[". Once no ">" follows, "<"
// starts nothing (no comment, tag or autolink could close), and the scan passes it by.
//
// Each set is also kept as two nibble tables for reading sixteen bytes at a time: a byte is
// special when the bit of its high nibble's group is set for its low nibble. The groups are
// the high nibbles that hold special bytes: 0, 2, 3, 5, 6 and 7; bytes from 128 up find none.
struct Special_Set {
    std::array<bool, 256> bytes{};
    std::array<uint8_t, 16> low{}, high{};
};

constexpr uint8_t nibble_group(int high) {
    switch (high) {
        case 0x0: return 1;
        case 0x2: return 2;
        case 0x3: return 4;
        case 0x5: return 8;
        case 0x6: return 16;
        case 0x7: return 32;
        default: return 0;
    }
}

constexpr Special_Set special_set(std::string_view bytes) {
    Special_Set set;
    for (uint8_t c : bytes) {
        set.bytes[c] = true;
        set.low[c & 15] |= nibble_group(c >> 4);
    }
    for (int h = 0; h < 16; h++) set.high[size_t(h)] = nibble_group(h);
    return set;
}

constexpr bool nibbles_agree(const Special_Set& set) {
    for (int c = 0; c < 256; c++)
        if (((set.low[size_t(c & 15)] & set.high[size_t(c >> 4)]) != 0) != set.bytes[size_t(c)]) return false;
    return true;
}

constexpr Special_Set all_specials = special_set("\n&*_~<[\\]`.:");
constexpr Special_Set specials_but_angle = special_set("\n&*_~[\\]`.:");
static_assert(nibbles_agree(all_specials) && nibbles_agree(specials_but_angle),
              "the nibble tables must find exactly the special bytes");

int64_t next_special_plain(const Special_Set& set, const uint8_t* t, int64_t i, int64_t n) {
    while (i < n && !set.bytes[t[i]]) i++;
    return i;
}

#if defined(__x86_64__)
// Each byte that a step of next_special_avx2 that met a special compares with, thirty-two
// times. Read from memory where they are used: made in registers, they were made again on
// each such step, a third of its work.
struct Wide_Bytes {
    enum Row { Dot, Colon, Feed, Space, Lower, W, P, S };
    alignas(32) uint8_t rows[8][32];
    __attribute__((target("avx2"), always_inline)) __m256i load(Row row) const {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(rows[row]));
    }
};

constexpr Wide_Bytes wide_bytes_make() {
    Wide_Bytes b{};
    constexpr uint8_t values[8] = {'.', ':', '\n', ' ', 0x20, 'w', 'p', 's'};
    for (int r = 0; r < 8; r++)
        for (int k = 0; k < 32; k++) b.rows[r][k] = values[r];
    return b;
}
constexpr Wide_Bytes wide_bytes = wide_bytes_make();

// Sixteen bytes at a time. Besides the set's bytes, the loop passes by those that start
// nothing where they stand, which are most of the set in prose: a "." not after a "w" and a
// ":" not after a "p" or an "s" (no bare address ends there, see address_start), and with
// `Feeds` a line feed with no space on either side (a soft break that stays in the pending
// text, see line_break), for which it sets *line_feeds as line_break would. A line feed is
// only passed before the first byte returned: one after it may yet be taken by a code span
// or a link and never reach line_break.
template <bool Feeds>
__attribute__((target("ssse3"))) int64_t next_special_ssse3(const Special_Set& set, const uint8_t* t, int64_t i,
                                                            int64_t n, bool* line_feeds) {
    const __m128i low_table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set.low.data()));
    const __m128i high_table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set.high.data()));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i dot = _mm_set1_epi8('.'), colon = _mm_set1_epi8(':'), feed = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' '), lower = _mm_set1_epi8(0x20);
    const __m128i w = _mm_set1_epi8('w'), p = _mm_set1_epi8('p'), s = _mm_set1_epi8('s');
    // The byte before each is read, so the first byte of the text is looked at alone.
    if (i == 0 && n > 0) {
        if (set.bytes[t[0]]) return 0;
        i = 1;
    }
    for (; i + 17 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        __m128i low = _mm_shuffle_epi8(low_table, _mm_and_si128(v, nibble));
        __m128i high = _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        __m128i none = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
        unsigned hits = ~unsigned(_mm_movemask_epi8(none)) & 0xFFFFu;
        if (!hits) continue;
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i - 1));
        const __m128i previous = _mm_or_si128(before, lower);
        __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(previous, w), _mm_cmpeq_epi8(v, dot));
        plain = _mm_or_si128(plain, _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(previous, p), _mm_cmpeq_epi8(previous, s)),
                                                     _mm_cmpeq_epi8(v, colon)));
        unsigned feeds = 0;
        if constexpr (Feeds) {
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1));
            const __m128i spaced = _mm_or_si128(_mm_cmpeq_epi8(before, space), _mm_cmpeq_epi8(after, space));
            const __m128i soft = _mm_andnot_si128(spaced, _mm_cmpeq_epi8(v, feed));
            feeds = unsigned(_mm_movemask_epi8(soft));
            plain = _mm_or_si128(plain, soft);
        }
        const unsigned left = hits & ~unsigned(_mm_movemask_epi8(plain));
        if constexpr (Feeds) {
            // The line feeds passed before the first byte left, or in the whole stretch.
            const unsigned passed = left ? feeds & ((1u << __builtin_ctz(left)) - 1) : feeds;
            if (passed) *line_feeds = true;
        }
        if (left) return i + __builtin_ctz(left);
    }
    // The last bytes as the sixteen that end the text, those already looked at masked off;
    // its line feeds are not passed, since the byte after the last is not there to read.
    if (i < n && n >= 17) {
        const int64_t at = n - 16;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        __m128i low = _mm_shuffle_epi8(low_table, _mm_and_si128(v, nibble));
        __m128i high = _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        __m128i none = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
        const __m128i previous = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at - 1)), lower);
        __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(previous, w), _mm_cmpeq_epi8(v, dot));
        plain = _mm_or_si128(plain, _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(previous, p), _mm_cmpeq_epi8(previous, s)),
                                                     _mm_cmpeq_epi8(v, colon)));
        const unsigned seen = (1u << (i - at)) - 1;
        const unsigned left = ~unsigned(_mm_movemask_epi8(_mm_or_si128(none, plain))) & 0xFFFFu & ~seen;
        return left ? at + __builtin_ctz(left) : n;
    }
    // A text of 8 to 16 bytes (a table cell, a short item) as its first eight and its last
    // eight, which overlap: every special byte, as next_special_plain finds them.
    if (i < n && n >= 8) {
        const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + n - 8)));
        __m128i low = _mm_shuffle_epi8(low_table, _mm_and_si128(v, nibble));
        __m128i high = _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i none = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
        const unsigned hits = ~unsigned(_mm_movemask_epi8(none));
        const unsigned found = ((hits & 0xFFu) | ((hits >> 8 & 0xFFu) << (n - 8))) & ~((1u << i) - 1);
        return found ? __builtin_ctz(found) : n;
    }
    return next_special_plain(set, t, i, n);
}

// Thirty-two bytes at a time where AVX2 is there, as next_special_ssse3 reads sixteen: the
// same classes and the same line feeds passed by, each table read in both halves. A stretch
// of plain text between two specials is most often a few dozen bytes, so half the steps are
// half the loop's work there. A text shorter than 33 bytes is read sixteen at a time.
template <bool Feeds>
__attribute__((target("avx2"))) int64_t next_special_avx2(const Special_Set& set, const uint8_t* t, int64_t i,
                                                          int64_t n, bool* line_feeds) {
    const __m256i low_table =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set.low.data())));
    const __m256i high_table =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set.high.data())));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // Hidden from the compiler, so that it reads them where they are used (Wide_Bytes).
    const Wide_Bytes* bytes = &wide_bytes;
    __asm__("" : "+r"(bytes));
    using enum Wide_Bytes::Row;
    // The byte before each is read, so the first byte of the text is looked at alone.
    if (i == 0 && n > 0) {
        if (set.bytes[t[0]]) return 0;
        i = 1;
    }
    for (; i + 33 <= n; i += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i));
        __m256i low = _mm256_shuffle_epi8(low_table, _mm256_and_si256(v, nibble));
        __m256i high = _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
        unsigned hits = ~unsigned(_mm256_movemask_epi8(none));
        if (!hits) continue;
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i - 1));
        const __m256i previous = _mm256_or_si256(before, bytes->load(Lower));
        __m256i plain = _mm256_andnot_si256(_mm256_cmpeq_epi8(previous, bytes->load(W)),
                                            _mm256_cmpeq_epi8(v, bytes->load(Dot)));
        const __m256i address_end =
            _mm256_or_si256(_mm256_cmpeq_epi8(previous, bytes->load(P)), _mm256_cmpeq_epi8(previous, bytes->load(S)));
        plain = _mm256_or_si256(plain, _mm256_andnot_si256(address_end, _mm256_cmpeq_epi8(v, bytes->load(Colon))));
        unsigned feeds = 0;
        if constexpr (Feeds) {
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i + 1));
            const __m256i spaced =
                _mm256_or_si256(_mm256_cmpeq_epi8(before, bytes->load(Space)), _mm256_cmpeq_epi8(after, bytes->load(Space)));
            const __m256i soft = _mm256_andnot_si256(spaced, _mm256_cmpeq_epi8(v, bytes->load(Feed)));
            feeds = unsigned(_mm256_movemask_epi8(soft));
            plain = _mm256_or_si256(plain, soft);
        }
        const unsigned left = hits & ~unsigned(_mm256_movemask_epi8(plain));
        if constexpr (Feeds) {
            // The line feeds passed before the first byte left, or in the whole stretch.
            const unsigned passed = left ? feeds & ((1u << __builtin_ctz(left)) - 1) : feeds;
            if (passed) *line_feeds = true;
        }
        if (left) return i + __builtin_ctz(left);
    }
    // The last bytes as the thirty-two that end the text, as next_special_ssse3 ends.
    if (i < n && n >= 33) {
        const int64_t at = n - 32;
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at));
        __m256i low = _mm256_shuffle_epi8(low_table, _mm256_and_si256(v, nibble));
        __m256i high = _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
        const __m256i previous =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at - 1)), bytes->load(Lower));
        __m256i plain = _mm256_andnot_si256(_mm256_cmpeq_epi8(previous, bytes->load(W)),
                                            _mm256_cmpeq_epi8(v, bytes->load(Dot)));
        const __m256i address_end =
            _mm256_or_si256(_mm256_cmpeq_epi8(previous, bytes->load(P)), _mm256_cmpeq_epi8(previous, bytes->load(S)));
        plain = _mm256_or_si256(plain, _mm256_andnot_si256(address_end, _mm256_cmpeq_epi8(v, bytes->load(Colon))));
        const unsigned seen = (1u << (i - at)) - 1;
        const unsigned left = ~unsigned(_mm256_movemask_epi8(_mm256_or_si256(none, plain))) & ~seen;
        return left ? at + __builtin_ctz(left) : n;
    }
    return next_special_ssse3<Feeds>(set, t, i, n, line_feeds);
}

// Asked while the program's constructors run, so the feature table is filled in first.
const bool has_ssse3 = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif

// next_special past its first two bytes, by the widest steps the processor has.
template <bool Feeds>
[[gnu::noinline]] int64_t next_special_wide(const Special_Set& set, const uint8_t* t, int64_t i, int64_t n,
                                            bool* line_feeds) {
#if defined(__x86_64__)
    if (has_avx2) return next_special_avx2<Feeds>(set, t, i, n, line_feeds);
    if (has_ssse3) return next_special_ssse3<Feeds>(set, t, i, n, line_feeds);
#endif
    (void)line_feeds;
    return next_special_plain(set, t, i, n);
}

// The first special byte at or after i, or n, passing by those that start nothing as
// next_special_ssse3 says. Specials often come close together ("**", "](", "<!--"), so the
// next two bytes are looked at before many at a time, inlined into the scan's loop; the wide
// steps are a call. With `Feeds`, *line_feeds is set when a soft break was passed by.
template <bool Feeds>
[[gnu::always_inline]] inline int64_t next_special(const Special_Set& set, const uint8_t* t, int64_t i, int64_t n,
                                                   bool* line_feeds) {
    if (i < n && set.bytes[t[i]]) return i;
    if (i + 1 < n && set.bytes[t[i + 1]]) return i + 1;
    return next_special_wide<Feeds>(set, t, i, n, line_feeds);
}

// Where a bare address whose "http", "https" or "www" ends at the ":" or "." at i would
// begin, or -1. It begins in the pending text (from p), whose every byte the scan has
// passed, so it is the address that a scan stopping at each of those letters would find.
int64_t address_start(const uint8_t* t, int64_t i, int64_t p) {
    auto is = [&](int64_t at, char lower) { return (t[at] | 0x20) == lower; };
    if (t[i] == '.') return i - 3 >= p && is(i - 3, 'w') && is(i - 2, 'w') && is(i - 1, 'w') ? i - 3 : -1;
    if (i - 4 < p || (!is(i - 1, 'p') && !is(i - 1, 's'))) return -1;
    if (i - 5 >= p && is(i - 5, 'h') && is(i - 4, 't') && is(i - 3, 't') && is(i - 2, 'p') && is(i - 1, 's')) return i - 5;
    if (is(i - 4, 'h') && is(i - 3, 't') && is(i - 2, 't') && is(i - 1, 'p')) return i - 4;
    return -1;
}

struct Named_Entity { std::string_view name, text; };
constexpr Named_Entity named_entities[] = {
    {"lt", "<"},          {"gt", ">"},           {"amp", "&"},          {"quot", "\""},
    {"apos", "'"},        {"nbsp", "\u00A0"},    {"copy", "\u00A9"},    {"reg", "\u00AE"},
    {"trade", "\u2122"},  {"deg", "\u00B0"},     {"mdash", "\u2014"},   {"ndash", "\u2013"},
    {"hellip", "\u2026"}, {"laquo", "\u00AB"},   {"raquo", "\u00BB"},   {"larr", "\u2190"},
    {"rarr", "\u2192"},   {"times", "\u00D7"},   {"middot", "\u00B7"},  {"bull", "\u2022"},
};

void clear_bottoms(Inline_State* s) {
    std::fill(std::begin(s->openers_bottom), std::end(s->openers_bottom), 0u);
    s->bottoms_raised = false;
}

// Most blocks use a few of the state's arrays: one left empty is not written again, so that
// a short block (a table cell, a line of a list) pays a test for each of the others.
template <typename T>
void clear_used(Work_Array<T>* array) {
    if (!array->empty()) array->clear();
}

void reset(Inline_State* s, Document* doc, std::string_view text) {
    s->doc = doc;
    s->text = text;
    s->i = s->p = 0;
    s->link_base = doc->links.size();
    clear_used(&s->nodes);
    clear_used(&s->extra);
    clear_used(&s->marks);
    clear_used(&s->wide_marks);
    s->marks_wide = false;
    clear_used(&s->brackets);
    s->last_tail = -2;
    s->open_count = 0;
    s->pending_brackets = 0;
    s->dead_brackets = 0;
    s->inactive_below = 0;
    s->image_openers = 0;
    clear_used(&s->delims);
    s->delim_head = s->delim_tail = no_node;
    clear_used(&s->openers);
    s->openers_high = 0;
    clear_used(&s->lazy_openers);
    s->lazy_count = s->lazy_waiting = s->lazy_last = s->lazy_base = 0;
    s->lazy_waiting_bytes = 0;
    clear_used(&s->nest_closers);
    s->nest_pairs = s->nest_closer_last = 0;
    s->merge_floor = 0;
    s->visible = 0;
    clear_used(&s->ranges);
    clear_used(&s->run_ranges);
    s->node_ranges = false;
    s->gt = s->lt = s->comment_end = s->angle_destination = s->not_space = Search_Memo{};
    for (Search_Memo& m : s->title_end) m = Search_Memo{};
    s->runs_indexed = false;
    s->no_gt_after = false;
    s->line_feeds = false;
    clear_used(&s->runs);
    s->destination_scanned = 0;
    s->destination_indexed = false;
    s->destination_memo = Destination_Memo{};
    s->unpaired = 0;
    if (s->bottoms_raised) clear_bottoms(s);
    s->in_place = false;
    s->written = s->out_of_order = false;
    s->order_node = 0;
    s->order_at = s->verbatim_at = 0;
    s->write_at = settled_write_nodes;
    s->first_span = doc->spans.size();
    s->out_base = 0;
}

// A soft break shows as one space, a hard one (two spaces or more before it) as a line feed;
// the spaces go. A soft break's space is the text's own where it can be: the one space
// before the line feed, or the line feed itself, which stays in the pending text and which
// emit writes as a space (every line feed of the block text that reaches emit is a soft
// break), so that the lines of a paragraph stay one slice of its text and one node.
void line_break(Inline_State* s) {
    std::string_view t = s->text;
    int64_t k = s->i;
    while (k > s->p && t[size_t(k - 1)] == ' ') k--;
    int64_t spaces = s->i - k;
    int64_t i = s->i + 1;
    if (spaces == 0) {
        s->line_feeds = true;
        if (i >= int64_t(t.size()) || t[size_t(i)] != ' ') {
            s->i = i;
            return;
        }
        push_text(s, s->p, i);
    } else if (spaces == 1) {
        push_text(s, s->p, s->i);
    } else {
        push_text(s, s->p, k);
        push_extra(s, "\n");
    }
    while (i < int64_t(t.size()) && t[size_t(i)] == ' ') i++;
    s->i = s->p = i;
}

// An escaped byte is copied to `extra`, where it joins the escaped bytes just before it in
// one node: a run of escapes makes one node, not one each.
void push_escaped(Inline_State* s, char c) {
    if (s->nodes.size() > s->merge_floor) {
        Inline_Node& last = s->nodes.back();
        if (last.bits == Inline_Node::Extra && last.flags == 0 && last.length > 0 &&
            last.start + last.length == s->extra.size()) {
            s->extra.push_back(c);
            last.length++;
            return;
        }
    }
    push_extra(s, std::string_view(&c, 1));
}

void backslash(Inline_State* s) {
    std::string_view t = s->text;
    int64_t i = s->i;
    if (i + 1 >= int64_t(t.size())) {
        s->i++;
        return;
    }
    uint8_t next = uint8_t(t[size_t(i + 1)]);
    if (next == '\n') {
        flush(s);
        push_extra(s, "\n");
        i += 2;
        while (i < int64_t(t.size()) && t[size_t(i)] == ' ') i++;
        s->i = s->p = i;
    } else if (is_ascii_punct(next)) {
        flush(s);
        push_escaped(s, char(next));
        s->i = s->p = i + 2;
    } else {
        s->i++;
    }
}

void character_reference(Inline_State* s) {
    Entity e;
    if (!entity(s->text.substr(size_t(s->i)), &e)) {
        s->i++;
        return;
    }
    flush(s);
    push_extra(s, e.text());
    s->i += e.consumed;
    s->p = s->i;
}

void delimiter_run(Inline_State* s) {
    std::string_view t = s->text;
    char c = t[size_t(s->i)];
    int64_t end = s->i;
    while (end < int64_t(t.size()) && t[size_t(end)] == c) end++;
    push_delimiter(s, s->i, end);
}

// The first `c` in [from, to) of `t`, or `to`; `to` is at least 16 bytes into the text. A
// code span's closing backtick and a line feed inside it are most often within sixteen bytes,
// where a call to memchr cost more than the search: those are read in one step, as the
// sixteen bytes that end at `to` when fewer are left, and memchr takes a longer search on.
[[gnu::always_inline]] inline int64_t find_near(const char* t, int64_t from, int64_t to, char c) {
#if defined(__x86_64__)
    const __m128i want = _mm_set1_epi8(c);
    if (to - from <= 16) {
        const int64_t at = to - 16;
        const unsigned hits = unsigned(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at)), want)));
        const unsigned left = hits >> (from - at);
        return left ? from + __builtin_ctz(left) : to;
    }
    const unsigned hits = unsigned(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from)), want)));
    if (hits) return from + __builtin_ctz(hits);
    from += 16;
#endif
    const void* hit = std::memchr(t + from, c, size_t(to - from));
    return hit ? static_cast<const char*>(hit) - t : to;
}

// The first `c` in [from, to) of `t`, or `to`.
[[gnu::always_inline]] inline int64_t find_byte(const char* t, int64_t from, int64_t to, char c) {
    if (to >= 16) return find_near(t, from, to, c);
    const void* hit = from < to ? std::memchr(t + from, c, size_t(to - from)) : nullptr;
    return hit ? static_cast<const char*>(hit) - t : to;
}

// The start of the first run of exactly `length` backticks at or after `from`, or -1. A search
// that finds none has passed every later run; it keeps them, so that later openers look up
// their closer instead of scanning to the end again.
int64_t closing_run(Inline_State* s, int64_t from, int64_t length) {
    std::string_view t = s->text;
    int64_t n = int64_t(t.size());
    auto before = [](const Backtick_Run& a, const Backtick_Run& b) {
        return a.length != b.length ? a.length < b.length : a.start < b.start;
    };
    if (s->runs_indexed) {
        const Backtick_Run* it = std::lower_bound(s->runs.begin(), s->runs.end(),
                                                  Backtick_Run{uint32_t(length), uint32_t(from)}, before);
        return it != s->runs.end() && it->length == length ? int64_t(it->start) : -1;
    }
    int64_t k = from;
    while (k < n) {
        k = find_byte(t.data(), k, n, '`');
        if (k >= n) break;
        int64_t r = k;
        while (r < n && t[size_t(r)] == '`') r++;
        if (r - k == length) {
            s->runs.clear();
            return k;
        }
        s->runs.push_back({uint32_t(r - k), uint32_t(k)});
        k = r;
    }
    std::sort(s->runs.begin(), s->runs.end(), before);
    s->runs_indexed = true;
    return -1;
}

void code_span(Inline_State* s) {
    std::string_view t = s->text;
    int64_t open = s->i;
    int64_t j = open;
    while (j < int64_t(t.size()) && t[size_t(j)] == '`') j++;
    int64_t length = j - open;
    int64_t close = closing_run(s, j, length);
    if (close < 0) {
        s->i = j;
        return;
    }
    if (s->lazy_count) settle_lazy_openers(s);
    // A short plain text before the span is its node's own, as before a delimiter run.
    const int64_t prefix = open - s->p;
    const bool own_prefix = prefix > 0 && prefix <= max_prefix && s->pending_brackets == s->brackets.size();
    if (!own_prefix) flush(s);
    // Line feeds become spaces; then one space goes from each end of content that is not
    // all white space and begins and ends with one (a line feed there counts as that space).
    std::string_view content = t.substr(size_t(j), size_t(close - j));
    auto space = [](char c) { return c == ' ' || c == '\n'; };
    if (content.size() >= 2 && space(content.front()) && space(content.back()) && !trim(content).empty())
        content = content.substr(1, content.size() - 2);
    const int64_t content_at = content.data() - t.data(), content_end = content_at + int64_t(content.size());
    bool has_line_feed = find_byte(t.data(), content_at, content_end, '\n') < content_end;
    Inline_Node* node;
    if (has_line_feed) {
        node = &push_extra(s, content);
        char* copy = s->extra.data() + node->start;
        std::replace(copy, copy + node->length, '\n', ' ');
    } else {
        Inline_Node code;
        code.start = uint32_t(content.data() - t.data());
        code.length = uint32_t(content.size());
        push_node(s, code);
        node = &s->nodes.back();
    }
    node->flags = flag_bit(Inline_Flag::Code);
    if (own_prefix) {
        node->prefix = uint8_t(prefix);
        node->count = uint32_t(s->p);
    }
    s->i = s->p = close + length;
}

// A word of bytes with each line feed as a space: the bytes that equal '\n' found exactly
// (no carry crosses a byte: each byte's low seven bits plus 0x7F stay within it).
template <typename Word>
inline Word breaks_as_spaces(Word v) {
    constexpr Word ones = Word(0x0101010101010101ull);
    const Word x = v ^ Word(ones * '\n');
    const Word feeds = ~(((x & Word(ones * 0x7F)) + Word(ones * 0x7F)) | x) & Word(ones * 0x80);
    return v ^ Word((feeds >> 7) * ('\n' ^ ' '));
}

template <typename Word>
inline void copy_word_breaks_as_spaces(char* to, const char* from) {
    Word v;
    std::memcpy(&v, from, sizeof v);
    v = breaks_as_spaces(v);
    std::memcpy(to, &v, sizeof v);
}

// Copies `n` bytes with each line feed (a soft break) as a space; `to` may be `from`, or
// lie apart from it. Sixteen bytes at a time: a paragraph's lines are a few dozen bytes
// each, too short for a search for every line feed to pay. The last stretch, and a short
// text whole, are done by words that overlap the bytes done before them, which read the
// same once done: a byte a step cost as much as the rest of the copy.
void copy_breaks_as_spaces(char* to, const char* from, size_t n) {
    size_t i = 0;
#if defined(__x86_64__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i flip = _mm_set1_epi8('\n' ^ ' ');
    auto sixteen = [&](size_t at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        v = _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, feed), flip));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
    };
    if (n >= 16) {
        for (; i + 16 <= n; i += 16) sixteen(i);
        if (i < n) sixteen(n - 16);
        return;
    }
#endif
    if (n >= 8) {
        for (; i + 8 <= n; i += 8) copy_word_breaks_as_spaces<uint64_t>(to + i, from + i);
        if (i < n) copy_word_breaks_as_spaces<uint64_t>(to + n - 8, from + n - 8);
    } else if (n >= 4) {
        copy_word_breaks_as_spaces<uint32_t>(to, from);
        copy_word_breaks_as_spaces<uint32_t>(to + n - 4, from + n - 4);
    } else {
        for (; i < n; i++) to[i] = from[i] == '\n' ? ' ' : from[i];
    }
}

}  // namespace

void push_text_joining(Inline_State* s) {
    if (s->lazy_count) settle_lazy_openers(s);
    const int64_t start = s->p, end = s->i;
    if (start < end && s->pending_brackets == s->brackets.size() && s->nodes.size() > s->merge_floor) {
        Inline_Node& last = s->nodes.back();
        const bool plain = last.flags == 0 && last.delimiter == 0 && last.prefix == 0 && last.length > 0 &&
                           (last.bits & ~Inline_Node::Extra) == 0;
        if (plain && (!last.extra() || last.start + last.length == s->extra.size())) {
            // Each byte is copied into `extra` once: a node moved there stays there.
            if (!last.extra()) {
                const uint32_t at = uint32_t(s->extra.size());
                char* to = s->extra.grow_by(last.length);
                copy_breaks_as_spaces(to, s->text.data() + last.start, last.length);
                last.start = at;
                last.bits = Inline_Node::Extra;
            }
            char* to = s->extra.grow_by(size_t(end - start));
            copy_breaks_as_spaces(to, s->text.data() + start, size_t(end - start));
            last.length += uint32_t(end - start);
            s->p = end;
            return;
        }
    }
    flush(s);
}

namespace {

// A stretch of visible text with one set of flags and one link, about to be written.
struct Piece {
    const char* data = nullptr;
    size_t length = 0;
    uint8_t flags = 0;
    bool extra = false;  // from Inline_State::extra, whose line feeds are the text's own
    int64_t link = 0;
};

// Appends the piece to the block's text, which begins at `base` in the document's; formatted
// text gets a span, or extends the last one of this block when that ends where the piece
// starts with the same flags and link. A line feed of the block text is a soft break and is
// written as a space.
// Once every spans_per_rank spans: how many spans flagged Link come before the next one.
[[gnu::noinline, gnu::cold]] void push_span_link_rank(Document* doc) {
    doc->span_link_ranks.push_back(uint32_t(doc->span_links.size()));
}

// Copies `n` bytes to `to`, apart from them. Most pieces are a word or a few (a code span,
// the text between two), where a call to memcpy cost more than the copy: up to sixteen bytes
// are copied by two words that overlap.
[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from, size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; i++) to[i] = from[i];
    }
}

// A verbatim block writes the span alone: `base` is then the piece's offset in the block text.
template <bool Verbatim>
[[gnu::always_inline]] inline void write_piece(Document* doc, size_t base, size_t first_span, bool line_feeds, const Piece& piece) {
    Work_Array<char>& out = doc->text;
    int32_t start;
    if constexpr (Verbatim) {
        start = int32_t(base);
    } else {
        start = int32_t(out.size() - base);
        char* to = out.grow_by(piece.length);
        if (line_feeds && !piece.extra) copy_breaks_as_spaces(to, piece.data, piece.length);
        else copy_bytes(to, piece.data, piece.length);
    }
    int32_t end = start + int32_t(piece.length);
    if (!piece.flags) return;
    // Only a span flagged Link has a link; the last such span's is the last of span_links.
    const bool link = piece.flags & flag_bit(Inline_Flag::Link);
#ifndef NDEBUG
    MD_ASSERT(link == (piece.link != 0));
#endif
    Span_Array& spans = doc->spans;
    if (spans.size() > first_span) {
        const size_t last = spans.size() - 1;
        if (spans.back_end() == uint32_t(start) && spans.flags(last) == piece.flags &&
            (!link || doc->span_links.back() == uint32_t(piece.link))) {
            spans.extend_back(uint32_t(end));
            return;
        }
    }
    if (spans.size() % spans_per_rank == 0) [[unlikely]] push_span_link_rank(doc);
    spans.push(uint32_t(start), uint32_t(end), piece.flags);
    if (link) doc->span_links.push_back(uint32_t(piece.link));
}

// Writes the nodes into the document's text. Formatted: the block has emphasis pairs or
// links, whose marks and ranges add flags; a block without them (most of them) skips that work.
// Verbatim: the visible text is the block text itself, and only the spans are written.
// Out of line, each form its own function: inlined into their callers they made the loop slower.
template <bool Formatted, bool Verbatim>
[[gnu::noinline]] void emit_nodes(Inline_State* s, size_t first_span) {
    Document* doc = s->doc;
    // Where the next piece goes: where the block's visible text begins in the document's, or
    // for a verbatim block the offset in the block text, counted on here from the bytes that
    // settled nodes showed already.
    size_t base = Verbatim ? size_t(s->verbatim_at) : s->out_base;
    Work_Array<Open_Range>& open = s->open_ranges;
    open.clear();
    size_t next_range = 0, next_run = 0;
    int64_t images = 0;
    int32_t emphasis = 0, strong = 0, strike = 0;
    // Neighbouring nodes whose texts follow each other in memory and that carry the same
    // flags and link are written as one piece: most of a block is plain text cut into
    // nodes at bytes that turned out to be plain.
    Piece piece;
    auto add = [&](const char* data, size_t length, bool extra, uint8_t flags, int64_t link) __attribute__((always_inline)) {
        if (piece.length && piece.data + piece.length == data && piece.extra == extra && piece.flags == flags &&
            piece.link == link) {
            piece.length += length;
            return;
        }
        if (piece.length) {
            write_piece<Verbatim>(doc, base, first_span, s->line_feeds, piece);
            if constexpr (Verbatim) base += piece.length;
        }
        piece = {data, length, flags, extra, link};
    };
    auto pair_flags = [&] {
        uint8_t flags = 0;
        if (emphasis > 0) flags |= flag_bit(Inline_Flag::Emphasis);
        if (strong > 0) flags |= flag_bit(Inline_Flag::Strong);
        if (strike > 0) flags |= flag_bit(Inline_Flag::Strike);
        return flags;
    };
    const uint32_t node_count = uint32_t(s->nodes.size());
    for (uint32_t k = 0; k < node_count; k++) {
        const Inline_Node& node = s->nodes[k];
        uint8_t link_flags = 0;
        int64_t link = 0;
        // Ranges that end together are one entry, the outermost's link kept: nested images
        // all end at their innermost one's text.
        const auto open_range = [&](uint32_t end, uint32_t range_link, uint32_t image) {
            images += image;
            if (!open.empty() && open.back().end == end) open.back().images += image;
            else open.push_back({end, range_link, image});
        };
        if constexpr (Formatted) {
            while (!open.empty() && open.back().end <= k) {
                images -= open.back().images;
                open.pop_back();
            }
            while (next_range < s->ranges.size() && s->ranges[next_range].start <= k) {
                const Link_Range& r = s->ranges[next_range++];
                if (r.end > k) open_range(r.end, r.link, r.image);
            }
            // An opener's emptied node holding its link's range, which begins after it: the
            // ranges above begin at or before it, and hold it whole.
            if (node.length == 0 && (node.flags & flag_bit(Inline_Flag::Link)))
                open_range(node.start, node.count, (node.flags & flag_bit(Inline_Flag::Image)) ? 1 : 0);
            if (!open.empty()) {
                // The outermost completed link covering a node was completed last and wins.
                link_flags = flag_bit(Inline_Flag::Link);
                if (images > 0) link_flags |= flag_bit(Inline_Flag::Image);
                link = int64_t(s->link_base + open[0].link);
            }
        }
        // A delimiter run's plain text before it shows inside the pairs its run closes.
        if (node.prefix) {
            uint8_t flags = link_flags;
            if constexpr (Formatted) flags |= pair_flags();
            add(s->text.data() + prefix_start(node), node.prefix, false, flags, link);
        }
        Wide_Counts opened;
        if constexpr (Formatted) {
            Wide_Counts closed;
            if (k < s->marks.size()) {
                const Pair_Marks& m = s->marks[k];
                opened = {m.opened.emphasis, m.opened.strong, m.opened.strike};
                closed = {m.closed.emphasis, m.closed.strong, m.closed.strike};
            } else if (k < s->wide_marks.size()) {
                opened = s->wide_marks[k].opened;
                closed = s->wide_marks[k].closed;
            }
            emphasis -= closed.emphasis;
            strong -= closed.strong;
            strike -= closed.strike;
        }
        size_t length = node.delimiter ? std::min(node.length, node.count) : node.length;
        if (length > 0) {
            const bool extra = node.extra();
            const char* data = (extra ? s->extra.data() : s->text.data()) + node.start;
            uint8_t flags = node.flags;
            if (flags & flag_bit(Inline_Flag::Link)) link = int64_t(s->link_base + node.count);
            if constexpr (Formatted) {
                flags |= pair_flags();
                // A range that begins inside a run's node cuts its text there: the openers
                // above it that closed nothing show inside it.
                while (next_run < s->run_ranges.size() && s->run_ranges[next_run].node == k) [[unlikely]] {
                    const Run_Range& r = s->run_ranges[next_run++];
                    const size_t before = length - r.tail;
                    if (before > 0) {
                        add(data, before, extra, uint8_t(flags | link_flags),
                            link_flags ? int64_t(s->link_base + open[0].link) : link);
                        data += before;
                        length -= before;
                    }
                    open_range(r.end, r.link, r.image);
                    link_flags = flag_bit(Inline_Flag::Link);
                    if (images > 0) link_flags |= flag_bit(Inline_Flag::Image);
                }
                if (link_flags) {
                    flags |= link_flags;
                    link = int64_t(s->link_base + open[0].link);
                }
            }
            add(data, length, extra, flags, link);
        }
        // The pairs a run opens begin after it.
        emphasis += opened.emphasis;
        strong += opened.strong;
        strike += opened.strike;
    }
    if (piece.length) write_piece<Verbatim>(doc, base, first_span, s->line_feeds, piece);
}

// Whether the nodes show the block text in order, every byte of it, none dropped or
// replaced; its soft breaks then show as spaces.
[[gnu::always_inline]] inline bool in_order(const Inline_State* s) {
    uint64_t at = s->verbatim_at;
    for (const Inline_Node& node : s->nodes) {
        if (node.prefix) {
            if (prefix_start(node) != at) return false;
            at += node.prefix;
        }
        const uint32_t length = node.delimiter ? std::min(node.length, node.count) : node.length;
        if (length == 0) continue;
        if (node.extra() || node.start != at || length != node.length) return false;
        at += length;
    }
    return at == s->text.size();
}

// The bytes of the visible text.
size_t visible_bytes(const Inline_State* s) {
    size_t bytes = 0;
    for (const Inline_Node& node : s->nodes)
        bytes += node.prefix + (node.delimiter ? std::min(node.length, node.count) : node.length);
    return bytes;
}

template <bool Verbatim>
void emit_as(Inline_State* s, size_t first_span, bool formatted) {
    if (formatted) emit_nodes<true, Verbatim>(s, first_span);
    else emit_nodes<false, Verbatim>(s, first_span);
}

// Returns true when the block is verbatim and `may_refer` let its text go unwritten. A text
// that ends the document's text is replaced there by its visible form: in place when that is
// the text with its soft breaks as spaces, else written after it and moved down over it.
// Outer ranges first: a link holding an image that begins its text has the same nodes as
// the image when no opener is left between them, and was completed after it.
void sort_ranges(Inline_State* s) {
    if (s->ranges.size() > 1)
        std::sort(s->ranges.begin(), s->ranges.end(), [](const Link_Range& a, const Link_Range& b) {
            if (a.start != b.start) return a.start < b.start;
            return a.end != b.end ? a.end > b.end : a.link > b.link;
        });
    // Those inside a run's node in the order they begin there, the longer tail first, and
    // outer ones first among those that begin together.
    if (s->run_ranges.size() > 1) [[unlikely]]
        std::sort(s->run_ranges.begin(), s->run_ranges.end(), [](const Run_Range& a, const Run_Range& b) {
            if (a.node != b.node) return a.node < b.node;
            if (a.tail != b.tail) return a.tail > b.tail;
            return a.end != b.end ? a.end > b.end : a.link > b.link;
        });
}

bool formatted(const Inline_State* s) {
    return !s->marks.empty() || !s->wide_marks.empty() || !s->ranges.empty() || s->node_ranges ||
           !s->run_ranges.empty();
}

// Writes the nodes after the visible text written so far. A block text that ends the
// document's text gets room for them first, so that the text they are made from stays in
// place; the scan reads it from there on.
[[gnu::always_inline]] inline void emit_written(Inline_State* s) {
    Work_Array<char>& out = s->doc->text;
    // The text that settled nodes showed as it stands is written first, its spans already are.
    const size_t shown = s->written ? 0 : size_t(s->verbatim_at);
    if (!s->written) s->out_base = out.size();
    s->written = true;
    if (s->in_place) {
        const size_t start = size_t(s->text.data() - out.data());
        out.reserve(out.size() + shown + visible_bytes(s));
        s->text = std::string_view(out.data() + start, s->text.size());
    }
    if (shown) [[unlikely]] {
        char* to = out.grow_by(shown);
        if (s->line_feeds) copy_breaks_as_spaces(to, s->text.data(), shown);
        else std::memcpy(to, s->text.data(), shown);
    }
    sort_ranges(s);
    emit_as<false>(s, s->first_span, formatted(s));
}

// Returns true when the block is verbatim and `may_refer` let its text go unwritten. A text
// that ends the document's text is replaced there by its visible form: in place when that is
// the text with its soft breaks as spaces, else written after it and moved down over it.
bool emit(Inline_State* s, bool may_refer) {
    Work_Array<char>& out = s->doc->text;
    const bool verbatim = !s->written && in_order(s);
    if (s->in_place) {
        const size_t start = size_t(s->text.data() - out.data());
        if (verbatim) {
            sort_ranges(s);
            emit_as<true>(s, s->first_span, formatted(s));
            if (s->line_feeds) copy_breaks_as_spaces(out.data() + start, out.data() + start, out.size() - start);
            return false;
        }
        emit_written(s);
        const size_t bytes = out.size() - s->out_base;
        std::memmove(out.data() + start, out.data() + s->out_base, bytes);
        out.resize(start + bytes);
        return false;
    }
    if (may_refer && !s->line_feeds && verbatim) {
        sort_ranges(s);
        emit_as<true>(s, s->first_span, formatted(s));
        return true;
    }
    emit_written(s);
    return false;
}

// Whether the nodes from order_node on show the text as it stands, as in_order asks of all
// of them; a node that does not is remembered, since nodes only ever lose text.
bool still_in_order(Inline_State* s) {
    uint64_t at = s->order_at;
    const uint32_t count = uint32_t(s->nodes.size());
    uint32_t k = s->order_node;
    for (; k < count; k++) {
        const Inline_Node& node = s->nodes[k];
        if (node.prefix) {
            if (prefix_start(node) != at) break;
            at += node.prefix;
        }
        const uint32_t length = node.delimiter ? std::min(node.length, node.count) : node.length;
        if (length == 0) continue;
        if (node.extra() || node.start != at || length != node.length) break;
        at += length;
    }
    s->order_node = k;
    s->order_at = at;
    if (k < count) s->out_of_order = true;
    return !s->out_of_order;
}

// Whether every opener on the bracket stack can no longer complete: they then change no node
// (their bytes are plain text wherever they are) and hold no emphasis run apart.
bool brackets_dead(Inline_State* s) {
    size_t k = s->dead_brackets;
    while (k < s->brackets.size() && s->brackets[k].at == no_node) k++;
    s->dead_brackets = k;
    return k == s->brackets.size();
}

// A long block's nodes, once settled, are written into the document and their working
// records dropped, so that a long paragraph of markup holds a block's worth of nodes and no
// more. Settled: no opener on the bracket stack that may still complete and no delimiter run
// that may still pair once the runs so far are paired, so that nothing the scan meets later
// changes them. While the nodes show the block text as it stands, only their spans are
// written (the text may yet be referred to, or kept in place), and the bytes they showed are
// remembered. Returns where the block text is now.
[[gnu::noinline, gnu::cold]] const uint8_t* write_settled(Inline_State* s) {
    const uint8_t* text = reinterpret_cast<const uint8_t*>(s->text.data());
    s->write_at = uint32_t(s->nodes.size()) + settled_write_nodes;
    if (!brackets_dead(s) || !s->openers.empty()) return text;
    pair_pending_runs(s);
    if (s->delim_head != no_node) return text;
    if (!s->written && still_in_order(s)) {
        sort_ranges(s);
        emit_as<true>(s, s->first_span, formatted(s));
        s->verbatim_at = s->order_at;
        s->order_node = 0;
    } else {
        emit_written(s);
    }
    s->nodes.clear();
    s->extra.clear();
    s->marks.clear();
    s->wide_marks.clear();
    s->delims.clear();
    s->ranges.clear();
    s->run_ranges.clear();
    s->node_ranges = false;
    s->merge_floor = 0;
    s->visible = 0;
    s->unpaired = 0;
    if (s->bottoms_raised) clear_bottoms(s);
    s->write_at = settled_write_nodes;
    return reinterpret_cast<const uint8_t*>(s->text.data());
}

}  // namespace

Inline_Node& push_extra(Inline_State* s, std::string_view text) {
    Inline_Node node;
    node.start = uint32_t(s->extra.size());
    node.length = uint32_t(text.size());
    node.bits = Inline_Node::Extra;
    s->extra.append(text.data(), text.size());
    push_node(s, node);
    return s->nodes.back();
}

bool entity(std::string_view s, Entity* out) {
    // One to 31 bytes between "&" and ";": the ";" must be within the first 33 bytes, so the
    // search never reads further.
    std::string_view window = s.substr(0, 33);
    size_t k = window.find(';');
    if (k == std::string_view::npos || k < 2) return false;
    std::string_view name = s.substr(1, k - 1);
    *out = Entity{};
    out->consumed = int64_t(k + 1);
    if (name[0] != '#') {
        for (const Named_Entity& e : named_entities) {
            if (e.name == name) {
                out->named = e.text;
                return true;
            }
        }
        return false;
    }
    std::string_view digits = name.substr(1);
    int radix = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        radix = 16;
        digits.remove_prefix(1);
    }
    // A leading "+" and any "_" among the digits are read past.
    uint64_t value = 0;
    if (!base::parse_uint(digits, {.radix = radix, .plus = true, .underscores = base::Underscores::Anywhere}, &value))
        return false;
    char32_t code = (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                        ? base::replacement_char
                        : char32_t(value);
    std::string utf8 = base::utf8_encode(code);
    std::memcpy(out->bytes, utf8.data(), utf8.size());
    out->length = int(utf8.size());
    return true;
}

bool parse_inlines(Inline_State* s, Document* doc, std::string_view text, bool may_refer) {
    if (text.empty()) return false;  // empty table cells are common; they add nothing
    const bool in_place = in_text_end(doc, text);
    if (text.size() > max_inline_text) {
        if (!in_place) doc->text.append(text);
        return false;
    }
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text.data());
    int64_t n = int64_t(text.size());
    // A text without a byte that can start markup (a short cell or heading, most often) is
    // its own visible text and has no spans: no state to set up, no nodes to emit. So is one
    // whose only such bytes are soft breaks (a paragraph of plain lines), which show as
    // spaces, as emit would write them.
    bool soft_breaks = false;
    int64_t i = next_special<true>(all_specials, t, 0, n, &soft_breaks);
    if (i >= n) {
        if (!soft_breaks) {
            if (may_refer) return true;
            if (!in_place) doc->text.append(text);
            return false;
        }
        char* to = in_place ? doc->text.data() + (text.data() - doc->text.data()) : doc->text.grow_by(text.size());
        copy_breaks_as_spaces(to, text.data(), text.size());
        return false;
    }
    reset(s, doc, text);
    s->line_feeds = soft_breaks;
    s->in_place = in_place;
    const Special_Set* specials = &all_specials;
    // The first special byte is the one found above; the scan looks for the next one after
    // each construct.
    while (i < n) {
        uint8_t c = t[i];
        s->i = i;
        switch (c) {
            case '\n': line_break(s); break;
            case '\\': backslash(s); break;
            case '&': character_reference(s); break;
            // Long blocks of emphasis and code spans are written as they settle; the text
            // moves when it is the document's own.
            case '*': case '_': case '~':
                delimiter_run(s);
                if (s->nodes.size() >= s->write_at) [[unlikely]] t = write_settled(s);
                break;
            case '`':
                code_span(s);
                if (s->nodes.size() >= s->write_at) [[unlikely]] t = write_settled(s);
                break;
            case '[':
                // Emphasis inside a link text pairs apart from the runs before it, which the
                // opener must find on the live list.
                if (s->lazy_count) settle_lazy_openers(s);
                if (!s->openers.empty()) [[unlikely]] link_openers(s);
                // A "!" in the pending text, the scan having passed it, opens an image.
                if (i - 1 >= s->p && t[i - 1] == '!') {
                    s->i = i - 1;
                    open_bracket(s, true);
                } else {
                    open_bracket(s, false);
                }
                break;
            // Links and autolinks are written as they settle too, once no opener can complete.
            case ']':
                close_bracket(s);
                if (s->nodes.size() >= s->write_at) [[unlikely]] t = write_settled(s);
                break;
            case '<':
                angle(s);
                if (s->no_gt_after) specials = &specials_but_angle;
                if (s->nodes.size() >= s->write_at) [[unlikely]] t = write_settled(s);
                break;
            default: {  // '.' or ':'
                int64_t start = address_start(t, i, s->p);
                if (start >= 0) {
                    s->i = start;
                    bare_url(s);
                    if (s->nodes.size() >= s->write_at) [[unlikely]] t = write_settled(s);
                }
                // No address: the punctuation is plain text.
                if (s->i <= i) s->i = i + 1;
                break;
            }
        }
        i = next_special<true>(*specials, t, s->i, n, &s->line_feeds);
    }
    // Openers still on the stack never complete: their bytes stay in the text they are in.
    s->brackets.clear();
    s->pending_brackets = s->dead_brackets = 0;
    s->open_count = s->inactive_below = s->image_openers = 0;
    // Runs still waiting without a node pair with nothing: their bytes are plain text.
    if (s->lazy_count) drop_lazy_openers(s);
    s->i = n;
    flush(s);
    if (s->unpaired < s->delims.size()) pair_pending_runs(s);
    return emit(s, may_refer);
}

void inline_state_trim(Inline_State* s) {
    s->nodes.trim();
    s->extra.trim();
    s->marks.trim();
    s->wide_marks.trim();
    s->delims.trim();
    s->openers.trim();
    s->lazy_openers.trim();
    s->nest_closers.trim();
    s->brackets.trim();
    s->ranges.trim();
    s->run_ranges.trim();
    s->runs.trim();
    s->destination_stop.trim();
    s->destination_drop.trim();
    s->drop_stack.trim();
    s->open_ranges.trim();
}

}  // namespace markdown
