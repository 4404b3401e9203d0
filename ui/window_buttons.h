// ui/window_buttons.h: the window chrome a host may hand to the toolkit for client-drawn
// window buttons, and what the build records about the title bar in it.
#pragma once
#include <cstdint>

#include "ui/geometry.h"

namespace ui {

enum class Window_Button_Kind : uint8_t { Minimize = 0, Maximize = 1, Close = 2 };

struct Window_Chrome {
    // set by the host, kept across frames
    bool buttons = false;
    void* user_data = nullptr;
    void (*command)(void* user_data, Window_Button_Kind kind) = nullptr;
    bool maximized = false;
    // cleared at every frame start
    Rect bounds[3];
    Rect top_bar, top_bar_hole;
    bool buttons_in_top_bar = false;
};

}  // namespace ui
