// varnel/store/search_marks.h: what a task's body may hold for the search, kept with the task: a
// bit set of the first characters of every place in the body where a word may begin, made
// when the file is read, so that a search rules most tasks out before it looks for its words.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace varnel {

// The first two, three and four characters (lower-cased) at every word start of a body, each
// hashed to two of 1,024 bits. A word of the query whose start is not marked is not in the
// body; one whose start is may still not be. A word start is where the search's matching
// lets a word begin, so that a word it would find is always marked.
struct Search_Marks {
    std::array<uint64_t, 16> bits{};
    bool made = false;  // false: nothing is known of the body (a task not read from a file)
};

Search_Marks search_marks_make(std::string_view body);

}  // namespace varnel
