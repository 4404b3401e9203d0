// update/site.h: the maker's web site that the update check and the skills download talk to:
// its host, the addresses on it, and the check that an address lies on it before anything
// opens it.
#pragma once
#include <string>
#include <string_view>

namespace update {

// The host, optionally with ":port": the environment variable VARNEL_WEB_HOST when it is set
// to a host name or address (letters, digits, "." and "-", then at most a ":" and 1 to 5
// digits), else the build setting of the same name. Anything else in the variable is ignored,
// so it can never add a path, a user or a scheme to an address.
std::string web_host();

// "https://" + the host + `path`; `path` begins with "/".
std::string site_url(std::string_view path);

// True when `url` is an https address on the host: "https://HOST" followed by nothing, "/",
// "?" or "#". What the update button and the dialogs' links open passes this first.
bool is_site_url(std::string_view url);

}  // namespace update
