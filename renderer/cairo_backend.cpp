// renderer/cairo_backend.cpp: draws one recorded command onto a Cairo context bound to the
// surface pixels - the command's own state (region, offset, clip, operator, rotation), then
// the shape by kind. Cairo has no global alpha: it is folded into colours and gradient
// stops, and images are painted with it.
#include <cairo/cairo.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

constexpr cairo_operator_t comp_operators[] = {
    CAIRO_OPERATOR_OVER,      // Src_Over
    CAIRO_OPERATOR_SOURCE,    // Src_Copy
    CAIRO_OPERATOR_ADD,       // Plus
    CAIRO_OPERATOR_SCREEN,    // Screen
    CAIRO_OPERATOR_MULTIPLY,  // Multiply
};

// How a command's colour reaches the pixels: its global alpha and whether it copies.
struct Paint {
    cairo_t* cr;
    double alpha;
    bool copy;  // Src_Copy: the shape interpolates between the pixels and the source
};

void set_color(cairo_t* cr, uint32_t c, double alpha) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                          ((c >> 24) & 0xff) / 255.0 * alpha);
}

// A copy with alpha below 1 must mix the old pixels and the source by coverage x alpha, as a
// mask would; folding alpha into the colour would instead copy a fainter colour.
void fill_path(const Paint& p, uint32_t color) {
    if (p.copy && p.alpha < 1) {
        cairo_clip(p.cr);
        set_color(p.cr, color, 1);
        cairo_paint_with_alpha(p.cr, p.alpha);
    } else {
        set_color(p.cr, color, p.alpha);
        cairo_fill(p.cr);
    }
}

// Fills the current path with the source already set (gradients carry alpha in their stops;
// images do not).
void fill_path_with_source(const Paint& p, bool alpha_in_source) {
    if (p.alpha < 1 && (p.copy || !alpha_in_source)) {
        cairo_clip(p.cr);
        cairo_paint_with_alpha(p.cr, p.alpha);
    } else {
        cairo_fill(p.cr);
    }
}

// Strokes and glyphs cannot become a clip; a translucent copy goes through a coverage mask.
// That path is rare (no painter uses it), so the group costs nothing in practice.
template <typename Draw>
void draw_masked(const Paint& p, uint32_t color, Draw draw) {
    if (p.copy && p.alpha < 1) {
        cairo_push_group(p.cr);
        cairo_set_source_rgba(p.cr, 0, 0, 0, p.alpha);
        draw();
        cairo_pattern_t* mask = cairo_pop_group(p.cr);
        set_color(p.cr, color, 1);
        cairo_mask(p.cr, mask);
        cairo_pattern_destroy(mask);
    } else {
        set_color(p.cr, color, p.alpha);
        draw();
    }
}

void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min(r, std::min(w, h) * 0.5);
    if (!(r > 0)) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

bool finite(float v) { return std::isfinite(v); }

// The Cairo scaled font of a font for the device scale, made on first use.
cairo_scaled_font_t* scaled_font(Context* ctx, const Font* font, double scale) {
    // Fonts are owned by the context; only this cached handle changes while drawing.
    Font* f = const_cast<Font*>(font);
    if (f->cairo_font && f->cairo_font_scale == float(scale)) return f->cairo_font;
    if (f->cairo_font) cairo_scaled_font_destroy(f->cairo_font);
    cairo_matrix_t font_matrix, ctm;
    cairo_matrix_init_scale(&font_matrix, f->size, f->size);
    cairo_matrix_init_scale(&ctm, scale, scale);
    f->cairo_font = cairo_scaled_font_create(f->cairo_face, &font_matrix, &ctm, ctx->font_options);
    f->cairo_font_scale = float(scale);
    if (cairo_scaled_font_status(f->cairo_font) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(f->cairo_font);
        f->cairo_font = nullptr;
    }
    return f->cairo_font;
}

