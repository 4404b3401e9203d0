// markdown/text_classes.cpp: the character classes of the parser: white space for delimiter
// flanking, Unicode punctuation and blank lines.
#include <algorithm>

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

bool is_blank(std::string_view text) {
    for (char c : text)
        if (!is_blank_byte(uint8_t(c))) return false;
    return true;
}

int64_t leading_spaces(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[n] == ' ') n++;
    return int64_t(n);
}

}  // namespace markdown
