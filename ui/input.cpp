// ui/input.cpp: the end of a frame's build and the pointer side of the input dispatch:
// hover, press, release with clicks and double clicks, drags, the wheel latch, window
// focus loss, and the list of tab stops.
#include "ui/input.h"

#include <cstdlib>

#include "ui/input_internal.h"
#include "ui/motion.h"
#include "ui/overlay.h"

namespace ui {

static double now_seconds(const Context* ctx) { return double(context_now_ns(ctx)) / 1e9; }

static bool moved_past_threshold(const Context* ctx, Point p) {
    return std::llabs(p.x - ctx->press_origin.x) >= drag_threshold ||
           std::llabs(p.y - ctx->press_origin.y) >= drag_threshold;
}

static Element* hit(Context* ctx, Point p) { return element_find_by_point(ctx->root, p.x, p.y); }

static void pointer_move(Context* ctx, const Input_Event& ev) {
    const Point p = ev.position;
    ctx->mouse = p;
    ctx->mouse_inside = true;
    if (Element* a = context_element(ctx, ctx->active_id)) {
        if (moved_past_threshold(ctx, p)) ctx->press_dragged = true;
        ctx->hovered_id = a->id;  // the pressed element stays hovered wherever the pointer goes
        if (a->input.mouse_moved && overlay_top_layer_contains(ctx, a)) a->input.mouse_moved(a, p.x, p.y);
        return;
    }
    Element* h = hit(ctx, p);
    if (h && overlay_top_layer_contains(ctx, h)) {
        ctx->hovered_id = h->id;
        bubble(h, [&](Element* e) { return e->input.mouse_moved && e->input.mouse_moved(e, p.x, p.y); });
    } else {
        ctx->hovered_id = 0;
    }
}

static void pointer_down(Context* ctx, const Input_Event& ev) {
    const Point p = ev.position;
    // The pointer's place; a press ends keyboard focus travel and the wheel's latch
    ctx->mouse = p;
    ctx->focus_from_keyboard = false;
    ctx->wheel_latch_id = 0;
    Element* h = hit(ctx, p);
    // A press outside the top layer
    if (!ctx->overlays.empty()) {
        Overlay* top = overlay_top(ctx);
        if (top && !(h && element_within(h, top))) {
            const Overlay_Layer layer = ctx->overlays.back();
            if (layer.dismiss_outside) {
                overlay_dismiss(ctx, top->id);
                ctx->active_id = 0;
                return;
            }
            if (layer.modal) {
                ctx->active_id = 0;
                return;
            }
        }
    }
    // A press that reaches an element
    if (h && overlay_top_layer_contains(ctx, h)) {
        ctx->hovered_id = h->id;
        ctx->press_count += 1;
        ctx->press_target_id = h->id;
        ctx->focused_id = 0;
        for (Element* e = h; e; e = e->parent) {
            if (e->id && e->flags.has(Element_Flag::Tab_Stop)) {
                ctx->focused_id = e->id;
                break;
            }
        }
        ctx->active_id = 0;
        ctx->press_dragged = false;
        Element* accepted = bubble(h, [&](Element* e) { return e->input.mouse_down && e->input.mouse_down(e, ev.button); });
        if (accepted) {
            ctx->active_id = accepted->id;
            ctx->press_button = ev.button;
            ctx->press_origin = p;
            // Clicks are counted on the monotonic clock, so that two presses a second apart
            // never make a double click however few frames ran between them.
            const double now = now_seconds(ctx);
            const bool series = accepted->id == ctx->last_click_id && now - ctx->last_click_time < double_click_seconds;
            ctx->click_count = series ? ctx->click_count + 1 : 1;
            ctx->last_click_id = accepted->id;
            ctx->last_click_time = now;
        }
        return;
    }
    // Nothing hit, or blocked by a modal layer
    ctx->hovered_id = 0;
    ctx->active_id = 0;
    ctx->press_count += 1;
    ctx->press_target_id = 0;
    ctx->focused_id = 0;
    ctx->press_dragged = false;
}

static void pointer_up(Context* ctx, const Input_Event& ev) {
    const Point p = ev.position;
    // The pointer's place
    ctx->mouse = p;
    Element* a = context_element(ctx, ctx->active_id);
    Element* h = hit(ctx, p);
    const bool h_open = h && overlay_top_layer_contains(ctx, h);
    ctx->hovered_id = h_open ? h->id : 0;
    // No element holds the press
    if (!a) {
        if (h_open) bubble(h, [&](Element* e) { return e->input.mouse_up && e->input.mouse_up(e, ev.button); });
        return;
    }
    // The release of the active element; nothing behind a modal layer hears it
    const bool a_open = overlay_top_layer_contains(ctx, a);
    if (moved_past_threshold(ctx, p)) ctx->press_dragged = true;
    if (a_open) {
        if (ctx->press_dragged && a->input.mouse_moved) a->input.mouse_moved(a, p.x, p.y);
        if (a->input.mouse_up) a->input.mouse_up(a, ev.button);
        if (h && ev.button == ctx->press_button && element_within(h, a)) {
            if (ctx->click_count >= 2 && !ctx->press_dragged && a->input.double_clicked)
                a->input.double_clicked(a);
            else if (a->input.clicked)
                a->input.clicked(a);
        }
    }
    if (ctx->press_dragged) ctx->last_click_id = 0;  // a drag breaks a click series
    ctx->active_id = 0;
}

static void wheel(Context* ctx, const Input_Event& ev) {
    const uint64_t now = context_now_ns(ctx);
    const uint64_t latch_ns = uint64_t(wheel_latch_seconds * 1e9);
    // The gesture stays with the element that took its first step
    if (ctx->wheel_latch_id != 0 && now - ctx->wheel_latch_tick < latch_ns) {
        Element* l = context_element(ctx, ctx->wheel_latch_id);
        if (l && l->input.mouse_wheel && overlay_top_layer_contains(ctx, l)) {
            l->input.mouse_wheel(l, ev.delta_x, ev.delta_y);
            ctx->wheel_latch_tick = now;
            return;
        }
    }
    // The wheel goes to the innermost element under the pointer that takes it
    ctx->wheel_latch_id = 0;
    Element* h = hit(ctx, ev.position);
    if (!h || !overlay_top_layer_contains(ctx, h)) return;
    Element* taker = bubble(h, [&](Element* e) {
        return e->input.mouse_wheel && e->input.mouse_wheel(e, ev.delta_x, ev.delta_y);
    });
    if (taker) {
        ctx->wheel_latch_id = taker->id;
        ctx->wheel_latch_tick = now;
    }
}

static void dispatch(Context* ctx, const Input_Event& ev) {
    ctx->current_modifiers = ev.modifiers;
    switch (ev.kind) {
        case Input_Event_Kind::Pointer_Move: pointer_move(ctx, ev); break;
        case Input_Event_Kind::Pointer_Down: pointer_down(ctx, ev); break;
        case Input_Event_Kind::Pointer_Up: pointer_up(ctx, ev); break;
        case Input_Event_Kind::Wheel: wheel(ctx, ev); break;
        case Input_Event_Kind::Key_Down: dispatch_key_down(ctx, ev); break;
        case Input_Event_Kind::Text_Input: dispatch_text_input(ctx, ev); break;
        case Input_Event_Kind::Composition: dispatch_composition(ctx, ev); break;
        case Input_Event_Kind::Pointer_Leave:
            ctx->mouse_inside = false;
            ctx->hovered_id = 0;
            break;
        case Input_Event_Kind::Focus_Lost:
            ctx->mouse_inside = false;
            ctx->focused_id = 0;
            ctx->hovered_id = 0;
            ctx->active_id = 0;
            break;
        case Input_Event_Kind::Key_Up:
        case Input_Event_Kind::Focus_Gained:
        case Input_Event_Kind::Modifiers_Changed: break;
    }
}

void context_end_build(Context* ctx) {
    // Overlays to the front, then layout
    ctx->building = false;
    overlay_raise_layers(ctx);
    element_layout(ctx->root, ctx->viewport);
    // The build that just ran has read the frame events
    ctx->events.clear();
    // Input
    for (const Input_Event& ev : ctx->input) dispatch(ctx, ev);
    // Hover under a resting pointer over a tree that moved
    if (ctx->mouse_inside && ctx->active_id == 0) {
        Element* h = hit(ctx, ctx->mouse);
        const uint64_t hovered = h && overlay_top_layer_contains(ctx, h) ? h->id : 0;
        if (hovered != ctx->hovered_id) {
            ctx->hovered_id = hovered;
            ctx->frame_requested = true;
        }
    }
    // Text sessions without the keyboard keep no pre-edit and no selection; the focused
    // field's caret and scroll follow its input
    text_fields_end_input(ctx);
    // Animations advance; every element keeps the bounds it was laid out at
    frame_animate(ctx);
    ctx->id_table.for_each([](uint64_t, Element*& e) {
        if (e && e->state) e->state->committed_bounds = e->bounds;
    });
    // The frame's statistics
    ctx->debug.last.ui_ms = float(double(context_now_ns(ctx) - ctx->debug.frame_started) / 1e6);
    ctx->debug.last.retained_states = int64_t(ctx->states.size());
}

static void tab_stops_below(Element* e, std::vector<uint64_t>* out) {
    if (e->flags.has(Element_Flag::Hidden) || e->flags.has(Element_Flag::Disabled)) return;
    if (e->id && e->flags.has(Element_Flag::Tab_Stop)) out->push_back(e->id);
    for (Element* c = e->children.head; c; c = c->node.next) tab_stops_below(c, out);
}

void collect_tab_stops(Element* e, std::vector<uint64_t>* out) {
    if (!e || e->flags.has(Element_Flag::Hidden) || element_flag_in_chain(e, Element_Flag::Disabled)) return;
    tab_stops_below(e, out);
}

}  // namespace ui
