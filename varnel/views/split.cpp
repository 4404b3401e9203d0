// varnel/views/split.cpp: the split's layout, backdrop paint and hit test, and its handle's drag,
// keys, grip and accessibility.
#include "varnel/views/split.h"

#include <algorithm>

#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using ui::Rect;

// Divides its bounds into a list pane, a drag handle and a preview pane, or gives the list the
// full width when single is set. pane_split_make fixes the width range from the viewport,
// split_layout places the children from the clamped stored width, and paint and hit test then read
// the bounds that layout left on the handle. Drags and keys write the caller's width through a
// pointer shared with the split. An event follows at the end of a drag or after a handled key, on
// which build_task_list saves the settings.
constexpr int64_t top_inset = 6, bottom_inset = 18, corner = 28;

void split_layout(ui::Element* e) {
    auto* split = static_cast<Pane_Split*>(e);
    const Rect b = e->bounds;
    const int64_t c = b.r - split_gutter;
    // The stored width is clamped here but not written back, so a window made narrower for a while
    // doesn't lose the wanted width. With b.l = 0 and a width of 300 the list spans 16 to 316, the
    // handle 316 to 332, and the preview starts at 332.
    const int64_t d = split->single ? c : split_clamp(split, *split->width) + b.l + split_gutter;
    bool first = true;
    for (ui::Element* child = e->children.head; child; child = child->node.next) {
        if (child == split->handle) {
            ui::element_layout(child, {d, d + split_gutter, b.t + top_inset, b.b - bottom_inset});
        } else if (first) {
            // The first child that isn't the handle is taken as the list, so the caller must add
            // the list pane before the preview.
            ui::element_layout(child, {b.l + split_gutter, d, b.t + top_inset, b.b - bottom_inset});
            first = false;
        } else {
            ui::element_layout(child, {d + split_gutter, c, b.t + top_inset, b.b - bottom_inset});
        }
    }
}

void split_paint(ui::Element* e, ui::Painter* painter) {
    auto* split = static_cast<Pane_Split*>(e);
    const Rect b = e->bounds, view = e->ctx->viewport;
    // The handle's right edge is where the preview begins. In the single layout that edge is b.r,
    // so the strip painted up to h covers the full width between the insets.
    const int64_t h = split->handle ? split->handle->bounds.r : b.r - split_gutter;
    paint_backdrop(painter, view, {b.l, b.r, b.t, b.t + top_inset});
    paint_backdrop(painter, view, {b.l, b.r, b.b - bottom_inset, b.b});
    paint_backdrop(painter, view, {b.l, h, b.t + top_inset, b.b - bottom_inset});
    paint_backdrop(painter, view, {b.r - split_gutter, b.r, b.t + top_inset, b.b - bottom_inset});
    if (split->single) return;
    const int64_t r = b.r - split_gutter, t = b.t + top_inset, bb = b.b - bottom_inset;
    // The backdrop leaves the preview's area open except for these four 28 pixel squares, one in
    // each corner.
    paint_backdrop(painter, view, {h, h + corner, t, t + corner});
    paint_backdrop(painter, view, {r - corner, r, t, t + corner});
    paint_backdrop(painter, view, {h, h + corner, bb - corner, bb});
    paint_backdrop(painter, view, {r - corner, r, bb - corner, bb});
}

ui::Element* split_find(ui::Element* e, int64_t x, int64_t y) {
    auto* split = static_cast<Pane_Split*>(e);
    // The handle is tested before the panes because its hit area reaches 2 pixels into each of
    // them: 20 pixels for a 16 pixel handle. Tested later, it would lose those edges to the panes.
    if (split->handle && !split->handle->flags.has(ui::Element_Flag::Hidden)) {
        const Rect hb = split->handle->bounds;
        if (x >= hb.l - 2 && x < hb.r + 2 && y >= hb.t && y < hb.b) return split->handle;
    }
    // Children are tried from last to first, so a later one wins where two overlap. A point that
    // hits none of them falls to the split itself.
    for (ui::Element* child = e->children.tail; child; child = child->node.prev) {
        if (child == split->handle) continue;
        if (ui::Element* hit = ui::element_find_by_point(child, x, y)) return hit;
    }
    return e;
}

// Reports the width as stored, without clamping, so a caller that changes it must write the new
// value first.
void emit_width(Split_Handle* handle) {
    ui::Frame_Event event;
    event.id = handle->id;
    event.kind = ui::Frame_Event_Kind::Value_Changed;
    event.number = double(*handle->split->width);
    ui::context_emit(handle->ctx, event);
}

bool handle_mouse_down(ui::Element* e, ui::Mouse_Button button) {
    if (button != ui::Mouse_Button::Left) return false;
    auto* handle = static_cast<Split_Handle*>(e);
    *handle->split->grab = e->ctx->mouse.x - e->bounds.l;
    return true;
}

