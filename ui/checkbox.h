// ui/checkbox.h: checkboxes - an 18-pixel box with a check mark and a label, bound to a bool
// the application owns; a click, Space or Enter toggles it and emits Toggled.
#pragma once
#include <string_view>

#include "ui/color.h"
#include "ui/element.h"
#include "ui/geometry.h"

namespace ui {

struct Painter;

constexpr int64_t check_cell = 18;  // the side of a checkbox's box and a radio's circle

struct Checkbox : Element {
    std::string_view label;  // not copied
    bool* checked = nullptr;  // the application's; outlives the frame
};

// Makes the checkbox and returns true in the build after the user toggled it, once per
// toggle (it consumes one Toggled event of its id); the bool already holds the new state.
// An empty key is hashed like any key.
bool checkbox_make(Element* parent, std::string_view key, std::string_view label, bool* checked);

// The soft glow behind a hovered check cell (checkboxes, selected radios): a radial
// gradient over the 36-pixel square around the cell, fading in with `hover`.
void check_halo_paint(Painter* painter, Rect cell, Color color, float hover);

}  // namespace ui
