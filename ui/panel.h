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

// The panel's receivers, for the element types built on a panel (radio and tab groups).
int64_t panel_width(Element* e);
int64_t panel_height(Element* e);
int64_t panel_height_for_width(Element* e, int64_t width);
void panel_layout(Element* e);

}  // namespace ui
