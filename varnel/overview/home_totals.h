// varnel/overview/home_totals.h: the totals chip beside the Home switch: the text that sums up
// the open work across all projects, and the chip's paint. Stubs: the Home issue (#23), which
// builds the Home model, fills both; until then the text is empty and the chip paints nothing.
#pragma once
#include <string>

namespace ui {
struct Box;
struct Painter;
}  // namespace ui

namespace varnel {

struct App_State;

std::string home_totals_text(const App_State& app);
void home_totals_paint(ui::Box* chip, ui::Painter* painter);

}  // namespace varnel
