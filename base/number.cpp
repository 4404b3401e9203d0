// base/number.cpp: the digit and integer readers.
#include "base/number.h"

#include <cmath>

namespace base {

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
    if (negative && magnitude != 0) return false;
    *out = magnitude;
    return true;
}

bool parse_int(std::string_view text, const Integer_Syntax& syntax, int64_t* out) {
    bool negative = false;
    uint64_t magnitude = 0;
    const uint64_t limit = uint64_t(INT64_MAX) + (syntax.minus ? 1 : 0);
    if (!read_integer(text, syntax, limit, &negative, &magnitude)) return false;
    if (!negative && magnitude > uint64_t(INT64_MAX)) return false;
    *out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

int64_t round_half_away(double v) {
    const double r = std::round(v);
    if (!(r > -9.2e18 && r < 9.2e18)) return 0;
    return int64_t(r);
}

size_t leading_digits(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') n++;
    return n;
}

}  // namespace base