void draw_glyph_run(const Paint& p, Context* ctx, const Command& c, double scale) {
    if (c.font_asset_id < 1 || c.font_asset_id > uint64_t(face_count) || c.text.empty()) return;
    const Face face = Face(c.font_asset_id - 1);
    Font_Choice fc = font_for(ctx, face, c.font_size);
    if (!fc.font->ready) return;

    cairo_t* cr = p.cr;
    double ox = double(c.x), oy = double(c.y);
    if (fc.font->synthetic_oblique) {
        cairo_save(cr);
        cairo_translate(cr, ox, oy);
        cairo_matrix_t skew;
        cairo_matrix_init(&skew, 1, 0, std::tan(-0.2), 1, 0, 0);
        cairo_transform(cr, &skew);
        ox = oy = 0;
    }
    thread_local std::vector<cairo_glyph_t> glyphs;
    text_runs_into(ctx, face, c.text, c.font_size, &ctx->run_scratch);
    double pen = 0;  // logical pixels from the origin
    for (const Text_Run& run : ctx->run_scratch) {
        std::string_view bytes = c.text.substr(size_t(run.start), size_t(run.end - run.start));
        if (!shape_text(run.font, bytes, ctx->shape_buffer)) continue;
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(ctx->shape_buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(ctx->shape_buffer, &count);
        const double k = font_units(run.font);
        glyphs.resize(count);
        int64_t units = 0;
        for (unsigned i = 0; i < count; i++) {
            glyphs[i].index = info[i].codepoint;
            glyphs[i].x = ox + pen + double(units + pos[i].x_offset) * k;
            glyphs[i].y = oy - double(pos[i].y_offset) * k;
            units += pos[i].x_advance;
        }
        pen += double(units) * k;
        cairo_scaled_font_t* sf = scaled_font(ctx, run.font, scale);
        if (!sf || count == 0) continue;
        cairo_set_scaled_font(cr, sf);
        draw_masked(p, c.primary_color, [&] { cairo_show_glyphs(cr, glyphs.data(), int(count)); });
    }
    if (fc.font->synthetic_oblique) cairo_restore(cr);
}

void draw_gradient(const Paint& p, const Command& c, cairo_pattern_t* gradient) {
    if (cairo_pattern_status(gradient) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(gradient);
        return;
    }
    const double stop_alpha = p.copy ? 1.0 : p.alpha;
    auto add_stop = [&](double at, uint32_t col) {
        cairo_pattern_add_color_stop_rgba(gradient, at, ((col >> 16) & 0xff) / 255.0, ((col >> 8) & 0xff) / 255.0,
                                          (col & 0xff) / 255.0, ((col >> 24) & 0xff) / 255.0 * stop_alpha);
    };
    add_stop(0.0, c.primary_color);
    add_stop(1.0, c.secondary_color);
    cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
    cairo_set_source(p.cr, gradient);
    if (c.radius <= 0)
        cairo_rectangle(p.cr, double(c.x), double(c.y), double(c.width), double(c.height));
    else
        rounded_rect_path(p.cr, double(c.x), double(c.y), double(c.width), double(c.height), double(c.radius));
    fill_path_with_source(p, true);
    cairo_pattern_destroy(gradient);
}

void draw_image_command(const Paint& p, const Command& c, double scale) {
    if (!c.image_pixels || c.image_width < 1 || c.image_height < 1 || c.image_width > 32767 ||
        c.image_height > 32767 || c.image_pitch < c.image_width * 4 || c.image_pitch % 4 != 0 ||
        c.image_pitch > INT32_MAX)
        return;
    if (c.width <= 0 || c.height <= 0) return;
    Rect_D dst{double(c.x), double(c.y), double(c.width), double(c.height)};
    if (!c.image_smooth && !whole_scale(float(scale)))
        dst = snap_rect(dst.x, dst.y, dst.w, dst.h, c.offset_x, c.offset_y, scale);
    // Cairo only reads the pixels here; the wrapper is finished before it is freed.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(const_cast<void*>(c.image_pixels)), CAIRO_FORMAT_ARGB32,
        int(c.image_width), int(c.image_height), int(c.image_pitch));
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, double(c.image_width) / dst.w, double(c.image_height) / dst.h);
        cairo_matrix_translate(&m, -dst.x, -dst.y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, c.image_smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(p.cr, pattern);
        cairo_rectangle(p.cr, dst.x, dst.y, dst.w, dst.h);
        fill_path_with_source(p, false);
        cairo_set_source_rgb(p.cr, 0, 0, 0);  // drop the pattern's reference to the wrapper
        cairo_pattern_destroy(pattern);
    }
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
}

