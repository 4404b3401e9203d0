// ui/paint.cpp: the clip rule, the paint procedures that append renderer commands, text
// placement and measuring in theme styles, and the paint walk with its damage caption.
#include "ui/paint.h"

#include <cmath>
#include <string>

#include "base/arena.h"
#include "base/format.h"
#include "renderer/shadow.h"
#include "ui/context.h"
#include "ui/element.h"
#include "ui/panic.h"

namespace ui {

using renderer::Command;
using renderer::Command_Kind;
using renderer::Face;

// Turns drawing calls and the element tree into renderer commands. Each paint procedure first sets
// the frame's clip through painter_clip_to, then fills a Command and hands it to append; that
// order matters because the clip is state of the frame and not of the command. context_paint sets
// up one Painter and starts element_paint at the root, which narrows the painter's clip and
// accumulates opacity and offset in the frame on the way down, then puts them back on the way up.
// The diagnostics are appended after the tree, so they lie over it.
constexpr size_t glyph_run_limit = 4096;

void painter_clip_to(Painter* painter, Rect rect) {
    if (!painter || !painter->frame) return;
    renderer::Frame* f = painter->frame;
    // A point at distance d from the pivot moves by 2 * d * sin(angle / 2) when turned, so growing
    // the rectangle by that much for its farthest corner covers every corner. A quarter turn with
    // the farthest corner 100 away gives 141.4, hence a growth of 142 + 1 = 143.
    if (f->rotation != 0) {
        const double px = f->pivot.x, py = f->pivot.y;
        // Per axis the farther of the two edges counts; together they give the squared distance of
        // the farthest corner.
        const double dx = std::max(std::pow(double(rect.l) - px, 2), std::pow(double(rect.r) - px, 2));
        const double dy = std::max(std::pow(double(rect.t) - py, 2), std::pow(double(rect.b) - py, 2));
        const double reach = std::fabs(std::sin(double(f->rotation) / 2)) * 2 * std::sqrt(dx + dy);
        const int64_t grow = int64_t(std::ceil(reach)) + 1;
        rect = rect_inset(rect, -grow);
    }
    const Rect c = rect_empty(rect) ? Rect{} : rect_intersect(rect, painter->clip);
    // An empty cut is stored as all zeros, so the frame never holds a negative width or height.
    // Callers are not told about it and still append their command.
    if (rect_empty(c)) {
        f->clip_x = f->clip_y = f->clip_w = f->clip_h = 0;
        return;
    }
    f->clip_x = c.l;
    f->clip_y = c.t;
    f->clip_w = c.r - c.l;
    f->clip_h = c.b - c.t;
}

// Only the command and the frame are passed on, so clip, opacity and offset have to be set on the
// frame before this call.
static void append(Painter* painter, const Command& c) { renderer::prepared_append(painter->frame, c); }

// A command of `kind` whose rectangle is `rect`.
static Command command_over(Command_Kind kind, Rect rect) {
    Command c;
    c.kind = kind;
    c.x = rect.l;
    c.y = rect.t;
    c.width = rect_width(rect);
    c.height = rect_height(rect);
    return c;
}

void paint_rect(Painter* painter, Rect rect, Color color, int64_t radius) {
    if (!painter || !painter->frame || rect_empty(rect) || color_alpha(color) == 0) return;
    painter_clip_to(painter, rect);
    Command c = command_over(radius < 1 ? Command_Kind::Solid_Rect : Command_Kind::Rounded_Rect, rect);
    c.primary_color = color;
    // A radius above half the shorter side would make the corners overlap: a 40 x 10 rectangle
    // with radius 8 gets 5.
    if (radius >= 1) c.radius = std::min(radius, std::min(c.width, c.height) / 2);
    append(painter, c);
}

void paint_rect_outline(Painter* painter, Rect rect, int64_t width, Color color, int64_t radius) {
    if (!painter || !painter->frame || rect_empty(rect) || color_alpha(color) == 0) return;
    painter_clip_to(painter, rect);
    // The command runs one pixel inside the rectangle while the clip keeps the full rectangle. The
    // radius shrinks by the same pixel so that the corners stay concentric: 100 x 30 with radius 6
    // becomes 98 x 28 with radius 5. A rectangle at most 2 pixels thin has no inside left and
    // draws nothing.
    const Rect inner = rect_inset(rect, 1);
    if (rect_empty(inner)) return;
    Command c = command_over(Command_Kind::Rounded_Outline, inner);
    c.line_width = float(width);
    c.radius = std::min(std::max<int64_t>(radius - 1, 0), std::min(c.width, c.height) / 2);
    c.primary_color = color;
    append(painter, c);
}

void paint_linear_gradient(Painter* painter, Rect rect, bool vertical, Color first, Color last, int64_t radius) {
    if (!painter || !painter->frame || rect_empty(rect) || (color_alpha(first) == 0 && color_alpha(last) == 0)) return;
    painter_clip_to(painter, rect);
    Command c = command_over(Command_Kind::Linear_Gradient, rect);
    // The start point is the rectangle's own corner; the end lies on the opposite edge.
    c.x2 = vertical ? rect.l : rect.r;
    c.y2 = vertical ? rect.b : rect.t;
    // The rectangle is not empty here, so the upper bound is at least 0, as std::clamp requires.
    c.radius = std::clamp<int64_t>(radius, 0, std::min(c.width, c.height) / 2);
    c.primary_color = first;
    c.secondary_color = last;
    append(painter, c);
}

// Liang-Barsky: cuts the segment to the box; false when nothing of it lies inside.
static bool clip_segment(double* x0, double* y0, double* x1, double* y1, double xmin, double xmax,
                         double ymin, double ymax) {
    // The part between t0 and t1 is what remains of the segment, with 0 its start and 1 its end.
    // For x from -10 to 30 and a box from 0 to 20, dx is 40: the left edge gives -10 / -40 = 0.25,
    // the right edge 30 / 40 = 0.75, and the ends become 0 and 20.
    double t0 = 0, t1 = 1;
    const double dx = *x1 - *x0, dy = *y1 - *y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {*x0 - xmin, xmax - *x0, *y0 - ymin, ymax - *y0};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel and outside this slab
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters through this edge, which can only raise t0; a
        // positive one means it leaves, which can only lower t1. Once the two would cross, nothing
        // lies inside.
        if (p[i] < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    // Both new ends are computed before any write, because each of them needs the original start
    // point.
    const double ax = *x0 + t0 * dx, ay = *y0 + t0 * dy;
    const double bx = *x0 + t1 * dx, by = *y0 + t1 * dy;
    *x0 = ax;
    *y0 = ay;
    *x1 = bx;
    *y1 = by;
    return true;
}

void paint_line(Painter* painter, Color color, Float2 from, Float2 to, float width) {
    // Written as !(width > 0) so that a NaN width is rejected along with zero and negative ones.
    if (!painter || !painter->frame || !(width > 0) || color_alpha(color) == 0) return;
    const double w = width;
    // The conversion to int64_t cuts towards zero and can lose almost a pixel on either side; the
    // extra 1 and 2 make up for it. With x = 10.5 and w = 2 the box spans 7 to 14, around the 8.5
    // to 12.5 that the width reaches.
    auto box_of = [w](double ax, double ay, double bx, double by) {
        return Rect{int64_t(std::min(ax, bx) - w - 1), int64_t(std::max(ax, bx) + w + 2),
                    int64_t(std::min(ay, by) - w - 1), int64_t(std::max(ay, by) + w + 2)};
    };
    painter_clip_to(painter, box_of(from.x, from.y, to.x, to.y));
    const renderer::Frame* f = painter->frame;
    double x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    // The segment is cut to the clip just set, grown by the line width so that the cut ends fall
    // outside the visible area. This also keeps the coordinates of a line with far-off ends close
    // to the clip.
    if (!clip_segment(&x0, &y0, &x1, &y1, double(f->clip_x) - w, double(f->clip_x + f->clip_w) + w,
                      double(f->clip_y) - w, double(f->clip_y + f->clip_h) + w))
        return;
    Command c;
    c.kind = Command_Kind::Line;
    c.line_start = {float(x0), float(y0)};
    c.line_end = {float(x1), float(y1)};
    // Measured from the stored float ends, not the doubles, so the box matches what the command
    // really holds.
    const Rect box = box_of(c.line_start.x, c.line_start.y, c.line_end.x, c.line_end.y);
    c.x = box.l;
    c.y = box.t;
    c.width = box.r - box.l;
    c.height = box.b - box.t;
    c.line_width = width;
    c.primary_color = color;
    append(painter, c);
}

namespace {

// Appends a path command over the points, clipped to their bounds grown by `reach`.
void path_append(Painter* painter, std::span<const Float2> points, Command c, double reach) {
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (const Float2& p : points) {
        // x and y are tested separately: a point with one NaN coordinate still counts with the
        // other. Such points are left out of the bounds only; they are copied to the list below
        // like the rest.
        if (!std::isnan(p.x)) {
            min_x = std::min(min_x, double(p.x));
            max_x = std::max(max_x, double(p.x));
        }
        if (!std::isnan(p.y)) {
            min_y = std::min(min_y, double(p.y));
            max_y = std::max(max_y, double(p.y));
        }
    }
    // A minimum still at INFINITY means that no point had a usable value on that axis. Converting
    // it to an integer would be undefined, so an empty rectangle is passed instead.
    if (std::isfinite(min_x) && std::isfinite(min_y)) {
        painter_clip_to(painter, {int64_t(min_x - reach - 1), int64_t(max_x + reach + 2), int64_t(min_y - reach - 1),
                                  int64_t(max_y + reach + 2)});
    } else {
        painter_clip_to(painter, {});
    }
    // All paths of a frame share one point list, and a command names its part by offset and count.
    // With 10 points already stored, a triangle gets offset 10 and count 3, and the next path
    // starts at 13. Offsets stay valid when the list grows, where pointers would not.
    auto& list = painter->frame->prepared.path_points;
    const size_t offset = list.size();
    // Checked before the narrowing to 32 bits below, which would otherwise wrap silently and point
    // at another path's points.
    if (offset + points.size() > size_t(UINT32_MAX)) panic("renderer path point offset exceeds u32 range");
    for (const Float2& p : points) list.push_back({p.x, p.y});
    c.points_offset = uint32_t(offset);
    c.points_count = uint32_t(points.size());
    append(painter, c);
}

}  // namespace

void paint_polyline(Painter* painter, std::span<const Float2> points, Color color, bool closed, float width) {
    if (!painter || !painter->frame || !(width > 0) || color_alpha(color) == 0 || points.empty()) return;
    Command c;
    c.kind = Command_Kind::Path_Stroke;
    c.closed = closed;
    c.line_width = width;
    c.primary_color = color;
    // A stroke spreads past its points, so the bounds grow by the line width.
    path_append(painter, points, c, width);
}

void paint_polygon(Painter* painter, std::span<const Float2> points, Color color) {
    if (!painter || !painter->frame || color_alpha(color) == 0 || points.size() < 3) return;
    Command c;
    c.kind = Command_Kind::Path_Fill;
    c.closed = true;
    c.primary_color = color;
    // A fill stays within the bounds of its points, so it needs no reach beyond the rounding
    // margin.
    path_append(painter, points, c, 0);
}

void paint_radial_gradient(Painter* painter, Rect rect, Float2 centre, float radius, Color inner, Color outer,
                           renderer::Comp_Op op, int64_t corner) {
    if (!painter || !painter->frame || rect_empty(rect) || !(radius > 0)) return;
    if (color_alpha(inner) == 0 && color_alpha(outer) == 0) return;
    painter_clip_to(painter, rect);
    Command c = command_over(Command_Kind::Radial_Gradient, rect);
    c.comp_op = op;
    // The command's fields are shared between kinds: here radius holds the corner rounding, while
    // the gradient's own radius travels in line_width and its centre in line_start.
    c.radius = corner;
    c.line_start = {centre.x, centre.y};
    c.line_width = radius;
    c.primary_color = inner;
    c.secondary_color = outer;
    append(painter, c);
}

void paint_shadow(Painter* painter, Rect caster, int64_t radius, Shadow_Layer first, Shadow_Layer second,
                  bool opaque) {
    if (!painter || !painter->frame || rect_empty(caster)) return;
    if (color_alpha(first.color) == 0 && color_alpha(second.color) == 0) return;
    // The clip holds each layer's blur around the caster moved down by its drop.
    const float scale = painter->frame->scale > 0 ? painter->frame->scale : 1;
    // Starts at the caster and only ever grows, so the layer reaching farther on a side decides
    // that side. For a caster from 0 to 100 on both axes, an extent of 10 and a drop of 4, the
    // reach is -11 to 111 across and -7 to 115 down.
    Rect reach = caster;
    const auto hold = [&](const Shadow_Layer& layer) {
        const int64_t e = renderer::shadow_extent(layer.blur, scale);
        reach = {std::min(reach.l, caster.l - e - 1), std::max(reach.r, caster.r + e + 1),
                 std::min(reach.t, caster.t + layer.drop - e - 1), std::max(reach.b, caster.b + layer.drop + e + 1)};
    };
    hold(first);
    if (color_alpha(second.color) != 0) hold(second);
    painter_clip_to(painter, reach);
    Command c = command_over(Command_Kind::Shadow, caster);
    c.radius = radius;
    // The first layer uses line_width, y2 and primary_color for blur, drop and colour; the second
    // uses font_size, x2 and secondary_color. The flag closed carries `opaque`.
    c.line_width = first.blur;
    c.y2 = first.drop;
    c.primary_color = first.color;
    c.font_size = second.blur;
    c.x2 = second.drop;
    c.secondary_color = second.color;
    c.closed = opaque;
    append(painter, c);
}

void paint_text(Painter* painter, Face face, std::string_view text, int64_t x, int64_t top, float size,
                Color color) {
    if (!painter) return;
    // Clip to a cheap over-estimate of the text's box
    const renderer::Text_Size whole = renderer::text_size(painter->renderer, face, text, size);
    // One line height per byte is assumed as the width: 5 bytes at a line height of 20 reserve 100
    // pixels. The minimum of 1 keeps the rectangle from having no width for an empty text.
    const int64_t reach = std::max<int64_t>(int64_t(text.size()) * whole.line_h, 1);
    painter_clip_to(painter, {x, x + reach, top, top + whole.line_h});
    // Font, frame, text
    if (!painter->frame || !painter->renderer || text.empty() || color_alpha(color) == 0) return;
    const renderer::Font_Choice font = renderer::font_for(painter->renderer, face, size);
    // Cut long texts before the first byte of a character
    const bool long_text = text.size() > glyph_run_limit;
    // The limit counts bytes, not characters. UTF-8 continuation bytes have the form 10xxxxxx, so
    // the cut steps back until it stands on a first byte: a three-byte character starting at 4095
    // is dropped whole and 4095 bytes remain. Reading text[cut] is in range because the text is
    // longer than the limit.
    if (long_text) {
        size_t cut = glyph_run_limit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
        text = text.substr(0, cut);
    }
    // Nothing without a usable font
    if (!font.font || !font.font->ready) return;
    // The command; only a cut text needs measuring again
    const renderer::Text_Size kept = long_text ? renderer::text_size(painter->renderer, face, text, size) : whole;
    Command c;
    c.kind = Command_Kind::Glyph_Run;
    c.x = x;
    // The command's y is the baseline, while `top` is the top of the line box.
    c.y = top + font.font->ascent;
    c.width = std::max<int64_t>(kept.width, 1);
    c.height = kept.line_h;
    c.primary_color = color;
    // The command refers to the caller's characters, so they must stay alive until the renderer
    // frame ends; a text built on the stack has to be copied first, as damage_caption_paint does.
    c.text = text;
    c.font_asset_id = uint64_t(face) + 1;
    // The size of the font that was chosen, which need not equal the requested one.
    c.font_size = font.font->size;
    append(painter, c);
}

// The top of a line box whose capitals are centred on centre_y.
static int64_t centred_top(renderer::Context* r, Face face, float size, int64_t centre_y) {
    // The baseline lies at top + ascent and capitals rise cap_height above it, so their middle is
    // at top + ascent - cap_height / 2; this solves for top. With ascent 15, cap_height 11 and
    // centre 50 the result is 50 - 15 + 6 = 41. Without a font the centre itself serves as the
    // top.
    const renderer::Font_Choice font = renderer::font_for(r, face, size);
    if (!font.font) return centre_y;
    return centre_y - font.font->ascent + round_half_away(double(font.font->cap_height) * 0.5);
}

int64_t paint_text_line(Painter* painter, Context* ctx, Face face, Spacing_Size size, std::string_view text,
                        int64_t x, int64_t centre_y, Color color) {
    if (text.empty()) return 0;
    // The painter may be null: the theme then comes from ctx, paint_text draws nothing and the
    // call only measures. A clear colour likewise skips the painting but still returns the width,
    // so callers can advance by it.
    const Theme& theme = painter && painter->theme ? *painter->theme : ctx->theme;
    const float px = theme_font_size(theme, size);
    const int64_t top = centred_top(ctx->renderer, face, px, centre_y);
    if (color_alpha(color) != 0) paint_text(painter, face, text, x, top, px, color);
    return renderer::text_size(ctx->renderer, face, text, px).width;
}

// Faces that are already bold fall to the default, so applying this twice changes nothing.
Face face_bold(Face face) {
    switch (face) {
        case Face::Sans: return Face::Sans_Bold;
        case Face::Mono: return Face::Mono_Bold;
        case Face::Caption: return Face::Sans_Bold;
        case Face::Sans_Italic: return Face::Sans_Bold_Italic;
        default: return face;
    }
}

Face style_face(const Theme& theme, Text_Style style, bool bold) {
    const Face face = theme_text_font(theme, style).face;
    return bold ? face_bold(face) : face;
}

float style_size(const Theme& theme, Text_Style style) {
    return theme_font_size(theme, theme_text_font(theme, style).size);
}

Text_Extent text_size_styled(Context* ctx, Text_Style style, std::string_view text, bool bold) {
    // Measures with the context's theme, while painting uses the painter's. context_paint points
    // the painter at that same theme, which keeps measured and painted sizes equal.
    const renderer::Text_Size s = renderer::text_size(ctx->renderer, style_face(ctx->theme, style, bold), text,
                                                      style_size(ctx->theme, style));
    return {s.width, s.line_h};
}

Text_Extent paint_text_styled(Painter* painter, Context* ctx, Text_Style style, std::string_view text, int64_t x,
                              int64_t centre_y, Color color, bool bold) {
    // An empty text has no width but keeps the line height of its style, so a line does not
    // collapse.
    if (text.empty()) return {0, text_size_styled(ctx, style, "", bold).line_height};
    const Theme& theme = painter && painter->theme ? *painter->theme : ctx->theme;
    const int64_t top = centred_top(ctx->renderer, style_face(theme, style, bold), style_size(theme, style), centre_y);
    paint_text_styled_top(painter, style, text, x, top, color, bold);
    return text_size_styled(ctx, style, text, bold);
}

void paint_text_styled_top(Painter* painter, Text_Style style, std::string_view text, int64_t x, int64_t top,
                           Color color, bool bold) {
    // Has no context to fall back on, so a painter without a theme draws nothing.
    if (!painter || !painter->theme || text.empty() || color_alpha(color) == 0) return;
    paint_text(painter, style_face(*painter->theme, style, bold), text, x, top, style_size(*painter->theme, style),
               color);
}

void element_paint(Element* e, Painter* painter) {
    // Hidden, clipped away or transparent: nothing of the subtree
    if (e->flags.has(Element_Flag::Hidden)) return;
    // Kept in a local because the element's paint procedures and the children change
    // painter->clip; it is put back after each of them.
    const Rect incoming = painter->clip;
    const Rect visible = rect_intersect(e->clip, incoming);
    // This ends the whole subtree, even children whose own clip would reach into the visible area.
    if (rect_empty(visible)) return;
    // The early returns all come before the frame is touched, so they have nothing to restore.
    if (e->opacity <= 0) return;
    // Opacity and offsets accumulate down the tree
    renderer::Frame* f = painter->frame;
    // Saved so that the values can be put back exactly; dividing the opacity out again would
    // gather rounding errors. Nested opacities multiply: 0.5 inside 0.5 paints at 0.25.
    const float alpha = f->alpha, offset_x = f->offset_x, offset_y = f->offset_y;
    if (e->opacity < 1) f->alpha *= e->opacity;
    f->offset_x += e->paint_offset.x;
    f->offset_y += e->paint_offset.y;
    // The element's own paint, limited by its parent's clip only
    if (e->control.paint) e->control.paint(e, painter);
    painter->clip = incoming;
    // Children
    const Rect child_clip = e->flags.has(Element_Flag::Clip_Children) ? visible : incoming;
    if (!rect_empty(child_clip)) {
        // Children paint in list order, so a later sibling covers an earlier one. Overlays moved
        // to the end of the root's children thus come out on top.
        for (Element* c = e->children.head; c; c = c->node.next) {
            if (rect_empty(rect_intersect(c->clip, child_clip))) continue;
            painter->clip = child_clip;
            element_paint(c, painter);
        }
    }
    // After the children
    painter->clip = incoming;
    // Runs after the children but before the restore, so it paints over them with the element's
    // own offset and opacity.
    if (e->control.paint_post) e->control.paint_post(e, painter);
    painter->clip = incoming;
    // The fade's offset and opacity for this frame.
    f->offset_x = offset_x;
    f->offset_y = offset_y;
    f->alpha = alpha;
}

static std::string_view reason_word(renderer::Full_Raster_Reason reason) {
    using R = renderer::Full_Raster_Reason;
    // None and First_Frame are handled by the caller before it asks for a word.
    switch (reason) {
        case R::Invalid_Cache: return "cache invalid";
        case R::No_Opaque_Base: return "no opaque base";
        case R::Too_Many_Tiles: return "too many tiles";
        case R::Too_Many_Regions: return "scattered tiles";
        default: return "unknown";
    }
}

// The caption over the top-right corner that reports the last frame's damage.
static void damage_caption_paint(Context* ctx, Painter* painter) {
    const renderer::Stats& s = ctx->debug.last.renderer;
    using R = renderer::Full_Raster_Reason;
    std::string text;
    // Nothing is shown after a first frame, nor below when no tiles were counted.
    if (s.full_raster_reason == R::First_Frame) return;
    if (s.full_raster_reason == R::None) {
        if (s.tile_count == 0) return;
        const double surface_mpx =
            double(ctx->debug.last.surface_width) * double(ctx->debug.last.surface_height) / 1e6;
        text = base::format("damage \u00b7 %d/%d \u00b7 %.2f/%.2f MPx \u00b7 scan %.2f \u00b7 compose %.2f ms",
                            int(s.dirty_tiles), int(s.tile_count), double(s.composed_pixels) / 1e6, surface_mpx,
                            double(s.damage_ns) / 1e6, double(s.compose_ns) / 1e6);
    } else {
        const std::string_view word = reason_word(s.full_raster_reason);
        // A string_view need not end in a zero byte, so the length is passed along through %.*s.
        text = base::format("full \u00b7 %.*s \u00b7 %.2f MPx \u00b7 compose %.2f ms", int(word.size()), word.data(),
                            double(s.composed_pixels) / 1e6, double(s.compose_ns) / 1e6);
    }
    // The command refers to the text until the renderer frame ends.
    const std::string_view kept = base::temp_arena().copy(text);
    const Theme& theme = ctx->theme;
    const Text_Extent size = text_size_styled(ctx, Text_Style::Caption, kept, false);
    const int64_t sm = theme_padding(theme, Spacing_Size::SM), xs = theme_padding(theme, Spacing_Size::XS);
    const Rect vp = ctx->viewport;
    const int64_t width = size.width + 2 * sm;
    // Right-aligned 12 pixels from the edge, but never starting left of the same margin. In a
    // viewport from 0 to 300 a width of 200 starts at 88; a width of 400 starts at 12 and runs out
    // on the right.
    const int64_t left = std::max(vp.l + 12, vp.r - width - 12);
    const Rect box{left, left + width, vp.t + 12, vp.t + 12 + size.line_height + 2 * xs};
    const int64_t radius = theme_radius(theme, Spacing_Size::SM);
    paint_rect(painter, box, color_with_alpha(theme.bg_subtle, 0xF2), radius);
    paint_rect_outline(painter, box, 1, color_with_alpha(theme.border_ui, 0xE5), radius);
    if (color_alpha(theme.text_hi) != 0)
        paint_text(painter, style_face(theme, Text_Style::Caption, false), kept, box.l + sm, box.t + xs,
                   style_size(theme, Text_Style::Caption), theme.text_hi);
}

void context_paint(Context* ctx, renderer::Frame* frame) {
    ctx->debug.paint_started = context_now_ns(ctx);
    Painter painter;
    painter.renderer = ctx->renderer;
    painter.frame = frame;
    painter.theme = &ctx->theme;
    painter.clip = ctx->viewport;
    painter.ctx = ctx;
    // Without a root or a frame nothing is painted, but the timing is still recorded.
    if (ctx->root && frame) element_paint(ctx->root, &painter);
    // The diagnostics over everything: the damage caption while the tray is closed, the
    // outlines it switches on while it is open.
    const Debug_Overlay& debug = ctx->debug;
    if (frame && ctx->root) {
        painter.clip = ctx->viewport;
        if (debug.show_damage && !debug.open) damage_caption_paint(ctx, &painter);
        if (debug.open && debug.show_bounds) debug_outlines_paint(ctx->root, &painter, false);
        if (debug.open && debug.show_input_areas) debug_outlines_paint(ctx->root, &painter, true);
        if (debug.open && debug.show_clip_bounds) debug_clip_outlines_paint(ctx->root, &painter);
    }
    // Taken after the diagnostics, so their cost is part of the reported paint time.
    ctx->debug.last.paint_ms = float(double(context_now_ns(ctx) - ctx->debug.paint_started) / 1e6);
}

}  // namespace ui
