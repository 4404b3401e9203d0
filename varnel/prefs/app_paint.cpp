// varnel/prefs/app_paint.cpp: the application's paint procedures over `aurora`.
#include "varnel/prefs/app_paint.h"

#include <algorithm>
#include <cmath>

#include "ui/context.h"
#include "ui/id.h"
#include "ui/motion.h"
#include "varnel/prefs/appearance.h"

namespace varnel {

// Paint procedures that take their colours from `aurora` at paint time, so they keep no colours of
// their own. Dialogs, popups and pill buttons are filled by paint_glow_rect, which lays a shadow
// scaled by glow_fade under the fill. Two things carry over from one paint to the next: the focus
// ring's last place, kept in focus_glide, and the edges of a segmented pill, kept as motion tracks
// under its group's id. The shell's reset after painting drops the ring's owner when no ring was
// shown.
float glow_fade = 1.0f;

namespace {

using ui::Color;
using ui::Rect;

// Where the gliding ring was and is going; changed only while painting.
struct Focus_Glide {
    uint64_t owner = 0;  // element id of the last ring, 0 for none
    Rect from;           // where the current glide starts
    Rect last;           // the ring drawn most recently
    // Set by focus_glide_paint and cleared by focus_glide_reset, so the reset can tell whether a
    // ring was painted since the one before.
    bool painted = false;
};
Focus_Glide focus_glide;

constexpr float focus_glide_seconds = 0.12f;
constexpr int64_t focus_ring_radius_max = 20;
constexpr float pill_seconds = 0.16f;

// An alpha byte from a factor: trunc(clamp(f, 0, 1) x 255).
uint32_t alpha_byte(float f) {
    // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
    // A factor of 0.5 gives 127.5 and returns 127.
    if (!(f > 0)) return 0;
    if (f > 1) f = 1;
    return uint32_t(f * 255.0f);
}

float element_hover(const ui::Element* e) { return e && e->state ? e->state->hover_t : 0; }
float element_press(const ui::Element* e) { return e && e->state ? e->state->press_t : 0; }

// NaN fails both comparisons and comes out as 0.
float clamp01(float v) { return v > 1 ? 1 : v > 0 ? v : 0; }

// The two shadow layers under a glowing rect: a wide one dropped by a quarter of the blur and
// a tight one a pixel below.
void glow_shadow(ui::Painter* painter, Rect rect, int64_t radius, int64_t blur) {
    const Color s = aurora.shadow;
    const float a = float(ui::color_alpha(s)) / 255.0f;
    // Blur 30 gives this layer a size of 15 and, by integer division, a drop of 7. Its alpha
    // saturates once the shadow colour's own alpha passes two thirds.
    const ui::Shadow_Layer wide{float(blur) / 2, blur / 4, ui::color_with_alpha(s, alpha_byte(std::min(1.5f * a, 1.0f)))};
    const ui::Shadow_Layer tight{2, 1, ui::color_with_alpha(s, alpha_byte(0.6f * a))};
    ui::paint_shadow(painter, rect, radius, wide, tight, true);
}

// The warm light at the top of a dialog card.
void dialog_top_glow(ui::Painter* painter, Rect rect) {
    const int64_t w = ui::rect_width(rect);
    const float e = 0.6f * float(w);
    // The light's centre lies e / 2 above the card and its radius is e, so it reaches exactly e /
    // 2 below the top edge. A card 500 wide has e = 300 and a band 150 high.
    const int64_t h = int64_t(e / 2);
    const uint32_t alpha = alpha_byte(float(ui::color_alpha(aurora.glow)) / 255.0f * 0.55f);
    if (w <= 0 || h <= 0 || !(e > 0) || alpha == 0) return;
    const Rect band{rect.l, rect.r, rect.t, rect.t + h};
    // The final 24 repeats the dialog's corner radius in app_surface_paint; change both together,
    // or the light no longer follows the card's rounded top corners.
    ui::paint_radial_gradient(painter, band, {float(rect.l) + float(w) / 2, float(rect.t) - e / 2}, e,
                              ui::color_with_alpha(aurora.glow, alpha), ui::color_with_alpha(aurora.glow, 0),
                              renderer::Comp_Op::Src_Over, 24);
}

}  // namespace

void app_surface_paint(ui::Painter* painter, Rect rect, ui::Surface_Kind kind) {
    switch (kind) {
        case ui::Surface_Kind::Dialog:
            paint_glow_rect(painter, rect, 24, aurora.surface, 30);
            // Comes after the fill, which would otherwise paint over the light.
            dialog_top_glow(painter, rect);
            return;
        case ui::Surface_Kind::Popup: {
            const int64_t radius = ui::theme_radius(*painter->theme, ui::Spacing_Size::MD);
            paint_glow_rect(painter, rect, radius, aurora.surface, 16);
            ui::paint_rect_outline(painter, rect, 1, aurora.line, radius);
            return;
        }
        case ui::Surface_Kind::Selection:
            ui::paint_rect(painter, rect, aurora.active, ui::theme_radius(*painter->theme, ui::Spacing_Size::SM));
            return;
    }
}

void paint_glow_rect(ui::Painter* painter, Rect rect, int64_t radius, Color fill, int64_t blur) {
    if (!painter || !painter->frame) return;
    if (blur != 0 && glow_fade > 0) {
        renderer::Frame* f = painter->frame;
        const float alpha = f->alpha;
        // Multiplying keeps any fade the frame already has: at frame alpha 0.8 and glow_fade 0.5
        // the shadow is drawn at 0.4. The old value is put back before the fill, which therefore
        // ignores glow_fade.
        f->alpha *= glow_fade;
        glow_shadow(painter, rect, radius, blur);
        f->alpha = alpha;
    }
    ui::paint_rect(painter, rect, fill, radius);
}

void paint_radial_glow(ui::Painter* painter, Rect rect, int64_t radius, ui::Float2 centre, float glow_radius,
                       float strength) {
    if (!painter || !painter->frame || ui::rect_empty(rect) || !(glow_radius > 0)) return;
    // A strength above 1 can lift the glow past the wash's own alpha, up to 255.
    const uint32_t alpha = alpha_byte(strength * float(ui::color_alpha(aurora.accent_wash)) / 255.0f);
    if (alpha == 0) return;
    ui::paint_radial_gradient(painter, rect, centre, glow_radius, ui::color_with_alpha(aurora.accent_wash, alpha),
                              ui::color_with_alpha(aurora.accent_wash, 0), renderer::Comp_Op::Src_Over, radius);
}

void paint_backdrop(ui::Painter* painter, Rect area, Rect damage) {
    if (!painter || !painter->frame) return;
    const Rect c = ui::rect_intersect(ui::rect_intersect(area, damage), painter->clip);
    if (ui::rect_empty(c)) return;
    const Rect incoming = painter->clip;
    painter->clip = c;
    // The gradient spans the whole area and only the clip limits the pixels, so a partial repaint
    // matches what is already around it.
    ui::paint_linear_gradient(painter, area, true, aurora.tint, aurora.background);
    // The glow: a light from above the top centre, over a band at the top.
    const int64_t width = ui::rect_width(area);
    const float x = 0.55f * float(width);
    // The centre sits 0.35x above the top, so the light reaches 0.65x down and the band of 0.7x
    // holds all of it. For a width of 1000, x is 550, the light ends near row 357 and the band at
    // 385.
    const int64_t h = int64_t(0.7f * x);
    if (width > 0 && h > 0 && x > 0 && ui::color_alpha(aurora.glow) != 0) {
        const Rect band{area.l, area.r, area.t, area.t + h};
        ui::paint_radial_gradient(painter, band, {float(area.l) + float(width) / 2, float(area.t) - 0.35f * x}, x,
                                  aurora.glow, ui::color_with_alpha(aurora.glow, 0));
    }
    painter->clip = incoming;
}

uint64_t focus_glide_motion_id() {
    // Derived from 0 instead of an element's id, so the same track serves the ring whichever
    // element has the focus.
    static const uint64_t id = ui::id_derive(0, "varnel-focus-glide");
    return id;
}

void focus_glide_paint(ui::Element* focused, ui::Painter* painter, Rect ring) {
    if (!focused || !painter || !painter->frame) return;
    ui::Context* ctx = focused->ctx;
    const uint64_t key = focus_glide_motion_id();
    if (focus_glide.owner != focused->id) {
        // The first ring after none was shown is drawn in place.
        if (focus_glide.owner != 0) {
            // The last drawn place may itself be midway through a glide, so a quick second focus
            // change continues from where the ring was seen.
            focus_glide.from = focus_glide.last;
            ui::motion_start(ctx, key, 0, 1, focus_glide_seconds, ui::Motion_Curve::Ease_Out);
        }
        focus_glide.owner = focused->id;
    }
    // Only the progress is animated, not the edges. The target is the ring passed in for this
    // paint, so the glide still lands correctly if the element moves meanwhile.
    const float x = ui::motion_value(ctx, key, 1, focus_glide_seconds, ui::Motion_Curve::Ease_Out);
    if (x < 1) {
        const Rect& from = focus_glide.from;
        auto glide = [x](int64_t start, int64_t end) {
            return start + ui::round_half_away(double(end - start) * double(x));
        };
        ring = {glide(from.l, ring.l), glide(from.r, ring.r), glide(from.t, ring.t), glide(from.b, ring.b)};
    }
    // Recorded before the early return below, so a ring too small or too transparent to draw still
    // counts as the place to glide from.
    focus_glide.last = ring;
    focus_glide.painted = true;
    const Rect outer = ui::rect_inset(ring, -3);
    if (ui::rect_empty(outer) || ui::color_alpha(aurora.ink) == 0) return;
    // paint_rect_outline draws its line one pixel inside the rect it is given, at radius - 1.
    const int64_t w = ui::rect_width(ring) + 4, h = ui::rect_height(ring) + 4;
    // The added 4 is the size of the line's own rect: 3 pixels out on each side, less the one
    // pixel it is drawn inside. A ring 60 by 30 gives 64 by 34 and radius 17, passed on as 18.
    const int64_t radius = std::min(std::min(w, h) / 2, focus_ring_radius_max);
    ui::paint_rect_outline(painter, outer, 2, aurora.ink, radius + 1);
}

void focus_glide_reset(ui::Element*, ui::Painter*) {
    // With the owner at 0 the next ring skips the glide. The stale `last` can stay, because it is
    // read only while an owner is set.
    if (!focus_glide.painted) focus_glide.owner = 0;
    focus_glide.painted = false;
}

Color hover_tint(const ui::Element* e, Color color) {
    // Press counts double, so it takes over from a full hover once it passes one half: at 0.6 it
    // gives 0.042 against 0.035.
    const float hover = 0.035f * element_hover(e), press = 0.07f * element_press(e);
    // A NaN hover product compares false and leaves the press product.
    const float k = clamp01(hover > press ? hover : press);
    return ui::color_blend(color, aurora.ink, k);
}

void rule_paint(ui::Painter* painter, ui::Rect rect) {
    if (ui::rect_empty(rect) || ui::color_alpha(aurora.tint) == 0) return;
    ui::paint_rect(painter, {rect.l, rect.r, rect.b - 1, rect.b}, aurora.tint);
}

float hover_amount(const ui::Element* e) {
    const float hover = element_hover(e), press = element_press(e);
    // A NaN hover compares false and leaves the press.
    return clamp01(hover > press ? hover : press);
}

// The element must not be null, since its bounds are read directly. The caller draws the label
// itself in the returned colour, after this has painted the pill.
Color hover_fill_paint(ui::Element* e, ui::Painter* painter) {
    const float k = hover_amount(e);
    const Rect b = e->bounds;
    const int64_t half = (b.b - b.t) / 2;
    paint_glow_rect(painter, b, half, ui::color_blend(aurora.surface, aurora.hover, k), 6);
    // Elements with id 0 are left out, so they cannot match a focused_id of 0.
    if (e->id != 0 && e->ctx && e->ctx->focused_id == e->id && e->ctx->focus_from_keyboard) {
        Rect grown = ui::rect_inset(b, -3);
        if (ui::rect_empty(grown)) grown = {grown.l, grown.l, grown.t, grown.t};
        // The radius grows by the same 3 pixels as the rect, which keeps the ring parallel to the
        // pill's round ends: 36 high gives 18 for the pill and 21 for the ring.
        ui::paint_rect_outline(painter, grown, 2, aurora.ink, half + 3);
    }
    return ui::color_blend(aurora.muted, aurora.ink, k);
}

void pill_slide_paint(ui::Element* group, ui::Painter* painter, Rect selected) {
    ui::Context* ctx = group->ctx;
    // The tracks hold offsets from the group's left edge, so moving the whole switch carries the
    // pill along without starting a slide.
    const int64_t base = group->bounds.l;
    const float left = ui::motion_value(ctx, ui::element_child_id(group, "pill-left"), float(selected.l - base),
                                        pill_seconds, ui::Motion_Curve::Ease_In_Out);
    const float right = ui::motion_value(ctx, ui::element_child_id(group, "pill-right"), float(selected.r - base),
                                         pill_seconds, ui::Motion_Curve::Ease_In_Out);
    const Rect pill{base + ui::round_half_away(left), base + ui::round_half_away(right), selected.t, selected.b};
    ui::paint_rect(painter, pill, aurora.ink, ui::rect_height(pill) / 2);
}

float pill_cover(ui::Element* group, Rect segment, bool selected) {
    // Looks the tracks up instead of calling motion_value, so asking for the cover neither creates
    // nor retargets them; pill_slide_paint does that.
    const ui::Motion_Track* left = group->ctx->motion_tracks.find(ui::element_child_id(group, "pill-left"));
    const ui::Motion_Track* right = group->ctx->motion_tracks.find(ui::element_child_id(group, "pill-right"));
    if (!left || !right) return selected ? 1 : 0;
    const float base = float(group->bounds.l);
    // A pill from 50 to 150 over a segment from 100 to 200 covers 150 - 100 = 50, or 0.5 of the
    // width. With no overlap the difference is negative and is clamped to 0.
    const float covered = std::min(base + right->value, float(segment.r)) - std::max(base + left->value, float(segment.l));
    const int64_t width = ui::rect_width(segment);
    return clamp01(covered / float(width < 2 ? 1 : width));
}

Color pill_label_color(const ui::Element* segment, float cover) {
    const Color hovered = ui::color_blend(aurora.muted, aurora.ink, clamp01(element_hover(segment)));
    // Blended last, so at full cover the label is in the surface colour whatever the hover.
    return ui::color_blend(hovered, aurora.surface, clamp01(cover));
}

}  // namespace varnel
