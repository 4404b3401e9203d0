// base/path.cpp: lexical path clean and join.
#include "base/path.h"

#include <algorithm>
#include <cstring>

namespace base {

namespace {

// Cleans `s` in place: the cleaned path is never longer than what it was made from, so each
// name is moved back over what was left out, and a ".." takes back the last name written.
// Only ".." of their own stand before every name of a relative path; a rooted one drops them.
void clean_in_place(std::string& s) {
    if (s.empty()) {
        s = ".";
        return;
    }
    const bool rooted = s[0] == '/';
    const size_t first = rooted ? 1 : 0;
    size_t w = first;  // the cleaned path is s[0, w)
    size_t names = 0;  // names written that a ".." can take back
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == '/') i++;
        size_t j = i;
        while (j < s.size() && s[j] != '/') j++;
        const size_t at = i, size = j - i;
        i = j;
        const std::string_view part(s.data() + at, size);
        if (size == 0 || part == ".") continue;
        if (part == "..") {
            if (names > 0) {
                const size_t slash = std::string_view(s.data(), w).rfind('/');
                w = slash == std::string_view::npos ? 0 : std::max(slash, first);
                names--;
                continue;
            }
            if (rooted) continue;
        } else {
            names++;
        }
        if (w > first) s[w++] = '/';
        std::memmove(s.data() + w, s.data() + at, size);
        w += size;
    }
    s.resize(w);
    if (s.empty()) s = ".";
}

}  // namespace

bool path_is_clean(std::string_view path) {
    const char* s = path.data();
    const size_t n = path.size();
    size_t i = n > 0 && s[0] == '/' ? 1 : 0;
    if (i == n) return false;
    for (;;) {
        // At a name's first byte: neither empty, "." nor "..".
        if (s[i] == '/') return false;
        if (s[i] == '.' && (i + 1 == n || s[i + 1] == '/' || (s[i + 1] == '.' && (i + 2 == n || s[i + 2] == '/'))))
            return false;
        while (i < n && s[i] != '/') i++;
        if (i == n) return true;
        if (++i == n) return false;  // a "/" at the end
    }
}

// Most paths given are clean already (a task file's, a key's): those are copied as they are,
// without the name-by-name rewrite.
std::string path_clean(std::string_view path) {
    std::string out(path);
    if (!path_is_clean(out)) clean_in_place(out);
    return out;
}

std::string path_join(std::string_view a, std::string_view b) {
    if (a.empty() && b.empty()) return "";
    std::string joined;
    joined.reserve(a.size() + 1 + b.size());
    joined.append(a);
    if (!a.empty() && !b.empty()) joined.push_back('/');
    joined.append(b);
    if (!path_is_clean(joined)) clean_in_place(joined);
    return joined;
}

std::string path_join(std::string_view a, std::string_view b, std::string_view c) {
    return path_join(path_join(a, b), c);
}

std::string_view path_base(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return path;
    return path.substr(slash + 1);
}

std::string path_dir(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return path_clean(path.substr(0, slash));
}

std::string_view path_ext(std::string_view path) {
    std::string_view base = path_base(path);
    size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return {};
    return base.substr(dot);
}

bool path_is_abs(std::string_view path) { return !path.empty() && path[0] == '/'; }

}  // namespace base
