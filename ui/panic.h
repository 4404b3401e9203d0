// ui/panic.h: stopping the program on a programming error that ordinary input cannot cause
// (a duplicate element id from a fixed key, an exhausted frame element arena).
#pragma once
#include <string>
#include <string_view>

namespace ui {

// Prints "panic: " and the message to standard error and aborts.
[[noreturn]] void panic(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The text as a double-quoted literal with Go-style escapes, for messages that name a key.
std::string quote_key(std::string_view text);

}  // namespace ui
