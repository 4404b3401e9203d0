// ui/panel.h: the stacking container - a row or a column of children with a gap and a
// padding from the theme; fill children share the free space.
#pragma once
#include <string_view>

#include "ui/element.h"
#include "ui/theme.h"

namespace ui {

struct Panel : Element {
    bool horizontal = false;  // a row; false: a column
    Spacing_Size gap = Spacing_Size::None;
    Spacing_Size padding = Spacing_Size::None;
};

// An empty key gives no id.
Panel* panel_make(Element* parent, std::string_view key, bool horizontal, Spacing_Size gap = Spacing_Size::None,
                  Spacing_Size padding = Spacing_Size::None);

}  // namespace ui
