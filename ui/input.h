// ui/input.h: the queued input event, the end of a frame's build (raise overlays, layout,
// dispatch, animate) and the list of keyboard focus stops.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/keys.h"

namespace ui {

struct Context;
struct Element;

enum class Input_Event_Kind : uint8_t {
    Pointer_Move = 0,
    Pointer_Down = 1,
    Pointer_Up = 2,
    Wheel = 3,
    Key_Down = 4,
    Key_Up = 5,
    Text_Input = 6,
    Composition = 7,
    Pointer_Leave = 8,
    Focus_Lost = 9,
    Focus_Gained = 10,
    Modifiers_Changed = 11,
};

struct Input_Event {
    Input_Event_Kind kind = Input_Event_Kind::Pointer_Move;
    Point position;  // window pixels when queued, logical pixels once the frame began
    Mouse_Button button = Mouse_Button::Left;
    float delta_x = 0, delta_y = 0;  // wheel amounts
    Key key = Key::Unknown;
    bool repeat = false;
    std::string text;  // Text_Input and Composition
    int64_t start = 0, length = 0;  // the selected range inside a Composition text
    Modifiers modifiers;
};

// Drag threshold, double-click interval and wheel latch.
constexpr int64_t drag_threshold = 5;
constexpr double double_click_seconds = 0.45;
constexpr double wheel_latch_seconds = 0.35;

// Ends the build: raises overlays, lays the tree out, dispatches the frame's input, runs
// the animation step and records committed bounds.
void context_end_build(Context* ctx);

// Appends, in tree order, the ids of the focusable elements of the subtree.
void collect_tab_stops(Element* e, std::vector<uint64_t>* out);

}  // namespace ui
