// base/format.h: printf-style formatting into std::string.
#pragma once
#include <cstdarg>
#include <string>

namespace base {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);
void append_format(std::string* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace base
