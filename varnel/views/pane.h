// varnel/views/pane.h: the views' large surfaces and the overlays of their scroll areas. A pane
// is a rounded surface floating on the backdrop with a soft glow, or a sunken well; the
// overlay of a scroll area draws shades at the edges where content continues, rounded to the
// surface the area sits in, and slim thumbs that show while it scrolls or is hovered. Also
// the repainting of a card's rounded bottom corners over a strip that scrolls sideways.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/element.h"
#include "ui/paint.h"
#include "ui/scroll.h"

namespace varnel {

struct Pane : ui::Element {
    ui::Rect padding;         // the children's inset on each side
    bool hot = false;         // the warm glow at the top (the preview of a running task)
    bool well = false;        // a sunken well instead of a floating surface (the task list)
    bool focus_ring = false;  // a ring round the pane while the keyboard focus is inside it
};

constexpr int64_t pane_radius = 28;

// A pane filling both ways; every child is laid out in its bounds inset by the padding.
Pane* pane_make(ui::Element* parent, std::string_view key, ui::Rect padding = {});
void pane_layout(ui::Element* pane);
void pane_paint(ui::Element* pane, ui::Painter* painter);

// The surface a scroll area's overlay is rounded to.
enum class Scroll_Backdrop : int64_t {
    Pane = 0,        // the nearest pane round the area (else the topmost ancestor), radius 28
    Hot_Pane = 1,    // the same
    List_Well = 2,   // the same rectangle, radius min(width / 2, 20)
    Column = 3,      // the area's grandparent, radius min(width / 2, 20)
    Hot_Column = 4,  // the same
    Dialog = 5,      // the area's parent, radius 24
};

// The overlay: edge shades rounded to the surface, the thumbs, and the thumbs' tracks marked
// for repainting when the content moved by copying.
void scroll_overlay_backdrop_paint(ui::Scroll_View* view, ui::Painter* painter, Scroll_Backdrop kind);
// paint_post receivers of the views' scroll views, one per surface.
void scroll_overlay_pane_paint(ui::Element* view, ui::Painter* painter);
void scroll_overlay_hot_pane_paint(ui::Element* view, ui::Painter* painter);
void scroll_overlay_list_well_paint(ui::Element* view, ui::Painter* painter);
void scroll_overlay_column_paint(ui::Element* view, ui::Painter* painter);
void scroll_overlay_hot_column_paint(ui::Element* view, ui::Painter* painter);
void scroll_overlay_dialog_paint(ui::Element* view, ui::Painter* painter);
// The overlay with straight shades (Home, Plan, Timeline).
void scroll_overlay_paint(ui::Element* view, ui::Painter* painter);

// The thumbs, only while the area is dragged, hovered or still fading out: from the surface
// toward aurora.muted (aurora.ink while dragged) by 40 % plus half the bars' fade. A
// horizontal thumb is squeezed `inset` pixels in from each end of its track.
void scroll_thumbs_paint(ui::Scroll_View* view, ui::Painter* painter, int64_t inset);

// The paint_post of a strip that scrolls sideways inside a rounded card (its grandparent):
// the card's bottom corners are painted again over content that scrolled under them, then
// the shades and the thumb, squeezed 20 pixels in.
void scroll_corners_paint(ui::Element* view, ui::Painter* painter);

}  // namespace varnel
