// ui/panic.cpp: the programming-error stop and key quoting for its messages.
#include "ui/panic.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/format.h"

namespace ui {

// Formats a message, writes it to standard error and aborts the process, while its companion
// escapes text so that a key quoted in such a message stays readable on one line.
void panic(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string message = base::vformat(fmt, args);
    va_end(args);
    std::fprintf(stderr, "panic: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string quote_key(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // As unsigned char, bytes from 0x80 up compare as large values and UTF-8 text passes
        // unescaped; a signed char would put them below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) base::append_format(&out, "\\x%02x", c);
                else out.push_back(ch);
        }
    }
    out += "\"";
    return out;
}

}  // namespace ui
