// update/site.cpp: the web host with its run-time override, and the addresses on it.
#include "update/site.h"

#include <cstdlib>

#ifndef VARNEL_WEB_HOST
#define VARNEL_WEB_HOST "varnel.example"
#endif

namespace update {

namespace {

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A host name or IPv4 address with an optional port: nothing that could end the authority
// part of an address early.
bool host_ok(std::string_view text) {
    size_t colon = text.find(':');
    std::string_view name = text.substr(0, colon);
    if (name.empty()) return false;
    for (char c : name)
        if (!host_char(c)) return false;
    if (colon == std::string_view::npos) return true;
    std::string_view port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string web_host() {
    const char* chosen = std::getenv("VARNEL_WEB_HOST");
    if (chosen && host_ok(chosen)) return chosen;
    return VARNEL_WEB_HOST;
}

std::string site_url(std::string_view path) {
    std::string url = "https://" + web_host();
    url.append(path);
    return url;
}

bool is_site_url(std::string_view url) {
    std::string origin = "https://" + web_host();
    if (!url.starts_with(origin)) return false;
    std::string_view rest = url.substr(origin.size());
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

}  // namespace update
