// ui/link.h: text links - an accent-coloured label that underlines on hover and focus; a
// click, Space or Enter activates it.
#pragma once
#include <string_view>

#include "ui/element.h"

namespace ui {

struct Link : Element {
    std::string_view label;  // not copied
};

// Makes the link and returns true in the build after it was activated, once per
// activation (it consumes the Activated event of its id). An empty key is hashed like any
// key.
bool link_make(Element* parent, std::string_view key, std::string_view label);

}  // namespace ui
