// varnel/shell/app_input.h: the window's event callback. Every platform event becomes a toolkit
// input event queued for the next frame; dropped folders, close requests and native menu
// commands are handled on the spot. Nothing decides here what an event means.
#pragma once
#include <optional>

#include "platform/platform.h"
#include "ui/input.h"

namespace varnel {

// The toolkit event of a platform event, or none when it is not toolkit input or the toolkit
// cannot use it (a key without a toolkit key, a button the toolkit does not name).
std::optional<ui::Input_Event> input_translate(const Native_Event& event, bool menu_bar_drawn);

// The toolkit's button for a platform button number: 1 left, 2 middle, 3 right, 4 back,
// 5 forward; none for any other number.
std::optional<ui::Mouse_Button> input_button(int32_t button);

// The callback: `user` is the window's Native_Runner. Called between frames and from the
// clipboard's nested wait inside a frame; either way the event waits for the next frame.
void app_input(void* user, const Native_Event* event);

}  // namespace varnel
