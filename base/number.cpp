// base/number.cpp: the digit and integer readers.
#include "base/number.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace base {

// Parses whole texts strictly into integers and floats. read_integer runs the digit loop over
// hex_digit and keeps sign and magnitude apart; parse_uint and parse_int choose its limit and then
// apply the sign. parse_int_prefixed takes off the sign and radix prefix itself and gives the rest
// to parse_uint. The parsers write their result only on success, so a caller's earlier value
// survives a failure.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// The sign and the magnitude, the magnitude held to `limit`.
bool read_integer(std::string_view text, const Integer_Syntax& syntax, uint64_t limit, bool* negative,
                  uint64_t* magnitude) {
    size_t i = 0;
    *negative = false;
    if (!text.empty() && ((text[0] == '+' && syntax.plus) || (text[0] == '-' && syntax.minus))) {
        *negative = text[0] == '-';
        i = 1;
    }
    // A position past the end counts as no digit, so the look-ahead after a trailing "_" fails
    // without reading out of bounds.
    const auto digit = [&](size_t at) {
        const int d = at < text.size() ? hex_digit(text[at]) : -1;
        return d < syntax.radix ? d : -1;
    };
    uint64_t value = 0;
    bool any = false;
    for (; i < text.size(); i++) {
        const int d = digit(i);
        if (d < 0) {
            const bool separator = text[i] == '_' &&
                                   (syntax.underscores == Underscores::Anywhere ||
                                    (syntax.underscores == Underscores::Between_Digits && any && digit(i + 1) >= 0));
            if (separator) continue;
            return false;
        }
        // Tested before multiplying, so the next line cannot wrap. With limit 255 and radix 10, a
        // value of 25 may take a 5 (250 / 10 = 25) but not a 6 (249 / 10 = 24).
        if (value > (limit - uint64_t(d)) / uint64_t(syntax.radix)) return false;
        value = value * uint64_t(syntax.radix) + uint64_t(d);
        any = true;
    }
    *magnitude = value;
    return any;
}

}  // namespace

bool parse_uint(std::string_view text, const Integer_Syntax& syntax, uint64_t* out) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!read_integer(text, syntax, UINT64_MAX, &negative, &magnitude)) return false;
    // "-0" still passes, as 0, when the syntax allows a minus.
    if (negative && magnitude != 0) return false;
    *out = magnitude;
    return true;
}

bool parse_int(std::string_view text, const Integer_Syntax& syntax, int64_t* out) {
    bool negative = false;
    uint64_t magnitude = 0;
    const uint64_t limit = uint64_t(INT64_MAX) + (syntax.minus ? 1 : 0);
    if (!read_integer(text, syntax, limit, &negative, &magnitude)) return false;
    // With minus allowed the limit is 2^63, which only a negative number may reach. Negating in
    // uint64_t then yields INT64_MIN without a signed overflow.
    if (!negative && magnitude > uint64_t(INT64_MAX)) return false;
    *out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

bool parse_int_prefixed(std::string_view text, int64_t* out) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    struct Prefix {
        std::string_view text;
        int radix;
    };
    constexpr Prefix prefixes[] = {{"0b", 2}, {"0o", 8}, {"0d", 10}, {"0z", 12}, {"0x", 16}};
    int radix = 10;
    for (const Prefix& p : prefixes)
        if (text.starts_with(p.text)) {
            radix = p.radix;
            text.remove_prefix(p.text.size());
            break;
        }
    uint64_t magnitude = 0;
    // This syntax allows no sign, so a second one, as in "+-5" or "0x-5", fails, and so does a
    // bare "0x".
    if (!parse_uint(text, {.radix = radix, .underscores = Underscores::Anywhere}, &magnitude)) return false;
    if (magnitude > uint64_t(INT64_MAX) + (negative ? 1 : 0)) return false;
    *out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

bool parse_float(std::string_view text, float* out) {
    // Keeps out the leading blanks that strtof would skip.
    if (text.empty() || !(text[0] == '+' || text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
        return false;
    // strtof needs a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

int64_t round_half_away(double v) {
    const double r = std::round(v);
    // Written as a negation so that NaN, which fails both comparisons, also gives 0.
    if (!(r > -9.2e18 && r < 9.2e18)) return 0;
    return int64_t(r);
}

size_t leading_digits(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') n++;
    return n;
}

}  // namespace base
