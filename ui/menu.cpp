// ui/menu.cpp: menus - measuring the visible rows and stacking them at full width.
#include "ui/menu.h"

#include "ui/context.h"

namespace ui {

// Sizes a menu from its visible rows and stacks them from top to bottom. The measuring functions
// and menu_layout skip hidden rows alike and use the same padding, so a change to either rule has
// to be made in all of them. Children are asked for their height at the width they will get, where
// that width is known.
static bool visible(const Element* c) { return !c->flags.has(Element_Flag::Hidden); }

// The cast requires that every element type reusing these receivers derives from Menu.
static int64_t padding_of(Element* e) {
    return theme_padding(e->ctx->theme, static_cast<Menu*>(e)->padding);
}

int64_t menu_width(Element* e) {
    int64_t widest = 0;
    for (Element* c = e->children.head; c; c = c->node.next)
        if (visible(c)) widest = std::max(widest, element_width(c));
    return widest + 2 * padding_of(e);
}

int64_t menu_height_for_width(Element* e, int64_t width) {
    const int64_t p = padding_of(e);
    // At least one pixel must remain for the rows: with padding 4, a width of 100 gives them 92,
    // while a width of 8 leaves nothing and each row is measured at its own width instead.
    const bool fits = width > 0 && width - 2 * p >= 1;
    int64_t total = 2 * p;
    for (Element* c = e->children.head; c; c = c->node.next) {
        if (!visible(c)) continue;
        total += element_height_for_width(c, fits ? width - 2 * p : std::max<int64_t>(element_width(c), 0));
    }
    return total;
}

int64_t menu_height(Element* e) {
    int64_t total = 2 * padding_of(e);
    for (Element* c = e->children.head; c; c = c->node.next)
        if (visible(c)) total += element_height_for_width(c, std::max<int64_t>(element_width(c), 0));
    // No common width is given here, so each row is measured at its own, with negative widths
    // raised to zero.
    return total;
}

void menu_layout(Element* e) {
    const int64_t p = padding_of(e);
    const Rect b = e->bounds;
    // A padding that leaves no room puts the rows at the top-left corner with no width.
    const Rect inner = b.l + p >= b.r - p || b.t + p >= b.b - p ? Rect{b.l, b.l, b.t, b.t} : rect_inset(b, p);
    int64_t y = inner.t;
    for (Element* c = e->children.head; c; c = c->node.next) {
        if (!visible(c)) continue;
        const int64_t h = element_height_for_width(c, rect_width(inner));
        element_layout(c, {inner.l, inner.r, y, y + h});
        // Rows of height 30 starting at 4 cover 4 to 34 and 34 to 64. The bottom of the menu is
        // not checked, so rows can run past it.
        y += h;
    }
}

static const Element_Type menu_type{"Menu", true,
                                    Control_Receiver{.get_width = menu_width,
                                                     .get_height = menu_height,
                                                     .get_height_for_width = menu_height_for_width,
                                                     .layout = menu_layout},
                                    {}};

Menu* menu_make(Element* parent, std::string_view key, Spacing_Size padding) {
    auto* m = element_make_in_scope<Menu>(parent->ctx, parent, key, {}, menu_type);
    m->padding = padding;
    return m;
}

}  // namespace ui
