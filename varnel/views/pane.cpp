// varnel/views/pane.cpp: panes, the scroll overlays and the corner repaint of a sideways strip.
#include "varnel/views/pane.h"

#include <algorithm>
#include <cmath>

#include "ui/context.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"

namespace varnel {

namespace {

using ui::Rect;

// Lays out and paints panes, and paints the overlays that lie over scrolled content. Layout only
// insets a pane's bounds; painting picks a well or a glowing surface and may add a focus ring and
// a glow on top. The overlay receivers pass a backdrop kind to one shared function, which finds
// the matching rectangle and radius among the view's ancestors, then paints shades and thumbs.
// Functions that narrow the painter's clip put the incoming one back before going on, since later
// painting relies on it.
constexpr int64_t well_radius_max = 20;
constexpr int64_t dialog_radius = 24;
constexpr int64_t focus_ring_radius_max = 30;
constexpr int64_t hot_glow_band = 130;
constexpr int64_t corner_strips_max = 64;

const ui::Element_Type pane_type{
    "Pane", true, ui::Control_Receiver{.layout = pane_layout, .paint = pane_paint}, {}};

// Half the width, capped at 20: a well 30 wide gets 15, one 400 wide gets 20.
int64_t well_radius(const Rect& r) { return std::min<int64_t>(ui::rect_width(r) / 2, well_radius_max); }

// The pane round the element, or its topmost ancestor when no pane is.
Rect pane_bounds_around(const ui::Element* e) {
    // Starting at the element itself means one without a parent yields its own bounds.
    const ui::Element* top = e;
    for (const ui::Element* a = e->parent; a; a = a->parent) {
        // A pane is recognised by its layout receiver, so an ancestor with any other layout
        // function is passed over.
        if (a->control.layout == pane_layout) return a->bounds;
        top = a;
    }
    return top->bounds;
}

struct Rounding {
    Rect rect;
    int64_t radius = 0;
};

Rounding rounding_of(const ui::Scroll_View* view, Scroll_Backdrop kind) {
    const ui::Element* parent = view->parent;
    const ui::Element* grandparent = parent ? parent->parent : nullptr;
    switch (kind) {
        case Scroll_Backdrop::Pane:
        case Scroll_Backdrop::Hot_Pane:
            return {pane_bounds_around(view), pane_radius};
        case Scroll_Backdrop::List_Well: {
            const Rect r = pane_bounds_around(view);
            return {r, well_radius(r)};
        }
        case Scroll_Backdrop::Column:
        case Scroll_Backdrop::Hot_Column: {
            // A view nested less deeply than a column expects falls back to its own bounds.
            const Rect r = grandparent ? grandparent->bounds : view->bounds;
            return {r, well_radius(r)};
        }
        case Scroll_Backdrop::Dialog:
            return {parent ? parent->bounds : view->bounds, dialog_radius};
    }
    // Each enumerator returns above, so only a value outside the enumeration gets here, with
    // square corners.
    return {view->bounds, 0};
}

ui::Scroll_Session* session_of(ui::Scroll_View* view) {
    return view->session ? view->session : ui::context_scroll_session(view->ctx, view->id);
}

// Each channel moved from `base` toward `strong` by `a`, truncated.
ui::Color channel_blend(ui::Color base, ui::Color strong, float a) {
    // Works on all four 8-bit channels, alpha included. From 10 toward 15 by 0.5 is 12.5, stored
    // as 12. The share has to stay within 0 to 1, or a channel could leave 0 to 255 and the mask
    // would wrap it.
    ui::Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float b = float((base >> shift) & 0xFF), s = float((strong >> shift) & 0xFF);
        out |= ui::Color(uint32_t(b + (s - b) * a) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

Pane* pane_make(ui::Element* parent, std::string_view key, Rect padding) {
    auto* pane = ui::element_make_in_scope<Pane>(parent->ctx, parent, key,
                                                 {ui::Element_Flag::H_Fill, ui::Element_Flag::V_Fill}, pane_type);
    pane->padding = padding;
    return pane;
}

void pane_layout(ui::Element* e) {
    auto* pane = static_cast<Pane*>(e);
    const Rect b = pane->bounds, p = pane->padding;
    const Rect inner{b.l + p.l, b.r - p.r, b.t + p.t, b.b - p.b};
    // Every child is given the same inner rectangle; nothing here stacks them or divides the
    // space.
    for (ui::Element* c = e->children.head; c; c = c->node.next) ui::element_layout(c, inner);
}

void pane_paint(ui::Element* e, ui::Painter* painter) {
    auto* pane = static_cast<Pane*>(e);
    const Rect b = pane->bounds;
    const int64_t w = ui::rect_width(b), h = ui::rect_height(b);
    // A well returns early, so focus_ring and hot have no effect on it.
    if (pane->well) {
        const int64_t radius = well_radius(b);
        ui::paint_rect(painter, b, aurora.well, radius);
        ui::paint_rect_outline(painter, b, 1, aurora.well_edge, radius);
        return;
    }
    paint_glow_rect(painter, b, pane_radius, aurora.surface, 16);
    ui::Context* ctx = e->ctx;
    if (pane->focus_ring && ctx->focus_from_keyboard && ui::color_alpha(aurora.ink) != 0) {
        const ui::Element* focused = ui::context_element(ctx, ctx->focused_id);
        if (focused && ui::element_within(focused, e)) {
            // paint_rect_outline draws one pixel inside what it is given, at the radius less one.
            const int64_t radius = std::min<int64_t>(std::min(w + 4, h + 4) / 2, focus_ring_radius_max);
            // The rectangle grows by 3 and the outline lands one pixel inside that, so the ring's
            // outer edge is 2 pixels out; hence w + 4 and h + 4 in the radius. A 400 by 300 pane
            // gives min(304 / 2, 30) = 30, passed as 31 to come out as 30.
            ui::paint_rect_outline(painter, ui::rect_inset(b, -3), 2, aurora.ink, radius + 1);
        }
    }
    if (pane->hot) {
        const Rect incoming = painter->clip;
        painter->clip = ui::rect_intersect(incoming, {b.l, b.r, b.t, b.t + hot_glow_band});
        // The centre lies above the pane's top left corner, so only the lower part of the glow
        // falls on the pane. At a width of 400 the reach is 280 and the centre sits about 202
        // above the edge, leaving some 78 below it; the clip caps wide panes at 130.
        const float reach = 0.7f * float(w);
        paint_radial_glow(painter, b, pane_radius, {float(b.l), float(b.t) - 0.72f * reach}, reach, 1.6f);
        painter->clip = incoming;
    }
}

void scroll_overlay_backdrop_paint(ui::Scroll_View* view, ui::Painter* painter, Scroll_Backdrop kind) {
    const Rounding r = rounding_of(view, kind);
    ui::scroll_edge_fades_paint(painter, view, r.rect, r.radius);
    scroll_thumbs_paint(view, painter, 0);
    const ui::Scroll_Session* s = session_of(view);
    // Copying content also moves the thumb pixels painted over it, so the tracks must be painted
    // afresh. Without a copy there is nothing to clean up.
    if (s->copy_dx == 0 && s->copy_dy == 0) return;
    for (ui::Scroll_Axis axis : {ui::Scroll_Axis::Vertical, ui::Scroll_Axis::Horizontal}) {
        const Rect track = ui::scroll_bar_geometry(view, axis).track;
        if (!ui::rect_empty(track)) ui::paint_scroll_dirty(painter, track);
    }
}

// This receiver and the five after it differ only in the kind they pass. The cast is unchecked, so
// they may be installed on scroll views only.
void scroll_overlay_pane_paint(ui::Element* view, ui::Painter* painter) {
    scroll_overlay_backdrop_paint(static_cast<ui::Scroll_View*>(view), painter, Scroll_Backdrop::Pane);
}
void scroll_overlay_hot_pane_paint(ui::Element* view, ui::Painter* painter) {
    scroll_overlay_backdrop_paint(static_cast<ui::Scroll_View*>(view), painter, Scroll_Backdrop::Hot_Pane);
}
void scroll_overlay_list_well_paint(ui::Element* view, ui::Painter* painter) {
    scroll_overlay_backdrop_paint(static_cast<ui::Scroll_View*>(view), painter, Scroll_Backdrop::List_Well);
}
void scroll_overlay_column_paint(ui::Element* view, ui::Painter* painter) {
    scroll_overlay_backdrop_paint(static_cast<ui::Scroll_View*>(view), painter, Scroll_Backdrop::Column);
}
void scroll_overlay_hot_column_paint(ui::Element* view, ui::Painter* painter) {
    scroll_overlay_backdrop_paint(static_cast<ui::Scroll_View*>(view), painter, Scroll_Backdrop::Hot_Column);
}
void scroll_overlay_dialog_paint(ui::Element* view, ui::Painter* painter) {
    scroll_overlay_backdrop_paint(static_cast<ui::Scroll_View*>(view), painter, Scroll_Backdrop::Dialog);
}

void scroll_overlay_paint(ui::Element* e, ui::Painter* painter) {
    auto* view = static_cast<ui::Scroll_View*>(e);
    // The empty rectangle and zero radius ask for shades without rounding. Unlike the backdrop
    // variant, this one marks no tracks for repainting.
    ui::scroll_edge_fades_paint(painter, view, {}, 0);
    scroll_thumbs_paint(view, painter, 0);
}

void scroll_thumbs_paint(ui::Scroll_View* view, ui::Painter* painter, int64_t inset) {
    const ui::Scroll_Session* s = session_of(view);
    // An id of 0 is excluded, as it would otherwise match a hovered_id of 0.
    const bool hovered = view->id != 0 && view->ctx->hovered_id == view->id;
    if (!s->dragging && !hovered && !(s->overlay_t > 0.01f)) return;
    // Runs from 0.4 with the fade at 0 to 0.9 at 1; the clamp keeps the share in the range
    // channel_blend needs.
    const float a = std::clamp(0.4f + 0.5f * s->overlay_t, 0.0f, 1.0f);
    const ui::Color color = channel_blend(aurora.surface, s->dragging ? aurora.ink : aurora.muted, a);
    for (ui::Scroll_Axis axis : {ui::Scroll_Axis::Vertical, ui::Scroll_Axis::Horizontal}) {
        const ui::Scroll_Bar_Geometry g = ui::scroll_bar_geometry(view, axis);
        if (ui::rect_empty(g.track)) continue;
        Rect thumb = g.thumb;
        if (axis == ui::Scroll_Axis::Horizontal && inset > 0) {
            // A track narrower than 2 counts as 1, which keeps the division defined. With a track
            // of 200 and an inset of 20 the factor is 160 / 200 = 0.8, so a thumb from 50 to 100
            // moves to 60 to 100.
            const int64_t tw = ui::rect_width(g.track) < 2 ? 1 : ui::rect_width(g.track);
            const double squeeze = double(tw - 2 * inset) / double(std::max<int64_t>(tw, 1));
            thumb.l = g.track.l + inset + int64_t(double(g.thumb.l - g.track.l) * squeeze);
            thumb.r = g.track.l + inset + int64_t(double(g.thumb.r - g.track.l) * squeeze);
        }
        ui::paint_rect(painter, thumb, color, std::min(ui::rect_width(thumb), ui::rect_height(thumb)) / 2);
    }
}

void scroll_corners_paint(ui::Element* e, ui::Painter* painter) {
    auto* view = static_cast<ui::Scroll_View*>(e);
    const ui::Scroll_Session* s = session_of(view);
    ui::Element* card = view->parent ? view->parent->parent : nullptr;
    if (card && s->content_width > ui::rect_width(s->viewport)) {
        const Rect c = card->bounds, v = view->bounds;
        const int64_t g = std::min<int64_t>(ui::rect_width(c) / 2, well_radius_max);
        // The narrower side margin decides for both sides, so a row is kept when either corner
        // could reach into the strip.
        const int64_t m = std::min(v.l - c.l, c.r - v.r);
        // The rows the card's rounding cuts in by more than the strip's margin, merged into
        // runs of the same cut.
        struct Strip {
            int64_t y0, y1, cut;
        };
        Strip strips[corner_strips_max];
        int64_t count = 0;
        // At most g rows are visited, and g is at most 20, so the 64 strips cannot run out.
        for (int64_t y = std::max(c.b - g, v.t); y < std::min(v.b, c.b); y++) {
            // k counts rows up from the card's bottom, and the cut is the circle's distance from
            // the card's side in that row. With g = 20, k = 0 gives 20, k = 4 gives 20 - 12 = 8
            // and k = 8 gives 20 - 16 = 4. With a margin of 8, the row at k = 4 is already
            // skipped.
            const double k = double(c.b - 1 - y), gg = double(g);
            const int64_t cut = int64_t(std::ceil(gg - std::sqrt(std::max(gg * gg - (gg - k) * (gg - k), 0.0))));
            if (cut <= m) continue;
            if (count > 0 && strips[count - 1].cut == cut && strips[count - 1].y1 == y) {
                strips[count - 1].y1 = y + 1;
            } else if (count < corner_strips_max) {
                strips[count++] = {y, y + 1, cut};
            }
        }
        const Rect incoming = painter->clip;
        for (int64_t i = 0; i < count; i++) {
            const Strip& st = strips[i];
            // For a card from 0 to 400, a strip from 8 to 392 and a cut of 20, the pieces span 8
            // to 20 and 380 to 392.
            const Rect pieces[2] = {{v.l, c.l + st.cut, st.y0, st.y1}, {c.r - st.cut, v.r, st.y0, st.y1}};
            for (const Rect& piece : pieces) {
                const Rect clip = ui::rect_intersect(incoming, piece);
                if (ui::rect_empty(clip)) continue;
                painter->clip = clip;
                // The backdrop goes first, then the whole card is painted through the small clip,
                // so the piece shows backdrop outside the curve and card inside it.
                paint_backdrop(painter, view->ctx->viewport, piece);
                if (card->control.paint) card->control.paint(card, painter);
            }
        }
        // The clip must be back before the shades and the thumb, or they would be confined to the
        // last piece. They follow the corner repaint because it would cover them.
        painter->clip = incoming;
        ui::scroll_edge_fades_paint(painter, view, c, g);
    }
    scroll_thumbs_paint(view, painter, 20);
}

}  // namespace varnel
