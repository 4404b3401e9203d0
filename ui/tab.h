// ui/tab.h: tab groups - a row of tabs bound to an integer the application owns. Keyboard
// focus rests on the group; Left, Right, Home, End, Space and Enter choose.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/choice_group.h"

namespace ui {

struct Tab_Group : Choice_Group {};

struct Tab : Choice_Option {
    Tab_Group* tab_group = nullptr;
};

// The group "tabs" (a row, gap XS, no padding). Two tab groups need different id-bearing
// ancestors. A null value stops the program.
Tab_Group* tab_group_make(Element* parent, int64_t* value);

// A tab standing for `option`; choosing it focuses the group, sets the integer and emits
// Value_Changed for the tab, then for the group. The key must not be empty (keys from data
// are made unique under the group); a repeated option number stops the program. Without
// an option number the tab stands for its position in the group.
Tab* tab_group_option_make(Tab_Group* group, std::string_view key, std::string_view label, int64_t option);
Tab* tab_group_option_make(Tab_Group* group, std::string_view key, std::string_view label);

}  // namespace ui
