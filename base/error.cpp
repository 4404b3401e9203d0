// base/error.cpp: the error-name table.
#include "base/error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace base {

namespace {

// Turns an errno value into a printable name, trying the program's own table before the C
// library's symbolic names and a numbered fallback.
struct Named_Error {
    int number;
    std::string_view name;
};

constexpr Named_Error named_errors[] = {
    {ENOENT, "Not_Exist"},     {EPERM, "Permission_Denied"}, {EACCES, "Permission_Denied"},
    {EEXIST, "Exist"},         {EBADF, "Invalid_File"},      {EPIPE, "Broken_Pipe"},
    {ETIMEDOUT, "Timeout"},    {ENOMEM, "Out_Of_Memory"},    {ENOSYS, "Unsupported"},
};

}  // namespace

std::string_view error_name(Error error) {
    if (error == 0) return "None";
    for (const auto& e : named_errors)
        if (e.number == error) return e.name;
    if (const char* name = strerrorname_np(error)) return name;
    // One buffer per thread: the returned view holds until the same thread asks for another
    // unnamed number. The longest text, "E-2147483648", fits with its NUL.
    thread_local char unknown[16];
    std::snprintf(unknown, sizeof unknown, "E%d", error);
    return unknown;
}

}  // namespace base
