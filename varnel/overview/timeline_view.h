// varnel/overview/timeline_view.h: the Timeline view the window build calls - its range and
// zoom tools in the row under the title bar, and its lanes in the content panel.
#pragma once

namespace ui {
struct Element;
}  // namespace ui

namespace varnel {

struct App_State;

// The range and zoom tools after the Home and Timeline switch in the row under the title
// bar; nothing without projects. A tool's change shows from the next build.
void build_timeline_controls(ui::Element* row, App_State& app);
// One card per lane with its header and chart, or the note that nothing is in the range,
// in the content panel; opens the task of a clicked bar and the item menu of a right click.
void build_timeline(ui::Element* content, App_State& app);

}  // namespace varnel
