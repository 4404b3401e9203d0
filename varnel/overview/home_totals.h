// varnel/overview/home_totals.h: the totals chip beside the Home switch: the text that sums up
// the open work across all projects, and the chip's paint (the title bar builds the chip).
#pragma once
#include <string>

namespace ui {
struct Box;
struct Painter;
}  // namespace ui

namespace varnel {

struct App_State;

// "%d %s · %d running · %d open": every project of the snapshot (also those without tasks),
// its open tasks and those of them with a running mark.
std::string home_totals_text(const App_State& app);
// The chip's glowing pill with the text; the box's user data is the App_State.
void home_totals_paint(ui::Box* chip, ui::Painter* painter);

}  // namespace varnel
