// base/path.h: lexical path operations on "/"-separated text; nothing here touches the disk.
#pragma once
#include <string>
#include <string_view>

namespace base {

// Resolves ".", ".." and repeated "/" lexically: "a//b/../c/." gives "a/c", "" gives ".",
// "/.." gives "/"; a relative path keeps leading ".." elements.
std::string path_clean(std::string_view path);
// Whether path_clean gives `path` back as it is, told by one pass over it: every name is
// non-empty, no "." or "..", no "/" at its end. "/" and "" are left to path_clean.
bool path_is_clean(std::string_view path);

// Joins with "/" and cleans; empty parts are skipped ("" and "" give "").
std::string path_join(std::string_view a, std::string_view b);
std::string path_join(std::string_view a, std::string_view b, std::string_view c);

// The part after the last "/" (the whole path when it has none); "a/b/" gives "".
std::string_view path_base(std::string_view path);

// The part before the last "/", cleaned; "." when there is none.
std::string path_dir(std::string_view path);

// The extension of the base name including its ".", "" when it has none.
std::string_view path_ext(std::string_view path);

bool path_is_abs(std::string_view path);

}  // namespace base
