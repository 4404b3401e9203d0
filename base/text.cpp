// base/text.cpp: trimming white space and cutting a text's head.
#include "base/text.h"

#include <cstdint>

#include "base/utf8.h"

namespace base {

namespace {

// Returns views into the caller's bytes, so a result lasts only as long as they do. The ASCII
// trims search for the first and last byte outside ascii_space; the Unicode ones step inward,
// decoding where a byte is 0x80 or above. An invalid byte decodes as U+FFFD, which is no space and
// stops the trim. text_head walks grapheme clusters up to a byte limit.
bool ascii_is_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view trim_ascii(std::string_view text) {
    const size_t first = text.find_first_not_of(ascii_space);
    // Empty or all-blank text gives a default view, whose data() is null and not a place in the
    // text.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(ascii_space) - first + 1);
}

std::string_view trim_ascii_end(std::string_view text) {
    const size_t last = text.find_last_not_of(ascii_space);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trim_space_start(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t c = uint8_t(text[i]);
        if (c < 0x80) {
            if (!ascii_is_space(c)) break;
            i++;
            continue;
        }
        const Decoded d = utf8_decode(text, i);
        if (!is_space(d.code)) break;
        i += size_t(d.width);
    }
    return text.substr(i);
}

std::string_view trim_space_end(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        const uint8_t c = uint8_t(text[end - 1]);
        if (c < 0x80) {
            if (!ascii_is_space(c)) break;
            end--;
            continue;
        }
        const Decoded d = utf8_decode_last(text.substr(0, end), end);
        if (!is_space(d.code)) break;
        end -= size_t(d.width);
    }
    return text.substr(0, end);
}

std::string_view trim_space(std::string_view text) { return trim_space_end(trim_space_start(text)); }

std::string_view text_head(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // Clusters are found walking forward, from a point well before the limit, as
    // grapheme_prev does: the clusters of real text are far shorter than that distance.
    size_t at = utf8_floor(text, limit > 256 ? limit - 256 : 0);
    size_t cut = at;
    while (at < limit) {
        cut = at;
        at = grapheme_next(text, at);
    }
    // With limit 5, clusters ending at 3 and 7 leave the cut at 3; ending at 3 and 5, they fit
    // exactly.
    if (at == limit) cut = limit;
    // Still 0 when even the first character is longer than the limit.
    if (cut == 0) cut = utf8_floor(text, limit);
    return text.substr(0, cut);
}

}  // namespace base
