// ui/window_buttons.cpp: window buttons - the group's layout and hit test, the click that
// hands the kind to the host, and the buttons' fading backgrounds and glyphs.
#include "ui/window_buttons.h"

#include "ui/context.h"
#include "ui/paint.h"
#include "ui/panic.h"

namespace ui {

// Builds a row of three window buttons, places it at the right end of the group's bounds and
// passes clicks on to the host. The window chrome in the context is the shared state: it says
// whether the buttons are wanted and whether the window is maximized, and it receives each
// button's laid-out rectangle. Making the group comes first in a frame, then layout, which fills
// those rectangles; painting and inspection read the kind stored on each button. These tables and
// the rectangles are indexed by that kind, so their order must match the enum.
constexpr std::string_view window_button_keys[] = {"minimize", "maximize", "close"};
constexpr std::string_view window_button_names[] = {"Minimize", "Maximize", "Close"};
static_assert(std::size(window_button_keys) == window_button_kind_count);
static_assert(std::size(window_button_names) == window_button_kind_count);

// Each use of a kind as an index goes through here, so a bad value stops the program instead of
// reaching past an array.
static int kind_index(Window_Button_Kind kind) {
    const int i = int(kind);
    if (i < 0 || i >= window_button_kind_count) panic("window button kind %d is outside the table", i);
    return i;
}

static int64_t group_width(Element*) { return window_buttons_width; }
static int64_t group_height(Element* e) { return static_cast<Window_Buttons*>(e)->height; }

static void group_layout(Element* e) {
    auto* g = static_cast<Window_Buttons*>(e);
    const Rect b = g->bounds;
    // A group taller than its bounds is cut at their bottom edge.
    const int64_t bottom = std::min(b.b, b.t + g->height);
    // Bounds narrower than the three buttons (138 pixels) start the row at the left edge and let
    // it run over the right one: in bounds 0 to 100, Close lies at 92 to 138.
    int64_t x = std::max(b.l, b.r - window_buttons_width);
    for (Element* c = g->children.head; c; c = c->node.next) {
        const Rect r{x, x + window_button_width, b.t, bottom};
        element_layout(c, r);
        // The cast relies on window_buttons_make adding nothing but Window_Button children to the
        // group.
        g->ctx->window_chrome.bounds[kind_index(static_cast<Window_Button*>(c)->kind)] = r;
        x += window_button_width;
    }
}

// Only the buttons take the pointer, never the space around them.
static Element* group_find_by_point(Element* e, int64_t x, int64_t y) {
    for (Element* c = e->children.head; c; c = c->node.next)
        if (Element* hit = element_find_by_point(c, x, y)) return hit;
    return nullptr;
}

// Reports the click as handled even when the host has set no command.
static bool button_clicked(Element* e) {
    const Window_Chrome& chrome = e->ctx->window_chrome;
    if (chrome.command) chrome.command(chrome.user_data, static_cast<Window_Button*>(e)->kind);
    return true;
}

static void glyph_paint(Painter* painter, Window_Button_Kind kind, bool maximized, Rect b, Color color) {
    // The half pixel puts the one-pixel strokes on pixel centres: a button from 0 to 46 gives cx =
    // 23.5, and Minimize runs from 18.5 to 28.5.
    const float cx = float((b.l + b.r) / 2) + 0.5f, cy = float((b.t + b.b) / 2) + 0.5f;
    switch (kind) {
        case Window_Button_Kind::Minimize: paint_line(painter, color, {cx - 5, cy}, {cx + 5, cy}, 1); break;
        case Window_Button_Kind::Maximize:
            if (maximized) {
                const Float2 front[] = {{cx - 5, cy - 3}, {cx + 3, cy - 3}, {cx + 3, cy + 5}, {cx - 5, cy + 5}};
                // Left open: it starts on the front square's top edge and ends on its right edge,
                // so the part hidden behind the front is not drawn.
                const Float2 back[] = {{cx - 3, cy - 3}, {cx - 3, cy - 5}, {cx + 5, cy - 5}, {cx + 5, cy + 3}, {cx + 3, cy + 3}};
                paint_polyline(painter, front, color, true, 1);
                paint_polyline(painter, back, color, false, 1);
            } else {
                const Float2 square[] = {{cx - 5, cy - 5}, {cx + 5, cy - 5}, {cx + 5, cy + 5}, {cx - 5, cy + 5}};
                paint_polyline(painter, square, color, true, 1);
            }
            break;
        case Window_Button_Kind::Close:
            paint_line(painter, color, {cx - 5, cy - 5}, {cx + 5, cy + 5}, 1);
            paint_line(painter, color, {cx + 5, cy - 5}, {cx - 5, cy + 5}, 1);
            break;
    }
}

static void button_paint(Element* e, Painter* painter) {
    auto* w = static_cast<Window_Button*>(e);
    const Theme& t = *painter->theme;
    // Without a state the button paints as neither hovered nor pressed.
    const float h = w->state ? w->state->hover_t : 0.0f, p = w->state ? w->state->press_t : 0.0f;
    Color background, glyph = t.text_hi;
    if (w->kind == Window_Button_Kind::Close) {
        // The red fades in with the hover and turns 20 % more transparent while pressed.
        background = color_with_alpha(t.danger_solid, uint32_t(std::clamp(1 - 0.2f * p, 0.0f, 1.0f) * 255));
        // The glyph moves to the danger text colour at the same pace as the red appears behind it.
        glyph = color_blend(t.text_hi, t.danger_text, std::clamp(h, 0.0f, 1.0f));
    } else {
        background = color_blend(t.bg_hover, t.bg_active, std::clamp(p, 0.0f, 1.0f));
    }
    if (h > 0 && !rect_empty(w->bounds)) {
        // The hover scales the background's own alpha. For Close, half hovered and fully pressed,
        // 204 becomes about 102.
        const uint32_t alpha =
            uint32_t(std::clamp(h * float(color_alpha(background)) / 255.0f, 0.0f, 1.0f) * 255.0f);
        if (alpha != 0) paint_rect(painter, w->bounds, color_with_alpha(background, alpha));
    }
    // Drawn after the background so that it stays on top, and drawn even when there is no hover.
    glyph_paint(painter, w->kind, w->ctx->window_chrome.maximized, w->bounds, glyph);
}

static Inspect_Properties button_inspect(Element* e) {
    auto* w = static_cast<Window_Button*>(e);
    Inspect_Properties p;
    p.role = "button";
    p.name = w->kind == Window_Button_Kind::Maximize && w->ctx->window_chrome.maximized
                 ? "Restore"
                 : window_button_names[kind_index(w->kind)];
    p.activatable = true;
    return p;
}

static const Element_Type group_type{"Window_Buttons", false,
                                     Control_Receiver{.get_width = group_width,
                                                      .get_height = group_height,
                                                      .layout = group_layout,
                                                      .find_by_point = group_find_by_point},
                                     {}};

static const Element_Type button_type{"Window_Button", false,
                                      Control_Receiver{.paint = button_paint, .inspect = button_inspect},
                                      Input_Receiver{.mouse_down = input_accept_left, .clicked = button_clicked}};

Window_Buttons* window_buttons_make(Element* parent, int64_t height) {
    Context* ctx = parent->ctx;
    Window_Chrome& chrome = ctx->window_chrome;
    if (!chrome.buttons || chrome.buttons_in_top_bar) return nullptr;
    // The chrome holds one rectangle per kind, so a second group in the same frame would overwrite
    // the first one's.
    chrome.buttons_in_top_bar = true;
    auto* g = element_make_in_scope<Window_Buttons>(ctx, parent, "window-buttons", {}, group_type);
    g->height = height;
    for (int i = 0; i < window_button_kind_count; i++) {
        auto* b = element_make_in_scope<Window_Button>(ctx, g, window_button_keys[i], {}, button_type);
        b->kind = Window_Button_Kind(i);
    }
    return g;
}

}  // namespace ui
