// base/percent.cpp: percent-decoding.
#include "base/percent.h"

#include "base/number.h"

namespace base {

// Decodes in a single pass: a decoded byte is not looked at again, so "%2541" gives "%41".
std::string percent_decode(std::string_view text, bool stop_at_nul) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        // Both digits must lie inside the text; a cut-off "%4" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const char byte = char(hi * 16 + lo);
                if (byte == 0 && stop_at_nul) break;
                out.push_back(byte);
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace base
