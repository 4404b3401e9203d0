// platform/uri_list.cpp: "text/uri-list" lines to decoded local paths.
#include "platform/uri_list.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            char byte = char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            if (byte == 0) break;
            out += byte;
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> native_uri_list_paths(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    constexpr std::string_view localhost = "localhost/";
    std::vector<std::string> paths;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, scheme.size()) != scheme) continue;
        line.remove_prefix(scheme.size());
        if (line.substr(0, localhost.size()) == localhost) line.remove_prefix(localhost.size() - 1);
        if (line.empty() || line[0] != '/') continue;
        paths.push_back(percent_decode(line));
    }
    return paths;
}
