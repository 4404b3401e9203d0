// ui/scroll.h: scroll views - one content element seen through a viewport, with smooth
// scrolling, reserved or overlay bars, wheel, key and bar input, edge fades, scroll into
// view and the pixel moves handed to the renderer for copy scrolling.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/element.h"
#include "ui/flags.h"

namespace ui {

enum class Scroll_Axis : uint8_t { Horizontal = 0, Vertical = 1 };
using Scroll_Axes = Set<Scroll_Axis>;
enum class Scroll_Bar_Policy : uint8_t { Reserved = 0, Overlay = 1 };
enum class Scroll_Vertical_Edge : uint8_t { Leading = 0, Trailing = 1 };
enum class Scroll_Horizontal_Edge : uint8_t { Top = 0, Bottom = 1 };

constexpr int64_t scroll_default_bar = 10;
constexpr int64_t scroll_key_step = 48;
constexpr int64_t scroll_fade_size = 32;

struct Scroll_Session {
    uint64_t last_seen = 0;
    double scroll_x = 0, scroll_y = 0;  // shown
    double target_x = 0, target_y = 0;  // heading
    int64_t applied_x = 0, applied_y = 0;  // whole pixels used by the last layout
    int64_t copy_dx = 0, copy_dy = 0;      // this layout's move for copy scrolling
    Rect copy_band;
    Rect viewport;  // visible area after reserving bars
    int64_t content_width = 0, content_height = 0;
    bool overflow_x = false, overflow_y = false;
    bool dragging = false;
    Scroll_Axis drag_axis = Scroll_Axis::Vertical;
    int64_t drag_grab = 0;
    float overlay_t = 0;  // visibility of overlay bars
};

struct Scroll_View : Element {
    Scroll_Axes axes;
    Scroll_Bar_Policy bar_policy = Scroll_Bar_Policy::Reserved;
    Scroll_Vertical_Edge vertical_edge = Scroll_Vertical_Edge::Trailing;
    Scroll_Horizontal_Edge horizontal_edge = Scroll_Horizontal_Edge::Bottom;
    int64_t preferred_width = 0, preferred_height = 0;  // < 1: none; a vertical view's height: 160
    bool hide_focus_ring = false, hide_scrollbars = false, hide_vertical_bar = false;
    int64_t bar_thickness = 0;  // < 1: 10
    bool copy_scroll = false;   // report scroll moves to the renderer
    int64_t copy_inset = 0;     // fringe along the viewport edges repainted instead of moved
    Scroll_Session* session = nullptr;
};


struct Scroll_Bar_Geometry {
    Rect track, thumb;
    int64_t range = 0, travel = 0;
};

Scroll_View* scroll_view_make(Element* parent, std::string_view key, Scroll_Axes axes,
                              Scroll_Bar_Policy bar_policy, int64_t preferred_height = 0);
// The single content child, or none; a second child stops the program.
Element* scroll_view_content(Scroll_View* view);
Scroll_Bar_Geometry scroll_bar_geometry(Scroll_View* view, Scroll_Axis axis);
// Moves the target so that `rect` (laid-out window coordinates) plus `margin` is visible
// once the view has arrived, also while a smooth scroll is under way.
void scroll_into_view(Scroll_View* view, Rect rect, int64_t margin);
void scroll_edge_fades_paint(Painter* painter, Scroll_View* view, Rect clip, int64_t radius);
void paint_scroll_dirty(Painter* painter, Rect rect);
// Moves the view with element id `id` along `axis` to `offset` at once (no smooth scroll),
// clamped to its content, and shows its overlay bars: for input that drags the view itself,
// such as a pan. False when no view of that id has been laid out.
bool scroll_view_scroll_to(Context* ctx, uint64_t id, Scroll_Axis axis, double offset);
// Where the content's layout shifts once the view reaches its target (whole pixels, the
// target's position minus the applied one); used to follow a rect into outer views.
Point scroll_pending_shift(Scroll_View* view);

// Receivers.
bool scroll_view_mouse_moved(Element* e, int64_t x, int64_t y);
bool scroll_view_mouse_down(Element* e, Mouse_Button button);
bool scroll_view_mouse_up(Element* e, Mouse_Button button);
bool scroll_view_mouse_wheel(Element* e, float dx, float dy);
bool scroll_view_key_down(Element* e, Key key);
int64_t scroll_view_get_width(Element* e);
int64_t scroll_view_get_height(Element* e);
int64_t scroll_view_get_height_for_width(Element* e, int64_t width);
void scroll_view_layout(Element* e);
void scroll_view_paint(Element* e, Painter* painter);
void scroll_view_paint_post(Element* e, Painter* painter);
Cursor scroll_view_get_cursor(Element* e);
Inspect_Properties scroll_view_inspect(Element* e);
Element* scroll_view_find_by_point(Element* e, int64_t x, int64_t y);

}  // namespace ui
