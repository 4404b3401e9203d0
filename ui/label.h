// ui/label.h: a one-line text in a theme text style.
#pragma once
#include <string_view>

#include "ui/element.h"
#include "ui/theme.h"

namespace ui {

struct Label : Element {
    std::string_view text;  // not copied
    Text_Style style = Text_Style::Body;
    bool bold = false;
    bool low = false;  // drawn in text_low
};

// An empty key is hashed like any key.
Label* label_make(Element* parent, std::string_view key, std::string_view text, Text_Style style = Text_Style::Body,
                  bool bold = false, bool low = false);

}  // namespace ui
