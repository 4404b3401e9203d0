// base/number.h: integers read out of text. One digit reader and one integer reader serve
// every id, field and count the program reads; the rules callers differ in (the radix, a
// sign, "_" between digits) are options of the reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// The value of one hexadecimal digit (either case), -1 for anything else.
int hex_digit(char c);

// Where "_" may stand among the digits of an integer.
enum class Underscores : uint8_t {
    None,            // nowhere
    Anywhere,        // anywhere after the sign, skipped
    Between_Digits,  // singly, with a digit before and after it
};

struct Integer_Syntax {
    int radix = 10;      // 2 to 16
    bool plus = false;   // a leading "+" may stand before the digits
    bool minus = false;  // a leading "-" may stand before the digits
    Underscores underscores = Underscores::None;
};

// Reads the whole text as one integer: false when it holds no digit, any byte the syntax does
// not allow, or a value that does not fit the result (uint64 or int64; a negative number for
// parse_uint).
bool parse_uint(std::string_view text, const Integer_Syntax& syntax, uint64_t* out);
bool parse_int(std::string_view text, const Integer_Syntax& syntax, int64_t* out);

// Reads the whole text as one integer of the command line's syntax: an optional sign, an
// optional radix prefix "0b", "0o", "0d", "0z" (twelve) or "0x", then digits of that radix
// with "_" allowed anywhere among them.
bool parse_int_prefixed(std::string_view text, int64_t* out);

// Reads the whole text as one decimal floating-point number (no leading blank); false for
// anything else, NaN and the infinities included.
bool parse_float(std::string_view text, float* out);

// Rounds to the nearest integer, halves away from zero; 0 for NaN and for values beyond
// +-9.2e18, which an int64 cannot hold.
int64_t round_half_away(double v);

// The number of ASCII decimal digits the text begins with.
size_t leading_digits(std::string_view text);

}  // namespace base
