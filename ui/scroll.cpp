// ui/scroll.cpp: scroll views - measuring and laying out the content, bar geometry, wheel,
// key and bar input, scroll into view, the scroll move declared to the renderer, the bars,
// edge fades and focus ring.
#include "ui/scroll.h"

#include <cmath>

#include "ui/context.h"
#include "ui/paint.h"
#include "ui/panic.h"

namespace ui {

using Axis = Scroll_Axis;

// Shows one content child through a viewport and moves it by a scroll position kept in a session
// record. Layout settles the viewport, clamps the position and places the content; input handlers
// and scroll_into_view change the position or its target in that record for a later layout to
// apply. Ranges and bar geometry come from the sizes the last layout stored, so layout has to run
// before they mean anything. In painting, scroll_view_paint may declare a pixel move to the frame,
// and scroll_view_paint_post then draws the bars, fades and ring and marks what stays in place as
// dirty.
static const Element_Type scroll_view_type{
    "Scroll_View",
    false,
    Control_Receiver{.get_width = scroll_view_get_width,
                     .get_height = scroll_view_get_height,
                     .get_height_for_width = scroll_view_get_height_for_width,
                     .layout = scroll_view_layout,
                     .paint = scroll_view_paint,
                     .paint_post = scroll_view_paint_post,
                     .get_cursor = scroll_view_get_cursor,
                     .inspect = scroll_view_inspect,
                     .find_by_point = scroll_view_find_by_point},
    Input_Receiver{.mouse_moved = scroll_view_mouse_moved,
                   .mouse_down = scroll_view_mouse_down,
                   .mouse_up = scroll_view_mouse_up,
                   .mouse_wheel = scroll_view_mouse_wheel,
                   .key_down = scroll_view_key_down},
};

// The view's persistent record; a view without an id gets a record of its own for the
// frame (it cannot keep a position).
static Scroll_Session* session_of(Scroll_View* v) {
    // The pointer is kept in the view, so its methods share one record and the lookup by id
    // happens once.
    if (!v->session) {
        if (v->id) v->session = context_scroll_session(v->ctx, v->id);
        else v->session = new (element_alloc(v->ctx, sizeof(Scroll_Session), alignof(Scroll_Session), v->key)) Scroll_Session();
    }
    return v->session;
}

Scroll_View* scroll_view_make(Element* parent, std::string_view key, Scroll_Axes axes, Scroll_Bar_Policy bar_policy,
                              int64_t preferred_height) {
    auto* v = element_make_in_scope<Scroll_View>(parent->ctx, parent, key,
                                                 {Element_Flag::Clip_Children, Element_Flag::Tab_Stop},
                                                 scroll_view_type);
    v->axes = axes;
    v->bar_policy = bar_policy;
    v->vertical_edge = Scroll_Vertical_Edge::Trailing;
    v->horizontal_edge = Scroll_Horizontal_Edge::Bottom;
    v->preferred_height = preferred_height;
    session_of(v);
    return v;
}

// Null for an empty view. A second child is caught here, when the content is asked for, not when
// it is added.
Element* scroll_view_content(Scroll_View* view) {
    Element* c = view->children.head;
    if (c && c->node.next) panic("Scroll_View accepts exactly one direct content child");
    return c;
}

static int64_t bar_size(const Scroll_View* v) { return v->bar_thickness < 1 ? scroll_default_bar : v->bar_thickness; }

int64_t scroll_view_get_width(Element* e) {
    auto* v = static_cast<Scroll_View*>(e);
    Element* c = scroll_view_content(v);
    if (!c) return v->preferred_width;
    int64_t w = element_width(c);
    // The preferred width is a cap, not a minimum: with 200, content 300 wide asks for 200 and
    // content 120 wide for 120. Below 1 there is no cap.
    if (v->preferred_width >= 1 && w > v->preferred_width) w = v->preferred_width;
    return w;
}

// The height a vertically scrolling view asks for without a preferred one.
constexpr int64_t scroll_height_default = 160;

// Serves both height calls; a width below 1 means none is given and takes the content's own. With
// vertical scrolling and no preferred height, content 500 high asks for 160 and content 90 high
// for 90. Without the vertical axis the full height is asked for.
static int64_t content_height_capped(Scroll_View* v, int64_t width) {
    Element* c = scroll_view_content(v);
    if (!c) return v->preferred_height;
    const int64_t w = width >= 1 ? width : std::max<int64_t>(element_width(c), 0);
    const int64_t h = element_height_for_width(c, w);
    if (!v->axes.has(Axis::Vertical)) return h;
    const int64_t cap = v->preferred_height >= 1 ? v->preferred_height : scroll_height_default;
    return std::min(h, cap);
}

int64_t scroll_view_get_height(Element* e) { return content_height_capped(static_cast<Scroll_View*>(e), 0); }
int64_t scroll_view_get_height_for_width(Element* e, int64_t width) {
    return content_height_capped(static_cast<Scroll_View*>(e), width);
}

void scroll_view_layout(Element* e) {
    auto* v = static_cast<Scroll_View*>(e);
    Context* ctx = v->ctx;
    Scroll_Session* s = session_of(v);
    const Rect b = v->bounds;
    Element* c = scroll_view_content(v);
    // A drag lives only while this view holds the press (its release may never come when a
    // dialog opened on top of it).
    if (s->dragging && ctx->active_id != v->id) s->dragging = false;
    // Without content, the viewport is all there is.
    if (!c) {
        // The scroll position and target are left alone here, so a view whose content comes back
        // finds its place again, clamped to the new range.
        s->viewport = b;
        s->content_width = s->content_height = 0;
        s->overflow_x = s->overflow_y = false;
        s->copy_dx = s->copy_dy = 0;
        return;
    }
    const bool h_axis = v->axes.has(Axis::Horizontal), v_axis = v->axes.has(Axis::Vertical);
    // Without the horizontal axis the content gets exactly the viewport's width, which also makes
    // the horizontal range 0. With it, content narrower than the viewport is widened to fill it.
    auto content_w = [&](const Rect& vp) { return h_axis ? std::max(element_width(c), rect_width(vp)) : rect_width(vp); };
    // Settle the viewport against the bars it needs
    Rect vp = b;
    bool over_x = false, over_y = false;
    const int64_t t = bar_size(v);
    // A reserved bar takes room, which can make the other bar necessary. Take bounds of 100 by
    // 100, bars of 10 and content 95 wide and 120 high: round one finds the vertical bar and
    // leaves 90 of width, round two then needs the horizontal bar, round three changes nothing.
    // The fixed count also ends sizes that would keep flipping.
    for (int round = 0; round < 3; round++) {
        const int64_t cw = content_w(vp);
        const int64_t ch = element_height_for_width(c, rect_width(vp));
        const bool nx = rect_width(vp) < cw && h_axis;
        const bool ny = rect_height(vp) < ch && v_axis;
        Rect next = b;
        if (v->bar_policy == Scroll_Bar_Policy::Reserved && !v->hide_scrollbars) {
            if (ny && !v->hide_vertical_bar) {
                if (v->vertical_edge == Scroll_Vertical_Edge::Trailing) next.r -= t;
                else next.l += t;
            }
            if (nx) {
                if (v->horizontal_edge == Scroll_Horizontal_Edge::Bottom) next.b -= t;
                else next.t += t;
            }
        }
        const bool settled = nx == over_x && ny == over_y && next == vp;
        over_x = nx;
        over_y = ny;
        vp = next;
        if (settled) break;
    }
    // Final sizes
    const int64_t cw = content_w(vp);
    // At least the viewport's height, so short content fills the view and its range is 0.
    const int64_t ch = std::max(element_height_for_width(c, rect_width(vp)), rect_height(vp));
    s->viewport = vp;
    s->content_width = cw;
    s->content_height = ch;
    s->overflow_x = over_x;
    s->overflow_y = over_y;
    // Clamp into the range
    const double range_x = double(std::max<int64_t>(cw - rect_width(vp), 0));
    const double range_y = double(std::max<int64_t>(ch - rect_height(vp), 0));
    // Content may have shrunk since the position was set. The target is clamped too, or the scroll
    // would go on heading for a place outside the range.
    s->target_x = std::clamp(s->target_x, 0.0, range_x);
    s->target_y = std::clamp(s->target_y, 0.0, range_y);
    const double sx = std::clamp(s->scroll_x, 0.0, range_x), sy = std::clamp(s->scroll_y, 0.0, range_y);
    if (sx != s->scroll_x || sy != s->scroll_y) ctx->scroll_clamped_this_frame = true;
    s->scroll_x = sx;
    s->scroll_y = sy;
    // The content
    const int64_t ax = int64_t(s->scroll_x), ay = int64_t(s->scroll_y);
    element_layout(c, {vp.l - ax, vp.l - ax + cw, vp.t - ay, vp.t - ay + ch});
    // The pixel move of this layout, for copy scrolling
    s->copy_dx = s->copy_dy = 0;
    // Set when exactly one axis moved, as the move declared in scroll_view_paint goes in one
    // direction. Scrolling down from 100 to 112 gives copy_dy -12: the pixels go up.
    if (v->copy_scroll && ((ax != s->applied_x) != (ay != s->applied_y))) {
        s->copy_dx = s->applied_x - ax;
        s->copy_dy = s->applied_y - ay;
        s->copy_band = vp;
    }
    s->applied_x = ax;
    s->applied_y = ay;
}

// Computed afresh at each call from the session, so input and painting agree on where the bar is.
// An empty track means there is no bar, which is what hit tests and painting check for.
Scroll_Bar_Geometry scroll_bar_geometry(Scroll_View* v, Scroll_Axis axis) {
    Scroll_Bar_Geometry g;
    Scroll_Session* s = session_of(v);
    if (v->hide_scrollbars) return g;
    if (axis == Axis::Vertical && (v->hide_vertical_bar || !s->overflow_y)) return g;
    if (axis == Axis::Horizontal && !s->overflow_x) return g;
    const int64_t t = bar_size(v);
    // An overlay bar runs along the whole bounds; a reserved one ends with the viewport and leaves
    // the corner between two bars free.
    const Rect along = v->bar_policy == Scroll_Bar_Policy::Overlay ? v->bounds : s->viewport;
    Rect strip;
    if (axis == Axis::Vertical) {
        const int64_t x = v->vertical_edge == Scroll_Vertical_Edge::Trailing ? v->bounds.r - t : v->bounds.l;
        strip = {x, x + t, along.t, along.b};
    } else {
        const int64_t y = v->horizontal_edge == Scroll_Horizontal_Edge::Bottom ? v->bounds.b - t : v->bounds.t;
        strip = {along.l, along.r, y, y + t};
    }
    g.track = rect_inset(strip, 2);
    const bool vertical = axis == Axis::Vertical;
    const int64_t track_len = (vertical ? rect_height(strip) : rect_width(strip)) - 4;
    const int64_t view_len = vertical ? rect_height(s->viewport) : rect_width(s->viewport);
    const int64_t content_len = vertical ? s->content_height : s->content_width;
    // The thumb shows the visible share: a view of 200 over content of 1000 with a track of 196
    // gives 200 * 196 / 1000 = 39, leaving a travel of 157. The lower bound of 28 keeps it from
    // shrinking away under long content, and the cap after it keeps it inside a shorter track.
    int64_t thumb = view_len * track_len / std::max<int64_t>(content_len, 1);
    thumb = std::min(std::max<int64_t>(thumb, 28), track_len);
    g.range = std::max<int64_t>(content_len - view_len, 0);
    g.travel = std::max<int64_t>(track_len - thumb, 0);
    const double scroll = vertical ? s->scroll_y : s->scroll_x;
    // Scroll 400 in a range of 800 puts that thumb at 157 * 400 / 800, cut to 78.
    const int64_t offset = g.range > 0 ? int64_t(double(g.travel) * scroll / double(g.range)) : 0;
    g.thumb = g.track;
    if (vertical) {
        g.thumb.t = g.track.t + offset;
        g.thumb.b = g.thumb.t + thumb;
    } else {
        g.thumb.l = g.track.l + offset;
        g.thumb.r = g.thumb.l + thumb;
    }
    return g;
}

static double axis_range(const Scroll_Session* s, Axis axis) {
    return axis == Axis::Vertical ? double(std::max<int64_t>(s->content_height - rect_height(s->viewport), 0))
                                  : double(std::max<int64_t>(s->content_width - rect_width(s->viewport), 0));
}

// Jumps at once: position and target are set together, so no smooth scroll follows. It fails when
// no record with this id exists. The range is that of the last layout, and the next layout clamps
// again.
bool scroll_view_scroll_to(Context* ctx, uint64_t id, Scroll_Axis axis, double offset) {
    auto* found = ctx->scroll_sessions.find(id);
    if (!found) return false;
    Scroll_Session* s = found->get();
    const double to = std::clamp(offset, 0.0, axis_range(s, axis));
    if (axis == Axis::Vertical) s->scroll_y = s->target_y = to;
    else s->scroll_x = s->target_x = to;
    s->overlay_t = 1;
    return true;
}

// Scroll position for a pointer coordinate along a bar during a drag or a track press.
static double bar_position(const Scroll_Bar_Geometry& g, int64_t pointer, int64_t grab, int64_t track_start) {
    // The reverse of the thumb offset in scroll_bar_geometry: the thumb's start, clamped to its
    // travel, is scaled up to the range. With travel 157 and range 800, 78 pixels along give about
    // 397. A travel of 0 leaves `along` at 0 and the divisor at 1.
    const int64_t along = std::clamp<int64_t>(pointer - grab - track_start, 0, g.travel);
    return double(g.range) * double(along) / double(std::max<int64_t>(g.travel, 1));
}

bool scroll_view_mouse_down(Element* e, Mouse_Button button) {
    if (button != Mouse_Button::Left) return false;
    auto* v = static_cast<Scroll_View*>(e);
    Scroll_Session* s = session_of(v);
    const Point m = v->ctx->mouse;
    for (Axis axis : {Axis::Vertical, Axis::Horizontal}) {
        const Scroll_Bar_Geometry g = scroll_bar_geometry(v, axis);
        if (rect_empty(g.track) || !rect_contains(g.track, m.x, m.y)) continue;
        const bool vertical = axis == Axis::Vertical;
        const int64_t pointer = vertical ? m.y : m.x;
        const int64_t thumb_start = vertical ? g.thumb.t : g.thumb.l;
        const int64_t thumb_len = vertical ? rect_height(g.thumb) : rect_width(g.thumb);
        s->dragging = true;
        s->drag_axis = axis;
        // The distance from the thumb's start to the pointer is held during the drag, so grabbing
        // the thumb does not make it jump.
        s->drag_grab = pointer - thumb_start;
        if (!rect_contains(g.thumb, m.x, m.y)) {
            // A press on the track centres the thumb under the pointer at once.
            s->drag_grab = thumb_len / 2;
            const double p = bar_position(g, pointer, s->drag_grab, vertical ? g.track.t : g.track.l);
            if (vertical) s->scroll_y = s->target_y = p;
            else s->scroll_x = s->target_x = p;
        }
        s->overlay_t = 1;
        return true;
    }
    return false;
}

bool scroll_view_mouse_moved(Element* e, int64_t x, int64_t y) {
    auto* v = static_cast<Scroll_View*>(e);
    Scroll_Session* s = session_of(v);
    if (!s->dragging) return false;
    const Scroll_Bar_Geometry g = scroll_bar_geometry(v, s->drag_axis);
    // With nothing to scroll the position stays, but the mouse move is still taken while the drag
    // lasts.
    if (g.range > 0) {
        const bool vertical = s->drag_axis == Axis::Vertical;
        const double p = bar_position(g, vertical ? y : x, s->drag_grab, vertical ? g.track.t : g.track.l);
        if (vertical) s->scroll_y = s->target_y = p;
        else s->scroll_x = s->target_x = p;
    }
    s->overlay_t = 1;
    return true;
}

bool scroll_view_mouse_up(Element* e, Mouse_Button button) {
    Scroll_Session* s = session_of(static_cast<Scroll_View*>(e));
    if (button != Mouse_Button::Left || !s->dragging) return false;
    s->dragging = false;
    return true;
}

bool scroll_view_mouse_wheel(Element* e, float dx, float dy) {
    auto* v = static_cast<Scroll_View*>(e);
    Scroll_Session* s = session_of(v);
    bool changed = false;
    if (v->axes.has(Axis::Vertical) && dy != 0) {
        // Added to the target, not to the shown position, so quick wheel steps add up while a
        // smooth scroll is under way.
        const double t = std::clamp(s->target_y + double(dy), 0.0, axis_range(s, Axis::Vertical));
        changed |= t != s->target_y;
        s->target_y = t;
    }
    if (v->axes.has(Axis::Horizontal) && dx != 0) {
        const double t = std::clamp(s->target_x + double(dx), 0.0, axis_range(s, Axis::Horizontal));
        changed |= t != s->target_x;
        s->target_x = t;
    }
    // A view at its limit lets the wheel reach an enclosing view.
    if (changed) s->overlay_t = 1;
    return changed;
}

bool scroll_view_key_down(Element* e, Key key) {
    auto* v = static_cast<Scroll_View*>(e);
    Scroll_Session* s = session_of(v);
    double tx = s->target_x, ty = s->target_y;
    // A page is one key step short of the viewport, which keeps a strip of the old view in sight.
    // The minimum of 1 keeps Page Up and Page Down moving in a small view.
    const double page = double(std::max<int64_t>(rect_height(s->viewport) - scroll_key_step, 1));
    switch (key) {
        case Key::Left: tx -= scroll_key_step; break;
        case Key::Right: tx += scroll_key_step; break;
        case Key::Up: ty -= scroll_key_step; break;
        case Key::Down: ty += scroll_key_step; break;
        case Key::Page_Up: ty -= page; break;
        case Key::Page_Down: ty += page; break;
        case Key::Home: tx = ty = 0; break;
        case Key::End:
            tx = axis_range(s, Axis::Horizontal);
            ty = axis_range(s, Axis::Vertical);
            break;
        default: return false;
    }
    tx = std::clamp(tx, 0.0, axis_range(s, Axis::Horizontal));
    ty = std::clamp(ty, 0.0, axis_range(s, Axis::Vertical));
    // A key that changes nothing, for instance at a limit, is reported as not handled, like the
    // wheel.
    if (tx == s->target_x && ty == s->target_y) return false;
    s->target_x = tx;
    s->target_y = ty;
    s->overlay_t = 1;
    return true;
}

// Moves one axis's target so that [lo, hi) (in content coordinates) plus the margin lies
// inside a viewport of `length` starting at the target.
static double reveal(double target, int64_t lo, int64_t hi, int64_t length, int64_t margin) {
    // With target 100, length 200 and margin 10, a range 350 to 380 needs 390 in view and gives
    // 190; 50 to 80 gives 40; 150 to 200 leaves 100. The result may lie outside the scroll range,
    // so the caller clamps it.
    if (double(lo - margin) < target) target = double(lo - margin);
    if (double(hi + margin) > target + double(length)) target = double(hi + margin - length);
    return target;
}

void scroll_into_view(Scroll_View* v, Rect rect, int64_t margin) {
    if (!v) return;
    Scroll_Session* s = session_of(v);
    const Rect vp = s->viewport;
    // The rect was laid out at the applied position; judge it where the view is heading,
    // so that a smooth scroll still under way ends exactly on it. The right and bottom
    // edges are checked last and win for a rect larger than the viewport.
    const int64_t l = rect.l - vp.l + s->applied_x, r = rect.r - vp.l + s->applied_x;
    const int64_t t = rect.t - vp.t + s->applied_y, b = rect.b - vp.t + s->applied_y;
    const double tx = std::clamp(reveal(s->target_x, l, r, rect_width(vp), margin), 0.0, axis_range(s, Axis::Horizontal));
    const double ty = std::clamp(reveal(s->target_y, t, b, rect_height(vp), margin), 0.0, axis_range(s, Axis::Vertical));
    if (tx != s->target_x || ty != s->target_y) s->overlay_t = 1;
    s->target_x = tx;
    s->target_y = ty;
}

// How far the content still has to move to reach its target: applied 100 and target 160 give -60,
// to be added to a rect as it is laid out now. The target is cut to whole pixels, as layout does.
Point scroll_pending_shift(Scroll_View* v) {
    Scroll_Session* s = session_of(v);
    return {s->applied_x - int64_t(s->target_x), s->applied_y - int64_t(s->target_y)};
}

Element* scroll_view_find_by_point(Element* e, int64_t x, int64_t y) {
    auto* v = static_cast<Scroll_View*>(e);
    // Tracks come before the children, since overlay bars lie over the content and a press there
    // must reach the view.
    for (Axis axis : {Axis::Vertical, Axis::Horizontal}) {
        const Scroll_Bar_Geometry g = scroll_bar_geometry(v, axis);
        if (!rect_empty(g.track) && rect_contains(g.track, x, y)) return v;
    }
    for (Element* c = v->children.tail; c; c = c->node.prev)
        if (Element* h = element_find_by_point(c, x, y)) return h;
    return v;
}

Cursor scroll_view_get_cursor(Element* e) {
    auto* v = static_cast<Scroll_View*>(e);
    Scroll_Session* s = session_of(v);
    // During a drag the cursor stays the same even when the pointer leaves the track.
    if (s->dragging) return s->drag_axis == Axis::Vertical ? Cursor::Resize_V : Cursor::Resize_H;
    const Point m = v->ctx->mouse;
    const Scroll_Bar_Geometry gv = scroll_bar_geometry(v, Axis::Vertical);
    if (!rect_empty(gv.track) && rect_contains(gv.track, m.x, m.y)) return Cursor::Resize_V;
    const Scroll_Bar_Geometry gh = scroll_bar_geometry(v, Axis::Horizontal);
    if (!rect_empty(gh.track) && rect_contains(gh.track, m.x, m.y)) return Cursor::Resize_H;
    return Cursor::Arrow;
}

Inspect_Properties scroll_view_inspect(Element*) {
    Inspect_Properties p;
    p.role = "scrollarea";
    return p;
}

// A logical rectangle in device pixels, clamped to the frame.
static renderer::Damage_Region device_region(const renderer::Frame* f, Rect r) {
    const double s = f->scale;
    int64_t left = round_half_away(double(r.l) * s), top = round_half_away(double(r.t) * s);
    // The size is rounded apart from the position, so rects of one size cover equally many pixels
    // wherever they lie inside the frame. At scale 1.5, left 1 and width 3 become 2 and 5, thus
    // right 7, where rounding the edge itself would give 6.
    int64_t right = left + round_half_away(double(rect_width(r)) * s);
    int64_t bottom = top + round_half_away(double(rect_height(r)) * s);
    left = std::clamp<int64_t>(left, 0, f->width);
    right = std::clamp<int64_t>(right, 0, f->width);
    top = std::clamp<int64_t>(top, 0, f->height);
    bottom = std::clamp<int64_t>(bottom, 0, f->height);
    return {left, top, right, bottom};
}


static void add_dirty(renderer::Scroll_Move* move, const renderer::Damage_Region& r) {
    // Dirty rectangles belong to a declared move; without an active one nothing is stored, so
    // callers need not ask first.
    if (!move->active || renderer::region_empty(r) || move->dirty_count >= renderer::Scroll_Move::max_dirty) return;
    move->dirty[move->dirty_count++] = r;
}

void paint_scroll_dirty(Painter* painter, Rect rect) {
    if (!painter || !painter->frame || rect_empty(rect)) return;
    add_dirty(&painter->frame->scroll, device_region(painter->frame, rect));
}

void scroll_view_paint(Element* e, Painter* painter) {
    auto* v = static_cast<Scroll_View*>(e);
    Scroll_Session* s = session_of(v);
    renderer::Frame* f = painter->frame;
    if (!f || !v->copy_scroll || (s->copy_dx == 0 && s->copy_dy == 0)) return;
    // Only whole device pixels can be moved
    const double scale = f->scale;
    const double fx = double(s->copy_dx) * scale, fy = double(s->copy_dy) * scale;
    const int64_t dx = round_half_away(fx), dy = round_half_away(fy);
    // At scale 1.5 a move of 12 is 18 device pixels and passes, while one of 5 is 7.5 and is given
    // up. The 0.01 allows for rounding errors in the product.
    if (std::fabs(double(dx) - fx) > 0.01 || std::fabs(double(dy) - fy) > 0.01) return;
    // The moved band
    const int64_t inset = v->copy_inset >= 1 ? round_half_away(double(v->copy_inset) * scale) : 0;
    Rect band = s->copy_band;
    if (inset >= 1) band = rect_inset(band, inset);
    band = rect_intersect(band, painter->clip);
    if (rect_empty(band)) return;
    const renderer::Damage_Region region = device_region(f, band);
    // The declaration
    renderer::Scroll_Move& move = f->scroll;
    const int64_t rw = region.right - region.left, rh = region.bottom - region.top;
    // A frame holds one move, so the first view to declare one wins. The shift must be smaller
    // than the region, or no pixel of the old picture would stay inside it.
    if (!move.active && ((dx != 0) != (dy != 0)) && !renderer::region_empty(region) && std::llabs(dx) < rw &&
        std::llabs(dy) < rh) {
        move = renderer::Scroll_Move{};
        move.active = true;
        move.region = region;
        move.dx = dx;
        move.dy = dy;
    }
    // The fringe along the band's edges is repainted, not moved
    if (inset >= 1 && move.active) {
        const renderer::Damage_Region whole = device_region(f, s->copy_band);
        // The top and bottom strips take the full width and the side strips the rows between them,
        // so corners are not covered twice. For a band 80 high and an inset of 4 the sides cover
        // rows 4 to 76. Unlike Rect, a region is given as left, top, right, bottom.
        add_dirty(&move, {whole.left, whole.top, whole.right, std::min(whole.top + inset, whole.bottom)});
        add_dirty(&move, {whole.left, std::max(whole.bottom - inset, whole.top), whole.right, whole.bottom});
        add_dirty(&move, {whole.left, whole.top + inset, std::min(whole.left + inset, whole.right), whole.bottom - inset});
        add_dirty(&move, {std::max(whole.right - inset, whole.left), whole.top + inset, whole.right, whole.bottom - inset});
    }
}

// Corner inset of a rounded clip for a row at distance d from its edge.
static int64_t corner_inset(int64_t radius, int64_t d) {
    if (d < 0 || d >= radius) return 0;
    // Circle equation for the row: radius 8 gives 8 at the edge, ceil(8 - sqrt(64 - 16)) = 2 at
    // distance 4, and 0 from distance 8 on.
    const double r = double(radius), k = double(radius - d);
    return int64_t(std::ceil(r - std::sqrt(r * r - k * k)));
}

enum class Edge : uint8_t { Top, Bottom, Left, Right };

// One fading strip: two gradients, or 1-pixel lines that follow a rounded clip.
static void fade_strip(Painter* painter, Rect strip, Edge edge, Color bg, Rect clip, int64_t radius) {
    if (rect_empty(strip)) return;
    const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    if (radius < 1 || rect_empty(clip)) {
        // Full at the edge, 0x99 at the strip's middle, clear at its inner end.
        const Color full = bg, mid = color_with_alpha(bg, 0x99), none = color_with_alpha(bg, 0);
        const int64_t len = vertical ? rect_height(strip) : rect_width(strip);
        const int64_t half = len / 2;
        const bool at_start = edge == Edge::Top || edge == Edge::Left;
        Rect a = strip, b = strip;  // first and second half, top or left first
        if (vertical) {
            a.b = strip.t + (at_start ? half : len - half);
            b.t = a.b;
        } else {
            a.r = strip.l + (at_start ? half : len - half);
            b.l = a.r;
        }
        if (at_start) {
            paint_linear_gradient(painter, a, vertical, full, mid);
            paint_linear_gradient(painter, b, vertical, mid, none);
        } else {
            paint_linear_gradient(painter, a, vertical, none, mid);
            paint_linear_gradient(painter, b, vertical, mid, full);
        }
        return;
    }
    // Row by row (or column by column), shortened by the rounded clip's corners.
    const int64_t n = vertical ? rect_height(strip) : rect_width(strip);
    for (int64_t i = 0; i < n; i++) {
        const float p = n > 1 ? float(i) / float(n - 1) : 0.0f;
        // Two slopes that meet at 0.6: the factor falls from 1 at the edge to 0.6 in the middle
        // and to 0 at the inner end. The gradients' middle alpha of 0x99 is 153 of 255, also 0.6.
        const float a = p <= 0.5f ? 1 - 0.8f * p : (1 - 2 * (p - 0.5f)) * 0.6f;
        const Color color = color_with_alpha(bg, uint32_t(std::clamp(a, 0.0f, 1.0f) * float(color_alpha(bg))));
        Rect line;
        if (vertical) {
            const int64_t y = edge == Edge::Top ? strip.t + i : strip.b - 1 - i;
            // Distance to the nearer of the clip's two edges, so rows near either end are
            // shortened by the matching corners.
            const int64_t d = std::min(y - clip.t, clip.b - 1 - y);
            const int64_t cut = corner_inset(radius, d);
            line = {std::max(strip.l, clip.l + cut), std::min(strip.r, clip.r - cut), y, y + 1};
        } else {
            const int64_t x = edge == Edge::Left ? strip.l + i : strip.r - 1 - i;
            const int64_t d = std::min(x - clip.l, clip.r - 1 - x);
            const int64_t cut = corner_inset(radius, d);
            line = {x, x + 1, std::max(strip.t, clip.t + cut), std::min(strip.b, clip.b - cut)};
        }
        paint_rect(painter, line, color, 0);
    }
}

void scroll_edge_fades_paint(Painter* painter, Scroll_View* v, Rect clip, int64_t radius) {
    if (!painter || !v || !painter->frame) return;
    Scroll_Session* s = session_of(v);
    const double range_x = axis_range(s, Axis::Horizontal), range_y = axis_range(s, Axis::Vertical);
    // The half pixel of slack hides a fade when the position is all but at a limit. With a range
    // of 0 neither side of the axis gets one.
    const bool top = s->scroll_y > 0.5, bottom = s->scroll_y < range_y - 0.5;
    const bool left = s->scroll_x > 0.5, right = s->scroll_x < range_x - 0.5;
    if (!top && !bottom && !left && !right) return;
    const Rect vp = s->viewport;
    const int64_t f = scroll_fade_size;
    const Color bg = painter->theme->bg_ui;
    const bool moved = v->copy_scroll && (s->copy_dx != 0 || s->copy_dy != 0);
    struct Strip {
        bool on;
        Rect rect;
        Edge edge;
    };
    const Strip strips[] = {
        {top, {vp.l, vp.r, vp.t, std::min(vp.t + f, vp.b)}, Edge::Top},
        {bottom, {vp.l, vp.r, std::max(vp.b - f, vp.t), vp.b}, Edge::Bottom},
        {left, {vp.l, std::min(vp.l + f, vp.r), vp.t, vp.b}, Edge::Left},
        {right, {std::max(vp.r - f, vp.l), vp.r, vp.t, vp.b}, Edge::Right},
    };
    for (const Strip& strip : strips) {
        if (!strip.on) continue;
        fade_strip(painter, strip.rect, strip.edge, bg, clip, radius);
        // A fade stays in place while the pixels below it move, so its strip has to be repainted.
        if (moved) paint_scroll_dirty(painter, strip.rect);
    }
}

void scroll_view_paint_post(Element* e, Painter* painter) {
    auto* v = static_cast<Scroll_View*>(e);
    Context* ctx = v->ctx;
    Scroll_Session* s = session_of(v);
    const Theme& t = *painter->theme;
    const bool moved = v->copy_scroll && (s->copy_dx != 0 || s->copy_dy != 0);
    Scroll_Bar_Geometry bars[2];
    // Bars, vertical first
    const Axis axes[2] = {Axis::Vertical, Axis::Horizontal};
    for (int i = 0; i < 2; i++) {
        bars[i] = scroll_bar_geometry(v, axes[i]);
        const Scroll_Bar_Geometry& g = bars[i];
        if (rect_empty(g.track)) continue;
        float m = 0.8f;
        if (v->bar_policy == Scroll_Bar_Policy::Overlay) {
            // An overlay bar shows during a drag, while the view is hovered, or until overlay_t
            // has run out. The id is tested first so that a view without one does not match a
            // hovered_id of 0.
            const bool shown = s->dragging || (v->id && ctx->hovered_id == v->id) || s->overlay_t > 0.01f;
            if (!shown) continue;
            m = std::clamp(s->overlay_t * 0.45f, 0.0f, 1.0f);
        }
        // The thumb's blend goes from 0.45 at rest to 0.8 when overlay_t is 1, and to 0.9 in a
        // drag.
        const float n = s->dragging ? 0.9f : std::clamp(s->overlay_t * 0.35f + 0.45f, 0.0f, 1.0f);
        const int64_t radius = theme_radius(t, Spacing_Size::XS);
        paint_rect(painter, g.track, color_blend(t.bg_subtle, t.border_subtle, m), radius);
        paint_rect(painter, g.thumb, color_blend(t.border_ui, t.text_low, n), radius);
    }
    // Edge fades
    scroll_edge_fades_paint(painter, v, {}, 0);
    // The bars stay put while the content moves
    if (moved)
        for (const Scroll_Bar_Geometry& g : bars) paint_scroll_dirty(painter, g.track);
    // Focus ring
    if (v->id && ctx->focused_id == v->id && !v->hide_focus_ring) {
        const Rect ring = rect_inset(v->bounds, 2);
        const int64_t sm = theme_radius(t, Spacing_Size::SM);
        // The ring lies 2 pixels inside the bounds, so its corner radius loses 2 as well to stay
        // parallel to the outer shape: 6 becomes 4. A radius below 3 gives square corners.
        if (!rect_empty(ring)) paint_rect_outline(painter, ring, 2, t.focus_ring, sm >= 3 ? sm - 2 : 0);
    }
}

}  // namespace ui
