// platform/uri_list.cpp: "text/uri-list" lines to decoded local paths.
#include "platform/uri_list.h"

#include "base/percent.h"

// Cuts the text at either line-end character and keeps the lines that reduce to an absolute path
// once the scheme and an optional "localhost" are removed.
std::vector<std::string> native_uri_list_paths(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    constexpr std::string_view localhost = "localhost/";
    std::vector<std::string> paths;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Steps over one character only; the LF of a CR LF pair then gives an empty line, which
        // the scheme test drops.
        at = end + 1;
        if (line.substr(0, scheme.size()) != scheme) continue;
        line.remove_prefix(scheme.size());
        // Leaves the slash in place: "localhost/tmp/a" becomes "/tmp/a".
        if (line.substr(0, localhost.size()) == localhost) line.remove_prefix(localhost.size() - 1);
        if (line.empty() || line[0] != '/') continue;
        paths.push_back(base::percent_decode(line, true));
    }
    return paths;
}
