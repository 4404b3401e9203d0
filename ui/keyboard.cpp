// ui/keyboard.cpp: the keyboard side of the input dispatch - the routing order of a key
// press (text field, element shortcuts, context shortcuts, zoom keys, Escape, context-menu
// keys, Tab, the focused element), typed text and input-method pre-edit.
#include <cmath>

#include "ui/input_internal.h"
#include "ui/overlay.h"
#include "ui/scroll.h"

namespace ui {

static void mark_handled(Context* ctx) {
    ctx->shortcut_handled = true;
    ctx->suppress_text_input = true;
}

// Runs the first matching binding whose action answers true.
static bool run_bindings(Context* ctx, Element* e, const Shortcut_Binding* items, size_t count, Key key,
                         Modifiers modifiers) {
    for (size_t i = 0; i < count; i++) {
        const Shortcut_Binding& b = items[i];
        if (b.action && chord_matches(b.chord, key, modifiers) && b.action(ctx, e, b.user_data)) return true;
    }
    return false;
}

// Step 2: the text field, element shortcuts from the focused element out to the top
// layer, then the context's shortcuts.
static bool run_commands(Context* ctx, Key key, Modifiers m) {
    Element* limit = overlay_top(ctx);
    if (!limit) limit = ctx->root;
    Element* focused = context_element(ctx, ctx->focused_id);
    Element* start = limit;
    if (focused && element_within(focused, limit)) {
        bool blocked = false;
        for (Element* e = focused;; e = e->parent) {
            if (e->flags.has(Element_Flag::Disabled) || e->flags.has(Element_Flag::Hidden)) blocked = true;
            if (e == limit) break;
        }
        if (!blocked) start = focused;
    }
    // The focused text field sees plain keys first; Shift alone goes to shortcuts first.
    if (start == focused && focused && focused->control.get_text_input_target &&
        !(m == Modifiers{Modifier::Shift})) {
        bool active = false;
        Rect rect;
        focused->control.get_text_input_target(focused, &active, &rect);
        if (active && focused->input.key_down && focused->input.key_down(focused, key)) return true;
    }
    for (Element* e = start; e; e = e->parent) {
        if (!e->flags.has(Element_Flag::Hidden) && !element_flag_in_chain(e, Element_Flag::Disabled) &&
            run_bindings(ctx, e, e->shortcuts.items, size_t(e->shortcuts.count), key, m))
            return true;
        if (e == limit) break;
    }
    return run_bindings(ctx, nullptr, ctx->shortcuts.data(), ctx->shortcuts.size(), key, m);
}

// Step 3: Control with 0, - and = (and their keypad forms) set, lower and raise the zoom on
// a grid of 0.1 within 0.7 .. 2.0. Returns false for other keys.
static bool zoom_key(Context* ctx, Key key, Modifiers m) {
    if (!ctx->zoom_keys || !m.has(Modifier::Control) || m.has(Modifier::Alt)) return false;
    const float z = context_zoom(ctx);
    float next;
    switch (key) {
        case Key::Zero:
        case Key::Keypad_0: next = 1.0f; break;
        case Key::Minus:
        case Key::Keypad_Subtract: next = zoom_step(z, -1); break;
        case Key::Equal:
        case Key::Keypad_Add: next = zoom_step(z, 1); break;
        default: return false;
    }
    if (next != z) {
        ctx->zoom = next;
        ctx->zoom_changed = true;
        ctx->zoom_pending = true;
    }
    return true;
}

static int64_t index_of(const std::vector<uint64_t>& ids, uint64_t id) {
    for (size_t i = 0; i < ids.size(); i++)
        if (ids[i] == id) return int64_t(i);
    return -1;
}

static void focus_set(Context* ctx, uint64_t id) {
    ctx->focused_id = id;
    if (Element* e = context_element(ctx, id)) focus_bring_into_view(e);
}

// Step 5: Up, Down, Home and End move the focus among the rows of an open context menu.
static bool context_menu_focus_key(Context* ctx, Key key) {
    if (key != Key::Up && key != Key::Down && key != Key::Home && key != Key::End) return false;
    Overlay* top = overlay_top(ctx);
    if (!top || !top->context_menu) return false;
    std::vector<uint64_t>& stops = ctx->tab_scratch;
    stops.clear();
    collect_tab_stops(top, &stops);
    if (stops.empty()) return false;
    const int64_t n = int64_t(stops.size());
    const int64_t i = index_of(stops, ctx->focused_id);
    int64_t next = 0;
    switch (key) {
        case Key::Up: next = i < 0 ? n - 1 : (i + n - 1) % n; break;
        case Key::Down: next = i < 0 ? 0 : (i + 1) % n; break;
        case Key::Home: next = 0; break;
        default: next = n - 1; break;
    }
    focus_set(ctx, stops[size_t(next)]);
    return true;
}

// Step 6: Tab and Shift+Tab cycle through the tab stops of the modal top layer, or of the
// whole window.
static void focus_step(Context* ctx, Modifiers m) {
    Element* scope = ctx->root;
    if (!ctx->overlays.empty() && ctx->overlays.back().modal)
        if (Overlay* top = overlay_top(ctx)) scope = top;
    std::vector<uint64_t>& stops = ctx->tab_scratch;
    stops.clear();
    collect_tab_stops(scope, &stops);
    if (stops.empty()) return;
    const int64_t n = int64_t(stops.size());
    const int64_t d = m.has(Modifier::Shift) ? -1 : 1;
    const int64_t i = index_of(stops, ctx->focused_id);
    const int64_t next = i >= 0 ? ((i + d) % n + n) % n : (d < 0 ? n - 1 : 0);
    const uint64_t previous = ctx->focused_id;
    focus_set(ctx, stops[size_t(next)]);
    // A select whose list was open closes when Tab leaves it.
    if (ctx->focused_id != previous && ctx->select_sessions.contains(previous))
        if (Element* e = context_element(ctx, previous))
            if (e->state) e->state->checked = false;
}

void dispatch_key_down(Context* ctx, const Input_Event& ev) {
    const Key key = ev.key;
    const Modifiers m = ev.modifiers;
    // A key press ends text suppression and shows focus as keyboard focus.
    ctx->suppress_text_input = false;
    ctx->focus_from_keyboard = true;
    // Commands; a held key never repeats a shortcut
    if (!ev.repeat && key != Key::Unknown && run_commands(ctx, key, m)) {
        mark_handled(ctx);
        return;
    }
    // Zoom keys, repeats included
    if (zoom_key(ctx, key, m)) {
        mark_handled(ctx);
        return;
    }
    if (key == Key::Escape) {
        // Escape closes the top layer when it may; otherwise it goes to the focused element.
        if (!ctx->overlays.empty() && ctx->overlays.back().dismiss_escape) {
            overlay_dismiss(ctx, ctx->overlays.back().id);
            return;
        }
    } else {
        // Focus movement: the open context menu first, then Tab and the arrows.
        if (context_menu_focus_key(ctx, key)) return;
        if (key == Key::Tab) {
            focus_step(ctx, m);
            return;
        }
    }
    // The focused element and its parents, unless it lies behind a modal layer
    Element* focused = context_element(ctx, ctx->focused_id);
    if (focused && overlay_top_layer_contains(ctx, focused))
        bubble(focused, [&](Element* e) { return e->input.key_down && e->input.key_down(e, key); });
}

void dispatch_text_input(Context* ctx, const Input_Event& ev) {
    if (ctx->suppress_text_input) {
        ctx->suppress_text_input = false;
        return;
    }
    Element* focused = context_element(ctx, ctx->focused_id);
    if (focused && focused->input.text_input && overlay_top_layer_contains(ctx, focused))
        focused->input.text_input(focused, ev.text);
}

void dispatch_composition(Context* ctx, const Input_Event& ev) {
    Element* focused = context_element(ctx, ctx->focused_id);
    if (focused && focused->input.composition && overlay_top_layer_contains(ctx, focused))
        focused->input.composition(focused, ev.text, ev.start, ev.length);
}

void focus_bring_into_view(Element* e) {
    Rect rect = e->bounds;
    for (Element* p = e->parent; p; p = p->parent) {
        if (p->struct_name != "Scroll_View") continue;
        auto* view = static_cast<Scroll_View*>(p);
        scroll_into_view(view, rect, 0);
        // Follow the rect to where this view will show it, for the views outside it.
        const Point shift = scroll_pending_shift(view);
        rect = {rect.l + shift.x, rect.r + shift.x, rect.t + shift.y, rect.b + shift.y};
    }
}

}  // namespace ui
