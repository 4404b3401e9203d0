// platform/placement.cpp: the initial window placement and the class hint from the executable.
#include "platform/placement.h"

#include <algorithm>
#include <cstdint>

// Settles the size first, since the position is then checked against it: a window that would cross
// the right or bottom edge is shifted back by its own size. A saved x of 1500 with width 1000 on a
// 1920-pixel screen becomes 920.
Window_Placement native_window_placement(const Native_Window_Info& wanted, int screen_width,
                                         int screen_height) {
    Window_Placement p{};
    p.width = std::clamp(wanted.has_position ? wanted.restore_width : wanted.width,
                         native_min_width, native_max_size);
    p.height = std::clamp(wanted.has_position ? wanted.restore_height : wanted.height,
                          native_min_height, native_max_size);
    // In 64 bits: a saved position can be any 32-bit number.
    int64_t x = wanted.has_position ? wanted.x : 40;
    int64_t y = wanted.has_position ? wanted.y : 40;
    if (x + p.width > screen_width) x = screen_width - p.width;
    if (y + p.height > screen_height) y = screen_height - p.height;
    // Zero is applied last so that it wins for a window larger than the screen: width 1000 on 800
    // pixels gives -200, then 0, which keeps the top-left corner visible.
    p.x = int(std::max<int64_t>(x, 0));
    p.y = int(std::max<int64_t>(y, 0));
    return p;
}

bool native_wm_class_from_exe(std::string_view exe_path, Wm_Class* out) {
    size_t slash = exe_path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? exe_path : exe_path.substr(slash + 1);
    // Reached for an empty path or one ending in a slash; `out` is left untouched.
    if (name.empty()) return false;
    out->instance = std::string(name);
    out->class_name = std::string(name.substr(0, 255));
    char& first = out->class_name[0];
    if (first >= 'a' && first <= 'z') first = char(first - 'a' + 'A');
    return true;
}
