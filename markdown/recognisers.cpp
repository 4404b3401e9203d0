// markdown/recognisers.cpp: the tests the block parser runs on the rest of a line: paragraph
// interruption, ATX headings, code fences, thematic breaks and list item markers. Lines reach
// them with tabs already expanded; none of them keeps state or allocates.
#include "markdown/markdown_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markdown {

namespace {

// Every byte is `c`, a space or a tab, and `c` occurs at least 3 times. Read from the end:
// the rest of a line that begins with a marker is tried at every nesting level, and a line
// that is no break almost always ends in text, which its last byte shows at once. A line of
// 16 bytes or more is then read 16 at a time, so a long line costs one compare per piece and
// no branch per byte; a short one (the usual "---" or "- item") is read byte by byte.
#if defined(__SSE2__)
bool break_pieces(const char* s, size_t n, char c) {
    const __m128i mark = _mm_set1_epi8(c);
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    int count = 0;
    // The 16 bytes at `at`, of which only those whose bit is in `keep` are looked at.
    auto piece = [&](size_t at, unsigned keep) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        __m128i is_mark = _mm_cmpeq_epi8(v, mark);
        __m128i ok = _mm_or_si128(is_mark, _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)));
        if ((unsigned(_mm_movemask_epi8(ok)) & keep) != keep) return false;
        for (unsigned m = unsigned(_mm_movemask_epi8(is_mark)) & keep; m != 0 && count < 3; m &= m - 1) count++;
        return true;
    };
    size_t k = n;
    while (k >= 16) {
        k -= 16;
        if (!piece(k, 0xFFFFu)) return false;
    }
    // The k < 16 bytes left at the front: the line's first 16, of which the first k.
    if (k > 0 && !piece(0, (1u << k) - 1)) return false;
    return count >= 3;
}
#endif

// `text` is not empty.
inline bool break_line(std::string_view text, char c) {
    const char* s = text.data();
    size_t n = text.size();
    char last = s[n - 1];
    if (last != c && last != ' ' && last != '\t') return false;
#if defined(__SSE2__)
    if (n >= 16) return break_pieces(s, n, c);
#endif
    int64_t count = 0;
    for (size_t k = n; k-- > 0;) {
        char b = s[k];
        if (b == c) count++;
        else if (b != ' ' && b != '\t') return false;
    }
    return count >= 3;
}

}  // namespace

// A delimiter row is trimmed by the Unicode rule before its first "|", ":" or "-", so it may
// also begin with ASCII white space other than the space and with any byte above 127.
const std::array<uint8_t, 256> line_starts = [] {
    std::array<uint8_t, 256> t{};
    t['>'] |= Starts_Quote;
    t['#'] |= Starts_Heading;
    t['`'] |= Starts_Fence;
    t['~'] |= Starts_Fence;
    t['='] |= Starts_Setext;
    t['-'] |= Starts_Setext | Starts_Break | Starts_Item | Starts_Row;
    t['*'] |= Starts_Break | Starts_Item;
    t['_'] |= Starts_Break;
    t['+'] |= Starts_Item;
    for (int c = '0'; c <= '9'; c++) t[size_t(c)] |= Starts_Item;
    t['|'] |= Starts_Row;
    t[':'] |= Starts_Row;
    for (int c = 0x09; c <= 0x0D; c++) t[size_t(c)] |= Starts_Row;
    for (int c = 0x80; c <= 0xFF; c++) t[size_t(c)] |= Starts_Row;
    return t;
}();

bool list_marker_read(std::string_view text, bool interrupting, Marker_Read* read) {
    if (text.empty()) return false;
    if (read->text != text.data() || read->size != text.size() || read->interrupting != interrupting) {
        read->text = text.data();
        read->size = text.size();
        read->interrupting = interrupting;
        read->found = list_marker(text, interrupting, &read->marker);
    }
    return read->found;
}

bool interrupts_paragraph(std::string_view text, bool restrict, Marker_Read* read) {
    int64_t spaces = leading_spaces(text);
    if (spaces > 3 || spaces == int64_t(text.size())) return false;
    std::string_view t = text.substr(size_t(spaces));
    uint8_t starts = line_starts[uint8_t(t[0])];
    if (!(starts & (Starts_Quote | Starts_Heading | Starts_Fence | Starts_Break | Starts_Item))) return false;
    if (t[0] == '>') return true;
    // The item first: the line of a list's next item is the most common to ask about, and its
    // marker, kept in `read`, is the one the item's start reads.
    if ((starts & Starts_Item) && list_marker_read(t, restrict, read)) return true;
    Atx_Heading heading;
    Fence fence;
    return atx_heading(t, &heading) || fence_open(t, &fence) || thematic_break(t);
}

