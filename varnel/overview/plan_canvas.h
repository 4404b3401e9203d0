// varnel/overview/plan_canvas.h: the row of columns inside a Plan card - a frame that lets the
// scrolling area reach into the card's padding, a horizontal scroll view that takes only
// mostly sideways wheel steps, and the canvas that places the columns at a fixed stride and
// paints the arrows from each blocker's card to the cards that wait on it, under the cards,
// between the cards' places as the move scene shows them.
#pragma once
#include <cstdint>

#include "ui/element.h"
#include "ui/frame_array.h"

namespace varnel {

constexpr int64_t plan_column_width = 236;
constexpr int64_t plan_column_stride = 300;
constexpr int64_t plan_header_rule = 34;  // below the columns' top: the step header's height

struct Plan_Steps : ui::Element {
    int64_t room = 0;      // extra room left, right and below (the card's padding)
    int64_t room_top = 0;  // extra room above
};

struct Plan_Edge {
    ui::Element* from = nullptr;  // the blocker's card
    ui::Element* to = nullptr;    // the card of the task that waits
    bool on = false;              // both are planned
};

struct Plan_Canvas : ui::Element {
    ui::Frame_Array<Plan_Edge> edges;
    bool no_header = false;  // the loose card: its columns have no header
    int64_t room = 0;
    int64_t room_top = 0;
};

// Builds the frame, the scroll view and the canvas under `parent` and returns the canvas; the
// caller adds the columns to it and sets its edges.
Plan_Canvas* plan_steps_make(ui::Element* parent, bool no_header);

// Measures the columns and, with `place`, lays them out; returns the canvas's width.
int64_t plan_canvas_place(Plan_Canvas* canvas, bool place);

// The children that are not Hidden, in order, in the frame element arena.
ui::Frame_Array<ui::Element*> ui_children(ui::Element* e);

// The wheel of the steps row: only a mostly horizontal step scrolls it, and never past its ends.
bool plan_steps_wheel(ui::Element* e, float dx, float dy);

// The arrow from a blocker's rectangle to a waiting one: 25 points of a cubic curve that
// leaves the middle of `from`'s right side and ends 4 pixels before the middle of `to`'s left
// side, both ends horizontal.
constexpr int64_t plan_curve_points = 25;
void plan_curve(ui::Rect from, ui::Rect to, ui::Float2 out[plan_curve_points]);

}  // namespace varnel
