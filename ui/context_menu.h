// ui/context_menu.h: context menus - a menu in a popover at a point, opened and closed by
// the application. Its rows give the first row the keyboard focus once per opening and
// report activations; Up, Down, Home and End move the focus between them, wrapping; Escape
// or a press outside closes it, and the focus goes back where it was.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/geometry.h"
#include "ui/menu.h"
#include "ui/overlay.h"

namespace ui {

struct Context_Menu : Menu {
    Overlay* overlay = nullptr;  // the popover that holds it
};

struct Context_Menu_Result {
    Context_Menu* menu = nullptr;  // none while the menu is neither open nor closing
    bool dismissed = false;        // Escape or a press outside closed it in the last dispatch
};

// The popover `key` under the point (x, y), flipped above it when there is no room below,
// of the wanted size, kept inside the window. The caller clears its `open` flag when the
// result says dismissed or a row reported an activation; the focus returns on the first
// build with `open` false.
Context_Menu_Result context_menu_make(Context* ctx, std::string_view key, int64_t x, int64_t y, bool open,
                                      Size size);

// A row of the menu: true once per activation (it consumes the row's Activated event). The
// first row made after the menu became visible takes the focus, once per opening.
bool context_menu_item(Context_Menu* menu, std::string_view key, std::string_view label,
                       std::string_view detail = {});

}  // namespace ui
