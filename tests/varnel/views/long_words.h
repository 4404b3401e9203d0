// tests/varnel/views/long_words.h: the long header texts of the tests and the benchmark of long
// titles: words with single spaces, as a careless agent might fill one field, of an exact size.
#pragma once
#include <string>

namespace long_words {

inline std::string words_of(size_t bytes) {
    static const char* words[] = {"the", "window", "shows", "a", "title", "longer", "than", "any", "screen"};
    std::string out;
    out.reserve(bytes + 8);
    for (size_t i = 0; out.size() < bytes; i++) {
        if (!out.empty()) out += ' ';
        out += words[i % 9];
    }
    out.resize(bytes);
    return out;
}

}  // namespace long_words
