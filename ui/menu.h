// ui/menu.h: menus - a column of rows at full width, one under the other without gaps,
// inside a padding. Context menus and the select's list are menus.
#pragma once
#include <string_view>

#include "ui/element.h"
#include "ui/theme.h"

namespace ui {

struct Menu : Element {
    Spacing_Size padding = Spacing_Size::None;
};

// An empty key is hashed like any key.
Menu* menu_make(Element* parent, std::string_view key, Spacing_Size padding);

// The menu's receivers, for the element types built on a menu.
int64_t menu_width(Element* e);
int64_t menu_height(Element* e);
int64_t menu_height_for_width(Element* e, int64_t width);
void menu_layout(Element* e);

}  // namespace ui
