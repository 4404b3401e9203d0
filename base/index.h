// base/index.h: whether a signed index (the program's int64_t indexes, -1 for none) falls inside
// a list, the one bounds check of an index into a vector, an array or a text.
#pragma once
#include <cstdint>
#include <iterator>

namespace base {

// True when `i` is a valid index of `list`: 0 up to its size, not included.
template <class List>
constexpr bool index_in(const List& list, int64_t i) {
    return i >= 0 && i < int64_t(std::size(list));
}

}  // namespace base
