// ui/window_buttons.h: client-drawn window buttons (minimise, maximise or restore, close) and
// the window chrome a host hands to the toolkit for them. The buttons do nothing to the
// window themselves: a click hands the button's kind to the chrome's command.
#pragma once
#include <cstdint>

#include "ui/element.h"
#include "ui/geometry.h"

namespace ui {

enum class Window_Button_Kind : uint8_t { Minimize = 0, Maximize = 1, Close = 2 };
constexpr int window_button_kind_count = 3;

struct Window_Chrome {
    // set by the host, kept across frames
    bool buttons = false;
    void* user_data = nullptr;
    void (*command)(void* user_data, Window_Button_Kind kind) = nullptr;
    bool maximized = false;
    // cleared at every frame start
    Rect bounds[window_button_kind_count];  // where each button was laid out, by kind
    Rect top_bar, top_bar_hole;
    bool buttons_in_top_bar = false;
};

constexpr int64_t window_button_width = 46;
constexpr int64_t window_buttons_width = window_button_kind_count * window_button_width;

struct Window_Buttons : Element {
    int64_t height = 0;
};

struct Window_Button : Element {
    Window_Button_Kind kind = Window_Button_Kind::Minimize;
};

// The group "window-buttons" with "minimize", "maximize" and "close", laid out from the
// right end of its bounds, `height` pixels high; none when the chrome's `buttons` is off or
// the buttons were already placed in this frame (the call marks them placed).
Window_Buttons* window_buttons_make(Element* parent, int64_t height);

}  // namespace ui
