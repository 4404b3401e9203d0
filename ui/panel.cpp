// ui/panel.cpp: row and column panels - measuring the visible children and laying them
// out along the main axis with the fill share.
#include "ui/panel.h"

#include "ui/context.h"

namespace ui {

// Measures a row or column panel from its visible children and places them one after another along
// the main axis. A hidden child takes neither room nor a gap, in measuring as in layout. The
// measuring functions add up the children's natural sizes, and panel_layout then spreads the
// difference to the real size over the fill children. panel_type binds these functions as
// receivers of the elements that panel_make creates.
static bool visible(const Element* c) { return !c->flags.has(Element_Flag::Hidden); }

int64_t panel_width(Element* e) {
    auto* p = static_cast<Panel*>(e);
    const Theme& t = p->ctx->theme;
    const int64_t pad = theme_padding(t, p->padding), gap = theme_gap(t, p->gap);
    int64_t total = 0, n = 0;
    for (Element* c = p->children.head; c; c = c->node.next) {
        if (!visible(c)) continue;
        const int64_t w = element_width(c);
        // Widths add up in a row, while in a column the widest child counts. Children of 30 and 50
        // with gap 8 and padding 10 need 108 as a row and 70 as a column.
        total = p->horizontal ? total + w : std::max(total, w);
        n++;
    }
    if (p->horizontal && n > 1) total += gap * (n - 1);
    return total + 2 * pad;
}

int64_t panel_height_for_width(Element* e, int64_t width) {
    auto* p = static_cast<Panel*>(e);
    const Theme& t = p->ctx->theme;
    const int64_t pad = theme_padding(t, p->padding), gap = theme_gap(t, p->gap);
    int64_t total = 0, n = 0;
    for (Element* c = p->children.head; c; c = c->node.next) {
        if (!visible(c)) continue;
        if (p->horizontal) {
            // A row asks for each height at the child's natural width, before any fill share is
            // known.
            total = std::max(total, element_height_for_width(c, std::max<int64_t>(element_width(c), 0)));
        } else {
            // A width of 0 or less means that none is given; each child is then measured at its
            // natural width.
            const int64_t w = width > 0 ? std::max<int64_t>(width - 2 * pad, 0) : std::max<int64_t>(element_width(c), 0);
            total += element_height_for_width(c, w);
        }
        n++;
    }
    if (!p->horizontal && n > 1) total += gap * (n - 1);
    return total + 2 * pad;
}

int64_t panel_height(Element* e) { return panel_height_for_width(e, 0); }

void panel_layout(Element* e) {
    auto* p = static_cast<Panel*>(e);
    const Theme& t = p->ctx->theme;
    const int64_t gap = theme_gap(t, p->gap);
    int64_t pad = theme_padding(t, p->padding);
    const Rect b = p->bounds;
    // The inner rectangle, or the whole bounds when the padding leaves nothing
    if (b.l + pad >= b.r - pad || b.t + pad >= b.b - pad) pad = 0;
    const Rect inner = rect_inset(b, pad);
    const int64_t w = rect_width(inner), h = rect_height(inner), wc = std::max<int64_t>(w, 0);
    const Element_Flag fill_flag = p->horizontal ? Element_Flag::H_Fill : Element_Flag::V_Fill;
    auto main_size = [&](Element* c) { return p->horizontal ? element_width(c) : element_height_for_width(c, wc); };
    // Main sizes and fill children
    int64_t sum = 0, n = 0, fills = 0;
    for (Element* c = p->children.head; c; c = c->node.next) {
        if (!visible(c)) continue;
        sum += main_size(c);
        n++;
        if (c->flags.has(fill_flag)) fills++;
    }
    // The share of each fill child (may be negative)
    const int64_t space = p->horizontal ? w : h;
    // With 300 of space, gap 10 and children of 50, 80 and 70, the last two filling, 300 - 200 -
    // 20 = 80 is left and each gets 40 more. A remainder of the division stays unused at the end;
    // a negative share shrinks the fill children.
    const int64_t share = fills > 0 ? (space - sum - gap * std::max<int64_t>(n - 1, 0)) / fills : 0;
    // Place
    int64_t cursor = p->horizontal ? inner.l : inner.t;
    for (Element* c = p->children.head; c; c = c->node.next) {
        if (!visible(c)) continue;
        int64_t m = main_size(c);
        // The share is added to the child's own size, so fill children need not end up equal.
        if (c->flags.has(fill_flag)) m = std::max<int64_t>(m + share, 0);
        if (p->horizontal) {
            const int64_t cross = c->flags.has(Element_Flag::V_Fill) ? h : element_height_for_width(c, std::max<int64_t>(m, 0));
            element_layout(c, {cursor, cursor + m, inner.t, inner.t + cross});
        } else {
            int64_t cross = element_width(c);
            // A child whose height depends on its width gets the full width, matching the width
            // main_size measured it with.
            if (c->control.get_height_for_width || c->flags.has(Element_Flag::H_Fill)) cross = w;
            element_layout(c, {inner.l, inner.l + cross, cursor, cursor + m});
        }
        cursor += m + gap;
    }
}

// No paint receiver is set, so a panel draws nothing itself and only its children appear.
static const Element_Type panel_type{"Panel", false,
                                     Control_Receiver{.get_width = panel_width,
                                                      .get_height = panel_height,
                                                      .get_height_for_width = panel_height_for_width,
                                                      .layout = panel_layout},
                                     {}};

Panel* panel_make(Element* parent, std::string_view key, bool horizontal, Spacing_Size gap, Spacing_Size padding) {
    auto* p = element_make_in_scope<Panel>(parent->ctx, parent, key, {}, panel_type);
    p->horizontal = horizontal;
    p->gap = gap;
    p->padding = padding;
    return p;
}

}  // namespace ui
