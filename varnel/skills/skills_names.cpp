// varnel/skills/skills_names.cpp: the names and paths of the skills index and pack.
#include "varnel/skills/skills_names.h"

namespace varnel {

// Checks bytes against explicit ASCII ranges, so the answer doesn't depend on the locale and a
// byte of a multi-byte character refuses the text. These functions look only at the text, without
// touching the disk or normalising anything.
bool skills_hex_ok(std::string_view text, size_t n) {
    if (text.size() != n) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool skills_name_ok(std::string_view name) {
    constexpr std::string_view prefix = "varnel-";
    if (name.size() <= prefix.size() || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

bool skills_path_ok(std::string_view path) {
    if (path.empty() || path.size() > 200) return false;
    if (path[0] == '/') return false;
    // The length 3 is needed because the set holds a NUL: without it the view would end after the
    // backslash, and ":" would pass.
    if (path.find_first_of(std::string_view("\\\0:", 3)) != std::string_view::npos) return false;
    size_t at = 0;
    while (true) {
        size_t slash = path.find('/', at);
        std::string_view part = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        if (part.empty() || part == "." || part == "..") return false;
        // The part is checked before this return, so "a/" goes round once more, gets an empty last
        // part and is refused.
        if (slash == std::string_view::npos) return true;
        at = slash + 1;
    }
}

bool skills_path_skill(std::string_view path, std::string_view* skill) {
    size_t slash = path.find('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    *skill = path.substr(0, slash);
    return true;
}

}  // namespace varnel
