// menu_bar/menu_bar.h: the in-window menu bar's state. The bar itself (its titles, popups
// and keyboard handling) is built with the menus; for now the shell keeps whether it is
// hidden (a setting) and whether this window draws it.
#pragma once

namespace menu_bar {

struct State {
    bool hidden = false;  // the user switched the bar off
    bool drawn = false;   // the window draws the bar (set when the window opens)
};

}  // namespace menu_bar
