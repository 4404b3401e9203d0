// ui/checkbox.cpp: checkboxes - toggling, measure, the box with its hover halo, check
// mark and focus ring, and the label.
#include "ui/checkbox.h"

#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

// Builds, measures, paints and toggles a checkbox whose state lives in the application's bool.
// checkbox_make ties the element to checkbox_type, whose receivers cast the Element back to
// Checkbox. A click or key flips the bool at once and emits Toggled; checkbox_make takes that
// event when it next runs for the same id, so the bool changes before the call reports it.
// Painting reads hover, press and focus progress from the element's state and uses resting values
// when there is none.
constexpr int64_t checkbox_min_height = 28;
constexpr int64_t halo_reach = 18;      // the glow's radius around the cell's centre
constexpr float halo_strength = 0.35f;  // alpha of the glow at full hover

static bool checkbox_toggle(Element* e) {
    auto* c = static_cast<Checkbox*>(e);
    // Without a bool, or with Disabled found in the chain, this returns before anything is flipped
    // or emitted.
    if (!c->checked || element_flag_in_chain(c, Element_Flag::Disabled)) return false;
    *c->checked = !*c->checked;
    Frame_Event ev;
    ev.id = c->id;
    ev.kind = Frame_Event_Kind::Toggled;
    ev.value = *c->checked;
    context_emit(c->ctx, ev);
    return true;
}

// Space and Enter pass on the result of checkbox_toggle, so on a disabled box they return false
// just as other keys do.
static bool checkbox_key(Element* e, Key key) {
    if (key != Key::Space && key != Key::Enter) return false;
    return checkbox_toggle(e);
}

static int64_t checkbox_width(Element* e) {
    auto* c = static_cast<Checkbox*>(e);
    if (c->label.empty()) return check_cell;
    return check_cell + theme_gap(c->ctx->theme, Spacing_Size::SM) +
           text_size_styled(c->ctx, Text_Style::Body, c->label).width;
}

static int64_t checkbox_height(Element* e) {
    auto* c = static_cast<Checkbox*>(e);
    const int64_t label = text_size_styled(c->ctx, Text_Style::Body, c->label).line_height;
    const int64_t button = text_size_styled(c->ctx, Text_Style::Body, "Ag", true).line_height +
                           2 * theme_padding(c->ctx->theme, Spacing_Size::SM);
    // The largest of the three wins, so an empty label still leaves a row at least 28 high for
    // checkbox_paint to centre the box in.
    return std::max({label, button, checkbox_min_height});
}

void check_halo_paint(Painter* painter, Rect cell, Color color, float hover) {
    // The negated test also returns for a NaN hover, which must not reach the integer cast below.
    if (!(hover > 0)) return;
    // Full hover gives 0.35 x 255 = 89.25, so alpha 89; a hover of 0.01 gives 0.89, which
    // truncates to 0 and paints nothing.
    const uint32_t alpha = uint32_t(std::clamp(hover * halo_strength, 0.0f, 1.0f) * 255.0f);
    if (alpha == 0) return;
    const float cx = float(cell.l + check_cell / 2), cy = float(cell.t + check_cell / 2);
    const Rect square = rect_xywh(cell.l + check_cell / 2 - halo_reach, cell.t + check_cell / 2 - halo_reach,
                                  2 * halo_reach, 2 * halo_reach);
    // Both stops share their RGB and differ in alpha alone, so the glow runs out at halo_reach.
    // Plus adds it to what is already there, which lets it come after the box's fill.
    paint_radial_gradient(painter, square, {cx, cy}, float(halo_reach), color_with_alpha(color, alpha),
                          color_with_alpha(color, 0), renderer::Comp_Op::Plus);
}

static void checkbox_paint(Element* e, Painter* painter) {
    auto* c = static_cast<Checkbox*>(e);
    const Theme& t = *painter->theme;
    const float h = c->state ? std::clamp(c->state->hover_t, 0.0f, 1.0f) : 0.0f;
    // Halved, so a full press takes the fill only half way to bg_active.
    const float p = c->state ? std::clamp(c->state->press_t * 0.5f, 0.0f, 1.0f) : 0.0f;
    const bool on = c->checked && *c->checked;
    const bool disabled = element_flag_in_chain(c, Element_Flag::Disabled);
    const Rect r = c->bounds;
    const Rect cell = rect_xywh(r.l, r.t + (rect_height(r) - check_cell) / 2, check_cell, check_cell);

    // The box
    const Color hover = on ? t.accent_hover : t.border_hover;
    Color fill = color_blend(on ? t.accent_solid : t.bg_ui, t.bg_active, p);
    Color border = color_blend(on ? t.accent_solid : t.border_ui, hover, h);
    // Replaces both blends, so hover and press leave no trace on a disabled box.
    if (disabled) {
        fill = t.bg_subtle;
        border = t.border_subtle;
    }
    const int64_t radius = theme_radius(t, Spacing_Size::SM);
    paint_rect(painter, cell, fill, radius);
    paint_rect_outline(painter, cell, 1, border, radius);
    if (!disabled) check_halo_paint(painter, cell, hover, h);

    if (on) {
        const float x = float(cell.l), y = float(cell.t);
        const Float2 mark[] = {{x + 4.5f, y + 9.5f}, {x + 8.0f, y + 13.0f}, {x + 13.5f, y + 5.0f}};
        paint_polyline(painter, mark, disabled ? t.text_low : t.accent_text, false, 1.8f);
    }
    // focused_id is 0 when nothing has the focus, so without the id test an element with id 0
    // would draw a ring.
    if (c->id && c->ctx->focused_id == c->id) {
        const float focus = c->state ? std::clamp(c->state->focus_t, 0.75f, 1.0f) : 0.75f;
        // The ring lies 2 pixels outside the cell, and its radius grows by the same 2 to follow
        // the box's corners.
        paint_rect_outline(painter, rect_inset(cell, -2), 2, color_with_alpha(t.focus_ring, uint32_t(focus * 255.0f)),
                           radius + 2);
    }
    if (!c->label.empty())
        paint_text_styled(painter, c->ctx, Text_Style::Body, c->label,
                          cell.r + theme_gap(t, Spacing_Size::SM), r.t + rect_height(r) / 2,
                          disabled ? t.text_low : t.text_hi);
}

static Inspect_Properties checkbox_inspect(Element* e) {
    auto* c = static_cast<Checkbox*>(e);
    Inspect_Properties p;
    p.role = "checkbox";
    p.name = c->label;
    p.checked = c->checked && *c->checked;
    p.has_checked = true;
    p.activatable = true;
    return p;
}

static const Element_Type checkbox_type{
    "Checkbox", true,
    Control_Receiver{.get_width = checkbox_width,
                     .get_height = checkbox_height,
                     .paint = checkbox_paint,
                     .get_cursor = cursor_hand,
                     .inspect = checkbox_inspect},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = checkbox_toggle, .key_down = checkbox_key}};

bool checkbox_make(Element* parent, std::string_view key, std::string_view label, bool* checked) {
    auto* c = element_make_in_scope<Checkbox>(parent->ctx, parent, key, {Element_Flag::Tab_Stop}, checkbox_type);
    c->label = label;
    c->checked = checked;
    return context_event_take(c->ctx, c->id, Frame_Event_Kind::Toggled) != nullptr;
}

}  // namespace ui
