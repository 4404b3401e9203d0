// varnel/overview/plan_canvas.cpp: the Plan card's steps row - its frame, scroll view and canvas,
// the columns' placement and the arrows between the cards.
#include "varnel/overview/plan_canvas.h"

#include <algorithm>
#include <cmath>

#include "ui/context.h"
#include "ui/paint.h"
#include "ui/scroll.h"
#include "varnel/prefs/appearance.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/pane.h"

namespace varnel {

namespace {

// The curve stops 4 pixels short of the card so that the dot at its end fits in between: with the
// card's left side at 300 the curve ends at 296 and the 7 pixel dot covers 293 up to 300, just
// touching the card.
constexpr int64_t arrow_inset = 4;
constexpr int64_t dot_size = 7, dot_radius = 3;
constexpr float on_width = 2.0f, off_width = 1.5f;
constexpr uint32_t off_alpha = 0x8C;

ui::Element* only_child(ui::Element* e) { return e->children.head; }

// Measures the child at the width steps_layout will give it, which is `room` wider on both sides,
// then takes the overhang off again. A child 200 high with room 16 and room_top 0 reports 184, and
// the layout grows that back to 200. The two must change together.
int64_t steps_height_for_width(ui::Element* e, int64_t width) {
    auto* frame = static_cast<Plan_Steps*>(e);
    ui::Element* child = only_child(e);
    if (!child) return 0;
    const int64_t h = ui::element_height_for_width(child, std::max<int64_t>(0, width + 2 * frame->room));
    return h - frame->room_top - frame->room;
}

int64_t steps_width(ui::Element* e) {
    auto* frame = static_cast<Plan_Steps*>(e);
    ui::Element* child = only_child(e);
    return std::max<int64_t>(0, (child ? ui::element_width(child) : 0) - 2 * frame->room);
}

int64_t steps_height(ui::Element* e) { return steps_height_for_width(e, 0); }

void steps_layout(ui::Element* e) {
    auto* frame = static_cast<Plan_Steps*>(e);
    const ui::Rect grown{e->bounds.l - frame->room, e->bounds.r + frame->room, e->bounds.t - frame->room_top,
                         e->bounds.b + frame->room};
    // The clip starts from the parent's clip and not from the frame's own bounds, since the child
    // is laid out beyond those bounds and would be cut off at them.
    const ui::Rect parent_clip = e->parent ? e->parent->clip : grown;
    e->clip = ui::rect_intersect(grown, parent_clip);
    if (ui::rect_empty(e->clip)) e->clip = {};
    if (ui::Element* child = only_child(e)) ui::element_layout(child, grown);
}

// Measuring and layout share plan_canvas_place, so the width the scroll view sees cannot drift
// from where the columns are put.
int64_t canvas_width(ui::Element* e) { return plan_canvas_place(static_cast<Plan_Canvas*>(e), false); }

int64_t canvas_height(ui::Element* e) {
    auto* canvas = static_cast<Plan_Canvas*>(e);
    int64_t tallest = 0;
    for (ui::Element* column : ui_children(e).span())
        tallest = std::max(tallest, ui::element_height_for_width(column, plan_column_width));
    return tallest + canvas->room + canvas->room_top;
}

// The offered width does not matter: the columns have a fixed width and never wrap, so the height
// depends on them alone.
int64_t canvas_height_for_width(ui::Element* e, int64_t) { return canvas_height(e); }

void canvas_layout(ui::Element* e) { plan_canvas_place(static_cast<Plan_Canvas*>(e), true); }

ui::Color with_alpha(ui::Color color, uint32_t alpha) { return (color & 0x00ffffffu) | (alpha << 24); }

// Between the cards as they are shown this frame: an arrow follows a card that is moving.
void edge_paint(ui::Painter* painter, const Plan_Edge& edge) {
    const ui::Rect a = moves_rect(edge.from), b = moves_rect(edge.to);
    // A card without any area has no place to draw from or to, so its arrows are left out.
    if (ui::rect_width(a) <= 0 || ui::rect_height(a) <= 0 || ui::rect_width(b) <= 0 || ui::rect_height(b) <= 0) return;
    ui::Float2 points[plan_curve_points];
    plan_curve(a, b, points);
    const ui::Color color = edge.on ? aurora.ink : with_alpha(aurora.muted, off_alpha);
    ui::paint_polyline(painter, points, color, false, edge.on ? on_width : off_width);
    if ((color >> 24) == 0) return;
    const ui::Float2 end = points[plan_curve_points - 1];
    const int64_t l = int64_t(end.x) - dot_radius, t = int64_t(end.y) - dot_radius;
    ui::paint_rect(painter, {l, l + dot_size, t, t + dot_size}, color, dot_radius);
}

void canvas_paint(ui::Element* e, ui::Painter* painter) {
    auto* canvas = static_cast<Plan_Canvas*>(e);
    const ui::Rect b = e->bounds;
    if (!canvas->no_header && (aurora.tint >> 24) != 0) {
        // One line across the whole canvas stands in for a rule under each column's header,
        // running through the gaps between columns and stopping `room` short of both sides.
        const int64_t y = b.t + canvas->room_top + plan_header_rule;
        const ui::Rect rule{b.l + canvas->room, b.r - canvas->room, y, y + 1};
        if (!ui::rect_empty(rule)) ui::paint_rect(painter, rule, aurora.tint);
    }
    // Two passes, the arrows that are off first, so that an arrow between two planned tasks lies
    // on top wherever they cross.
    for (bool on : {false, true})
        for (const Plan_Edge& edge : canvas->edges.span())
            if (edge.on == on) edge_paint(painter, edge);
}

const ui::Element_Type steps_type{
    "Plan_Steps", false,
    ui::Control_Receiver{.get_width = steps_width,
                         .get_height = steps_height,
                         .get_height_for_width = steps_height_for_width,
                         .layout = steps_layout},
    {}};

const ui::Element_Type canvas_type{
    "Plan_Canvas", false,
    ui::Control_Receiver{.get_width = canvas_width,
                         .get_height = canvas_height,
                         .get_height_for_width = canvas_height_for_width,
                         .layout = canvas_layout,
                         .paint = canvas_paint},
    {}};

}  // namespace

ui::Frame_Array<ui::Element*> ui_children(ui::Element* e) {
    ui::Frame_Array<ui::Element*> out;
    // Hidden children are passed over here, so a hidden column takes up no stride in the placement
    // and adds nothing to the canvas's height.
    for (ui::Element* c = e->children.head; c; c = c->node.next)
        if (!c->flags.has(ui::Element_Flag::Hidden)) ui::frame_array_push(e->ctx, &out, c);
    return out;
}

Plan_Canvas* plan_steps_make(ui::Element* parent, bool no_header) {
    ui::Context* ctx = parent->ctx;
    auto* frame = ui::element_make_in_scope<Plan_Steps>(ctx, parent, "steps-frame", {ui::Element_Flag::H_Fill}, steps_type);
    frame->room = ui::theme_padding(ctx->theme, ui::Spacing_Size::MD);
    // Under a header the frame does not reach upwards; without one it grows above by the same
    // padding as on the other sides.
    frame->room_top = no_header ? frame->room : 0;
    ui::Scroll_View* view = ui::scroll_view_make(frame, "steps", {ui::Scroll_Axis::Horizontal}, ui::Scroll_Bar_Policy::Overlay);
    // The row itself is no stop for Tab and shows no ring: the keyboard focus belongs to the
    // cards, and plan_focus_move scrolls the row to the focused one.
    view->flags.remove(ui::Element_Flag::Tab_Stop);
    view->hide_focus_ring = true;
    view->control.paint_post = scroll_corners_paint;
    view->input.mouse_wheel = plan_steps_wheel;
    auto* canvas = ui::element_make_in_scope<Plan_Canvas>(ctx, view, "canvas", {}, canvas_type);
    canvas->no_header = no_header;
    // The canvas insets its columns by the same room the frame grew outwards, so at scroll
    // position 0 the first column lines up with the frame's own left side, while scrolled content
    // can still pass through the padding. Unequal values would shift the columns.
    canvas->room = frame->room;
    canvas->room_top = frame->room_top;
    return canvas;
}

int64_t plan_canvas_place(Plan_Canvas* canvas, bool place) {
    int64_t x = canvas->room;
    const int64_t top = canvas->bounds.t + canvas->room_top;
    for (ui::Element* column : ui_children(canvas).span()) {
        const int64_t h = ui::element_height_for_width(column, plan_column_width);
        if (place) ui::element_layout(column, {canvas->bounds.l + x, canvas->bounds.l + x + plan_column_width, top, top + h});
        x += plan_column_stride;
    }
    // The last column has no gap after it, so the surplus of its stride (300 - 236 = 64) comes
    // off. Two columns with room 16: x goes 16, 316, 616, and the width is 616 + 16 - 64 = 568,
    // which is 16 + 236 + 64 + 236 + 16.
    return x + canvas->room - (plan_column_stride - plan_column_width);
}

bool plan_steps_wheel(ui::Element* e, float dx, float dy) {
    // A step that is as much vertical as horizontal, or more, is reported as not handled, as is
    // one of no length.
    if (std::fabs(dy) >= std::fabs(dx)) return false;
    auto* view = static_cast<ui::Scroll_View*>(e);
    ui::Scroll_Session* s = view->session;
    if (!s) return false;
    const double range = double(std::max<int64_t>(0, s->content_width - ui::rect_width(s->viewport)));
    // Adds to the target and not to the position shown, so that quick steps add up while the row
    // is still moving. With a range of 400 and the target at 390, a step of 30 lands on 400; the
    // next one to the right changes nothing and is reported as not handled.
    const double target = std::clamp(s->target_x + double(dx), 0.0, range);
    if (target == s->target_x) return false;
    s->target_x = target;
    s->overlay_t = 1;
    return true;
}

// The inner control points are (mid, y0) and (mid, y3): each shares its height with the end next
// to it, which makes both ends horizontal. From a right side at 236 to a left side at 300, x3 is
// 296 and mid is 266; the middle point, i = 12, lies at x 266, halfway between the two heights.
// edge_paint hangs its dot on the last point, so that one has to be the exact end.
void plan_curve(ui::Rect from, ui::Rect to, ui::Float2 out[plan_curve_points]) {
    const double x0 = double(from.r), y0 = double(from.t + from.b) * 0.5;
    const double x3 = double(to.l - arrow_inset), y3 = double(to.t + to.b) * 0.5;
    const double mid = (x0 + x3) * 0.5;
    for (int64_t i = 0; i < plan_curve_points; i++) {
        const double t = double(i) / double(plan_curve_points - 1), u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        out[i] = {float(w0 * x0 + w1 * mid + w2 * mid + w3 * x3), float(w0 * y0 + w1 * y0 + w2 * y3 + w3 * y3)};
    }
    out[plan_curve_points - 1] = {float(x3), float(y3)};
}

}  // namespace varnel
