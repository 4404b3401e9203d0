// varnel/store/search_marks.h: what a task's body may hold for the search, kept with the task: a
// bit set of the first characters of every place in the body where a word may begin, and where
// the first word begins with each ASCII letter and digit, made when the file is read, so that
// a search rules most tasks out before it looks for its words and starts late in the others.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace varnel {

// The first two, three and four characters (lower-cased) at every word start of a body, each
// hashed to two of 1,024 bits. A word of the query whose start is not marked is not in the
// body; one whose start is may still not be. A word start is where the search's matching
// lets a word begin, so that a word it would find is always marked.
// `first` holds, per ASCII letter and digit (search_marks_slot), the byte offset into the body
// of the first word start whose character lower-cases to it: a one-letter word, the first of
// every query, is then found without reading the body, and a longer one looked for from there.
// search_marks_none: no such word start before that offset (so none at all in a shorter body).
constexpr uint16_t search_marks_none = 0xFFFF;
constexpr size_t search_marks_slots = 36;

struct Search_Marks {
    std::array<uint64_t, 16> bits{};
    std::array<uint16_t, search_marks_slots> first{};
    bool made = false;  // false: nothing is known of the body (a task not read from a file)
};

// The slot of `first` for an ASCII letter (either case) or digit; -1 for any other character.
constexpr int search_marks_slot(char32_t c) {
    if (c >= 'a' && c <= 'z') return int(c - 'a');
    if (c >= 'A' && c <= 'Z') return int(c - 'A');
    if (c >= '0' && c <= '9') return 26 + int(c - '0');
    return -1;
}

// Made 64 bytes at a time where the body is ASCII, each other character decoded on its own.
Search_Marks search_marks_make(std::string_view body);

// The same made a character at a time, every one decoded: what the blocks must give, for the
// tests.
Search_Marks search_marks_make_plain(std::string_view body);

}  // namespace varnel
