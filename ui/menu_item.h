// ui/menu_item.h: menu rows - a focusable row with a label on the left and an optional
// detail (a shortcut) on the right; a click, Space or Enter emits Activated.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/element.h"

namespace ui {

constexpr int64_t menu_item_height = 30;

struct Menu_Item : Element {
    std::string_view label;   // not copied
    std::string_view detail;  // empty for none
};

// An empty key gives no id (the row cannot be activated); keys from data are made unique
// under the parent, so equal labels never stop the program.
Menu_Item* menu_item_make(Element* parent, std::string_view key, std::string_view label,
                          std::string_view detail = {});

// The width a row needs: the label in the Body font and twice the MD padding, and with a
// detail the XL gap and the detail's width.
int64_t menu_item_measure(Context* ctx, std::string_view label, std::string_view detail = {});

}  // namespace ui
