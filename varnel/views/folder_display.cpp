// varnel/views/folder_display.cpp: the display form of folder paths.
#include "varnel/views/folder_display.h"

#include "base/fs.h"
#include "base/path.h"

namespace varnel {

std::string folder_display(std::string_view path) {
    const std::string home_text = base::home_folder();
    if (home_text.empty()) return std::string(path);
    const std::string home = base::path_clean(home_text);
    if (path == home) return "~";
    if (home != "/" && path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

}  // namespace varnel
