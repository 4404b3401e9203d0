// base/utf8.cpp: UTF-8 decoding and the Unicode property queries over utf8proc.
#include "base/utf8.h"

#include <utf8proc.h>

namespace base {

// Turns byte offsets into code points and grapheme clusters, and answers property questions about
// code points. utf8_decode does the checking for the rest: validation, flooring, the cluster walks
// and the lowercase copy rely on its width, which is at least 1 before the text's end, so their
// loops advance past bad bytes too. Bad input gives replacement_char with width 1, while a real
// U+FFFD has width 3. The letter, digit, space and case functions settle ASCII by comparison and
// turn to utf8proc above it.
Decoded utf8_decode(std::string_view text, size_t at) {
    if (at >= text.size()) return {0, 0};
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    unsigned char c = s[at];
    if (c < 0x80) return {c, 1};
    int need;
    char32_t code;
    char32_t min;
    // `need` counts the continuation bytes, `code` starts with the lead byte's payload bits, and
    // `min` is the smallest code point that deserves this length. 0xC0 and 0xC1 are left out
    // because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) { need = 1; code = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { need = 2; code = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { need = 3; code = c & 0x07; min = 0x10000; }
    else return {replacement_char, 1};
    // at + need is the index of the sequence's last byte, so it has to lie below n before the loop
    // reads that far.
    if (at + size_t(need) >= n) return {replacement_char, 1};
    for (int i = 1; i <= need; i++) {
        unsigned char cc = s[at + size_t(i)];
        if ((cc & 0xC0) != 0x80) return {replacement_char, 1};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        code = (code << 6) | (cc & 0x3F);
    }
    // Well-formed bytes can still spell a forbidden value: E0 80 80 gives 0, below its min of
    // 0x800, and ED A0 80 gives the surrogate 0xD800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {replacement_char, 1};
    return {code, need + 1};
}

Decoded utf8_decode_last(std::string_view text, size_t at) {
    if (at == 0 || at > text.size()) return {0, 0};
    // Walk back over at most three continuation bytes to a lead byte whose sequence ends at `at`.
    size_t start = at - 1;
    for (int back = 0; back < 3 && start > 0; back++) {
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
        start--;
    }
    Decoded d = utf8_decode(text, start);
    // The sequence found must end exactly at `at`. For "a" followed by a stray 0x80 and at = 2,
    // the walk reaches "a", whose width 1 ends at 1, so the stray byte is reported alone as
    // invalid.
    if (start + size_t(d.width) == at) return d;
    return {replacement_char, 1};
}

void utf8_append(std::string* out, char32_t code) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps what is
    // appended valid.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = replacement_char;
    if (code < 0x80) {
        out->push_back(char(code));
    } else if (code < 0x800) {
        // U+00E9 becomes C3 A9: the top bits 3 go into the lead byte, the low six bits 0x29 into
        // the continuation byte.
        out->push_back(char(0xC0 | (code >> 6)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(char(0xE0 | (code >> 12)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (code >> 18)));
        out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    }
}

std::string utf8_encode(char32_t code) {
    std::string out;
    utf8_append(&out, code);
    return out;
}

bool utf8_valid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        Decoded d = utf8_decode(text, i);
        // The width tells an error from a U+FFFD that is really in the text.
        if (d.code == replacement_char && d.width == 1) return false;
        i += size_t(d.width);
    }
    return true;
}

size_t utf8_floor(std::string_view text, size_t at) {
    if (at >= text.size()) return text.size();
    for (size_t back = 1; back <= 3 && back <= at; back++) {
        const size_t p = at - back;
        if ((static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) continue;
        // For the three bytes of the euro sign at offset 0 and at = 2, p is 0 and 0 + 3 > 2, so
        // the cut moves to 0. A broken sequence has width 1 and does not move it.
        return p + size_t(utf8_decode(text, p).width) > at ? p : at;
    }
    // Three continuation bytes before `at` leave no room for a sequence that crosses it, as the
    // longest has four bytes.
    return at;
}

size_t grapheme_next(std::string_view text, size_t at) {
    if (at >= text.size()) return text.size();
    Decoded first = utf8_decode(text, at);
    size_t pos = at + size_t(first.width);
    // The state carries what the break rules must remember beyond one pair of code points, such as
    // how regional indicators pair into flags. It starts afresh here, so `at` should be a
    // cluster's start.
    utf8proc_int32_t state = 0;
    char32_t prev = first.code;
    while (pos < text.size()) {
        Decoded d = utf8_decode(text, pos);
        if (utf8proc_grapheme_break_stateful(utf8proc_int32_t(prev), utf8proc_int32_t(d.code), &state))
            break;
        prev = d.code;
        pos += size_t(d.width);
    }
    return pos;
}

size_t grapheme_prev(std::string_view text, size_t at) {
    if (at > text.size()) at = text.size();
    if (at == 0) return 0;
    // utf8proc segments forward only: walk forward from a bounded distance back. A cluster
    // longer than 256 bytes is cut there, which only degenerate text produces.
    size_t start = at > 256 ? at - 256 : 0;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) start--;
    // `last` trails one cluster behind `pos`, so it ends as the start of the cluster that reaches
    // or spans `at`.
    size_t last = start;
    size_t pos = start;
    while (pos < at) {
        last = pos;
        pos = grapheme_next(text, pos);
    }
    return last;
}

