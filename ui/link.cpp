// ui/link.cpp: links - measure, the pressed colour, the hover and focus underline.
#include "ui/link.h"

#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

// Measures and paints a text link in the Body style and tells the building code when it was
// activated. Input runs through the shared handlers named in link_type, which work on the element
// between builds. The result comes back through the context's events: link_make looks for an
// Activated event under the id of the element it has just made.
static int64_t link_width(Element* e) {
    return text_size_styled(e->ctx, Text_Style::Body, static_cast<Link*>(e)->label).width;
}

static int64_t link_height(Element* e) {
    return text_size_styled(e->ctx, Text_Style::Body, static_cast<Link*>(e)->label).line_height;
}

static void link_paint(Element* e, Painter* painter) {
    auto* l = static_cast<Link*>(e);
    const Theme& t = *painter->theme;
    Context* ctx = l->ctx;
    // The test for a nonzero id keeps a link without one from matching a context id that is zero
    // as well.
    const Color color = l->id && ctx->active_id == l->id ? t.accent_hover : t.accent_solid;
    paint_text_styled_top(painter, Text_Style::Body, l->label, l->bounds.l, l->bounds.t, color);
    // The underline: 1 pixel in the link colour under the pointer, 2 in the focus colour
    // with the keyboard focus.
    const bool focused = l->id && ctx->focused_id == l->id;
    const bool hovered = l->id && ctx->hovered_id == l->id;
    if (!focused && !hovered) return;
    // Focus wins over hover when both hold, in thickness and in colour.
    const int64_t thickness = focused ? 2 : 1;
    const int64_t width = text_size_styled(ctx, Text_Style::Body, l->label).width;
    // The line lies inside the bottom edge: with b at 40 and thickness 2 it starts at 38. It takes
    // the text's width, so a link stretched by its parent is underlined only beneath its label.
    paint_rect(painter, rect_xywh(l->bounds.l, l->bounds.b - thickness, width, thickness),
               focused ? t.focus_ring : color);
}

static Inspect_Properties link_inspect(Element* e) {
    Inspect_Properties p;
    p.role = "link";
    p.name = static_cast<Link*>(e)->label;
    p.activatable = true;
    return p;
}

static const Element_Type link_type{
    "Link", true,
    Control_Receiver{.get_width = link_width,
                     .get_height = link_height,
                     .paint = link_paint,
                     .get_cursor = cursor_hand,
                     .inspect = link_inspect},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = input_emit_activated, .key_down = input_activate_keys}};

bool link_make(Element* parent, std::string_view key, std::string_view label) {
    auto* l = element_make_in_scope<Link>(parent->ctx, parent, key, {Element_Flag::Tab_Stop}, link_type);
    l->label = label;
    return context_event_take(l->ctx, l->id, Frame_Event_Kind::Activated) != nullptr;
}

}  // namespace ui
