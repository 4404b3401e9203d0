// varnel/views/status_header.cpp: measuring, painting and inspecting group headers.
#include "varnel/views/status_header.h"

#include <algorithm>

#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/value_colors.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Spacing_Size;

// Draws the one-line headers of task groups, either as a Status_Header element or straight into
// the box of a board column. status_header_make fills a plain header with a status dot, and
// status_header_foldable may then turn it into a button with a chevron. The fold field steers both
// painting and inspection, while the height is the same in either case. Clicks don't change fold
// here: the caller reads the activation and builds the header anew with the other state, as
// closed_group does.
int64_t header_height(ui::Element* e) { return static_cast<Status_Header*>(e)->top + status_header_line; }

void header_paint(ui::Element* e, ui::Painter* painter) {
    auto* h = static_cast<Status_Header*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    // The shared centre line of dot, chevron and texts. It is also the middle of the hover pill,
    // which runs from 3 above to 23 below the blank top: with a top of 12, y0 is 22 and the pill
    // spans 9 to 35.
    const int64_t y0 = b.t + h->top + 10;
    if (h->fold != Header_Fold::None) {
        const ui::Rect hover{b.l - 6, b.r + 6, b.t + h->top - 3, b.t + h->top + 23};
        // Hovering tints with up to 5% of the ink and pressing with up to 8%, an alpha of 12 or 20
        // out of 255. The stronger one counts; they don't add up.
        const float g = e->state ? std::max(0.05f * e->state->hover_t, 0.08f * e->state->press_t) : 0;
        if (g > 0) ui::paint_rect(painter, hover, ui::color_with_alpha(h->ink, uint32_t(std::min(g, 1.0f) * 255)), 13);
        if (ctx->focused_id == e->id) ui::paint_rect_outline(painter, hover, 2, h->ink, 13);
        const float x0 = float(b.l) + 4.5f, y = float(y0);
        if (h->fold == Header_Fold::Open) {
            // With y growing downwards, the middle point is the lowest, so the open chevron points
            // down; the folded one below points right.
            const ui::Float2 points[] = {{x0 - 4, y - 2}, {x0, y + 2}, {x0 + 4, y - 2}};
            ui::paint_polyline(painter, points, h->ink2, false, 1.6f);
        } else {
            const ui::Float2 points[] = {{x0 - 2, y - 4}, {x0 + 2, y}, {x0 - 2, y + 4}};
            ui::paint_polyline(painter, points, h->ink2, false, 1.6f);
        }
    } else {
        status_dot_paint(painter, b.l, y0, h->tone);
    }
    ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::SM, h->label, b.l + 18, y0, h->ink);
    // Measured in the same face and size as it is painted, or the count would not end at the right
    // edge.
    const int64_t w = renderer::text_size(ctx->renderer, Face::Mono, h->count,
                                          ui::theme_font_size(ctx->theme, Spacing_Size::XS))
                          .width;
    ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS, h->count, b.r - w, y0, h->ink2);
}

ui::Inspect_Properties header_inspect(ui::Element* e) {
    auto* h = static_cast<Status_Header*>(e);
    ui::Inspect_Properties p;
    p.name = h->label;
    p.value = h->count;
    p.has_value = true;
    if (h->fold == Header_Fold::None) {
        p.role = "text";
    } else {
        p.role = "button";
        p.activatable = true;
        p.expanded = h->fold == Header_Fold::Open;
        p.has_expanded = true;
    }
    return p;
}

const ui::Element_Type status_header_type{
    "Status_Header", true,
    ui::Control_Receiver{.get_height = header_height, .paint = header_paint, .inspect = header_inspect}, {}};

}  // namespace

// Label and count are placed in frame memory, so a caller may pass a temporary string, as
// open_groups does. The status word only chooses the dot's tone and isn't kept.
Status_Header* status_header_make(ui::Element* parent, std::string_view key, std::string_view label, int64_t count,
                                  std::string_view status, int64_t top, ui::Color ink, ui::Color ink2) {
    ui::Context* ctx = parent->ctx;
    auto* h = ui::element_make_in_scope<Status_Header>(ctx, parent, key, {ui::Element_Flag::H_Fill}, status_header_type);
    h->label = ui::frame_copy(ctx, label);
    h->count = ui::frame_format(ctx, "%lld", static_cast<long long>(count));
    h->tone = status_tone(status);
    h->top = top;
    h->ink = ink;
    h->ink2 = ink2;
    return h;
}

// Sets the fold, the tab stop and the button input together, since paint and inspection present a
// header with a fold as a button.
void status_header_foldable(Status_Header* header, bool open) {
    header->fold = open ? Header_Fold::Open : Header_Fold::Folded;
    header->flags.add(ui::Element_Flag::Tab_Stop);
    ui::button_receivers_set(header);
}

void board_header_paint(ui::Element* box, ui::Painter* painter, std::string_view title, std::string_view count,
                        Status_Tone tone) {
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    // The pill is 28 high and centred on b.t + 22, the line of the dot and the texts, so the box
    // needs a height of at least 36 to contain it.
    const ui::Rect pill{b.l + 4, b.r - 4, b.t + 8, b.t + 36};
    const float g = box->state ? std::max(box->state->hover_t, box->state->press_t) : 0;
    // Caps the amount at 1 so that the alpha can't pass 255.
    if (g > 0) ui::paint_rect(painter, pill, ui::color_with_alpha(aurora.hover, uint32_t(std::min(g, 1.0f) * 255)), 14);
    if (ctx->focused_id == box->id && ctx->focus_from_keyboard) ui::paint_rect_outline(painter, pill, 2, aurora.ink, 14);
    status_dot_paint(painter, b.l + 10, b.t + 22, tone);
    ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::SM, title, b.l + 28, b.t + 22, aurora.ink);
    const int64_t w =
        renderer::text_size(ctx->renderer, Face::Mono, count, ui::theme_font_size(ctx->theme, Spacing_Size::XS)).width;
    ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS, count, b.r - 10 - w, b.t + 22, aurora.muted);
}

}  // namespace varnel
