// base/path.cpp: lexical path clean and join.
#include "base/path.h"

#include <vector>

namespace base {

std::string path_clean(std::string_view path) {
    if (path.empty()) return ".";
    const bool rooted = path[0] == '/';
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') i++;
        size_t j = i;
        while (j < path.size() && path[j] != '/') j++;
        std::string_view part = path.substr(i, j - i);
        i = j;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    if (rooted) out.push_back('/');
    for (size_t k = 0; k < parts.size(); k++) {
        if (k > 0) out.push_back('/');
        out.append(parts[k]);
    }
    if (out.empty()) return ".";
    return out;
}

std::string path_join(std::string_view a, std::string_view b) {
    if (a.empty() && b.empty()) return "";
    if (a.empty()) return path_clean(b);
    if (b.empty()) return path_clean(a);
    std::string joined(a);
    joined.push_back('/');
    joined.append(b);
    return path_clean(joined);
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
