// varnel/skills/skills_names.h: the small rules that the skills index and the skills pack share:
// digests as lower-case hexadecimal, skill folder names, and paths that are safe to create below
// a folder.
#pragma once
#include <cstddef>
#include <string_view>

namespace varnel {

// Exactly `n` bytes of "0"-"9" and "a"-"f" (upper case refused).
bool skills_hex_ok(std::string_view text, size_t n);

// "varnel-" followed by one or more of "a"-"z", "0"-"9" and "-"; any other byte, non-ASCII
// ones included, refuses the name.
bool skills_name_ok(std::string_view name);

// A relative path of 1 to 200 bytes with no "\\", NUL or ":" whose components, split at "/",
// are none of "", "." and "..": so no leading, trailing or doubled "/".
bool skills_path_ok(std::string_view path);

// The part before the first "/"; false when there is none or the path starts with it.
bool skills_path_skill(std::string_view path, std::string_view* skill);

}  // namespace varnel
