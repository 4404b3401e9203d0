// base/error.h: platform errors as values, and the one table that prints them by name.
#pragma once
#include <string_view>

namespace base {

// A platform error is its errno value; 0 means no error.
using Error = int;

// "Not_Exist", "Permission_Denied", "Exist", "Invalid_File", "Broken_Pipe", "Timeout",
// "Out_Of_Memory", "Unsupported", otherwise the symbolic errno name ("ENOTDIR"), and
// "E%d" for a number the C library cannot name.
std::string_view error_name(Error error);

}  // namespace base
