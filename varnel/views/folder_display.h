// varnel/views/folder_display.h: folder paths as the interface shows them, the home folder as "~".
#pragma once
#include <string>
#include <string_view>

namespace varnel {

// The home folder itself as "~", a path inside it as "~/" and the rest, any other path as it is.
std::string folder_display(std::string_view path);

}  // namespace varnel