bool atx_heading(std::string_view text, Atx_Heading* out) {
    if (text.empty()) return false;
    size_t k = 0;
    while (k < text.size() && text[k] == '#') k++;
    if (k == text.size()) {
        if (k > 6) return false;
        *out = {int64_t(k), {}};
        return true;
    }
    if (k < 1 || k > 6 || text[k] != ' ') return false;
    std::string_view content = trim(text.substr(k));
    size_t j = content.size();
    while (j > 0 && content[j - 1] == '#') j--;
    if (j == 0) content = {};
    else if (j < content.size() && content[j - 1] == ' ') content = trim_end(content.substr(0, j));
    *out = {int64_t(k), content};
    return true;
}

bool fence_open(std::string_view text, Fence* out) {
    if (text.size() < 3 || (text[0] != '`' && text[0] != '~')) return false;
    char c = text[0];
    size_t run = 0;
    while (run < text.size() && text[run] == c) run++;
    if (run < 3) return false;
    std::string_view info = trim(text.substr(run));
    if (c == '`' && info.find('`') != std::string_view::npos) return false;
    *out = {uint8_t(c), int64_t(run), info};
    return true;
}

bool thematic_break(std::string_view text) {
    if (text.empty() || (text[0] != '*' && text[0] != '-' && text[0] != '_')) return false;
    return break_line(text, text[0]);
}

bool list_marker(std::string_view text, bool interrupting, List_Marker* out) {
    if (text.empty()) return false;
    List_Marker m;
    uint8_t first = uint8_t(text[0]);
    if (first == '*' || first == '-') {
        if (break_line(text, char(first))) return false;
        m.marker = first;
        m.width = 1;
    } else if (first == '+') {
        m.marker = first;
        m.width = 1;
    } else if (is_ascii_digit(first)) {
        size_t digits = 0;
        int64_t number = 0;
        while (digits < text.size() && digits < 9 && is_ascii_digit(uint8_t(text[digits]))) {
            number = number * 10 + (text[digits] - '0');
            digits++;
        }
        if (digits >= text.size() || (text[digits] != '.' && text[digits] != ')')) return false;
        m.ordered = true;
        m.number = number;
        m.marker = uint8_t(text[digits]);
        m.width = int64_t(digits) + 1;
    } else {
        return false;
    }

    std::string_view after = text.substr(size_t(m.width));
    if (after.empty()) {
        if (interrupting) return false;
        m.content_offset = m.width + 1;
    } else {
        if (after[0] != ' ') return false;
        bool blank = is_blank(after);
        if (interrupting && (blank || (m.ordered && m.number != 1))) return false;
        int64_t spaces = leading_spaces(after);
        m.content_offset = (spaces > 4 || blank) ? m.width + 1 : m.width + spaces;
    }

    int64_t len = int64_t(text.size());
    int64_t p = m.content_offset < len ? m.content_offset : len;
    int64_t remaining = len - p;
    m.task = Task_State::None;
    if (remaining >= 3 && text[size_t(p)] == '[' && text[size_t(p + 2)] == ']' &&
        (remaining == 3 || text[size_t(p + 3)] == ' ')) {
        char inside = text[size_t(p + 1)];
        if (inside == ' ') m.task = Task_State::Open;
        else if (inside == 'x' || inside == 'X') m.task = Task_State::Done;
    }
    m.text_offset = m.task == Task_State::None
                        ? m.content_offset
                        : m.content_offset + (remaining < 4 ? remaining : 4);
    // Field by field: a copy of the whole record read it back in sixteen-byte pieces that the
    // byte and word stores just made could not be forwarded to, which stalled every item line.
    out->ordered = m.ordered;
    out->marker = m.marker;
    out->number = m.number;
    out->width = m.width;
    out->content_offset = m.content_offset;
    out->text_offset = m.text_offset;
    out->task = m.task;
    return true;
}

}  // namespace markdown
