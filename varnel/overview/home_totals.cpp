// varnel/overview/home_totals.cpp: the totals chip's stubs (see the header).
#include "varnel/overview/home_totals.h"

namespace varnel {

std::string home_totals_text(const App_State&) { return {}; }
void home_totals_paint(ui::Box*, ui::Painter*) {}

}  // namespace varnel
