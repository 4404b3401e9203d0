// ui/button.cpp: push buttons - measure, the variant colours with hover and press, the
// gradient fill, focus ring and label.
#include "ui/button.h"

#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

// Measures and paints push buttons from the theme. Width follows the label but height does not, so
// buttons of one theme are equally tall. Painting starts from the variant's colours, blends in
// hover and press, lets the disabled look override the result, then draws fill, outline, focus
// ring and label, each over the one before.
constexpr int64_t button_min_height = 28;

static int64_t button_width(Element* e) {
    auto* b = static_cast<Button*>(e);
    return text_size_styled(b->ctx, Text_Style::Body, b->label, true).width +
           2 * theme_padding(b->ctx->theme, Spacing_Size::LG);
}

int64_t button_height_of(Context* ctx) {
    // A fixed sample stands in for the label, so the height is known before a button exists. A
    // line of 20 with padding 6 gives 32; a line of 14 with padding 4 gives 22, raised to 28.
    const int64_t line = text_size_styled(ctx, Text_Style::Body, "Ag", true).line_height;
    return std::max(line + 2 * theme_padding(ctx->theme, Spacing_Size::SM), button_min_height);
}

static int64_t button_height(Element* e) { return button_height_of(e->ctx); }

struct Button_Colors {
    Color fill, top, hover_fill, border, hover_border, text;
};

static Button_Colors variant_colors(const Theme& t, Button_Variant v) {
    switch (v) {
        case Button_Variant::Primary:
            // The border colours run opposite to the fill: the outline rests on the hover colour
            // and moves to the solid one as the fill turns to hover, so the two stay apart at both
            // ends.
            return {t.accent_solid, color_blend(t.accent_solid, t.accent_hover, 0.55f), t.accent_hover,
                    t.accent_hover, t.accent_solid, t.accent_text};
        case Button_Variant::Ghost:
            return {t.bg_app, t.bg_app, t.bg_hover, t.border_ui, t.border_hover, t.text_low};
        case Button_Variant::Danger:
            return {t.danger_solid, color_blend(t.danger_solid, t.danger_hover, 0.55f), t.danger_hover,
                    t.danger_hover, t.danger_solid, t.danger_text};
        default: return {t.bg_ui, t.bg_ui, t.bg_hover, t.border_ui, t.border_hover, t.text_hi};
    }
}

static void button_paint(Element* e, Painter* painter) {
    auto* b = static_cast<Button*>(e);
    const Theme& t = *painter->theme;
    const Button_Colors c = variant_colors(t, b->variant);
    // A button without interaction state paints at rest, with both amounts 0.
    const float h = b->state ? std::clamp(b->state->hover_t, 0.0f, 1.0f) : 0.0f;
    const float p = b->state ? std::clamp(b->state->press_t, 0.0f, 1.0f) : 0.0f;
    // Press is blended over the hover result. At full hover both ends equal hover_fill and the
    // gradient goes flat; at full press both are bg_active, whatever the hover amount.
    Color bottom = color_blend(color_blend(c.fill, c.hover_fill, h), t.bg_active, p);
    Color top = color_blend(color_blend(c.top, c.hover_fill, h), t.bg_active, p);
    Color border = color_blend(c.border, c.hover_border, h);
    Color text = c.text;
    const bool disabled = element_flag_in_chain(b, Element_Flag::Disabled);
    // Comes after the blends so that no hover or press shows, and makes both ends equal, which
    // selects the plain fill below.
    if (disabled) {
        bottom = top = t.bg_subtle;
        border = t.border_subtle;
        text = t.text_low;
    }
    const Rect r = b->bounds;
    const int64_t radius = theme_radius(t, Spacing_Size::MD);
    // Default and Ghost have equal ends, so they take the plain fill.
    if (!disabled && top != bottom && !rect_empty(r) && (color_alpha(top) || color_alpha(bottom))) {
        paint_linear_gradient(painter, r, true, top, bottom, radius);
    } else {
        paint_rect(painter, r, bottom, radius);
    }
    paint_rect_outline(painter, r, 1, border, radius);
    // The id is tested first, or a button with id 0 would match a focused id of 0. The ring's
    // radius shrinks with its inset, from 6 to 4 for example, to follow the outer corners.
    if (b->id && b->ctx->focused_id == b->id) {
        const Rect ring = rect_inset(r, 2);
        if (!rect_empty(ring)) paint_rect_outline(painter, ring, 2, t.focus_ring, std::max<int64_t>(radius - 2, 0));
    }
    if (!b->label.empty() && color_alpha(text) != 0) {
        const Text_Extent size = text_size_styled(b->ctx, Text_Style::Body, b->label, true);
        paint_text_styled_top(painter, Text_Style::Body, b->label, r.l + (rect_width(r) - size.width) / 2,
                              r.t + (rect_height(r) - size.line_height) / 2, text, true);
    }
}

static Inspect_Properties button_inspect(Element* e) {
    Inspect_Properties p;
    p.role = "button";
    p.name = static_cast<Button*>(e)->label;
    p.activatable = true;
    return p;
}

static const Element_Type button_type{
    "Button", true,
    Control_Receiver{.get_width = button_width,
                     .get_height = button_height,
                     .paint = button_paint,
                     .get_cursor = cursor_hand,
                     .inspect = button_inspect},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = input_emit_activated, .key_down = input_activate_keys}};

Button* button_make(Element* parent, std::string_view key, std::string_view label, Button_Variant variant) {
    auto* b = element_make_in_scope<Button>(parent->ctx, parent, key, {Element_Flag::Tab_Stop}, button_type);
    b->label = label;
    b->variant = variant;
    return b;
}

}  // namespace ui
