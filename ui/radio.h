// ui/radio.h: radio groups - a row of round options bound to an integer the application
// owns. Keyboard focus rests on the group; the arrows, Home, End, Space and Enter choose.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/choice_group.h"

namespace ui {

struct Radio_Group : Choice_Group {};

struct Radio : Choice_Option {
    Radio_Group* group = nullptr;
};

// The group "choice" (a row, gap SM, no padding). Two radio groups need different
// id-bearing ancestors. A null value stops the program.
Radio_Group* radio_group_make(Element* parent, int64_t* value);

// An option standing for `option`: choosing it sets the group's integer and emits
// Value_Changed for the option, then for the group. It consumes the option's own event
// and returns whether there was one; the group's event stays for the application. Keys
// from data are made unique under the group; a repeated option number stops the program.
bool radio_group_option_make(Radio_Group* group, std::string_view key, std::string_view label, int64_t option);

}  // namespace ui
