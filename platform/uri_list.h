// platform/uri_list.h: the local paths of a dropped "text/uri-list".
#pragma once
#include <string>
#include <string_view>
#include <vector>

// One path per local "file://" line, percent-decoded, in the order of the list. Comments,
// other schemes and other hosts are skipped; a decoded byte 0 ends its path.
std::vector<std::string> native_uri_list_paths(std::string_view text);