void draw_dashed_rule(const Paint& p, const Command& c, double scale) {
    if (c.width < 1 || c.height < 1 || c.x2 < 1 || c.y2 < 1) return;
    Rect_D r{double(c.x), double(c.y), double(c.width), double(c.height)};
    if (!whole_scale(float(scale))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, scale);
    const double dash = double(std::max<int64_t>(round_to_int(double(c.x2) * scale), 1)) / scale;
    const double period = dash + double(std::max<int64_t>(round_to_int(double(c.y2) * scale), 1)) / scale;
    const bool horizontal = c.width >= c.height;
    const double length = horizontal ? r.w : r.h;
    for (double pos = 0; pos < length; pos += period) {
        const double run = std::min(length - pos, dash);
        if (horizontal)
            cairo_rectangle(p.cr, r.x + pos, r.y, run, r.h);
        else
            cairo_rectangle(p.cr, r.x, r.y + pos, r.w, run);
    }
    fill_path(p, c.primary_color);
}

void draw_path(const Paint& p, const Frame& frame, const Command& c) {
    std::span<const Point> pts = command_points(frame.prepared, c);
    if (pts.size() < 2) return;
    cairo_t* cr = p.cr;
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); i++) cairo_line_to(cr, pts[i].x, pts[i].y);
    if (c.closed) cairo_close_path(cr);
    if (c.kind == Command_Kind::Path_Fill) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        fill_path(p, c.primary_color);
    } else {
        cairo_set_line_width(cr, finite(c.line_width) ? std::max(c.line_width, 0.0f) : 0.0);
        draw_masked(p, c.primary_color, [&] { cairo_stroke(cr); });
    }
}

void draw_kind(const Paint& p, const Frame& frame, Context* ctx, const Command& c, double scale) {
    cairo_t* cr = p.cr;
    switch (c.kind) {
        case Command_Kind::Solid_Rect: {
            if (c.width <= 0 || c.height <= 0) return;
            Rect_D r{double(c.x), double(c.y), double(c.width), double(c.height)};
            if (!whole_scale(float(scale))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, scale);
            cairo_rectangle(cr, r.x, r.y, r.w, r.h);
            fill_path(p, c.primary_color);
            return;
        }
        case Command_Kind::Line:
            if (!finite(c.line_width) || c.line_width <= 0) return;
            cairo_set_line_width(cr, c.line_width);
            cairo_move_to(cr, c.line_start.x, c.line_start.y);
            cairo_line_to(cr, c.line_end.x, c.line_end.y);
            draw_masked(p, c.primary_color, [&] { cairo_stroke(cr); });
            return;
        case Command_Kind::Rounded_Rect:
            if (c.width <= 0 || c.height <= 0) return;
            rounded_rect_path(cr, double(c.x), double(c.y), double(c.width), double(c.height), double(c.radius));
            fill_path(p, c.primary_color);
            return;
        case Command_Kind::Linear_Gradient:
            if (c.width <= 0 || c.height <= 0) return;
            draw_gradient(p, c, cairo_pattern_create_linear(double(c.x), double(c.y), double(c.x2), double(c.y2)));
            return;
        case Command_Kind::Radial_Gradient: {
            if (c.width <= 0 || c.height <= 0) return;
            double cx = double(c.x) + double(c.width) * 0.5, cy = double(c.y) + double(c.height) * 0.5;
            double radius = std::max(double(c.width), double(c.height)) * 0.5;
            if (c.line_width > 0 && finite(c.line_width)) {
                cx = c.line_start.x;
                cy = c.line_start.y;
                radius = c.line_width;
            }
            draw_gradient(p, c, cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius));
            return;
        }
        case Command_Kind::Glyph_Run:
            draw_glyph_run(p, ctx, c, scale);
            return;
        case Command_Kind::Rounded_Outline:
            if (c.width <= 0 || c.height <= 0) return;
            cairo_set_line_width(cr, finite(c.line_width) ? std::max(c.line_width, 1.0f) : 1.0);
            rounded_rect_path(cr, double(c.x), double(c.y), double(c.width), double(c.height), double(c.radius));
            draw_masked(p, c.primary_color, [&] { cairo_stroke(cr); });
            return;
        case Command_Kind::Path_Fill:
        case Command_Kind::Path_Stroke:
            draw_path(p, frame, c);
            return;
        case Command_Kind::Image:
            draw_image_command(p, c, scale);
            return;
        case Command_Kind::Dashed_Rule:
            draw_dashed_rule(p, c, scale);
            return;
        case Command_Kind::Shadow:
            shadow_draw(cr, ctx, c, p.alpha);
            return;
    }
}

}  // namespace

