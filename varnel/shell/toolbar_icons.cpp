// varnel/shell/toolbar_icons.cpp: the painters of the title bar's controls.
#include "varnel/shell/toolbar_icons.h"

#include <cmath>
#include <numbers>

#include "ui/context.h"
#include "ui/id.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/shell/title_bar.h"

namespace varnel {

namespace {

using ui::Color;
using ui::Float2;
using ui::Rect;

constexpr float two_pi = 2 * std::numbers::pi_v<float>;
constexpr float glyph_stroke = 1.5f;
constexpr int64_t pill_glow = 6;

// Adds the edges before halving in float, so an odd extent keeps its half pixel: edges 10 and 37
// give 23.5.
Float2 centre_of(const Rect& b) { return {float(b.l + b.r) / 2, float(b.t + b.b) / 2}; }

// An id of 0 never counts as focused, so an element without an id cannot match an empty
// `focused_id`.
bool keyboard_focused(const ui::Element* e) {
    return e->id != 0 && e->ctx->focused_id == e->id && e->ctx->focus_from_keyboard;
}

// Draws an open line. The span only views the caller's braced list, which lives until the full
// call expression ends.
void stroke(ui::Painter* painter, std::initializer_list<Float2> points, Color color, float width = glyph_stroke) {
    ui::paint_polyline(painter, std::span<const Float2>(points.begin(), points.size()), color, false, width);
}

// `count` points on a circle, point k at angle k x 2π / count.
template <size_t N>
void circle_points(Float2 (&out)[N], Float2 c, float radius) {
    // The first point is not repeated at the end, so an outline needs the closed flag. With N = 24
    // the points lie 15 degrees apart.
    for (size_t k = 0; k < N; k++) {
        const float a = float(k) * two_pi / float(N);
        out[k] = {c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
    }
}

// The pill of a toggle button: ink while on; otherwise the surface brightening with `g`.
void toggle_pill_paint(ui::Box* box, ui::Painter* painter, bool on, float g) {
    // While `on`, the fill ignores `g`, so hovering changes nothing on an ink pill.
    const Rect b = box->bounds;
    const Color fill = on ? aurora.ink : ui::color_blend(aurora.surface, aurora.hover, g);
    paint_glow_rect(painter, b, ui::rect_height(b) / 2, fill, pill_glow);
}

}  // namespace

void pill_focus_ring_paint(ui::Element* e, ui::Painter* painter) {
    if (!keyboard_focused(e)) return;
    const Rect b = e->bounds;
    // The ring lies 3 pixels outside the box and its radius grows by the same 3, which keeps both
    // curves concentric: a box 28 high gets radius 14 + 3 = 17.
    Rect ring = ui::rect_inset(b, -3);
    if (ui::rect_empty(ring)) ring = b;
    ui::paint_rect_outline(painter, ring, 2, aurora.ink, ui::rect_height(b) / 2 + 3);
}

void search_icon_paint(ui::Box* box, ui::Painter* painter) {
    // Painted before the glyph so that the hover fill lies under it; the returned colour is the
    // glyph's.
    const Color c = hover_fill_paint(box, painter);
    const Float2 m = centre_of(box->bounds);
    // The lens sits up and left to make room for the handle. Together they reach from -6.25 to
    // about +5.86 around the centre, so the whole glyph looks centred.
    const Float2 lens{m.x - 1.5f, m.y - 1.5f};
    Float2 ring[24];
    circle_points(ring, lens, 4.75f);
    ui::paint_polyline(painter, ring, c, true, glyph_stroke);
    // The handle leaves the lens at 45 degrees: 4.75 / √2 = 3.3587573.
    const Float2 from{lens.x + 3.3587573f, lens.y + 3.3587573f};
    stroke(painter, {from, {from.x + 4, from.y + 4}}, c, 1.75f);
}

void filter_button_paint(ui::Box* box, ui::Painter* painter) {
    // `user` must point to the App_State; the cast is unchecked and a null is not handled here.
    const auto& app = *static_cast<const App_State*>(box->user);
    const bool active = selected_project_filtered(app), open = app.views.filter_row.open;
    // An open filter row counts as full hover, so pill and glyph stay at their brightest while it
    // is open.
    const float g = open ? 1.0f : hover_amount(box);
    toggle_pill_paint(box, painter, active, g);
    // Goes over the pill but under the ring and the bars. An active filter keeps its ink fill even
    // with the row open, since the bars are then in the surface colour.
    if (!active && open) ui::paint_rect(painter, box->bounds, aurora.active, ui::rect_height(box->bounds) / 2);
    pill_focus_ring_paint(box, painter);
    const Color c = active ? aurora.surface : ui::color_blend(aurora.muted, aurora.ink, g);
    const Float2 m = centre_of(box->bounds);
    stroke(painter, {{m.x - 6, m.y - 4}, {m.x + 6, m.y - 4}}, c);
    stroke(painter, {{m.x - 3.75f, m.y}, {m.x + 3.75f, m.y}}, c);
    stroke(painter, {{m.x - 1.5f, m.y + 4}, {m.x + 1.5f, m.y + 4}}, c);
}

void group_button_paint(ui::Box* box, ui::Painter* painter) {
    const auto& app = *static_cast<const App_State*>(box->user);
    // Both conditions are needed: a readiness grouping kept while another view is showing leaves
    // the button off.
    const bool on = app.views.view_mode == View_Mode::Board && app.views.board.group == Board_Group::Readiness;
    const float g = hover_amount(box);
    toggle_pill_paint(box, painter, on, g);
    pill_focus_ring_paint(box, painter);
    const Color c = on ? aurora.surface : ui::color_blend(aurora.muted, aurora.ink, g);
    if (ui::color_alpha(c) == 0) return;
    // Three bars standing on one base line: tall, middle, short.
    const Rect b = box->bounds;
    // Whole-number coordinates keep the bar edges on pixels. The Rect fields go left, right, top,
    // bottom, so the bars are 4 wide, 1 apart and 12, 8 and 5 high.
    const int64_t x = (b.l + b.r) / 2, y = (b.t + b.b) / 2;
    ui::paint_rect(painter, {x - 7, x - 3, y - 6, y + 6}, c);
    ui::paint_rect(painter, {x - 2, x + 2, y - 2, y + 6}, c);
    ui::paint_rect(painter, {x + 3, x + 7, y + 1, y + 6}, c);
}

void pick_icon_paint(ui::Box* box, ui::Painter* painter) {
    const Color c = hover_fill_paint(box, painter);
    const Float2 m = centre_of(box->bounds);
    renderer::Frame* frame = painter->frame;
    // Rotation and pivot belong to the frame, not to this box. They are saved here and put back at
    // the end; a return in between would leave later painting turned. The hover fill is already
    // painted, so only the die turns.
    const float rotation = frame->rotation;
    const renderer::Point pivot = frame->pivot;
    frame->pivot = {m.x, m.y};
    frame->rotation = 0;
    // A missing track, or one that has reached a full turn, leaves the rotation at 0, which looks
    // the same as the end of the turn.
    if (const ui::Motion_Track* tumble = box->ctx->motion_tracks.find(ui::id_derive(box->id, "tumble")))
        if (tumble->value < two_pi) frame->rotation = tumble->value;

    // The outline: four quarter arcs of radius 2.5 round the corners of a 7 x 7 square.
    const Float2 corners[4] = {{m.x + 3.5f, m.y - 3.5f}, {m.x + 3.5f, m.y + 3.5f}, {m.x - 3.5f, m.y + 3.5f},
                               {m.x - 3.5f, m.y - 3.5f}};
    Float2 outline[20];
    for (int i = 0; i < 4; i++)
        for (int k = 0; k <= 4; k++) {
            // Each arc covers a quarter turn in five points, starting at -90 degrees for the top
            // right corner: i = 0, k = 0 gives (m.x + 3.5, m.y - 6). The straight sides come from
            // joining one arc's end to the next one's start.
            const float a = (float(i - 1) + float(k) / 4) * std::numbers::pi_v<float> / 2;
            outline[i * 5 + k] = {corners[i].x + 2.5f * std::cos(a), corners[i].y + 2.5f * std::sin(a)};
        }
    ui::paint_polyline(painter, outline, c, true, glyph_stroke);
    if (ui::color_alpha(c) != 0)
        for (const Float2 pip : {Float2{m.x - 3, m.y + 3}, Float2{m.x, m.y}, Float2{m.x + 3, m.y - 3}}) {
            Float2 dot[10];
            circle_points(dot, pip, 1.25f);
            ui::paint_polygon(painter, dot, c);
        }
    frame->rotation = rotation;
    frame->pivot = pivot;
}

void help_icon_paint(ui::Box* box, ui::Painter* painter) {
    const Color c = hover_fill_paint(box, painter);
    const Rect b = box->bounds;
    const float size = ui::theme_font_size(*painter->theme, ui::Spacing_Size::MD);
    // Measured with the same face and size as the text painted below, or the mark would sit off
    // centre. Between edges 100 and 128, a width of 8 starts it at 110.
    const int64_t w = renderer::text_size(painter->renderer, renderer::Face::Sans_Bold, "?", size).width;
    ui::paint_text_line(painter, box->ctx, renderer::Face::Sans_Bold, ui::Spacing_Size::MD, "?", (b.l + b.r - w) / 2,
                        (b.t + b.b) / 2, c);
}

void settings_icon_paint(ui::Box* box, ui::Painter* painter) {
    const Color c = hover_fill_paint(box, painter);
    const Float2 m = centre_of(box->bounds);
    // Eight teeth, each four points: in at 4.5, out at 6.5, out, in.
    constexpr float edges[4][2] = {{-0.24f, 4.5f}, {-0.13f, 6.5f}, {0.13f, 6.5f}, {0.24f, 4.5f}};
    // Points must run in rising angle or the outline would cross itself. Teeth are 0.785 radians
    // apart and 0.48 wide at the root, so the line joining two teeth forms the gap between them.
    Float2 gear[32];
    for (int i = 0; i < 8; i++) {
        const float a = float(i) * two_pi / 8;
        for (int k = 0; k < 4; k++)
            gear[i * 4 + k] = {m.x + edges[k][1] * std::cos(a + edges[k][0]), m.y + edges[k][1] * std::sin(a + edges[k][0])};
    }
    ui::paint_polyline(painter, gear, c, true, glyph_stroke);
    Float2 hub[16];
    circle_points(hub, m, 2);
    ui::paint_polyline(painter, hub, c, true, glyph_stroke);
}

void title_crumb_paint(ui::Box* box, ui::Painter* painter) {
    const Rect b = box->bounds;
    const float g = hover_amount(box);
    // At rest a crumb has no pill at all; hovering fades it in by alpha, 127 at half way.
    if (g > 0) ui::paint_rect(painter, b, ui::color_with_alpha(aurora.hover, uint32_t(255 * g)), ui::rect_height(b) / 2);
    pill_focus_ring_paint(box, painter);
    // The box holds a pointer to the view, so the view and its characters must still exist when
    // painting runs. Without one, only the pill and the ring appear.
    const auto* label = static_cast<const std::string_view*>(box->user);
    if (!label) return;
    const int64_t pad = ui::theme_padding(*painter->theme, ui::Spacing_Size::SM);
    ui::paint_text_line(painter, box->ctx, renderer::Face::Sans_Bold, ui::Spacing_Size::MD, *label, b.l + pad,
                        (b.t + b.b) / 2, aurora.ink);
}

void title_home_paint(ui::Box* box, ui::Painter* painter) {
    const Rect b = box->bounds;
    const float g = hover_amount(box);
    paint_glow_rect(painter, b, ui::rect_height(b) / 2, ui::color_blend(aurora.surface, aurora.hover, g), pill_glow);
    pill_focus_ring_paint(box, painter);
    int64_t x = b.l + ui::theme_padding(*painter->theme, ui::Spacing_Size::MD);
    // The house needs a mark that can take focus as well as a wide viewport, so the plain product
    // mark shows the name alone. It spans x + 1.5 to x + 14.5, which leaves 7.5 of the 22 before
    // the name.
    if (box->flags.has(ui::Element_Flag::Tab_Stop) && ui::rect_width(box->ctx->viewport) >= view_labels_min_width) {
        const float cx = float(x) + 8, cy = float(b.t + b.b) / 2;
        stroke(painter, {{cx - 6.5f, cy - 0.5f}, {cx, cy - 6}, {cx + 6.5f, cy - 0.5f}}, aurora.ink);
        stroke(painter, {{cx - 4.5f, cy - 1.5f}, {cx - 4.5f, cy + 5.5f}, {cx + 4.5f, cy + 5.5f}, {cx + 4.5f, cy - 1.5f}},
               aurora.ink);
        x += home_icon_room;
    }
    ui::paint_text_line(painter, box->ctx, renderer::Face::Sans_Bold, ui::Spacing_Size::MD, product_name, x,
                        b.t + (b.b - b.t) / 2, aurora.ink);
}

void title_chevron_paint(ui::Box* box, ui::Painter* painter) {
    const Float2 m = centre_of(box->bounds);
    stroke(painter, {{m.x - 2, m.y - 4}, {m.x + 2, m.y}, {m.x - 2, m.y + 4}}, aurora.muted);
}

void update_box_paint(ui::Box* box, ui::Painter* painter) {
    const ui::Theme& t = *painter->theme;
    const Rect b = box->bounds;
    const ui::Element_State* s = box->state;
    // The fallback equals the resting value: 0.14 x 255 = 35.7, cut to 35, which is 0x23. Full
    // hover gives 61.
    const uint32_t alpha = s ? uint32_t(std::clamp(hover_amount(box) * 0.1f + 0.14f, 0.0f, 1.0f) * 255) : 0x23;
    const ui::Text_Extent text = ui::text_size_styled(box->ctx, ui::Text_Style::Caption, box->inspect_props.name, true);
    // The pill's height follows the text, not the box: a line height of 16 makes it 24 high,
    // centred with 2 pixels to spare above and below in a box of 28.
    const int64_t h = text.line_height + 8, top = b.t + (ui::rect_height(b) - h) / 2;
    const Rect pill{b.l, b.r, top, top + h};
    const int64_t radius = h / 2;
    ui::paint_rect(painter, pill, ui::color_with_alpha(t.accent_solid, alpha), radius);
    ui::paint_text_styled(painter, box->ctx, ui::Text_Style::Caption, box->inspect_props.name, b.l + 8,
                          (pill.t + pill.b) / 2, t.accent_solid, true);
    // Unlike the other controls' ring, this one lies inside the pill, so its radius shrinks by the
    // inset, and it appears once `focus_t` passes one half.
    if (s && s->focus_t > 0.5f) {
        Rect ring = ui::rect_inset(pill, 2);
        if (ui::rect_empty(ring)) ring = pill;
        ui::paint_rect_outline(painter, ring, 2, t.focus_ring, std::max<int64_t>(0, radius - 2));
    }
}

void view_mode_icon_paint(ui::Painter* painter, View_Mode mode, Rect rect, Color color) {
    if (ui::color_alpha(color) == 0) return;
    const Float2 m = centre_of(rect);
    // The board's columns use the truncated centre to stay on whole pixels; the stroked icons keep
    // the exact one.
    const int64_t fx = int64_t(m.x), fy = int64_t(m.y);
    switch (mode) {
        case View_Mode::List:
            for (float y : {m.y - 4.5f, m.y, m.y + 4.5f}) {
                stroke(painter, {{m.x - 6, y}, {m.x - 4.5f, y}}, color);
                stroke(painter, {{m.x - 2, y}, {m.x + 6.5f, y}}, color);
            }
            return;
        case View_Mode::Board:
            // The columns hang from a common top edge with heights 12, 7 and 10, whereas the group
            // button's bars stand on a common base.
            ui::paint_rect(painter, ui::rect_xywh(fx - 7, fy - 6, 4, 12), color, 1);
            ui::paint_rect(painter, ui::rect_xywh(fx - 2, fy - 6, 4, 7), color, 1);
            ui::paint_rect(painter, ui::rect_xywh(fx + 3, fy - 6, 4, 10), color, 1);
            return;
        case View_Mode::Plan: {
            const Float2 root{m.x - 5, m.y}, up{m.x + 5, m.y - 4.5f}, down{m.x + 5, m.y + 4.5f};
            stroke(painter, {root, {m.x, m.y}, {m.x, up.y}, up}, color);
            stroke(painter, {root, {m.x, m.y}, {m.x, down.y}, down}, color);
            // The nodes come after the branches to cover the line ends. Starting 2 before the
            // truncated point, a 5 x 5 square has that point's pixel in its middle.
            for (const Float2 p : {up, down, root})
                ui::paint_rect(painter, ui::rect_xywh(int64_t(p.x) - 2, int64_t(p.y) - 2, 5, 5), color, 2);
            return;
        }
        default:
            return;
    }
}

}  // namespace varnel
