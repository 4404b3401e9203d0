// ui/menu_item.cpp: menu rows - measure, the highlight of the hovered or focused row, the
// focus ring, the label and the right-aligned detail.
#include "ui/menu_item.h"

#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

// Computes the width of a menu row and paints the row to match: padding, label, gap, detail,
// padding. With a padding of 12, a gap of 24, a label of 80 and a detail of 40 the row needs 168.
// The paint receiver places the label from the left edge and the detail from the right, so any
// extra width falls between them. Measuring and painting must therefore keep using the same style
// and padding.
int64_t menu_item_measure(Context* ctx, std::string_view label, std::string_view detail) {
    const Theme& t = ctx->theme;
    int64_t w = text_size_styled(ctx, Text_Style::Body, label).width + 2 * theme_padding(t, Spacing_Size::MD);
    if (!detail.empty()) w += theme_gap(t, Spacing_Size::XL) + text_size_styled(ctx, Text_Style::Body, detail).width;
    return w;
}

static int64_t menu_item_width(Element* e) {
    auto* m = static_cast<Menu_Item*>(e);
    return menu_item_measure(m->ctx, m->label, m->detail);
}

// The height is fixed and does not follow the font; painting centres the line in whatever bounds
// the row gets.
static int64_t menu_item_get_height(Element*) { return menu_item_height; }

static void menu_item_paint(Element* e, Painter* painter) {
    auto* m = static_cast<Menu_Item*>(e);
    const Theme& t = *painter->theme;
    Context* ctx = m->ctx;
    const Rect b = m->bounds;
    const int64_t radius = theme_radius(t, Spacing_Size::SM);
    const bool focused = m->id && ctx->focused_id == m->id;
    // A row without an id never shows the highlight, even while the context's ids are zero too.
    if (m->id && (focused || ctx->hovered_id == m->id)) paint_rect(painter, b, t.selection_bg, radius);
    if (focused) {
        const Rect ring = rect_inset(b, 2);
        // The ring sits 2 pixels inside the row, so its corner radius shrinks by 2 as well, to no
        // less than zero; a row too small for it goes without.
        if (!rect_empty(ring)) paint_rect_outline(painter, ring, 2, t.focus_ring, std::max<int64_t>(radius - 2, 0));
    }
    const int64_t pad = theme_padding(t, Spacing_Size::MD);
    const Text_Extent label = text_size_styled(ctx, Text_Style::Body, m->label);
    const int64_t top = b.t + (rect_height(b) - label.line_height) / 2;
    paint_text_styled_top(painter, Text_Style::Body, m->label, b.l + pad, top, t.text_hi);
    if (!m->detail.empty()) {
        const int64_t width = text_size_styled(ctx, Text_Style::Body, m->detail).width;
        // The detail reuses the label's top, so both texts share one line. With b.r at 200,
        // padding 12 and width 40 it starts at 148.
        paint_text_styled_top(painter, Text_Style::Body, m->detail, b.r - width - pad, top, t.text_low);
    }
}

static Inspect_Properties menu_item_inspect(Element* e) {
    Inspect_Properties p;
    p.role = "menuitem";
    p.name = static_cast<Menu_Item*>(e)->label;
    p.activatable = true;
    return p;
}

static const Element_Type menu_item_type{
    "Menu_Item", false,
    Control_Receiver{.get_width = menu_item_width,
                     .get_height = menu_item_get_height,
                     .paint = menu_item_paint,
                     .get_cursor = cursor_hand,
                     .inspect = menu_item_inspect},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = input_emit_activated, .key_down = input_activate_keys}};

Menu_Item* menu_item_make(Element* parent, std::string_view key, std::string_view label, std::string_view detail) {
    // This comes before the element is made, which then receives the unique key. An empty key
    // skips the step and stays empty.
    if (!key.empty()) key = element_unique_key(parent, key);
    auto* m = element_make_in_scope<Menu_Item>(parent->ctx, parent, key, {Element_Flag::Tab_Stop}, menu_item_type);
    m->label = label;
    m->detail = detail;
    return m;
}

}  // namespace ui