Rect_D snap_rect(double x, double y, double w, double h, double ox, double oy, double s) {
    double L = round_half_away((x + ox) * s), R = round_half_away((x + w + ox) * s);
    double T = round_half_away((y + oy) * s), B = round_half_away((y + h + oy) * s);
    if (R <= L && w >= 1) R = L + 1;
    if (B <= T && h >= 1) B = T + 1;
    return {L / s - ox, T / s - oy, (R - L) / s, (B - T) / s};
}

void draw_image(cairo_t* cr, cairo_surface_t* image, const Shadow_Span& xs, const Shadow_Span& ys,
                bool device_offset, int64_t ox, int64_t oy, double scale, double alpha) {
    if (xs.src_end <= xs.src_start || ys.src_end <= ys.src_start || xs.dst_end <= xs.dst_start ||
        ys.dst_end <= ys.dst_start)
        return;
    double dx = double(xs.dst_start), dy = double(ys.dst_start);
    double dw = double(xs.dst_end - xs.dst_start), dh = double(ys.dst_end - ys.dst_start);
    if (device_offset) {
        dx += double(ox);
        dy += double(oy);
    } else {
        dx /= scale;
        dy /= scale;
        dw /= scale;
        dh /= scale;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, double(xs.src_start), double(ys.src_start));
    cairo_matrix_scale(&m, double(xs.src_end - xs.src_start) / dw, double(ys.src_end - ys.src_start) / dh);
    cairo_matrix_translate(&m, -dx, -dy);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, dx, dy, dw, dh);
    if (alpha < 1) {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_pattern_destroy(pattern);
}

bool draw_command(cairo_t* cr, const Frame& frame, Context* ctx, const Command& c,
                  const Damage_Region* region) {
    ctx->last_stats.program_commands += 1;
    cairo_save(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    const double scale = frame.scale > 0 ? frame.scale : 1.0;

    bool skip = !finite(c.offset_x) || !finite(c.offset_y) || !finite(c.rotation) || !finite(c.pivot.x) ||
                !finite(c.pivot.y) || !finite(c.alpha) || (c.has_clip && (c.clip_width <= 0 || c.clip_height <= 0));
    if (!skip && region) {
        // In device space, so that the region's edges are exactly its pixel edges.
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, double(region->left), double(region->top), double(region->right - region->left),
                        double(region->bottom - region->top));
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
    }
    if (!skip) {
        if (c.offset_x != 0 || c.offset_y != 0) cairo_translate(cr, c.offset_x, c.offset_y);
        if (c.has_clip) {
            Rect_D r{double(c.clip_x), double(c.clip_y), double(c.clip_width), double(c.clip_height)};
            if (!whole_scale(float(scale))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, scale);
            cairo_rectangle(cr, r.x, r.y, r.w, r.h);
            cairo_clip(cr);
        }
        const auto op = size_t(c.comp_op);
        cairo_set_operator(cr, op < std::size(comp_operators) ? comp_operators[op] : CAIRO_OPERATOR_OVER);
        if (c.rotation != 0) {
            cairo_translate(cr, c.pivot.x, c.pivot.y);
            cairo_rotate(cr, c.rotation);
            cairo_translate(cr, -c.pivot.x, -c.pivot.y);
        }
        const double alpha = std::clamp(double(c.alpha), 0.0, 1.0);
        Paint paint{cr, alpha, c.comp_op == Comp_Op::Src_Copy};
        draw_kind(paint, frame, ctx, c, scale);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace renderer
