// varnel/main.cpp: the program's entry point.
#include <cstdio>

#include "base/fonts.h"

int main() {
    // The built-in font table must be complete before anything draws.
    for (const auto& font : base::builtin_fonts())
        if (!font.name.empty() && font.data.empty()) {
            std::fprintf(stderr, "Varnel could not find its built-in font %.*s\n",
                         int(font.name.size()), font.name.data());
            return 1;
        }
    return 0;
}
