// varnel/views/window_slots.h: the region builders the window build calls whose own issues
// have not landed yet, with the arguments the window build hands them. Each is a stub that
// builds nothing, and says which issue fills it; that issue moves the declaration into its
// own header and deletes the stub from window_slots.cpp, so the window build's calls stay as
// they are.
#pragma once
#include <cstdint>
#include <string_view>

namespace ui {
struct Context;
struct Element;
}  // namespace ui

namespace varnel {

struct App_State;

// The Timeline's range controls, after the Home and Timeline switch in the row under the
// title bar (Timeline, #24).
void build_timeline_controls(ui::Element* row, App_State& app);

// The active view inside the content panel (the List view's is build_task_list, task_list.h).
void build_timeline(ui::Element* content, App_State& app);           // Timeline, #24 (with projects)


}  // namespace varnel
