// ui/button.h: push buttons; a click, Space or Enter emits Activated for the button's id.
#pragma once
#include <string_view>

#include "ui/element.h"

namespace ui {

enum class Button_Variant : uint8_t { Default = 0, Primary = 1, Ghost = 2, Danger = 3 };

struct Button : Element {
    std::string_view label;  // not copied
    Button_Variant variant = Button_Variant::Default;
};

// An empty key is hashed like any key.
Button* button_make(Element* parent, std::string_view key, std::string_view label,
                    Button_Variant variant = Button_Variant::Default);

// The height of every push button in the context's theme, for builders that place buttons
// before making them.
int64_t button_height_of(Context* ctx);

}  // namespace ui
