// base/string_set.h: sets and maps keyed by std::string that are asked with a std::string_view,
// without a copy of the key for each question (the C++ containers do so only with a hash
// that says it may).
//
//     base::String_Set reported;
//     if (reported.contains(path_view)) ...
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace base {

struct String_Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using String_Set = std::unordered_set<std::string, String_Hash, std::equal_to<>>;

template <typename Value>
using String_Map = std::unordered_map<std::string, Value, String_Hash, std::equal_to<>>;

}  // namespace base
