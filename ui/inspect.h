// ui/inspect.h: what an element reports about itself to an inspection or accessibility
// tool through its `inspect` receiver.
#pragma once
#include <cstdint>
#include <string_view>

namespace ui {

struct Inspect_Properties {
    std::string_view role;
    std::string_view name;
    std::string_view value;
    bool has_value = false;
    bool checked = false, has_checked = false;
    bool selected = false, has_selected = false;
    bool activatable = false;
    bool expanded = false, has_expanded = false;  // what the element opens is shown
    int64_t count = 0;
    bool has_count = false;
};

}  // namespace ui
