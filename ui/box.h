// ui/box.h: an element the application paints itself, an empty spacer, or a box that acts as
// a button.
#pragma once
#include <string_view>

#include "ui/element.h"
#include "ui/input.h"
#include "ui/inspect.h"

namespace ui {

struct Box;
using Box_Paint = void (*)(Box* box, Painter* painter);
using Box_Event = bool (*)(Box* box, const Input_Event& event);

struct Box : Element {
    Size preferred;  // 0 or less: not given
    void* user = nullptr;
    Box_Paint paint_proc = nullptr;
    Box_Event on_event = nullptr;
    Inspect_Properties inspect_props;
};

// An empty key gives no id.
Box* box_make(Element* parent, std::string_view key, int64_t width, int64_t height, Element_Flags flags = {},
              Box_Paint paint_proc = nullptr, void* user = nullptr);

// A box that acts as a button: a tab stop with button_receivers_set's receivers, inspected as
// an activatable "button" named `name` (kept by the caller through the frame).
Box* button_box_make(Element* parent, std::string_view key, int64_t width, int64_t height, Box_Paint paint_proc,
                     void* user, std::string_view name);

}  // namespace ui