// Undoes the sum in split_layout, so the handle stays under the pointer. Pressed at 320 on a
// handle starting at 316, grab is 4; moving to 350 with the split at 0 gives 350 - 0 - 4 - 16 =
// 330, and layout puts the handle at 346, again 4 left of the pointer.
bool handle_mouse_moved(ui::Element* e, int64_t x, int64_t) {
    auto* handle = static_cast<Split_Handle*>(e);
    if (e->ctx->active_id != e->id) return false;
    Pane_Split* split = handle->split;
    *split->width = split_clamp(split, x - split->bounds.l - *split->grab - split_gutter);
    return true;
}

// The drag is reported once, on release, so the settings aren't saved for each pointer move.
bool handle_mouse_up(ui::Element* e, ui::Mouse_Button button) {
    if (button != ui::Mouse_Button::Left || e->ctx->active_id != e->id) return false;
    emit_width(static_cast<Split_Handle*>(e));
    return true;
}

bool handle_key_down(ui::Element* e, ui::Key key) {
    auto* handle = static_cast<Split_Handle*>(e);
    Pane_Split* split = handle->split;
    // Steps start from the width on screen, not the stored one. With 900 stored and a maximum of
    // 572, Left gives 556; starting from 900 it would give 884, clamped to 572, and nothing would
    // move.
    const int64_t w = split_clamp(split, *split->width);
    int64_t next = 0;
    switch (key) {
        case ui::Key::Left: next = split_clamp(split, w - split_gutter); break;
        case ui::Key::Right: next = split_clamp(split, w + split_gutter); break;
        // Takes the smaller bound, as split_clamp does, should the maximum lie below the minimum.
        case ui::Key::Home: next = std::min(split->minimum, split->maximum); break;
        case ui::Key::End: next = split->maximum; break;
        default: return false;
    }
    *split->width = next;
    emit_width(handle);
    return true;
}

void handle_paint(ui::Element* e, ui::Painter* painter) {
    ui::Context* ctx = e->ctx;
    // Focus gained with the mouse doesn't count as strong; at rest the color is 0 and no grip is
    // drawn.
    const bool strong = ctx->active_id == e->id || (ctx->focused_id == e->id && ctx->focus_from_keyboard);
    const ui::Color color = strong ? aurora.ink : ctx->hovered_id == e->id ? aurora.muted : 0;
    if (ui::color_alpha(color) == 0) return;
    const Rect b = e->bounds;
    const int64_t cx = b.l + (b.r - b.l) / 2, cy = b.t + (b.b - b.t) / 2;
    ui::paint_rect(painter, {cx - 3, cx + 3, cy - 24, cy + 24}, color, 3);
}

ui::Cursor handle_cursor(ui::Element*) { return ui::Cursor::Resize_H; }

ui::Inspect_Properties handle_inspect(ui::Element* e) {
    auto* handle = static_cast<Split_Handle*>(e);
    ui::Inspect_Properties p;
    p.role = "separator";
    p.name = "Task list width";
    // Gives the clamped width, which is the one on screen and can differ from the stored setting.
    p.value = ui::frame_format(e->ctx, "%lld",
                               static_cast<long long>(split_clamp(handle->split, *handle->split->width)));
    p.has_value = true;
    return p;
}

const ui::Element_Type split_type{
    "Pane_Split", true, ui::Control_Receiver{.layout = split_layout, .paint = split_paint, .find_by_point = split_find},
    {}};

const ui::Element_Type handle_type{
    "Split_Handle", true,
    ui::Control_Receiver{.paint = handle_paint, .get_cursor = handle_cursor, .inspect = handle_inspect},
    ui::Input_Receiver{.mouse_moved = handle_mouse_moved,
                       .mouse_down = handle_mouse_down,
                       .mouse_up = handle_mouse_up,
                       .key_down = handle_key_down},
};

}  // namespace

int64_t split_maximum(int64_t viewport_width) {
    return viewport_width >= pick_narrow_width ? viewport_width - split_preview_room : split_list_min;
}

// The maximum is applied last, so it wins if the range is ever inverted.
int64_t split_clamp(const Pane_Split* split, int64_t width) {
    return std::min(std::max(width, split->minimum), split->maximum);
}

// Keeps both pointers without copying what they point to, so they must be valid for as long as the
// split is laid out, painted or handling input.
Pane_Split* pane_split_make(ui::Element* parent, int64_t* width, int64_t* grab) {
    ui::Context* ctx = parent->ctx;
    auto* split = ui::element_make_in_scope<Pane_Split>(ctx, parent, "tasks-split",
                                                        {ui::Element_Flag::H_Fill, ui::Element_Flag::V_Fill}, split_type);
    const int64_t w = ui::rect_width(ctx->viewport);
    split->width = width;
    split->grab = grab;
    split->minimum = split_list_min;
    split->maximum = split_maximum(w);
    split->single = w < pick_narrow_width;
    split->handle = ui::element_make_in_scope<Split_Handle>(ctx, split, "handle", {ui::Element_Flag::Tab_Stop}, handle_type);
    split->handle->split = split;
    return split;
}

}  // namespace varnel
