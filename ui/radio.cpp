// ui/radio.cpp: radio groups and their options - measure, the circle with its dot, halo
// and focus ring, and the label.
#include "ui/radio.h"

#include "ui/checkbox.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "ui/panic.h"

namespace ui {

// Builds a set of exclusive options over one integer that the caller owns. The group borrows the
// panel's measuring and layout, is the Tab stop, and hands its keys to the shared choice-group
// code. An option draws its circle and label, and a click, Space or Enter on it ends in the same
// choose function. The group has to exist before its options, since each takes the value pointer
// from it and is then added to it.
static bool radio_group_key(Element* e, Key key) {
    return choice_group_key(static_cast<Radio_Group*>(e), key, true, false);
}

static Inspect_Properties radio_group_inspect(Element*) {
    Inspect_Properties p;
    p.role = "radiogroup";
    return p;
}

static const Element_Type radio_group_type{"Radio_Group", false,
                                           Control_Receiver{.get_width = panel_width,
                                                            .get_height = panel_height,
                                                            .get_height_for_width = panel_height_for_width,
                                                            .layout = panel_layout,
                                                            .paint_post = choice_group_paint_post,
                                                            .inspect = radio_group_inspect},
                                           Input_Receiver{.key_down = radio_group_key}};

// Keeps the pointer rather than the number, so the integer must stay alive for as long as the
// group and its options are in use.
Radio_Group* radio_group_make(Element* parent, int64_t* value) {
    if (!value) panic("radio group requires an app-owned value");
    auto* g = element_make_in_scope<Radio_Group>(parent->ctx, parent, "choice", {Element_Flag::Tab_Stop},
                                                 radio_group_type);
    // These three fields steer the panel receivers listed in the group's type, which place the
    // options.
    g->horizontal = true;
    g->gap = Spacing_Size::SM;
    g->padding = Spacing_Size::None;
    g->value = value;
    frame_array_reserve(g->ctx, &g->options, 4);
    return g;
}

// Returns true even when the option was already the chosen one, so the click or key counts as
// handled either way.
static bool radio_choose(Element* e) {
    auto* r = static_cast<Radio*>(e);
    choice_choose(r->group, r, false);
    return true;
}

static bool radio_key(Element* e, Key key) {
    if (key != Key::Space && key != Key::Enter) return false;
    return radio_choose(e);
}

// The gap is counted for an empty label too, although painting then shows the circle alone.
static int64_t radio_width(Element* e) {
    auto* r = static_cast<Radio*>(e);
    return check_cell + theme_gap(r->ctx->theme, Spacing_Size::SM) +
           text_size_styled(r->ctx, Text_Style::Body, r->label).width;
}

// The taller of the text line and the circle's cell; radio_paint centres each of the two in the
// resulting bounds.
static int64_t radio_height(Element* e) {
    return std::max(text_size_styled(e->ctx, Text_Style::Body, static_cast<Radio*>(e)->label).line_height,
                    check_cell);
}

static void radio_paint(Element* e, Painter* painter) {
    auto* r = static_cast<Radio*>(e);
    const Theme& t = *painter->theme;
    const Rect b = r->bounds;
    const Rect cell = rect_xywh(b.l, b.t + (rect_height(b) - check_cell) / 2, check_cell, check_cell);
    const bool selected = choice_option_selected(r);
    // A corner radius of half the side turns the square cell into a circle.
    paint_rect(painter, cell, t.bg_ui, check_cell / 2);
    paint_rect_outline(painter, cell, 1, selected ? t.accent_solid : t.border_ui, check_cell / 2);
    if (selected) {
        // The dot is the cell less 5 pixels on every side, while its radius is fixed at 4, so a
        // change of check_cell needs both numbers adjusted.
        paint_rect(painter, rect_inset(cell, 5), t.accent_solid, 4);
        if (r->state) check_halo_paint(painter, cell, t.accent_solid, r->state->hover_t);
    }
    // The negative inset moves the ring 2 pixels outside the cell, and the radius grows by the
    // same 2 to keep it concentric with the circle.
    if (choice_option_shows_focus(r, r->group))
        paint_rect_outline(painter, rect_inset(cell, -2), 2, t.focus_ring, check_cell / 2 + 2);
    if (!r->label.empty()) {
        const int64_t line = text_size_styled(r->ctx, Text_Style::Body, r->label).line_height;
        paint_text_styled_top(painter, Text_Style::Body, r->label, cell.r + theme_gap(t, Spacing_Size::SM),
                              b.t + (rect_height(b) - line) / 2, t.text_hi);
    }
}

static Inspect_Properties radio_inspect(Element* e) {
    auto* r = static_cast<Radio*>(e);
    Inspect_Properties p;
    p.role = "radio";
    p.name = r->label;
    p.selected = choice_option_selected(r);
    p.has_selected = true;
    p.activatable = true;
    return p;
}

static const Element_Type radio_type{
    "Radio", true,
    Control_Receiver{.get_width = radio_width,
                     .get_height = radio_height,
                     .paint = radio_paint,
                     .get_cursor = cursor_hand,
                     .inspect = radio_inspect},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = radio_choose, .key_down = radio_key}};

bool radio_group_option_make(Radio_Group* group, std::string_view key, std::string_view label, int64_t option) {
    auto* r = element_make_in_scope<Radio>(group->ctx, group, element_unique_key(group, key), {}, radio_type);
    r->label = label;
    r->value = group->value;
    // The number must be set before choice_group_add runs, because that call is given the message
    // for a repeated one.
    r->option = option;
    r->group = group;
    choice_group_add(group, r, "duplicate radio group option");
    return context_event_take(r->ctx, r->id, Frame_Event_Kind::Value_Changed) != nullptr;
}

}  // namespace ui
