// varnel/prefs/app_paint.h: the application's own paint procedures - the window backdrop, the
// surfaces of dialogs, popups and selections (the theme's surface_paint), filled shapes with
// a soft glow under them, radial accent glows, the gliding keyboard focus ring, the hover
// tints and fills of pill buttons, and the sliding pill of segmented switches (the settings
// tab row, the view switch). They read `aurora` (varnel/prefs/appearance.h), narrow the
// painter's clip to what each command may touch, and allocate nothing but the commands.
#pragma once
#include <cstdint>

#include "ui/color.h"
#include "ui/element.h"
#include "ui/geometry.h"
#include "ui/paint.h"
#include "ui/theme.h"

namespace varnel {

// How strongly paint_glow_rect draws its glows, 1 at rest: the view slide lowers it while
// the content fades in and sets it back after painting.
extern float glow_fade;

// The theme's surface_paint: a dialog card with its glow and a warm light at its top, a
// popup with its glow and outline, or a selection fill.
void app_surface_paint(ui::Painter* painter, ui::Rect rect, ui::Surface_Kind kind);

// The rect filled with `fill` at the corner radius, above a soft two-layer glow in
// aurora.shadow of size `blur` (none for blur 0, while glow_fade is 0, or when the shadow
// colour is transparent). An empty rect or a transparent fill draws no fill.
void paint_glow_rect(ui::Painter* painter, ui::Rect rect, int64_t radius, ui::Color fill, int64_t blur);

// A radial glow of aurora.accent_wash inside the rounded rect, from the centre (strength
// times the wash's alpha) to transparent at glow_radius.
void paint_radial_glow(ui::Painter* painter, ui::Rect rect, int64_t radius, ui::Float2 centre, float glow_radius,
                       float strength);

// The window backdrop of `area` (the viewport: a gradient from aurora.tint at the top to
// aurora.background at the bottom and the accent glow at the top centre), painted only
// where `damage` and the painter's clip let it; the painter's clip is left as found.
void paint_backdrop(ui::Painter* painter, ui::Rect area, ui::Rect damage);

// The one-pixel rule along the bottom edge of `rect` in aurora.tint (under the reader's
// property table and connections, under the preview's tabs); nothing for an empty rect or
// a transparent tint.
void rule_paint(ui::Painter* painter, ui::Rect rect);

// The keyboard focus ring of `focused` around `ring`: when the focus moved from another
// element that showed a ring, the ring glides from there over 0.12 s. The corner radius is
// at most 20.
void focus_glide_paint(ui::Element* focused, ui::Painter* painter, ui::Rect ring);
// The paint_post of the window's shell: after a paint without any ring the next ring is
// drawn in place instead of gliding from a stale place.
void focus_glide_reset(ui::Element* shell, ui::Painter* painter);
// The motion key of the glide.
uint64_t focus_glide_motion_id();

// The larger of the element's hover and press progress, clamped to 0..1; 0 for an element
// without a state.
float hover_amount(const ui::Element* e);

// `color` moved toward aurora.ink while the element is hovered (3.5 % at most) or pressed
// (7 %); unchanged for an element without a state.
ui::Color hover_tint(const ui::Element* e, ui::Color color);

// The element's bounds as a pill that brightens from aurora.surface toward aurora.hover with
// its hover or press, with a keyboard focus ring 3 pixels outside; returns the colour its
// label is drawn in (aurora.muted toward aurora.ink by the same amount).
ui::Color hover_fill_paint(ui::Element* e, ui::Painter* painter);

// ---- the sliding pill of a segmented switch ----
// The pill's edges are two motion tracks keyed "pill-left" and "pill-right" under the
// switch's id, following the selected segment's edges relative to the switch's left edge
// (Ease_In_Out, 0.16 s); a new switch starts them at their targets.

// Paints the pill in aurora.ink over the selected segment's height.
void pill_slide_paint(ui::Element* group, ui::Painter* painter, ui::Rect selected);
// How much of `segment`'s width the pill covers now (0..1), read without touching the
// tracks; while either track is missing, 1 for the selected segment and 0 for the others.
float pill_cover(ui::Element* group, ui::Rect segment, bool selected);
// A segment's label colour: aurora.muted toward aurora.ink by its hover, then toward
// aurora.surface by the pill's cover, so a label under the ink pill reads in the surface
// colour and changes as the pill slides over it.
ui::Color pill_label_color(const ui::Element* segment, float cover);

}  // namespace varnel
