// base/format.cpp: printf-style formatting into std::string.
#include "base/format.h"

#include <cstdio>

namespace base {

std::string vformat(const char* fmt, va_list args) {
    std::string out;
    va_list copy;
    // Measuring uses up a va_list, so it gets a copy and `args` stays whole for the writing pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    // For "%d" with 1234, n is 4 and the size passed 5: the terminator lands on the string's own.
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

void append_format(std::string* out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    out->append(vformat(fmt, args));
    va_end(args);
}

}  // namespace base
