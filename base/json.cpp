// base/json.cpp: the JSON5 reader (a recursive descent over the text into Json_Value), the
// field table reader for records, and the JSON writer.
#include "base/json.h"

#include <locale.h>
#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/number.h"
#include "base/utf8.h"

namespace base {

namespace {

// json_error_name looks a name up by the numeric value of the error, so the order here has to
// match the values of the enumerators; a value past the end reads as "Unknown".
constexpr std::string_view json_error_names[] = {
    "None", "Invalid_Data", "Max_Depth_Exceeded", "Wrong_Type", "Duplicate_Key",
};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// These end a // comment. The JSON5 string reader has its own stop table with only the first two,
// so a raw U+2028 or U+2029 may stand inside a string.
bool is_line_end(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// JSON5 white space: tab, line feed, vertical tab, form feed, carriage return, space, no-break
// space, the line and paragraph separators, the byte-order mark and every other space
// separator (Zs).
bool is_json5_space(char32_t c) {
    // ASCII is settled without the Unicode table; 0x09 to 0x0D is the run from tab through line
    // feed, vertical tab and form feed to carriage return.
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    // The byte-order mark has the category Cf (format), so the category test below would not take
    // it for white space.
    if (c == 0xFEFF) return true;
    auto category = utf8proc_category(utf8proc_int32_t(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP;
}

// ECMAScript 5.1 identifier characters, which JSON5 takes for unquoted keys.
bool is_id_start(char32_t c) {
    // Setting bit 0x20 folds capitals onto small letters, so one range covers both: 'A' (0x41)
    // becomes 0x61. The neighbours stay outside, '@' becoming 0x60 and '[' becoming 0x7B.
    if (c < 0x80) return c == '$' || c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    switch (utf8proc_category(utf8proc_int32_t(c))) {
        case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_NL:
            return true;
        default:
            return false;
    }
}

bool is_id_part(char32_t c) {
    if (is_id_start(c)) return true;
    if (c < 0x80) return c >= '0' && c <= '9';
    // The zero width non-joiner and joiner are format characters, which none of the categories
    // below would let in, yet a name may hold them after its first character.
    if (c == 0x200C || c == 0x200D) return true;
    switch (utf8proc_category(utf8proc_int32_t(c))) {
        case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_PC:
            return true;
        default:
            return false;
    }
}

// "outer" and "inner" as one key path: "tags" and "[1]" give "tags[1]", "[0]" and "path"
// give "[0].path".
std::string joined_key(std::string_view outer, std::string_view inner) {
    // An empty `inner` gives `outer` unchanged. The status of a plain value of the wrong type has
    // no key of its own, so the first level around it adds just its name or index, with no
    // trailing dot.
    std::string out(outer);
    if (!inner.empty() && !out.empty() && inner[0] != '[') out.push_back('.');
    out.append(inner);
    return out;
}

// Appended a piece at a time: g++ 12 at -O3 warns falsely (-Wrestrict) on "[" + ... + "]".
std::string index_key(size_t index) {
    std::string key = "[";
    key += std::to_string(index);
    key += ']';
    return key;
}

// ---- the reader ----

struct Parser {
    // The whole state of a read: `at` is a byte offset that only moves forward, except where an
    // escape is read ahead and put back. The parse functions return false once `status` holds the
    // error, and their callers pass the false on without touching `status`, except to lengthen its
    // key.
    std::string_view text;
    size_t at = 0;
    Json_Options options;
    Json_Status status;

    // The offset recorded is wherever `at` stands now, so a caller places `at` on the offending
    // byte first. The false it returns lets a parse function end with `return p.fail(...)`.
    bool fail(Json_Error error) {
        status.error = error;
        status.offset = at;
        return false;
    }
    bool at_end() const { return at >= text.size(); }
    // Past the end this gives a zero byte, which matches no token, so lookahead needs no bounds
    // check. A real zero byte in the text looks the same; where the difference matters, at_end
    // decides.
    char peek(size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    bool starts_with(std::string_view word) const { return text.substr(at).starts_with(word); }
};

// Skips white space and comments; fails only on an unterminated block comment.
bool skip_space_all(Parser& p) {
    // Standard JSON has four white space characters and no comments. A '/' is left where it
    // stands, and the reader of the next token refuses it.
    if (p.options.standard) {
        while (!p.at_end() && (p.peek() == ' ' || p.peek() == '\t' || p.peek() == '\n' || p.peek() == '\r')) p.at++;
        return true;
    }
    while (!p.at_end()) {
        char c = p.text[p.at];
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            p.at++;
        } else if (c == '/' && p.peek(1) == '/') {
            // The line end itself is left unread: the outer loop takes it as white space on its
            // next turn. A comment that runs to the end of the text is complete as well.
            p.at += 2;
            while (!p.at_end()) {
                Decoded d = utf8_decode(p.text, p.at);
                if (is_line_end(d.code)) break;
                p.at += size_t(d.width);
            }
        } else if (c == '/' && p.peek(1) == '*') {
            size_t close = p.text.find("*/", p.at + 2);
            if (close == std::string_view::npos) {
                p.at = p.text.size();
                return p.fail(Json_Error::Invalid_Data);
            }
            p.at = close + 2;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            Decoded d = utf8_decode(p.text, p.at);
            if (d.width == 1 || !is_json5_space(d.code)) return true;  // width 1: invalid byte
            p.at += size_t(d.width);
        } else {
            return true;
        }
    }
    return true;
}

// Most calls meet a token at once or after blanks and line feeds, white space in either
// syntax; only what else may follow goes through the whole rules.
bool skip_space(Parser& p) {
    // Works on local copies of the pointer, size and position and stores the position back once,
    // before either exit, since skip_space_all goes on from p.at.
    const char* text = p.text.data();
    const size_t size = p.text.size();
    size_t at = p.at;
    while (at < size && (text[at] == ' ' || text[at] == '\n')) at++;
    p.at = at;
    if (at == size) return true;
    const auto c = static_cast<unsigned char>(text[at]);
    // A printable ASCII character other than '/' starts a token in either syntax. Tabs and other
    // control characters, a possible comment and bytes from 0x80 up are left to skip_space_all.
    if (c > ' ' && c != '/' && c < 0x80) return true;
    return skip_space_all(p);
}

// Reads exactly `digits` hexadecimal digits from the current position. On a failure `at` stands on
// the first character that is not one, and the end of the text counts as such a character. `*out`
// is written only on success.
bool read_hex(Parser& p, int digits, char32_t* out) {
    char32_t code = 0;
    for (int i = 0; i < digits; i++) {
        int h = hex_digit(p.peek());
        if (h < 0) return p.fail(Json_Error::Invalid_Data);
        code = code * 16 + char32_t(h);
        p.at++;
    }
    *out = code;
    return true;
}

// A \u escape after its "\u", joining a surrogate pair; a lone surrogate becomes U+FFFD, or
// with byte escapes, a lone one of U+DC80..U+DCFF the byte of its low eight bits.
bool read_unicode_escape(Parser& p, std::string* out) {
    char32_t code;
    if (!read_hex(p, 4, &code)) return false;
    if (p.options.byte_escapes && code >= 0xDC80 && code <= 0xDCFF) {
        out->push_back(char(code - 0xDC00));
        return true;
    }
    if (code >= 0xD800 && code <= 0xDBFF && p.peek() == '\\' && p.peek(1) == 'u') {
        size_t back = p.at;
        p.at += 2;
        char32_t low;
        if (!read_hex(p, 4, &low)) return false;
        if (low >= 0xDC00 && low <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        else
            p.at = back;  // a lone high surrogate; the next escape stands alone
    }
    utf8_append(out, code);
    return true;
}

// A string of standard JSON: double quotes, no raw control characters, and only the escapes
// \" \\ \/ \b \f \n \r \t and \u.
bool parse_standard_string(Parser& p, std::string* out) {
    if (p.peek() != '"') return p.fail(Json_Error::Invalid_Data);
    p.at++;
    // The target is emptied first, so one string can be handed in again and again, as Filler does
    // with its scratch string.
    out->clear();
    while (true) {
        // Everything up to the next quote, backslash or control character is copied in one piece.
        // Reaching the end of the text without one of them means the string was never closed.
        size_t run = p.at;
        while (run < p.text.size()) {
            unsigned char c = static_cast<unsigned char>(p.text[run]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            run++;
        }
        out->append(p.text.substr(p.at, run - p.at));
        p.at = run;
        if (p.at_end()) return p.fail(Json_Error::Invalid_Data);
        char c = p.text[p.at];
        if (c == '"') {
            p.at++;
            return true;
        }
        if (c != '\\') return p.fail(Json_Error::Invalid_Data);  // a control character
        p.at++;
        struct Escape { char letter; char value; };
        // The one-letter escapes only; "u" is handled before the table is searched, since digits
        // follow it. A letter missing from the table is an error here, while the JSON5 reader
        // takes most such letters for themselves.
        static constexpr Escape escapes[] = {
            {'"', '"'}, {'\\', '\\'}, {'/', '/'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
        };
        char e = p.peek();
        p.at++;
        if (e == 'u') {
            if (!read_unicode_escape(p, out)) return false;
            continue;
        }
        const Escape* hit = nullptr;
        for (const auto& x : escapes)
            if (x.letter == e) hit = &x;
        if (!hit) return p.fail(Json_Error::Invalid_Data);
        out->push_back(hit->value);
    }
}

// The bytes that end a run of plain characters in a JSON5 string, by its quote: the quote
// itself, a backslash and the raw line ends.
struct String_Stops {
    // One entry for each byte value, worked out at compile time, so the scan in parse_string makes
    // a single lookup for a byte. The other kind of quote is no stop, which is why 'say "hi"'
    // needs no escapes.
    bool stop[256] = {};
    constexpr explicit String_Stops(char quote) {
        stop[static_cast<unsigned char>(quote)] = stop[static_cast<unsigned char>('\\')] = true;
        stop[static_cast<unsigned char>('\n')] = stop[static_cast<unsigned char>('\r')] = true;
    }
};
constexpr String_Stops double_quote_stops('"'), single_quote_stops('\'');

// In JSON5 mode the caller has already seen a quote at the current position: it is consumed here
// without a check. Only the same kind of quote closes the string. As in the standard reader,
// `*out` is replaced and not appended to, and a failure leaves it partly filled.
bool parse_string(Parser& p, std::string* out) {
    if (p.options.standard) return parse_standard_string(p, out);
    const char quote = p.text[p.at++];
    const bool* stops = (quote == '"' ? double_quote_stops : single_quote_stops).stop;
    out->clear();
    while (true) {
        const auto* text = reinterpret_cast<const unsigned char*>(p.text.data());
        size_t run = p.at;
        while (run < p.text.size() && !stops[text[run]]) run++;
        out->append(p.text.substr(p.at, run - p.at));
        p.at = run;
        if (p.at_end()) return p.fail(Json_Error::Invalid_Data);
        char c = p.text[p.at];
        if (c == quote) {
            p.at++;
            return true;
        }
        if (c != '\\') return p.fail(Json_Error::Invalid_Data);  // a raw line end
        p.at++;
        if (p.at_end()) return p.fail(Json_Error::Invalid_Data);
        char e = p.text[p.at];
        struct Simple_Escape { char letter; char value; };
        // There is no entry for '/', because the last branch below keeps any character without a
        // meaning of its own.
        static constexpr Simple_Escape simple[] = {
            {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'},
            {'\'', '\''}, {'"', '"'}, {'\\', '\\'},
        };
        const Simple_Escape* hit = nullptr;
        for (const auto& s : simple)
            if (s.letter == e) hit = &s;
        if (hit) {
            out->push_back(hit->value);
            p.at++;
        } else if (e == '0') {
            p.at++;
            // \0 stands for a zero byte only when no digit follows, so \01 is refused and not read
            // as an octal escape. The digits 1 to 9 after a backslash are refused for the same
            // reason.
            if (is_ascii_digit(p.peek())) return p.fail(Json_Error::Invalid_Data);
            out->push_back('\0');
        } else if (e >= '1' && e <= '9') {
            return p.fail(Json_Error::Invalid_Data);
        } else if (e == 'x') {
            p.at++;
            // The two digits name a code point, not a byte: \xE9 becomes U+00E9, which takes two
            // bytes in UTF-8.
            char32_t code;
            if (!read_hex(p, 2, &code)) return false;
            utf8_append(out, code);
        } else if (e == 'u') {
            p.at++;
            if (!read_unicode_escape(p, out)) return false;
        } else if (e == '\r') {
            // A backslash before a line end continues the string on the next line and adds nothing
            // to it. Carriage return and line feed together count as one line end; without the
            // second test the line feed would then be met as a raw line end and refused.
            p.at++;
            if (p.peek() == '\n') p.at++;
        } else if (e == '\n') {
            p.at++;
        } else {
            // Any other character stands for itself; an escaped U+2028 or U+2029 continues
            // the line like an escaped line feed.
            Decoded d = utf8_decode(p.text, p.at);
            // The bytes are copied from the source as they stand, the whole character at once, so
            // that a multi-byte character is not cut after its first byte.
            if (d.code != 0x2028 && d.code != 0x2029) out->append(p.text.substr(p.at, size_t(d.width)));
            p.at += size_t(d.width);
        }
    }
}

// Reads a bare key and stops, without an error, at the first character that cannot belong to it;
// member_key then insists on the colon. An escaped character has to meet the same rules as a plain
// one, so an escape cannot bring a space or a leading digit into a name.
bool parse_identifier(Parser& p, std::string* out) {
    out->clear();
    bool first = true;
    while (!p.at_end()) {
        char32_t code;
        size_t width;
        if (p.text[p.at] == '\\') {
            if (p.peek(1) != 'u') return p.fail(Json_Error::Invalid_Data);
            size_t start = p.at;
            p.at += 2;
            if (!read_hex(p, 4, &code)) return false;
            width = p.at - start;
            // The position goes back to the backslash before the check, so that a refused
            // character is reported at the start of its escape. The shared step at the end of the
            // loop then moves over the whole escape by `width`.
            p.at = start;
            if (!(first ? is_id_start(code) : is_id_part(code))) return p.fail(Json_Error::Invalid_Data);
            utf8_append(out, code);
        } else {
            Decoded d = utf8_decode(p.text, p.at);
            code = d.code;
            width = size_t(d.width);
            // An invalid byte ends the name. The width tells it from a U+FFFD really written in
            // the text, which takes three bytes.
            if (code == replacement_char && width == 1) break;
            if (!(first ? is_id_start(code) : is_id_part(code))) break;
            out->append(p.text.substr(p.at, width));
        }
        p.at += width;
        first = false;
    }
    // Still at the first character: nothing that can start a name was found, so an empty bare key
    // is an error.
    if (first) return p.fail(Json_Error::Invalid_Data);
    return true;
}

// A number of standard JSON: an optional "-", then 0 or a digit run without a leading zero,
// an optional fraction with at least one digit and an optional exponent.
bool scan_standard_number(Parser& p, std::string_view* text) {
    const size_t start = p.at;
    if (p.peek() == '-') p.at++;
    // After a leading zero no further digit is taken. For "01" the scan succeeds with "0", and the
    // "1" left over is refused by whatever reads on, list_next or the end check of the whole text.
    if (p.peek() == '0') {
        p.at++;
    } else if (p.peek() >= '1' && p.peek() <= '9') {
        while (is_ascii_digit(p.peek())) p.at++;
    } else {
        return p.fail(Json_Error::Invalid_Data);
    }
    // Moves over a run of digits and tells whether there was at least one, so that "1." and "1e"
    // are refused.
    auto digits_follow = [&] {
        size_t first = p.at;
        while (is_ascii_digit(p.peek())) p.at++;
        return p.at > first;
    };
    if (p.peek() == '.') {
        p.at++;
        if (!digits_follow()) return p.fail(Json_Error::Invalid_Data);
    }
    if (p.peek() == 'e' || p.peek() == 'E') {
        p.at++;
        if (p.peek() == '+' || p.peek() == '-') p.at++;
        if (!digits_follow()) return p.fail(Json_Error::Invalid_Data);
    }
    *text = p.text.substr(start, p.at - start);
    return true;
}

// A number's source text, JSON5 or standard by the options.
bool scan_number(Parser& p, std::string_view* text) {
    // Only the shape is checked, and `*text` is a view into the source. How large the number is,
    // or whether it is whole, is not looked at until it is converted.
    if (p.options.standard) return scan_standard_number(p, text);
    const size_t start = p.at;
    if (p.peek() == '+' || p.peek() == '-') p.at++;
    if (p.starts_with("Infinity")) {
        p.at += 8;
    } else if (p.starts_with("NaN")) {
        p.at += 3;
    } else if (p.peek() == '0' && (p.peek(1) == 'x' || p.peek(1) == 'X')) {
        p.at += 2;
        // At least one digit has to follow "0x". Their count is not limited here; digits_magnitude
        // finds out later whether the value fits 64 bits.
        size_t digits = p.at;
        while (hex_digit(p.peek()) >= 0) p.at++;
        if (p.at == digits) return p.fail(Json_Error::Invalid_Data);
    } else {
        // JSON5 lets either side of the point be empty but not both. The two counts let "5." and
        // ".5" pass and stop a lone "." or a bare sign.
        size_t int_digits = 0;
        size_t frac_digits = 0;
        if (p.peek() == '0') {
            p.at++;
            int_digits = 1;
            if (is_ascii_digit(p.peek())) return p.fail(Json_Error::Invalid_Data);  // no octal
        } else {
            while (is_ascii_digit(p.peek())) { p.at++; int_digits++; }
        }
        if (p.peek() == '.') {
            p.at++;
            while (is_ascii_digit(p.peek())) { p.at++; frac_digits++; }
        }
        if (int_digits == 0 && frac_digits == 0) return p.fail(Json_Error::Invalid_Data);
        if (p.peek() == 'e' || p.peek() == 'E') {
            p.at++;
            if (p.peek() == '+' || p.peek() == '-') p.at++;
            size_t digits = p.at;
            while (is_ascii_digit(p.peek())) p.at++;
            if (p.at == digits) return p.fail(Json_Error::Invalid_Data);
        }
    }
    *text = p.text.substr(start, p.at - start);
    return true;
}

// Keeps the source text and converts nothing, since the type wanted is not known yet.
// 9007199254740993 can thus still be read exactly as an int64_t, though a double cannot hold it.
bool parse_number(Parser& p, Json_Value* out) {
    std::string_view text;
    if (!scan_number(p, &text)) return false;
    out->kind = Json_Kind::Number;
    out->text.assign(text);
    return true;
}

// Up to 32 members are compared pair by pair, at most 496 comparisons and no allocation; larger
// objects are sorted. With several repeated keys the two ways may name different ones: the first
// to repeat in the text, or the lowest in byte order.
bool has_duplicate_key(const std::vector<Json_Member>& members, std::string* key) {
    const size_t n = members.size();
    if (n <= 32) {
        for (size_t i = 1; i < n; i++)
            for (size_t j = 0; j < i; j++)
                if (members[i].key == members[j].key) {
                    *key = members[i].key;
                    return true;
                }
        return false;
    }
    // The views point into the members' own keys, so `members` must not change while they are in
    // use. Sorting them leaves the members in the order of the text.
    std::vector<std::string_view> keys;
    keys.reserve(n);
    for (const auto& m : members) keys.push_back(m.key);
    std::sort(keys.begin(), keys.end());
    for (size_t i = 1; i < n; i++)
        if (keys[i] == keys[i - 1]) {
            *key = std::string(keys[i]);
            return true;
        }
    return false;
}

// An array's or an object's opening up to its first element; `*done` when the `close` that
// ends it follows at once.
bool list_begin(Parser& p, char close, bool* done) {
    // The caller has seen the opening bracket, so it is stepped over without a test. An empty list
    // ends here, and therefore a comma alone, as in "[,]", reaches the element reader and is
    // refused.
    p.at++;
    if (!skip_space(p)) return false;
    *done = p.peek() == close;
    if (*done) p.at++;
    return true;
}

// After an element or a member: the `close` that ends the list, or the comma before the next
// one (JSON5 allows one more comma before the end); `*done` at the end.
bool list_next(Parser& p, char close, bool* done) {
    // `*done` is written only at the end of the list, so it has to be false on entry, as
    // list_begin leaves it for a list with elements. In standard mode a comma before the closing
    // bracket leaves the bracket unread, and the element or key reader refuses it.
    if (!skip_space(p)) return false;
    if (p.peek() == close) {
        p.at++;
        *done = true;
        return true;
    }
    if (p.peek() != ',') return p.fail(Json_Error::Invalid_Data);
    p.at++;
    if (!skip_space(p)) return false;
    if (p.peek() == close && !p.options.standard) {  // one trailing comma
        p.at++;
        *done = true;
    }
    return true;
}

// A key, quoted or (JSON5) bare, its colon and the white space after it.
bool member_key(Parser& p, std::string* key) {
    const char c = p.peek();
    const bool quoted = c == '"' || (c == '\'' && !p.options.standard);
    const bool key_ok = quoted ? parse_string(p, key) : !p.options.standard && parse_identifier(p, key);
    // A parser that failed has set its own error, which is kept. A bare or single-quoted key in
    // standard mode fails without any parser having run, so the error is set here.
    if (!key_ok && p.status.ok()) p.fail(Json_Error::Invalid_Data);
    if (!key_ok || !skip_space(p)) return false;
    if (p.peek() != ':') return p.fail(Json_Error::Invalid_Data);
    p.at++;
    return skip_space(p);
}

bool parse_value(Parser& p, Json_Value* out, int depth);

bool parse_array(Parser& p, Json_Value* out, int depth) {
    out->kind = Json_Kind::Array;
    bool done = false;
    if (!list_begin(p, ']', &done)) return false;
    while (!done) {
        // The element is added first and read in place. The pointer to it stays good during the
        // recursion, which adds only to lists inside that element.
        out->items.emplace_back();
        if (!parse_value(p, &out->items.back(), depth + 1)) {
            // The key path is put together as the recursion unwinds. For {"a":[{"b":1,"b":2}]} the
            // inner object reports "b", the array makes it "[0].b" and the outer object "a[0].b".
            if (p.status.error == Json_Error::Duplicate_Key)
                p.status.key = joined_key(index_key(out->items.size() - 1), p.status.key);
            return false;
        }
        if (!list_next(p, ']', &done)) return false;
    }
    return true;
}

bool parse_object(Parser& p, Json_Value* out, int depth) {
    out->kind = Json_Kind::Object;
    bool done = false;
    if (!list_begin(p, '}', &done)) return false;
    std::vector<size_t> key_at;  // where each key starts, to name a duplicate's place
    while (!done) {
        out->members.emplace_back();
        Json_Member& member = out->members.back();
        // Recorded before the key is read, one entry for each member, so that an index into key_at
        // is also an index into the members.
        if (p.options.refuse_duplicate_keys) key_at.push_back(p.at);
        if (!member_key(p, &member.key)) return false;
        if (!parse_value(p, &member.value, depth + 1)) {
            if (p.status.error == Json_Error::Duplicate_Key)
                p.status.key = joined_key(member.key, p.status.key);
            return false;
        }
        if (!list_next(p, '}', &done)) return false;
    }
    // The check runs when the object closes, so an inner object is checked before the one around
    // it. Without the option all members of a key are kept, and json_find and the field readers
    // let the last one count.
    if (p.options.refuse_duplicate_keys) {
        std::string key;
        if (has_duplicate_key(out->members, &key)) {
            // fail records the place behind the closing brace. The loop then moves the offset to
            // the second member with this key: `seen` is 1 just at that match. The key may be
            // moved into the status only after the loop has compared with it.
            p.fail(Json_Error::Duplicate_Key);
            // The place of the key's second appearance.
            for (size_t i = 0, seen = 0; i < out->members.size(); i++)
                if (out->members[i].key == key && seen++ == 1) p.status.offset = key_at[i];
            p.status.key = std::move(key);
            return false;
        }
    }
    return true;
}

// `depth` counts the arrays and objects around the value.
bool parse_value(Parser& p, Json_Value* out, int depth) {
    if (p.at_end()) return p.fail(Json_Error::Invalid_Data);
    char c = p.text[p.at];
    if (c == '{' || c == '[') {
        // Exactly json_max_depth arrays and objects may be nested; one more is refused before it
        // is entered. This bounds the recursion, and with it the stack that a deeply nested text
        // can use.
        if (depth + 1 > json_max_depth) return p.fail(Json_Error::Max_Depth_Exceeded);
        return c == '{' ? parse_object(p, out, depth) : parse_array(p, out, depth);
    }
    if (c == '"' || (c == '\'' && !p.options.standard)) {
        out->kind = Json_Kind::String;
        return parse_string(p, &out->text);
    }
    struct Word { std::string_view text; Json_Kind kind; bool value; };
    static constexpr Word words[] = {
        {"null", Json_Kind::Null, false},
        {"true", Json_Kind::Bool, true},
        {"false", Json_Kind::Bool, false},
    };
    // What follows the word is not looked at. In "nullx" the word is taken and the "x" is refused
    // by the caller, which expects a comma, a closing bracket or the end of the text.
    for (const auto& w : words)
        if (p.starts_with(w.text)) {
            p.at += w.text.size();
            out->kind = w.kind;
            out->boolean = w.value;
            return true;
        }
    // In standard mode a value starting with '+', '.', 'I' or 'N' comes this way too, and
    // scan_standard_number turns it down.
    if (is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'I' || c == 'N')
        return parse_number(p, out);
    return p.fail(Json_Error::Invalid_Data);
}

// ---- numbers ----

// The magnitude of decimal or hexadecimal digits; false when it does not fit 64 bits.
bool digits_magnitude(std::string_view digits, int base, uint64_t* out) {
    // An empty text gives 0 and true, so a caller that must have digits checks for them itself.
    uint64_t value = 0;
    for (char c : digits) {
        int d = hex_digit(c);
        // hex_digit also knows the letters a to f, so in base 10 they have to be turned away here.
        if (d < 0 || d >= base) return false;
        // The test is made before the multiplication, as the product could wrap around unnoticed.
        // With 1844674407370955161 read so far, a final 5 gives exactly UINT64_MAX and passes,
        // while for a 6 the bound drops to 1844674407370955160 and the number is refused.
        if (value > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
        value = value * uint64_t(base) + uint64_t(d);
    }
    *out = value;
    return true;
}

// `body` is a view into the number's text, so the parts may not outlive it.
struct Number_Parts {
    bool negative = false;
    std::string_view body;  // without the sign
    bool hex = false;       // body is "0x" and digits
};

Number_Parts number_parts(std::string_view text) {
    Number_Parts parts;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        parts.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    parts.body = text;
    // There has to be something behind the "0x" before the text counts as hexadecimal, so the
    // callers can drop two characters and still have at least one left.
    parts.hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return parts;
}

bool decimal_to_double(std::string_view body, double* out) {
    // from_chars takes no leading '+', one reason for taking the sign off first. Unlike strtod it
    // pays no heed to the locale, and the end pointer shows whether the whole body was a number:
    // "12x" stops early and is refused.
    auto r = std::from_chars(body.data(), body.data() + body.size(), *out);
    if (r.ec == std::errc() && r.ptr == body.data() + body.size()) return true;
    if (r.ec != std::errc::result_out_of_range) return false;
    // Beyond the range of a double: strtod gives infinity or zero as the value rounds.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // strtod_l needs a terminated string, which a view into the source is not. The fixed "C"
    // locale keeps the decimal point a '.' whatever locale the program runs in. 1e400 comes out as
    // infinity, 1e-400 as zero.
    std::string copy(body);
    *out = strtod_l(copy.c_str(), nullptr, c_locale);
    return true;
}

// A number's source text as a double; false for a text that is not a number.
bool number_double(std::string_view text, double* out) {
    // `*out` is written only when the whole text has proved to be a number. The sign is applied
    // last, so "-0" keeps its sign as negative zero and "-Infinity" needs no case of its own.
    Number_Parts parts = number_parts(text);
    double d;
    if (parts.body == "Infinity") {
        d = INFINITY;
    } else if (parts.body == "NaN") {
        d = NAN;
    } else if (parts.hex) {
        // The digits are added up in a double, so a hexadecimal number too long for 64 bits still
        // gets a value, rounded where it has more bits than a double holds. 0x10 gives 1 * 16 + 0
        // = 16.
        d = 0;
        for (char c : parts.body.substr(2)) {
            int h = hex_digit(c);
            if (h < 0) return false;
            d = d * 16 + h;
        }
    } else if (parts.body.empty() || !decimal_to_double(parts.body, &d)) {
        return false;
    }
    *out = parts.negative ? -d : d;
    return true;
}

// A number's source text as a whole number within range (1e3 and 0x10 are whole, 7.5 is not).
bool number_int64(std::string_view text, int64_t* out) {
    Number_Parts parts = number_parts(text);
    // Plain digits and hexadecimal are converted as integers and stay exact over the whole range.
    // A point, an exponent, Infinity or NaN takes the way through a double further down.
    const bool integral = parts.hex || parts.body.find_first_of(".eEIN") == std::string_view::npos;
    if (integral) {
        uint64_t magnitude;
        std::string_view digits = parts.hex ? parts.body.substr(2) : parts.body;
        if (digits.empty() || !digits_magnitude(digits, parts.hex ? 16 : 10, &magnitude)) return false;
        // Negative numbers reach one further than positive ones. -9223372036854775808 has the
        // magnitude 2^63, just the limit; negating it as an unsigned value avoids a signed
        // overflow, and the conversion gives INT64_MIN.
        const uint64_t limit = parts.negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        if (magnitude > limit) return false;
        *out = parts.negative ? int64_t(0 - magnitude) : int64_t(magnitude);
        return true;
    }
    double d;
    if (!number_double(text, &d)) return false;
    // The upper bound is excluded because 2^63 is a double while INT64_MAX is not.
    // "9223372036854775807.0" therefore rounds up to 2^63 and is refused, where the same digits
    // without the point are read exactly. The finite test comes first, since NaN and infinity must
    // not reach the cast.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -0x1p63 || d >= 0x1p63) return false;
    *out = int64_t(d);
    return true;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_plain_json_number(std::string_view t) {
    // The whole text has to match, hence the comparison of `i` with the size at the end: "01"
    // stops after the zero with one character left and is not plain.
    size_t i = 0;
    auto digits = [&] {
        size_t start = i;
        while (i < t.size() && is_ascii_digit(t[i])) i++;
        return i - start;
    };
    if (i < t.size() && t[i] == '-') i++;
    if (i < t.size() && t[i] == '0') {
        i++;
    } else if (digits() == 0) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        i++;
        if (digits() == 0) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        i++;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

// Writes the fewest digits that read back as the same double. `whole_as_float` adds ".0" to a text
// that has neither a point nor an exponent, so 5 becomes "5.0" and still reads as a floating-point
// number.
void append_shortest(std::string* out, double value, bool whole_as_float) {
    if (!std::isfinite(value)) {
        out->append("null");
        return;
    }
    char buffer[64];
    double magnitude = std::fabs(value);
    // Plain decimals from 1e-6 up to but not including 1e21, the limits JavaScript uses for
    // numbers, and an exponent outside them. This also keeps the fixed form short enough for the
    // buffer, which 1e300 written out would overrun.
    auto form = (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) ? std::chars_format::fixed
                                                                           : std::chars_format::scientific;
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, form);
    std::string_view text(buffer, size_t(r.ptr - buffer));
    out->append(text);
    if (whole_as_float && text.find_first_of(".e") == std::string_view::npos) out->append(".0");
}

// A number's source text as plain JSON: JSON5-only forms are rewritten, Infinity and NaN
// become null.
void append_number_source(std::string* out, const Json_Value& value) {
    // A text that is JSON already is copied unchanged, so "1.10" keeps its zero and a long number
    // all its digits.
    if (is_plain_json_number(value.text)) {
        out->append(value.text);
        return;
    }
    Number_Parts parts = number_parts(value.text);
    if (parts.hex) {
        uint64_t magnitude;
        // 0xFF is written as 255 and -0x10 as -16. A value beyond 64 bits falls through to the
        // double at the end.
        if (digits_magnitude(parts.body.substr(2), 16, &magnitude)) {
            if (parts.negative) out->push_back('-');
            out->append(std::to_string(magnitude));
            return;
        }
    } else if (parts.body != "Infinity" && parts.body != "NaN") {
        // Drops a leading '+', puts a zero before a leading point and leaves out a point with no
        // digit behind it: "+.5" becomes "0.5", "5." becomes "5" and "5.e3" becomes "5e3". The
        // digits themselves are not changed.
        std::string plain = parts.negative ? "-" : "";
        if (!parts.body.empty() && parts.body[0] == '.') plain.push_back('0');
        for (size_t i = 0; i < parts.body.size(); i++) {
            char c = parts.body[i];
            bool dangling_point = c == '.' && (i + 1 == parts.body.size() || !is_ascii_digit(parts.body[i + 1]));
            if (!dangling_point) plain.push_back(c);
        }
        if (is_plain_json_number(plain)) {
            out->append(plain);
            return;
        }
    }
    // Reached by Infinity, NaN, hexadecimal beyond 64 bits and texts that are no number at all.
    // append_shortest writes null for whatever is not finite, and a failed conversion is passed on
    // as NaN to the same end.
    double d;
    append_shortest(out, json_number_double(value, &d) ? d : NAN, false);
}

// ---- field reading ----

Json_Status wrong_type() {
    // The key stays empty here; each level the status passes on its way out puts its own name or
    // index in front.
    Json_Status status;
    status.error = Json_Error::Wrong_Type;
    return status;
}

// The plain targets share one rule: null sets the empty value of the type (an empty text or list,
// 0, false) and is no error, while a value of another type is Wrong_Type and leaves the target as
// it was.
Json_Status read_into(const Json_Value& v, std::string* out) {
    if (v.kind == Json_Kind::Null) {
        out->clear();
    } else if (v.kind == Json_Kind::String) {
        *out = v.text;
    } else {
        return wrong_type();
    }
    return {};
}

Json_Status read_into(const Json_Value& v, int64_t* out) {
    if (v.kind == Json_Kind::Null) {
        *out = 0;
        return {};
    }
    // A number that is not whole or does not fit, such as 7.5, is the wrong type as well. Text is
    // not converted: the string "5" is no number.
    return json_number_int64(v, out) ? Json_Status{} : wrong_type();
}

Json_Status read_into(const Json_Value& v, double* out) {
    if (v.kind == Json_Kind::Null) {
        *out = 0;
        return {};
    }
    return json_number_double(v, out) ? Json_Status{} : wrong_type();
}

Json_Status read_into(const Json_Value& v, bool* out) {
    if (v.kind == Json_Kind::Null) {
        *out = false;
    } else if (v.kind == Json_Kind::Bool) {
        *out = v.boolean;
    } else {
        return wrong_type();
    }
    return {};
}

template <typename T>
Json_Status read_into(const Json_Value& v, std::vector<T>* out) {
    if (v.kind == Json_Kind::Null) {
        out->clear();
        return {};
    }
    if (v.kind != Json_Kind::Array) return wrong_type();
    // The elements are collected aside and moved over at the end, so a wrong element leaves the
    // caller's list unchanged. fill_list, which reads straight from the text, does not keep this
    // promise.
    std::vector<T> items(v.items.size());
    for (size_t i = 0; i < items.size(); i++) {
        Json_Status status = read_into(v.items[i], &items[i]);
        if (!status.ok()) {
            status.key = index_key(i);
            return status;
        }
    }
    *out = std::move(items);
    return {};
}

// A general target takes whatever value comes, null included, so this cannot end in a type error.
Json_Status read_into(const Json_Value& v, Json_Value* out) {
    *out = v;
    return {};
}

// The reader function gets the value as it is, null included, and any key in its status becomes
// the inner part of the path.
Json_Status read_into(const Json_Value& v, const Json_Reader& reader) { return reader(v); }

// ---- reading straight into fields ----

// One pass over the text, each member's value going straight into the first field of its key
// where the field is a plain one (strings, numbers, lists of them), and through a Json_Value
// otherwise. Syntax errors end the read with json_parse's status; the first type error is kept
// in `typed` and the reading goes on, since a syntax error later in the text is what the
// reading through a Json_Value reports. After a type error nothing more is filled, as
// json_read_fields stops there.
struct Filler {
    // Errors travel in two ways: a syntax error in p.status with a false return, which ends the
    // read, and a type error in `typed`, which does not.
    Parser& p;
    Json_Status typed;
    std::string scratch;  // keys and the strings of values without a field

    bool starts_string() const {
        const char c = p.peek();
        return c == '"' || (c == '\'' && !p.options.standard);
    }
    // The same characters parse_value takes for the start of a number. The two tests have to
    // agree, or a text would be accepted on one way and refused on the other.
    bool starts_number() const {
        const char c = p.peek();
        return is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'I' || c == 'N';
    }
    // A type error of a member or element, its key `inner` relative to `outer`.
    void type_error(std::string_view outer, Json_Status status) {
        // Only the first error is kept, and a status without an error changes nothing, so a caller
        // may hand in each status it gets.
        if (!typed.ok() || status.ok()) return;
        typed = std::move(status);
        typed.key = joined_key(outer, typed.key);
    }
};

// A value without a field, only read: parse_value's checks with nothing kept.
bool skip_value(Filler& f, int depth);

bool skip_array(Filler& f, int depth) {
    bool done = false;
    if (!list_begin(f.p, ']', &done)) return false;
    while (!done)
        if (!skip_value(f, depth + 1) || !list_next(f.p, ']', &done)) return false;
    return true;
}

// The key goes into the same scratch string that the value then overwrites, which is fine as
// nobody needs it afterwards. Repeated keys go unnoticed here; json_read_direct does not come this
// way when they are to be refused.
bool skip_object(Filler& f, int depth) {
    bool done = false;
    if (!list_begin(f.p, '}', &done)) return false;
    while (!done)
        if (!member_key(f.p, &f.scratch) || !skip_value(f, depth + 1) || !list_next(f.p, '}', &done)) return false;
    return true;
}

// Makes the same tests in the same order as parse_value, so that a syntax error is reported with
// the same kind and place whether or not the member has a field.
bool skip_value(Filler& f, int depth) {
    Parser& p = f.p;
    if (p.at_end()) return p.fail(Json_Error::Invalid_Data);
    const char c = p.text[p.at];
    if (c == '{' || c == '[') {
        if (depth + 1 > json_max_depth) return p.fail(Json_Error::Max_Depth_Exceeded);
        return c == '{' ? skip_object(f, depth) : skip_array(f, depth);
    }
    if (f.starts_string()) return parse_string(p, &f.scratch);
    for (std::string_view word : {"null", "true", "false"})
        if (p.starts_with(word)) {
            p.at += word.size();
            return true;
        }
    if (f.starts_number()) {
        std::string_view number;
        return scan_number(p, &number);
    }
    return p.fail(Json_Error::Invalid_Data);
}

// One value into its target, as read_into would put it; `*status` its type error.
bool fill_value(Filler& f, int depth, const Json_Target& target, Json_Status* status);

template <typename T>
bool fill_list(Filler& f, int depth, std::vector<T>* out, Json_Status* status) {
    Parser& p = f.p;
    // A list read here does not pass through parse_value, so the depth limit is applied once more,
    // by the same count.
    if (depth + 1 > json_max_depth) return p.fail(Json_Error::Max_Depth_Exceeded);
    // The elements go straight into the list, which keeps its room: a reader that hands in the
    // same list for every text makes no allocation a list once it has room enough. A failure
    // leaves it half filled, as it may leave the other fields.
    bool done = false;
    if (!list_begin(p, ']', &done)) return false;
    if (status->ok()) out->clear();
    while (!done) {
        Json_Status element;
        // Once an element has the wrong type, the rest of the list is only read for its syntax and
        // nothing more is added. For ["a", 5] into a list of strings the status key becomes "[1]".
        if (status->ok()) {
            out->emplace_back();
            if (!fill_value(f, depth + 1, &out->back(), &element)) return false;
            if (!element.ok()) {
                *status = std::move(element);
                status->key = joined_key(index_key(out->size() - 1), status->key);
            }
        } else if (!skip_value(f, depth + 1)) {
            return false;
        }
        if (!list_next(p, ']', &done)) return false;
    }
    return true;
}

// The return value speaks only of syntax. A well-formed number that `convert` turns down, such as
// 7.5 for an int64_t, gives true with Wrong_Type in `*status`, and the reading goes on behind it.
template <typename Number>
bool fill_number(Filler& f, Number* out, bool (*convert)(std::string_view, Number*), Json_Status* status) {
    std::string_view text;
    if (!scan_number(f.p, &text)) return false;
    if (!convert(text, out)) *status = wrong_type();
    return true;
}

// Until one of the direct ways is chosen only the next character is looked at and nothing
// consumed, so parse_value below can start at the same place. A number for a string field, for
// example, passes every test here and is refused by json_read_value at the end.
bool fill_value(Filler& f, int depth, const Json_Target& target, Json_Status* status) {
    Parser& p = f.p;
    if (p.at_end()) return p.fail(Json_Error::Invalid_Data);
    // The plain targets take their own kind of value straight from the text.
    if (auto* out = std::get_if<std::string*>(&target); out && f.starts_string()) return parse_string(p, *out);
    if (f.starts_number()) {
        if (auto* out = std::get_if<int64_t*>(&target)) return fill_number(f, *out, number_int64, status);
        if (auto* out = std::get_if<double*>(&target)) return fill_number(f, *out, number_double, status);
    }
    if (p.peek() == '[') {
        if (auto* out = std::get_if<std::vector<std::string>*>(&target)) return fill_list(f, depth, *out, status);
        if (auto* out = std::get_if<std::vector<int64_t>*>(&target)) return fill_list(f, depth, *out, status);
    }
    // Everything else (null, a value of another type, the general targets) as read_into has it.
    Json_Value value;
    if (!parse_value(p, &value, depth)) return false;
    *status = json_read_value(value, target);
    return true;
}

// A top-level object's members into the fields, in the object's order (a later member of a
// key wins over an earlier one).
bool fill_object(Filler& f, std::span<const Json_Field> fields) {
    // A string of its own and not the scratch one: the key is still needed for the error path
    // after the value has been read.
    std::string key;
    bool done = false;
    if (!list_begin(f.p, '}', &done)) return false;
    while (!done) {
        if (!member_key(f.p, &key)) return false;
        const Json_Field* field = nullptr;
        // After a type error no field is looked up any more, so the remaining members are skipped
        // and only their syntax counts. Members whose key has no field are skipped in the same
        // way.
        if (f.typed.ok())
            for (const Json_Field& candidate : fields)
                if (candidate.key == key) {
                    field = &candidate;
                    break;
                }
        if (field) {
            Json_Status status;
            // The depth is 1 because the top-level object already surrounds the value, the same
            // count parse_object hands on.
            if (!fill_value(f, 1, field->target, &status)) return false;
            f.type_error(key, std::move(status));
        } else if (!skip_value(f, 1)) {
            return false;
        }
        if (!list_next(f.p, '}', &done)) return false;
    }
    return true;
}

// ---- writing ----

void new_line(std::string* out, const Json_Write_Options& options, int level) {
    // An indent of zero or less selects the compact form, in which nothing is written between the
    // elements.
    if (options.indent <= 0) return;
    out->push_back('\n');
    out->append(size_t(level) * size_t(options.indent), ' ');
}

// Writes from the current place on and does not indent its own first line; the caller has done
// that. Elements stand one level deeper, and the closing bracket returns to `level`.
void write_value(std::string* out, const Json_Value& v, const Json_Write_Options& options, int level) {
    switch (v.kind) {
        case Json_Kind::Null:
            out->append("null");
            return;
        case Json_Kind::Bool:
            out->append(v.boolean ? "true" : "false");
            return;
        case Json_Kind::Number:
            if (options.numbers == Json_Number_Form::Shortest_Double) {
                // In this form a whole number gets its ".0", so 3 is written as 3.0. A number text
                // that cannot be converted is written as null.
                double d;
                append_shortest(out, json_number_double(v, &d) ? d : NAN, true);
            } else {
                append_number_source(out, v);
            }
            return;
        case Json_Kind::String:
            json_quote(out, v.text, options.byte_escapes);
            return;
        case Json_Kind::Array:
            // An empty list is written as one piece; the general way would put a line break
            // between its brackets when indenting.
            if (v.items.empty()) {
                out->append("[]");
                return;
            }
            out->push_back('[');
            for (size_t i = 0; i < v.items.size(); i++) {
                if (i > 0) out->push_back(',');
                new_line(out, options, level + 1);
                write_value(out, v.items[i], options, level + 1);
            }
            new_line(out, options, level);
            out->push_back(']');
            return;
        case Json_Kind::Object:
            if (v.members.empty()) {
                out->append("{}");
                return;
            }
            out->push_back('{');
            // Members are written in their stored order, a repeated key as often as it occurs.
            for (size_t i = 0; i < v.members.size(); i++) {
                if (i > 0) out->push_back(',');
                new_line(out, options, level + 1);
                json_quote(out, v.members[i].key, options.byte_escapes);
                out->append(options.indent > 0 ? ": " : ":");
                write_value(out, v.members[i].value, options, level + 1);
            }
            new_line(out, options, level);
            out->push_back('}');
            return;
    }
}

// Letters, marks, numbers, punctuation, symbols and space separators.
bool is_graphic(char32_t c) {
    // The categories listed are unassigned, control, format, surrogate and private use characters
    // and the line and paragraph separators. json_quote escapes them, so nothing invisible or line
    // breaking stands raw in the output.
    switch (utf8proc_category(utf8proc_int32_t(c))) {
        case UTF8PROC_CATEGORY_CN: case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS: case UTF8PROC_CATEGORY_CO: case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return false;
        default:
            return true;
    }
}

void append_u_escape(std::string* out, unsigned unit) {
    static constexpr char hex[] = "0123456789abcdef";
    char e[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
    out->append(e, 6);
}

}  // namespace

// ---- values ----

Json_Value json_null() { return {}; }

Json_Value json_bool(bool value) {
    Json_Value v;
    v.kind = Json_Kind::Bool;
    v.boolean = value;
    return v;
}

Json_Value json_int(int64_t value) { return json_number(std::to_string(value)); }

Json_Value json_double(double value) {
    // Both words are JSON5 and read back as the same value. append_shortest would turn them into
    // null, so they are handled ahead of it.
    if (std::isnan(value)) return json_number("NaN");
    if (std::isinf(value)) return json_number(value < 0 ? "-Infinity" : "Infinity");
    std::string text;
    append_shortest(&text, value, false);
    return json_number(text);
}

// The text is stored as given. Whether it is a number shows only when it is converted, which then
// fails, or written, which then gives null.
Json_Value json_number(std::string_view text) {
    Json_Value v;
    v.kind = Json_Kind::Number;
    v.text = text;
    return v;
}

Json_Value json_string(std::string_view text) {
    Json_Value v;
    v.kind = Json_Kind::String;
    v.text = text;
    return v;
}

Json_Value json_array() {
    Json_Value v;
    v.kind = Json_Kind::Array;
    return v;
}

Json_Value json_object() {
    Json_Value v;
    v.kind = Json_Kind::Object;
    return v;
}

// The reference returned is good only until the next item is added, which may move the list. The
// value must be an array already, as its kind is not changed here.
Json_Value& json_push(Json_Value* array, Json_Value item) {
    array->items.push_back(std::move(item));
    return array->items.back();
}

// Adds at the end without looking for the key: a second member of the same key stands beside the
// first, and json_find then returns the newer one.
Json_Value& json_add(Json_Value* object, std::string_view key, Json_Value value) {
    object->members.push_back({std::string(key), std::move(value)});
    return object->members.back().value;
}

const Json_Value* json_find(const Json_Value& object, std::string_view key) {
    if (object.kind != Json_Kind::Object) return nullptr;
    // The search runs backwards so that the last member of a key counts, as it does when fields
    // are filled. The pointer leads into `object` and holds only while its members stay unchanged.
    for (size_t i = object.members.size(); i-- > 0;)
        if (object.members[i].key == key) return &object.members[i].value;
    return nullptr;
}

bool json_number_int64(const Json_Value& value, int64_t* out) {
    return value.kind == Json_Kind::Number && number_int64(value.text, out);
}

bool json_number_double(const Json_Value& value, double* out) {
    return value.kind == Json_Kind::Number && number_double(value.text, out);
}

// ---- errors ----

std::string_view json_error_name(Json_Error error) {
    size_t i = size_t(error);
    return i < std::size(json_error_names) ? json_error_names[i] : "Unknown";
}

std::string json_status_text(const Json_Status& status) {
    // Gives the name alone or the name with the key path, for example "Wrong_Type: tags[1]".
    std::string text(json_error_name(status.error));
    if (!status.key.empty()) {
        text.append(": ");
        text.append(status.key);
    }
    return text;
}

// ---- reading ----

Json_Status json_parse(std::string_view text, Json_Value* out, const Json_Options& options) {
    Parser p;
    p.text = text;
    p.options = options;
    *out = Json_Value{};
    // The order matters: white space is taken before and after the value, so whatever is left then
    // is a second value or stray text and makes the read fail. An empty text fails in parse_value.
    bool ok = skip_space(p) && parse_value(p, out, 0) && skip_space(p);
    if (ok && !p.at_end()) ok = p.fail(Json_Error::Invalid_Data);
    // A failed read leaves null and not the part of the tree built up to the error.
    if (!ok) *out = Json_Value{};
    return p.status;
}

Json_Status json_read_value(const Json_Value& value, const Json_Target& target) {
    // The alternative held by the target picks the read_into overload, so a new kind of target
    // needs an overload of its own.
    return std::visit([&](const auto& t) { return read_into(value, t); }, target);
}

Json_Status json_read_fields(const Json_Value& object, std::span<const Json_Field> fields) {
    // null in place of an object leaves all fields as they are, which is not the same as an object
    // whose members are null: those set their fields to the empty value.
    if (object.kind == Json_Kind::Null) return {};
    if (object.kind != Json_Kind::Object) return wrong_type();
    // The members lead and the fields are searched for each one, so a later member of the same key
    // overwrites an earlier one. Fields without a member keep what they held, and members without
    // a field are passed over.
    for (const auto& member : object.members)
        for (const auto& field : fields) {
            if (field.key != member.key) continue;
            Json_Status status = json_read_value(member.value, field.target);
            if (!status.ok()) {
                status.key = joined_key(member.key, status.key);
                return status;
            }
            // Only the first field of a key is filled; a second entry with the same key would get
            // nothing.
            break;
        }
    return {};
}

Json_Status json_read_fields(const Json_Value& object, std::initializer_list<Json_Field> fields) {
    // The span points at the list's own array, which lives until the call is over; the same holds
    // for the other overloads taking a list.
    return json_read_fields(object, std::span<const Json_Field>(fields.begin(), fields.size()));
}

Json_Status json_read(std::string_view text, std::span<const Json_Field> fields, const Json_Options& options) {
    Json_Value value;
    // The whole text is parsed before a field is touched, so a syntax error leaves the fields
    // unchanged. json_read_direct may have filled some of them by the time it meets the error.
    Json_Status status = json_parse(text, &value, options);
    if (!status.ok()) return status;
    return json_read_fields(value, fields);
}

Json_Status json_read_direct(std::string_view text, std::span<const Json_Field> fields,
                             const Json_Options& options) {
    // Finding repeated keys takes all keys of an object together, which the single pass does not
    // keep, so this option goes through the tree.
    if (options.refuse_duplicate_keys) return json_read(text, fields, options);
    Parser p;
    p.text = text;
    p.options = options;
    Filler f{p, {}, {}};
    if (!skip_space(p) || p.at_end()) {
        // An unterminated comment has already set its error; an empty text, or one of white space
        // and comments only, gets it here.
        if (p.status.ok()) p.fail(Json_Error::Invalid_Data);
        return p.status;
    }
    bool ok = true;
    if (p.peek() == '{') {
        ok = fill_object(f, fields);
    } else {
        // Not an object: null fills nothing, anything else is the wrong type.
        Json_Value value;
        ok = parse_value(p, &value, 0);
        if (ok && value.kind != Json_Kind::Null) f.typed = wrong_type();
    }
    ok = ok && skip_space(p);
    if (ok && !p.at_end()) ok = p.fail(Json_Error::Invalid_Data);
    // A syntax error anywhere in the text takes precedence over a type error found before it, the
    // result json_read would give.
    return ok ? f.typed : p.status;
}

Json_Status json_read_direct(std::string_view text, std::initializer_list<Json_Field> fields,
                             const Json_Options& options) {
    return json_read_direct(text, std::span<const Json_Field>(fields.begin(), fields.size()), options);
}

Json_Status json_read(std::string_view text, std::initializer_list<Json_Field> fields,
                      const Json_Options& options) {
    return json_read(text, std::span<const Json_Field>(fields.begin(), fields.size()), options);
}

Json_Status json_read_list(const Json_Value& array, const Json_Reader& item) {
    if (array.kind == Json_Kind::Null) return {};
    if (array.kind != Json_Kind::Array) return wrong_type();
    // Stops at the first element that fails; those before it have been handed to `item` already.
    // The index goes in front of the element's own key, as in "[0].path".
    for (size_t i = 0; i < array.items.size(); i++) {
        Json_Status status = item(array.items[i]);
        if (!status.ok()) {
            status.key = joined_key(index_key(i), status.key);
            return status;
        }
    }
    return {};
}

// ---- writing ----

void json_write(std::string* out, const Json_Value& value, const Json_Write_Options& options) {
    // The starting level lets a value be placed inside text already indented: with indent 2 and
    // level 1 the members of an object get four spaces and its closing brace two.
    write_value(out, value, options, options.level);
}

std::string json_text(const Json_Value& value, const Json_Write_Options& options) {
    std::string out;
    json_write(&out, value, options);
    return out;
}

void json_quote(std::string* out, std::string_view text, bool byte_escapes) {
    struct Short_Escape { char32_t code; char letter; };
    static constexpr Short_Escape short_escapes[] = {
        {'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'},
    };
    out->push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        // Plain ASCII runs go in one piece.
        size_t run = i;
        while (run < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[run]);
            // DEL (0x7F) leaves the fast run too, as it is a control character and has to be
            // escaped, although it lies above the range below 0x20.
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') break;
            run++;
        }
        out->append(text.substr(i, run - i));
        i = run;
        if (i >= text.size()) break;
        Decoded d = utf8_decode(text, i);
        char32_t code = d.code;
        if (byte_escapes && code == 0xFFFD && d.width == 1) {
            // Not valid UTF-8: the byte itself, as the reader's byte escapes give it back.
            append_u_escape(out, unsigned(0xDC00 + uint8_t(text[i])));
            i++;
            continue;
        }
        const Short_Escape* hit = nullptr;
        for (const auto& e : short_escapes)
            if (e.code == code) hit = &e;
        if (hit) {
            out->push_back('\\');
            out->push_back(hit->letter);
        } else if (code < 0x20) {
            append_u_escape(out, unsigned(code));
        } else if (is_graphic(code)) {
            utf8_append(out, code);  // an invalid byte comes here as U+FFFD
        } else if (code >= 0x10000) {
            char32_t v = code - 0x10000;
            append_u_escape(out, unsigned(0xD800 + (v >> 10)));
            append_u_escape(out, unsigned(0xDC00 + (v & 0x3FF)));
        } else {
            append_u_escape(out, unsigned(code));
        }
        i += size_t(d.width);
    }
    out->push_back('"');
}

}  // namespace base
