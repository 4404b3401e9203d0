// varnel/shell/view_switch.h: the view switches - segmented controls with one ink pill behind
// the current view's button that glides from button to button when the view changes, each
// label taking the pill's colour as far as the pill lies under it. "mode-switch" in the title
// well holds List, Kanban and Plan (glyphs only on narrow windows); "home-switch" under the
// title bar holds Home ("Overview") and Timeline.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/box.h"
#include "ui/panel.h"
#include "varnel/prefs/settings_values.h"

namespace varnel {

struct App_State;

constexpr int64_t mode_button_height = 24;
constexpr int64_t mode_icon_width = 30;

// A view's button "mode-%s" in a switch: a tab stop whose activation switches to the view;
// in the title well a glyph 30 wide with a tooltip on narrow windows, else its label.
ui::Box* mode_button_make(ui::Element* parent, App_State& app, View_Mode mode);

// The two switches, made and their buttons' events read in the order of their buttons.
ui::Panel* build_mode_switch(ui::Element* well, App_State& app);
ui::Panel* build_home_switch(ui::Element* row, App_State& app);

// The switch's paint: the pill under its selected button.
void mode_switch_paint(ui::Element* group, ui::Painter* painter);
// The home switch's paint: its own glowing pill, then the sliding pill.
void home_switch_paint(ui::Element* group, ui::Painter* painter);
// A button's paint: the press fill, the focus ring and the label or glyph in the colour the
// pill's cover gives it.
void mode_segment_paint(ui::Box* button, ui::Painter* painter, View_Mode mode);

}  // namespace varnel