bool is_grapheme_continuation(char32_t code) {
    if (code < 0x80) return false;
    // The joiner and the five skin tone modifiers are settled here, whatever break class
    // utf8proc's tables give them.
    if (code == 0x200D || (code >= 0x1F3FB && code <= 0x1F3FF)) return true;
    switch (utf8proc_get_property(utf8proc_int32_t(code))->boundclass) {
        case UTF8PROC_BOUNDCLASS_EXTEND:
        case UTF8PROC_BOUNDCLASS_SPACINGMARK:
        case UTF8PROC_BOUNDCLASS_ZWJ:
        case UTF8PROC_BOUNDCLASS_E_MODIFIER: return true;
        default: return false;
    }
}

Char_Category char_category(char32_t code) {
    switch (utf8proc_category(utf8proc_int32_t(code))) {
        case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
            return Char_Category::Letter;
        case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
            return Char_Category::Mark;
        case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
            return Char_Category::Number;
        case UTF8PROC_CATEGORY_PC: case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI: case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO:
            return Char_Category::Punctuation;
        case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC: case UTF8PROC_CATEGORY_SK:
        case UTF8PROC_CATEGORY_SO:
            return Char_Category::Symbol;
        case UTF8PROC_CATEGORY_ZS: case UTF8PROC_CATEGORY_ZL: case UTF8PROC_CATEGORY_ZP:
            return Char_Category::Separator;
        // Control, format, surrogate, private use and unassigned code points.
        default:
            return Char_Category::Other;
    }
}

bool is_letter(char32_t code) {
    // Setting bit 0x20 folds upper case onto lower; the neighbours "@" and "[" become 0x60 and
    // 0x7B, just outside a to z.
    if (code < 0x80) return (code | 0x20) >= 'a' && (code | 0x20) <= 'z';
    return char_category(code) == Char_Category::Letter;
}

bool is_digit(char32_t code) {
    if (code < 0x80) return code >= '0' && code <= '9';
    // Narrower than Char_Category::Number, which also takes letter numbers such as Roman numerals
    // and other numbers such as fractions.
    return utf8proc_category(utf8proc_int32_t(code)) == UTF8PROC_CATEGORY_ND;
}

// The characters of numeric type Digit that are not decimal digits (utf8proc has no numeric
// types); Unicode 14's list, which has not changed since.
constexpr char32_t numeric_type_digit_ranges[][2] = {
    {0xB2, 0xB3},     {0xB9, 0xB9},     {0x1369, 0x1371}, {0x19DA, 0x19DA},   {0x2070, 0x2070},
    {0x2074, 0x2079}, {0x2080, 0x2089}, {0x2460, 0x2468}, {0x2474, 0x247C},   {0x2488, 0x2490},
    {0x24EA, 0x24EA}, {0x24F5, 0x24FD}, {0x24FF, 0x24FF}, {0x2776, 0x277E},   {0x2780, 0x2788},
    {0x278A, 0x2792}, {0x10A40, 0x10A43}, {0x10E60, 0x10E68}, {0x11052, 0x1105A}, {0x1F100, 0x1F10A},
};

bool is_numeric_digit(char32_t code) {
    if (is_digit(code)) return true;
    for (const auto& r : numeric_type_digit_ranges)
        if (code >= r[0] && code <= r[1]) return true;
    return false;
}

bool is_letter_or_digit(char32_t code) { return is_letter(code) || is_digit(code); }

bool is_space(char32_t code) {
    if (code == ' ' || (code >= 0x09 && code <= 0x0D)) return true;
    if (code < 0x80) return false;
    // U+0085 (next line) is a control character by category, so the Separator test below would
    // miss it.
    if (code == 0x85) return true;
    return char_category(code) == Char_Category::Separator;
}

char32_t to_lower(char32_t code) {
    if (code < 0x80) return (code >= 'A' && code <= 'Z') ? code + 32 : code;
    return char32_t(utf8proc_tolower(utf8proc_int32_t(code)));
}

char32_t to_upper(char32_t code) {
    if (code < 0x80) return (code >= 'a' && code <= 'z') ? code - 32 : code;
    return char32_t(utf8proc_toupper(utf8proc_int32_t(code)));
}

std::string utf8_to_lower(std::string_view text) {
    std::string out;
    // Only a first guess: a lowercase form may need more bytes, as U+023A (two) becomes U+2C65
    // (three). Offsets into the result therefore need not match the text's.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        Decoded d = utf8_decode(text, i);
        if (d.code == replacement_char && d.width == 1)
            out.push_back(text[i]);  // an invalid byte stays as it was
        else
            utf8_append(&out, to_lower(d.code));
        i += size_t(d.width);
    }
    return out;
}

std::string ascii_to_lower(std::string_view text) {
    std::string out(text);
    // Bytes of 0x80 and above stay as they are, so the size and all offsets match the input's.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

}  // namespace base
