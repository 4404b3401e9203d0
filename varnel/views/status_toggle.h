// varnel/views/status_toggle.h: the on/off switch of the application's own look - a label, then
// a pill track whose knob slides right (0.14 s) and whose track darkens to ink when on. A
// click, Space or Enter flips the bool it shows and reports Toggled with the new state.
#pragma once
#include <string_view>

#include "ui/element.h"

namespace varnel {

struct Status_Toggle : ui::Element {
    std::string_view label;  // not copied
    bool* value = nullptr;   // the setting shown and flipped
};

constexpr int64_t status_toggle_height = 28;
constexpr int64_t status_toggle_track_width = 36;  // the track and its focus ring

// A tab stop filling the height: as wide as its label in the Body style, the theme's LG gap
// and the track; 28 high.
Status_Toggle* status_toggle_make(ui::Element* parent, std::string_view key, std::string_view label, bool* value);

}  // namespace varnel
