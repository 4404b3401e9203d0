// platform/placement.cpp: the initial window placement and the class hint from the executable.
#include "platform/placement.h"

#include <algorithm>

Window_Placement native_window_placement(const Native_Window_Info& wanted, int screen_width,
                                         int screen_height) {
    Window_Placement p{};
    p.width = wanted.has_position ? wanted.restore_width : wanted.width;
    p.height = wanted.has_position ? wanted.restore_height : wanted.height;
    p.width = std::max(p.width, native_min_width);
    p.height = std::max(p.height, native_min_height);
    p.x = wanted.has_position ? wanted.x : 40;
    p.y = wanted.has_position ? wanted.y : 40;
    if (p.x + p.width > screen_width) p.x = screen_width - p.width;
    if (p.y + p.height > screen_height) p.y = screen_height - p.height;
    p.x = std::max(p.x, 0);
    p.y = std::max(p.y, 0);
    return p;
}

bool native_wm_class_from_exe(std::string_view exe_path, Wm_Class* out) {
    size_t slash = exe_path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? exe_path : exe_path.substr(slash + 1);
    if (name.empty()) return false;
    out->instance = std::string(name);
    out->class_name = std::string(name.substr(0, 255));
    char& first = out->class_name[0];
    if (first >= 'a' && first <= 'z') first = char(first - 'a' + 'A');
    return true;
}
