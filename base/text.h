// base/text.h: white space trimmed off the ends of a text, by one of two rules: the six ASCII
// white space bytes, or Unicode white space (base::is_space) decoded from UTF-8; and the head
// of a text cut between whole characters; two texts compared from their ends.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

namespace base {

// " \t\n\v\f\r".
constexpr std::string_view ascii_space = " \t\n\v\f\r";

// The text without ASCII white space at either end.
std::string_view trim_ascii(std::string_view text);
// The text without ASCII white space at its end.
std::string_view trim_ascii_end(std::string_view text);

// The text without Unicode white space at its start, at its end, or at both ends. ASCII bytes
// are tested directly; only bytes of 0x80 and above are decoded.
std::string_view trim_space_start(std::string_view text);
std::string_view trim_space_end(std::string_view text);
std::string_view trim_space(std::string_view text);

// The longest start of the text of at most `limit` bytes that ends between two grapheme
// clusters, or between two code points when the first cluster alone is longer than `limit`.
// Reads only the bytes near `limit`, however long the text is.
std::string_view text_head(std::string_view text, size_t limit);

// Whether two texts are the same, their sizes and last eight bytes compared first: paths under
// one folder share a long start and differ near their ends, where a walk over many of them
// would otherwise compare that start again for each text of the same length.
inline bool same_from_end(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() >= sizeof(uint64_t)) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + a.size() - sizeof x, sizeof x);
        std::memcpy(&y, b.data() + b.size() - sizeof y, sizeof y);
        if (x != y) return false;
    }
    return a == b;
}

}  // namespace base
