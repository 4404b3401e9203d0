// ui/overlay.cpp: the overlay core, popovers and their placement, dismissal with focus
// return, the modal gate, raising overlays before layout, and the overlay receivers.
#include "ui/overlay.h"

#include <cmath>

#include "ui/context.h"
#include "ui/id.h"
#include "ui/paint.h"

namespace ui {

// Keeps popups alive across builds, places them and fades them in and out. Elements are made by
// each build, while an Overlay_Session found by id holds what must last: progress, visibility and
// where focus returns. overlay_init enters an overlay in two lists: overlay_draw, which
// overlay_raise_layers uses to move it to the end of the root's children, and the overlays stack,
// which decides the modal gate and the top layer. Painting then notes where the overlay's commands
// begin, so that popover_paint_post can fade them all together.
constexpr float popover_rise = 6.0f;

static const Element_Type overlay_type{
    "Overlay", false,
    Control_Receiver{.layout = overlay_layout, .paint = overlay_paint, .find_by_point = overlay_find_by_point},
    {}};

Overlay_Session* overlay_session(Context* ctx, uint64_t id) { return ctx->overlay_sessions.find(id); }

// The result is also null when the context finds no element for the topmost id.
Overlay* overlay_top(Context* ctx) {
    if (ctx->overlays.empty()) return nullptr;
    return static_cast<Overlay*>(context_element(ctx, ctx->overlays.back().id));
}

bool overlay_top_layer_contains(Context* ctx, const Element* e) {
    // The gate shuts at the topmost modal layer: what lies inside it or inside any layer
    // opened above it (a popover over a dialog) passes, everything below does not.
    int64_t modal = -1;
    for (int64_t i = int64_t(ctx->overlays.size()) - 1; i >= 0; i--) {
        if (ctx->overlays[size_t(i)].modal) {
            modal = i;
            break;
        }
    }
    if (modal < 0) return true;
    // With the stack popover, modal dialog, popover, the search covers entries 1 and 2, so
    // elements in the first popover are refused. A layer whose element is not found is passed
    // over.
    for (size_t i = size_t(modal); i < ctx->overlays.size(); i++) {
        const Element* o = context_element(ctx, ctx->overlays[i].id);
        if (o && element_within(e, o)) return true;
    }
    return false;
}

// Closes nothing itself: it gives focus back and leaves a Dismissed event, which popover_make
// takes at its next call for this id. Without a session the focus stays as it is, but the event is
// still sent.
void overlay_dismiss(Context* ctx, uint64_t id) {
    if (Overlay_Session* s = overlay_session(ctx, id)) ctx->focused_id = s->focus_return;
    Frame_Event ev;
    ev.id = id;
    ev.kind = Frame_Event_Kind::Dismissed;
    context_emit(ctx, ev);
}

void overlay_raise_layers(Context* ctx) {
    if (!ctx->overlays.empty()) {
        // While any layer is on the stack, tooltips are hidden and their sessions set back to the
        // start of a fade.
        for (Overlay* o : ctx->overlay_draw) {
            if (!o->tooltip) continue;
            o->flags.add(Element_Flag::Hidden);
            if (Overlay_Session* s = overlay_session(ctx, o->id)) {
                s->progress = 0;
                s->visible = false;
            }
        }
    }
    // Ordinary overlays are moved first and tooltips second, so tooltips end up last under the
    // root. Creation order holds within each group: tip, A, B becomes A, B, tip.
    for (int pass = 0; pass < 2; pass++) {
        const bool tooltips = pass == 1;
        for (Overlay* o : ctx->overlay_draw) {
            if (o->tooltip != tooltips) continue;
            element_unlink(o);
            element_append(ctx->root, o);
        }
    }
}

void overlay_init(Context* ctx, Overlay* overlay, Rect popup_bounds, Overlay_Options options) {
    ctx->overlay_draw.push_back(overlay);
    overlay->popup_bounds = popup_bounds;
    overlay->options = options;
    bool inserted = false;
    Overlay_Session& s = ctx->overlay_sessions.get_or_insert(overlay->id, &inserted);
    if (inserted) {
        s = Overlay_Session{};
        // Taken only when the session is created; later builds, when focus may already be inside
        // the popup, must not overwrite it.
        s.focus_return = ctx->focused_id;
        s.progress = 1;
    }
    s.last_seen = ctx->frame;
    // Call order is stacking order, and popover_make relies on its own entry being the last one.
    ctx->overlays.push_back({overlay->id, options.modal, options.dismiss_outside, options.dismiss_escape});
    // Replaces all control receivers of the element, so a caller's own receivers must be set after
    // this call.
    overlay->control = overlay_type.control;
}

// Tries the wanted side, flips once if the box would leave the viewport there, then clamps. With
// an anchor from 560 to 580, gap 4, height 100 and a viewport ending at 600, Below would end at
// 684, so the box moves above the anchor to 456. The flipped place is not tested again; the clamp
// pulls it inside.
Rect popover_place(const Popover_Placement& pl, Rect vp) {
    int64_t w = std::max<int64_t>(pl.width, 0), h = std::max<int64_t>(pl.height, 0);
    const Rect a = pl.anchor;
    int64_t x = 0, y = 0;
    switch (pl.side) {
        case Popover_Side::Below:
            x = a.l;
            y = a.b + pl.gap;
            if (y + h > vp.b) y = a.t - h - pl.gap;
            break;
        case Popover_Side::Above:
            x = a.l;
            y = a.t - h - pl.gap;
            if (y < vp.t) y = a.b + pl.gap;
            break;
        case Popover_Side::Right:
            x = a.r + pl.gap;
            y = a.t;
            if (x + w > vp.r) x = a.l - w - pl.gap;
            break;
        case Popover_Side::Left:
            x = a.l - w - pl.gap;
            y = a.t;
            if (x < vp.l) x = a.r + pl.gap;
            break;
    }
    // The size is cut before the position: with w no larger than the viewport, vp.r - w cannot lie
    // left of vp.l, so both edges stay inside.
    w = std::min(w, rect_width(vp));
    x = std::min(std::max(x, vp.l), vp.r - w);
    h = std::min(h, rect_height(vp));
    y = std::min(std::max(y, vp.t), vp.b - h);
    return {x, x + w, y, y + h};
}

Popover_Result popover_make(Context* ctx, std::string_view key, const Popover_Placement& placement, bool open,
                            Overlay_Options options) {
    // A closed popover exists only while its closing fade runs
    const uint64_t id = id_derive(0, key);
    if (!open) {
        const Overlay_Session* s = overlay_session(ctx, id);
        // Returning here keeps a fully faded popover from making an element at all.
        if (!s || !s->animated || !(s->progress > 0)) return {};
    }
    // Place the box inside the viewport and make the overlay.
    const Rect box = popover_place(placement, ctx->viewport);
    auto* o = element_make_in_scope<Overlay>(ctx, ctx->root, key, {Element_Flag::Clip_Children}, overlay_type);
    overlay_init(ctx, o, box, options);
    // A dismissal overrides open for this build and is reported in the result, so the caller can
    // drop its own open state.
    const bool dismissed = context_event_take(ctx, o->id, Frame_Event_Kind::Dismissed) != nullptr;
    // The persistent record
    Overlay_Session& s = *overlay_session(ctx, o->id);
    const bool off = ctx->motion_mode == Motion_Mode::Off;
    // overlay_init starts sessions at full progress; the first build of a popover sets it back to
    // 0 so that it fades in.
    if (!s.animated) {
        s.animated = true;
        s.progress = off ? 1.0f : 0.0f;
    }
    // s.visible still holds the previous build's state here, so this catches a reopening and must
    // stay above the next assignment.
    if (open && !s.visible) s.focus_initialized = false;
    s.visible = open && !dismissed;
    if (!s.visible) {
        // It keeps painting while it fades, but takes no input.
        o->flags.add(Element_Flag::Disabled);
        // Takes back the entry overlay_init pushed, so a fading popover neither shuts the modal
        // gate nor counts as the top layer. Nothing may push onto the stack in between.
        ctx->overlays.pop_back();
    }
    if (off) s.progress = s.visible ? 1.0f : 0.0f;
    // The opening and closing motion.
    o->animated = true;
    o->progress = s.progress;
    // Has to follow overlay_init, which overwrites the receivers.
    o->control.paint_post = popover_paint_post;
    return {o, dismissed};
}

void overlay_layout(Element* e) {
    auto* o = static_cast<Overlay*>(e);
    o->clip = rect_intersect(o->popup_bounds, o->clip);
    // Each child gets the whole popup box, not a share of it.
    for (Element* c = o->children.head; c; c = c->node.next) element_layout(c, o->popup_bounds);
}

void overlay_shadow_paint(Painter* painter, Rect box) {
    const Theme& t = *painter->theme;
    const int64_t n = t.overlay_shadow.spread;
    if (n <= 0) return;
    const int64_t radius = theme_radius(t, Spacing_Size::LG);
    const Rect moved{box.l, box.r, box.t + t.overlay_shadow.offset_y, box.b + t.overlay_shadow.offset_y};
    // Paints from the largest rectangle to the smallest, and the overlap darkens toward the box.
    // With a spread of 4 and opacity 0.2, the first is grown by 4 at alpha 0.05 and the last by 1
    // at 0.2.
    for (int64_t k = 0; k < n; k++) {
        const int64_t g = n - k;
        const float a = std::min(std::max(float(k + 1) * t.overlay_shadow.opacity / float(n), 0.0f), 1.0f);
        paint_rect(painter, rect_inset(moved, -g), color_with_alpha(t.overlay_shadow.color, uint32_t(a * 255.0f)),
                   radius + g);
    }
}

void overlay_paint(Element* e, Painter* painter) {
    auto* o = static_cast<Overlay*>(e);
    // Must be noted before anything is painted, on the themed path too, or part of the popup would
    // miss the fade.
    o->command_start = painter->frame ? int64_t(painter->frame->prepared.commands.size()) : 0;
    const Theme& t = *painter->theme;
    if (t.surface_paint) {
        t.surface_paint(painter, o->popup_bounds, Surface_Kind::Popup);
        return;
    }
    if (o->animated) overlay_shadow_paint(painter, o->popup_bounds);
    const int64_t radius = theme_radius(t, Spacing_Size::LG);
    paint_rect(painter, o->popup_bounds, t.bg_ui, radius);
    paint_rect_outline(painter, o->popup_bounds, 1, t.border_ui, radius);
}

// Changes every command from start to the end of the list, so it has to run right after the
// overlay's children are painted. At progress 0.5 with a rise of 6, alpha halves and the content
// sits 3 pixels lower. Both changes build on existing values, so nested fades combine.
void overlay_fade_commands(Painter* painter, int64_t start, float progress, float rise) {
    if (!painter->frame) return;
    auto& commands = painter->frame->prepared.commands;
    for (size_t i = size_t(std::max<int64_t>(start, 0)); i < commands.size(); i++) {
        commands[i].alpha *= progress;
        commands[i].offset_y += (1 - progress) * rise;
    }
}

void popover_paint_post(Element* e, Painter* painter) {
    auto* o = static_cast<Overlay*>(e);
    float progress = o->progress;
    // The session's progress is preferred; the element's copy serves when no session is found.
    if (const Overlay_Session* s = overlay_session(o->ctx, o->id)) progress = s->progress;
    overlay_fade_commands(painter, o->command_start, progress, popover_rise);
}

// Children are tried from last to first, so a later one wins where they overlap. A point on bare
// popup surface returns the overlay itself, and one outside the box misses even a child that
// reaches beyond it.
Element* overlay_find_by_point(Element* e, int64_t x, int64_t y) {
    auto* o = static_cast<Overlay*>(e);
    if (!rect_contains(o->popup_bounds, x, y)) return nullptr;
    for (Element* c = o->children.tail; c; c = c->node.prev)
        if (Element* h = element_find_by_point(c, x, y)) return h;
    return o;
}

}  // namespace ui
