// base/utf8.h: UTF-8 decoding and encoding, and Unicode properties through utf8proc
// (grapheme clusters, general categories, simple case mapping).
// An invalid or truncated sequence decodes as U+FFFD with a width of one byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

constexpr char32_t replacement_char = 0xFFFD;

struct Decoded {
    char32_t code;  // the code point, U+FFFD for invalid input
    int width;      // bytes consumed, 1..4; 0 only at the end of the text
};

// Decodes the code point that starts at byte `at` (at < text.size()).
Decoded utf8_decode(std::string_view text, size_t at);
// Decodes the code point that ends just before byte `at` (at > 0).
Decoded utf8_decode_last(std::string_view text, size_t at);

void utf8_append(std::string* out, char32_t code);
std::string utf8_encode(char32_t code);

// Whether the whole text is valid UTF-8.
bool utf8_valid(std::string_view text);

// `at` clamped to [0, size] and moved back to the start of the character it would split, so
// that text cut there never carries a broken sequence.
size_t utf8_floor(std::string_view text, size_t at);

// Extended grapheme clusters: the byte offset where the cluster starting at `at` ends, and
// where the cluster ending at `at` starts. Both stay within 0..text.size().
size_t grapheme_next(std::string_view text, size_t at);
size_t grapheme_prev(std::string_view text, size_t at);
// A code point that continues the cluster before it: Grapheme_Cluster_Break Extend or
// SpacingMark, the zero-width joiner, or an emoji modifier. Never below U+0080.
bool is_grapheme_continuation(char32_t code);

enum class Char_Category : uint8_t {
    Letter, Mark, Number, Punctuation, Symbol, Separator, Other,
};
Char_Category char_category(char32_t code);
bool is_letter(char32_t code);
bool is_digit(char32_t code);         // Unicode decimal digits (Nd)
// Decimal digits and the characters whose numeric type is Digit (superscripts, subscripts,
// circled and parenthesised digits): in Latin-1, 0-9 and the superscripts one to three.
bool is_numeric_digit(char32_t code);
bool is_letter_or_digit(char32_t code);
bool is_space(char32_t code);         // Unicode white space (Zs, tab, line ends)

char32_t to_lower(char32_t code);
char32_t to_upper(char32_t code);
std::string utf8_to_lower(std::string_view text);
std::string ascii_to_lower(std::string_view text);

}  // namespace base
