// markdown/text_classes.cpp: the character classes of the parser: white space for delimiter
// flanking, Unicode punctuation and blank lines.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.h"
#include "markdown/markdown_internal.h"

namespace markdown {

namespace {

struct Range { char32_t first, last; };

// Above U+00FF; the code points below are tested directly.
constexpr Range flank_ranges[] = {
    {0x1680, 0x1680}, {0x2000, 0x200B}, {0x200E, 0x200F}, {0x2028, 0x2029},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
};

bool low_space(char32_t code) {
    return code == 0x20 || (code >= 0x09 && code <= 0x0D) || code == 0x85 || code == 0xA0;
}

template <size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t code) {
    const Range* r = std::upper_bound(ranges, ranges + N, code,
                                      [](char32_t c, const Range& x) { return c < x.first; });
    return r != ranges && code <= (r - 1)->last;
}

}  // namespace

bool is_flank_space(char32_t code) {
    if (code < 0x100) return low_space(code);
    return in_ranges(flank_ranges, code);
}

bool is_unicode_punctuation(char32_t code) {
    if (code < 0x80) return is_ascii_punct(uint8_t(code));
    base::Char_Category c = base::char_category(code);
    return c == base::Char_Category::Punctuation || c == base::Char_Category::Symbol;
}

bool blank_rest(std::string_view text) {
    const char* t = text.data();
    size_t n = text.size();
    size_t i = 0;
#if defined(__SSE2__)
    // Long blank lines (a line of tabs or spaces) are read sixteen bytes at a time.
    if (n >= 16) {
        const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r');
        for (; i + 16 <= n; i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
            __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                         _mm_cmpeq_epi8(v, cr));
            if (_mm_movemask_epi8(blank) != 0xFFFF) return false;
        }
    }
#endif
    for (; i < n; i++)
        if (!is_blank_byte(uint8_t(t[i]))) return false;
    return true;
}

}  // namespace markdown
