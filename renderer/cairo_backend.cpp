// renderer/cairo_backend.cpp: draws one recorded command onto a Cairo context bound to the
// surface pixels - the command's own state (region, offset, clip, operator, rotation), then
// the shape by kind. Cairo has no global alpha: it is folded into colours and gradient
// stops, and images are painted with it.
//
// Cairo's rasteriser gives a shape's edge pixels slightly different coverage when a clip
// cuts the shape, so a shape drawn within a partial raster's region would not match the same
// shape drawn whole. Every shape that is not a whole-pixel box therefore goes through a
// coverage buffer: it is rasterised there whole, under its own clip only, then composited
// through the region. Boxes, glyphs and 1:1 image blits are exact under any clip and are
// drawn directly.
#include <cairo/cairo.h>
#include <hb.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "base/fnv.h"
#include "base/pages.h"
#include "renderer/raster.h"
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

bool finite(float v) { return std::isfinite(v); }

void set_color(cairo_t* cr, uint32_t c, double alpha) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                          ((c >> 24) & 0xff) / 255.0 * alpha);
}

// What a shape is painted with: a colour, a gradient or a Cairo pattern (an image).
struct Source {
    uint32_t color = 0;
    cairo_pattern_t* pattern = nullptr;
    const Gradient* gradient = nullptr;
};

enum class Cover { Fill, Stroke };

void translate_by_offset(cairo_t* cr, const Command& c) {
    if (c.offset_x != 0 || c.offset_y != 0) cairo_translate(cr, c.offset_x, c.offset_y);
}

void rotate_about_pivot(cairo_t* cr, const Command& c) {
    if (c.rotation == 0) return;
    cairo_translate(cr, c.pivot.x, c.pivot.y);
    cairo_rotate(cr, c.rotation);
    cairo_translate(cr, -c.pivot.x, -c.pivot.y);
}

// The command's translation, clip and rotation, applied alike to the surface's context and
// to the coverage buffer's.
void apply_command_state(cairo_t* cr, const Command& c, double scale) {
    translate_by_offset(cr, c);
    if (c.has_clip) {
        Rect_D r{double(c.clip_x), double(c.clip_y), double(c.clip_width), double(c.clip_height)};
        if (!whole_scale(float(scale))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, scale);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_clip(cr);
    }
    rotate_about_pivot(cr, c);
}

// Grows scratch buffer `s` to hold at least `w` x `h` device pixels (never shrinking it), with
// its pages made at once when `populate` (for a buffer that is about to be used whole: its
// first use would otherwise take a page fault every 4 KB of it).
void scratch_grow(Scratch& s, bool layer, int64_t w, int64_t h, bool populate) {
    const int64_t nw = std::max(s.width, w), nh = std::max(s.height, h);
    if (s.cr) cairo_destroy(s.cr);
    if (s.surface) cairo_surface_destroy(s.surface);
    s.surface = cairo_image_surface_create(layer ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, int(nw), int(nh));
    if (populate && cairo_surface_status(s.surface) == CAIRO_STATUS_SUCCESS)
        base::pages_populate(cairo_image_surface_get_data(s.surface),
                             size_t(cairo_image_surface_get_stride(s.surface)) * size_t(nh));
    s.cr = cairo_create(s.surface);
    s.width = nw;
    s.height = nh;
    cairo_set_line_join(s.cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
}

// A worker's scratch buffer covering `area` (device pixels), grown when it does not fit. The
// area's pixels must all lie inside the buffer: a shape cut by a buffer's edge would be
// rasterised with another clip, and so with other edge coverage.
cairo_t* scratch_context(Scratch& s, bool layer, const Damage_Region& area) {
    const int64_t w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
    if (!s.surface || s.width < w || s.height < h) scratch_grow(s, layer, w, h, false);
    if (cairo_status(s.cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_set_device_offset(s.surface, double(-area.left), double(-area.top));
    return s.cr;
}

// The smallest rectangle holding all of `areas`.
Damage_Region areas_extent(std::span<const Damage_Region> areas) {
    Damage_Region e = areas.empty() ? Damage_Region{} : areas[0];
    for (const Damage_Region& a : areas)
        e = {std::min(e.left, a.left), std::min(e.top, a.top), std::max(e.right, a.right), std::max(e.bottom, a.bottom)};
    return e;
}

// Clears device rectangle `b` of a scratch buffer placed at `origin`.
void scratch_clear(const Scratch& s, const Damage_Region& origin, const Damage_Region& b) {
    cairo_surface_flush(s.surface);
    unsigned char* data = cairo_image_surface_get_data(s.surface);
    const int stride = cairo_image_surface_get_stride(s.surface);
    const size_t bpp = cairo_image_surface_get_format(s.surface) == CAIRO_FORMAT_A8 ? 1 : 4;
    const int64_t l = b.left - origin.left, t = b.top - origin.top;
    for (int64_t y = t; y < t + (b.bottom - b.top); y++)
        std::memset(data + y * stride + size_t(l) * bpp, 0, size_t(b.right - b.left) * bpp);
    cairo_surface_mark_dirty_rectangle(s.surface, int(l), int(t), int(b.right - b.left), int(b.bottom - b.top));
}

// Starts drawing into a scratch buffer over `b` (device pixels) in the command's logical
// space; the caller restores the context.
void scratch_begin(cairo_t* cr, const Damage_Region& b, double scale) {
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, double(b.left), double(b.top), double(b.right - b.left), double(b.bottom - b.top));
    cairo_clip(cr);
    cairo_scale(cr, scale, scale);
}

// The command's device bounds, where all its pixels lie.
Damage_Region shape_bounds(const Shape_Paint& p) {
    return command_device_bounds(p.ctx, *p.frame, *p.command, command_points(p.frame->prepared, *p.command));
}

// Rasterises a shape into the worker's coverage buffer within `areas` (device pixels), its
// coverage times `alpha`. The areas depend on the command alone, never on the region, so the
// coverage is the same in every raster. False when there is nothing to composite.
template <typename Build>
bool coverage_render(const Shape_Paint& p, std::span<const Damage_Region> areas, Cover how, double alpha,
                     Build build) {
    const Damage_Region extent = areas_extent(areas);
    Scratch& scratch = p.worker->coverage;
    cairo_t* cov = scratch_context(scratch, false, extent);
    if (!cov) return false;
    for (const Damage_Region& a : areas) scratch_clear(scratch, extent, a);
    cairo_save(cov);
    cairo_reset_clip(cov);
    cairo_identity_matrix(cov);
    for (const Damage_Region& a : areas)
        cairo_rectangle(cov, double(a.left), double(a.top), double(a.right - a.left), double(a.bottom - a.top));
    cairo_clip(cov);
    cairo_scale(cov, p.frame->scale, p.frame->scale);
    apply_command_state(cov, *p.command, p.frame->scale);
    cairo_set_source_rgba(cov, 0, 0, 0, alpha);
    build(cov);
    if (how == Cover::Fill)
        cairo_fill(cov);
    else
        cairo_stroke(cov);
    cairo_restore(cov);
    cairo_surface_flush(scratch.surface);
    return true;
}

// Pixels to paint from: an image whose (0, 0) lies at device (x, y) (a scratch buffer places
// itself through its device offset, and comes with 0, 0).
struct Pixels {
    cairo_surface_t* image = nullptr;
    int64_t x = 0, y = 0;
};

// Composites the current source (or `pixels`) through the coverage buffer within `areas`.
void composite_coverage(const Shape_Paint& p, std::span<const Damage_Region> areas, const Pixels& pixels = {}) {
    cairo_t* cr = p.cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (pixels.image) cairo_set_source_surface(cr, pixels.image, double(pixels.x), double(pixels.y));
    for (const Damage_Region& a : areas)
        cairo_rectangle(cr, double(a.left), double(a.top), double(a.right - a.left), double(a.bottom - a.top));
    cairo_clip(cr);
    cairo_mask_surface(cr, p.worker->coverage.surface, 0, 0);
    cairo_restore(cr);
}

uint64_t mask_hash(const Mask_Key& k) {
    uint64_t h = base::fnv1a_value(k.stroke);
    for (double v : {k.scale, k.line_width, k.alpha, k.left, k.top, k.rotation, k.pivot_x, k.pivot_y, k.fraction_x,
                     k.fraction_y})
        h = base::fnv1a_value(v, h);
    for (int64_t v : {k.width, k.height, k.radius, k.count}) h = base::fnv1a_value(v, h);
    h = base::fnv1a_value(k.has_clip, h);
    for (double v : k.clip) h = base::fnv1a_value(v, h);
    for (const auto& a : k.areas)
        for (int64_t v : a) h = base::fnv1a_value(v, h);
    return h;
}

// Moves the areas' bytes between a mask and the coverage buffer placed at `extent`.
void mask_copy(Scratch& scratch, const Damage_Region& extent, std::span<const Damage_Region> areas,
               std::vector<uint8_t>* bytes, bool into_buffer) {
    cairo_surface_flush(scratch.surface);
    unsigned char* data = cairo_image_surface_get_data(scratch.surface);
    const int stride = cairo_image_surface_get_stride(scratch.surface);
    size_t at = 0;
    for (const Damage_Region& a : areas) {
        const size_t w = size_t(a.right - a.left);
        for (int64_t y = a.top; y < a.bottom; y++) {
            unsigned char* row = data + (y - extent.top) * stride + (a.left - extent.left);
            if (into_buffer)
                std::memcpy(row, bytes->data() + at, w);
            else
                bytes->insert(bytes->end(), row, row + w);
            at += w;
        }
    }
    if (into_buffer)
        for (const Damage_Region& a : areas)
            cairo_surface_mark_dirty_rectangle(scratch.surface, int(a.left - extent.left), int(a.top - extent.top),
                                               int(a.right - a.left), int(a.bottom - a.top));
}

// Drops the least recently drawn masks not drawn in this frame until the cache is within
// three quarters of its limits.
void mask_evict(Context* ctx) {
    std::vector<std::pair<uint64_t, uint64_t>> old;  // (used, key hash)
    for (const auto& [hash, image] : ctx->masks)
        if (image->used < ctx->frame) old.push_back({image->used, hash});
    std::sort(old.begin(), old.end());
    for (const auto& [used, hash] : old) {
        if (int64_t(ctx->masks.size()) <= mask_cache_images * 3 / 4 && ctx->mask_bytes <= mask_cache_bytes * 3 / 4)
            break;
        auto it = ctx->masks.find(hash);
        ctx->mask_bytes -= int64_t(it->second->coverage.size());
        ctx->masks.erase(it);
    }
}

// The coverage of a shape's corner areas in the worker's coverage buffer: copied from the
// kept mask of the shape's form, or made by `render` (which rasterises into the buffer) and
// kept. False when there is nothing to composite.
template <typename Render>
bool corner_coverage(const Shape_Paint& p, std::span<const Damage_Region> areas, const Mask_Key& key,
                     Render render) {
    const Damage_Region extent = areas_extent(areas);
    const uint64_t hash = mask_hash(key);
    Scratch& scratch = p.worker->coverage;
    Mask_Image* kept = nullptr;
    {
        // A mask drawn in this frame is not evicted, so it outlives the lock.
        const auto hold = caches_lock(p.ctx);
        if (auto it = p.ctx->masks.find(hash); it != p.ctx->masks.end() && it->second->key == key) {
            kept = it->second.get();
            kept->used = p.ctx->frame;
        }
    }
    if (kept) {
        if (!scratch_context(scratch, false, extent)) return false;
        mask_copy(scratch, extent, areas, &kept->coverage, true);
        return true;
    }
    if (!render()) return false;
    if ((extent.right - extent.left) * (extent.bottom - extent.top) > mask_image_bytes) return true;
    auto image = std::make_unique<Mask_Image>();
    image->key = key;
    image->used = p.ctx->frame;
    mask_copy(scratch, extent, areas, &image->coverage, false);
    const auto hold = caches_lock(p.ctx);
    if (p.ctx->masks.count(hash)) return true;  // another thread kept it meanwhile
    p.ctx->mask_bytes += int64_t(image->coverage.size());
    p.ctx->masks.emplace(hash, std::move(image));
    if (int64_t(p.ctx->masks.size()) > mask_cache_images || p.ctx->mask_bytes > mask_cache_bytes) mask_evict(p.ctx);
    return true;
}

// The key of a rounded shape's corner coverage. The command's clip is where the coverage
// buffer's context puts it: in the command's space, snapped at a fractional scale.
Mask_Key mask_key(const Shape_Paint& p, Cover how, double line_width, double alpha,
                  std::span<const Damage_Region> areas) {
    const Command& c = *p.command;
    const double s = p.frame->scale;
    const Damage_Region e = areas_extent(areas);
    Mask_Key k;
    k.stroke = how == Cover::Stroke;
    k.scale = s;
    k.line_width = how == Cover::Stroke ? line_width : 0;
    k.alpha = alpha;
    k.width = c.width;
    k.height = c.height;
    k.radius = c.radius;
    k.left = (double(c.x) + c.offset_x) * s - double(e.left);
    k.top = (double(c.y) + c.offset_y) * s - double(e.top);
    if (c.rotation != 0) {
        // A turned shape's pixels follow its offset as rasterised: only whole device pixels
        // of it leave them as they are.
        k.rotation = c.rotation;
        k.pivot_x = double(c.pivot.x) - double(c.x);
        k.pivot_y = double(c.pivot.y) - double(c.y);
        k.fraction_x = double(c.offset_x) * s - std::floor(double(c.offset_x) * s);
        k.fraction_y = double(c.offset_y) * s - std::floor(double(c.offset_y) * s);
    }
    if (c.has_clip) {
        Rect_D r{double(c.clip_x), double(c.clip_y), double(c.clip_width), double(c.clip_height)};
        if (!whole_scale(float(s))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, s);
        k.has_clip = true;
        k.clip[0] = (r.x + c.offset_x) * s - double(e.left);
        k.clip[1] = (r.y + c.offset_y) * s - double(e.top);
        k.clip[2] = (r.x + r.w + c.offset_x) * s - double(e.left);
        k.clip[3] = (r.y + r.h + c.offset_y) * s - double(e.top);
    }
    k.count = int64_t(areas.size());
    for (size_t i = 0; i < areas.size(); i++)
        k.areas[i][0] = areas[i].left - e.left, k.areas[i][1] = areas[i].top - e.top,
        k.areas[i][2] = areas[i].right - e.left, k.areas[i][3] = areas[i].bottom - e.top;
    return k;
}

// A rounded shape cut into the device pixels it covers whole, and the ring around them
// whose coverage is rasterised (the ring spans the shape's bounds, so that it is rasterised
// under a clip of the same extent as the whole shape's).
struct Rounded_Split {
    Damage_Region interior;
    Damage_Region ring[4];
    size_t count = 0;
};

// Paints a shape. `build` makes its path on a context (and sets what the cover needs: fill
// rule, line width). `box` says the path is rectangles on whole device pixels or an
// axis-aligned box, which Cairo rasterises exactly under any clip. A gradient over a rounded
// shape with a `split` paints the interior straight from the gradient's pixels (which is
// what compositing through full coverage gives) and only its ring through coverage.
struct Cover_Shape {
    const Rounded_Split* split = nullptr;
    // The path is the command's own rounded rectangle, turned or not: its coverage is kept by
    // its form like a split shape's corners (line_width: a stroke's).
    bool kept = false;
    double line_width = 0;
};

// The coverage of a shape over `areas` in the worker's coverage buffer, kept by the shape's
// form when it is a kept one.
template <typename Build>
bool shape_coverage(const Shape_Paint& p, const Cover_Shape& shape, std::span<const Damage_Region> areas, Cover how,
                    double alpha, Build build) {
    if (!shape.kept) return coverage_render(p, areas, how, alpha, build);
    return corner_coverage(p, areas, mask_key(p, how, shape.line_width, alpha, areas),
                           [&] { return coverage_render(p, areas, how, alpha, build); });
}

// The layer's pixels laid over `area` of the target at `alpha`: straight through pixman where
// the target allows it, otherwise through Cairo under a clip to the area.
void pixels_lay(cairo_t* cr, const Pixels& pixels, const Damage_Region& area, double alpha) {
    if (paint_direct(cr, pixels.image, pixels.x, pixels.y, area, alpha)) return;
    cairo_set_source_surface(cr, pixels.image, double(pixels.x), double(pixels.y));
    cairo_rectangle(cr, double(area.left), double(area.top), double(area.right - area.left),
                    double(area.bottom - area.top));
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
}

// The device pixels outside of which an unrotated radial gradient fading out to clear leaves
// the pixels as they are: beyond its circle (less a margin for rounding) every pixel takes the
// last stop, all zero, and laid over the pixels it changes none. Unbounded when that does not
// hold (another operator, an opaque last stop, a turn).
Damage_Region gradient_reach(const Gradient& g, const Command& c, double s) {
    constexpr int64_t far = int64_t(1) << 40;
    const Damage_Region all{-far, -far, far, far};
    if (!g.radial || (g.last >> 24) != 0 || c.rotation != 0 || c.comp_op != Comp_Op::Src_Over || !(g.radius > 0))
        return all;
    const double kx = s * (double(c.offset_x) + g.cx), ky = s * (double(c.offset_y) + g.cy), r = s * g.radius;
    if (!(std::fabs(kx) + r < 1e9) || !(std::fabs(ky) + r < 1e9)) return all;
    return {int64_t(std::floor(kx - r)) - 2, int64_t(std::floor(ky - r)) - 2, int64_t(std::ceil(kx + r)) + 2,
            int64_t(std::ceil(ky + r)) + 2};
}

template <typename Build>
void cover(const Shape_Paint& p, bool box, Cover how, const Source& src, Build build, const Cover_Shape& shape = {}) {
    const Rounded_Split* split = shape.split;
    cairo_t* cr = p.cr;
    if (!src.pattern && !src.gradient) {
        // A colour takes the alpha itself, except for a copy, which must mix the old pixels
        // and the colour by coverage x alpha as a mask would.
        const bool fold = !p.copy;
        set_color(cr, src.color, fold ? p.alpha : 1.0);
        if (box && how == Cover::Fill) {
            build(cr);
            if (fold || p.alpha >= 1) {
                cairo_fill(cr);
            } else {
                cairo_clip(cr);
                cairo_paint_with_alpha(cr, p.alpha);
            }
            return;
        }
        const Damage_Region b = shape_bounds(p);
        if (region_empty(b) || !shape_coverage(p, shape, {&b, 1}, how, fold ? 1.0 : p.alpha, build)) return;
        composite_coverage(p, {&b, 1});
        return;
    }

    // A gradient is computed pixel by pixel, so only the region's part of it is needed, and
    // an image kept from an earlier frame holds the same values. A Cairo pattern (a
    // resampled image) is painted into the layer over the shape's whole bounds: Cairo's
    // sampling depends on where painting starts, so it must start at the same pixel in every
    // raster.
    const Damage_Region b = shape_bounds(p);
    const double scale = p.frame->scale;
    // A glow's pixels beyond its circle are neither computed nor laid.
    Damage_Region rows = p.region && src.gradient ? intersect(b, *p.region) : b;
    if (src.gradient) rows = intersect(rows, gradient_reach(*src.gradient, *p.command, scale));
    if (region_empty(rows)) return;
    if (src.gradient && box && how == Cover::Fill &&
        gradient_direct(cairo_get_target(cr), *src.gradient, *p.command, scale, rows))
        return;
    Pixels pixels;
    if (src.gradient && src.gradient->radial) {
        Command unclipped = *p.command;
        unclipped.has_clip = false;
        const Damage_Region area = command_device_bounds(p.ctx, *p.frame, unclipped, {});
        const auto hold = caches_lock(p.ctx);
        if (const Gradient_Image* kept = gradient_cached(p.ctx, *src.gradient, *p.command, scale, area, rows))
            pixels = {kept->image, area.left, area.top};
    }
    if (!pixels.image) {
        Scratch& layer = p.worker->layer;
        cairo_t* lcr = scratch_context(layer, true, rows);
        if (!lcr) return;
        pixels = {layer.surface, 0, 0};
        if (src.gradient) {
            gradient_fill(layer.surface, rows.left, rows.top, rows, *src.gradient, *p.command, scale);
        } else {
            scratch_clear(layer, rows, rows);
            scratch_begin(lcr, rows, scale);
            // The pattern is painted over the whole bounds, unclipped; the command's clip
            // applies when the layer is composited.
            translate_by_offset(lcr, *p.command);
            rotate_about_pivot(lcr, *p.command);
            cairo_set_source(lcr, src.pattern);
            cairo_paint(lcr);
            cairo_restore(lcr);
            cairo_surface_flush(layer.surface);
        }
    }

    if (box && how == Cover::Fill) {
        cairo_save(cr);
        build(cr);
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        pixels_lay(cr, pixels, rows, p.alpha);
        cairo_restore(cr);
        return;
    }
    if (split && src.gradient && how == Cover::Fill) {
        const Damage_Region in = intersect(split->interior, rows);
        if (!region_empty(in)) {
            cairo_save(cr);
            cairo_identity_matrix(cr);
            pixels_lay(cr, pixels, in, p.alpha);
            cairo_restore(cr);
        }
        const std::span<const Damage_Region> ring(split->ring, split->count);
        // The ring's parts that the gradient's pixels reach; its coverage is made whole.
        Damage_Region lit[4];
        size_t lit_count = 0;
        for (const Damage_Region& r : ring)
            if (const Damage_Region part = intersect(r, rows); !region_empty(part)) lit[lit_count++] = part;
        if (lit_count == 0) return;
        // The ring's coverage lives in the coverage buffer, the gradient's pixels in the layer.
        if (!corner_coverage(p, ring, mask_key(p, how, 0, p.alpha, ring),
                             [&] { return coverage_render(p, ring, how, p.alpha, build); }))
            return;
        composite_coverage(p, {lit, lit_count}, pixels);
        return;
    }
    if (!shape_coverage(p, shape, {&b, 1}, how, p.alpha, build)) return;
    composite_coverage(p, {&rows, 1}, pixels);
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

// An unrotated rounded rectangle, filled or stroked, drawn as boxes along its straight parts
// (Cairo covers boxes exactly and fast) and through the coverage buffer only in its four
// corner squares. The seams lie on whole device pixels, so every pixel is painted by one
// piece. False when the rectangle is too small to split.
bool draw_rounded_split(const Shape_Paint& p, const Command& c, Cover how, double line_width) {
    const double s = p.frame->scale;
    const double X0 = (double(c.x) + c.offset_x) * s, X1 = (double(c.x + c.width) + c.offset_x) * s;
    const double Y0 = (double(c.y) + c.offset_y) * s, Y1 = (double(c.y + c.height) + c.offset_y) * s;
    const double R = std::min(double(c.radius), std::min(double(c.width), double(c.height)) * 0.5) * s;
    const double half = how == Cover::Stroke ? line_width * s * 0.5 : 0.0;
    const double e = std::max(R, half);
    const double cx0 = std::ceil(X0 + e), cx1 = std::floor(X1 - e);
    const double cy0 = std::ceil(Y0 + e), cy1 = std::floor(Y1 - e);
    const double reach = std::max({std::fabs(X0), std::fabs(X1), std::fabs(Y0), std::fabs(Y1)});
    if (!(R > 0) || !(cx0 < cx1) || !(cy0 < cy1) || !(reach <= 1e7)) return false;  // pixel indices fit

    cairo_t* cr = p.cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (how == Cover::Fill) {
        cairo_rectangle(cr, X0, cy0, X1 - X0, cy1 - cy0);
        cairo_rectangle(cr, cx0, Y0, cx1 - cx0, cy0 - Y0);
        cairo_rectangle(cr, cx0, cy1, cx1 - cx0, Y1 - cy1);
    } else {
        cairo_rectangle(cr, cx0, Y0 - half, cx1 - cx0, 2 * half);
        cairo_rectangle(cr, cx0, Y1 - half, cx1 - cx0, 2 * half);
        cairo_rectangle(cr, X0 - half, cy0, 2 * half, cy1 - cy0);
        cairo_rectangle(cr, X1 - half, cy0, 2 * half, cy1 - cy0);
    }
    const bool fold = !p.copy;
    set_color(cr, c.primary_color, fold ? p.alpha : 1.0);
    if (fold || p.alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, p.alpha);
    }
    cairo_restore(cr);

    const Damage_Region b = shape_bounds(p);
    const int64_t l = int64_t(std::floor(X0 - half)), t = int64_t(std::floor(Y0 - half));
    const int64_t r = int64_t(std::ceil(X1 + half)), bt = int64_t(std::ceil(Y1 + half));
    const int64_t sx0 = int64_t(cx0), sx1 = int64_t(cx1), sy0 = int64_t(cy0), sy1 = int64_t(cy1);
    Damage_Region corners[4] = {{l, t, sx0, sy0}, {sx1, t, r, sy0}, {l, sy1, sx0, bt}, {sx1, sy1, r, bt}};
    Damage_Region areas[4];
    size_t count = 0;
    for (const Damage_Region& q : corners) {
        const Damage_Region a = intersect(q, b);
        if (!region_empty(a)) areas[count++] = a;
    }
    if (count == 0) return true;
    const std::span<const Damage_Region> used(areas, count);
    set_color(cr, c.primary_color, fold ? p.alpha : 1.0);
    const double alpha = fold ? 1.0 : p.alpha;
    if (!corner_coverage(p, used, mask_key(p, how, line_width, alpha, used), [&] {
            return coverage_render(p, used, how, alpha, [&](cairo_t* cov) {
                if (how == Cover::Stroke) cairo_set_line_width(cov, line_width);
                rounded_rect_path(cov, double(c.x), double(c.y), double(c.width), double(c.height), double(c.radius));
            });
        }))
        return true;
    composite_coverage(p, used);
    return true;
}

// The Cairo scaled font of a font for the device scale, made on first use.
cairo_scaled_font_t* scaled_font(Context* ctx, const Font* font, double scale) {
    const Font* f = font;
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

// The glyphs of one run in one font, shaped once and kept in the context.
const Shaped_Run* shaped_run(Context* ctx, const Font* font, std::string_view bytes) {
    uint64_t key = base::fnv1a(bytes);
    key = base::fnv1a_value(reinterpret_cast<uintptr_t>(font), key);
    key = base::fnv1a_value(uint64_t(bytes.size()), key);
    if (auto it = ctx->shaped.find(key); it != ctx->shaped.end() && it->second.font == font &&
                                         it->second.length == int64_t(bytes.size()))
        return &it->second;
    if (!shape_text(font, bytes, ctx->shape_buffer)) return nullptr;
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(ctx->shape_buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(ctx->shape_buffer, &count);
    if (ctx->shaped.size() >= 4096) ctx->shaped.clear();
    Shaped_Run& run = ctx->shaped[key];
    run.font = font;
    run.length = int64_t(bytes.size());
    run.glyphs.resize(count);
    for (unsigned i = 0; i < count; i++)
        run.glyphs[i] = {info[i].codepoint, pos[i].x_offset, pos[i].y_offset, pos[i].x_advance};
    return &run;
}

void draw_glyph_run(const Shape_Paint& p, const Command& c, double scale) {
    if (c.font_asset_id < 1 || c.font_asset_id > uint64_t(face_count) || c.text.empty()) return;
    Context* ctx = p.ctx;
    const Face face = Face(c.font_asset_id - 1);

    // The whole run is drawn under the lock: the fonts and the shaped runs are the threads'
    // common caches, and Cairo's scaled fonts (shared by every thread that draws the same
    // face and size, and made anew for a skewed or turned one) must not be referenced, frozen
    // and released by two threads at once. Cairo draws every glyph under a lock of its own
    // anyway.
    const auto hold = caches_lock(ctx);
    Font_Choice fc = font_for(ctx, face, c.font_size);
    if (!fc.font->ready) return;

    cairo_t* cr = p.cr;
    // The scaled fonts set here are released with this state, before the lock is.
    cairo_save(cr);
    double ox = double(c.x), oy = double(c.y);
    if (fc.font->synthetic_oblique) {
        cairo_translate(cr, ox, oy);
        cairo_matrix_t skew;
        cairo_matrix_init(&skew, 1, 0, std::tan(-0.2), 1, 0, 0);
        cairo_transform(cr, &skew);
        ox = oy = 0;
    }
    thread_local std::vector<cairo_glyph_t> glyphs;
    text_runs_into(ctx, face, c.text, c.font_size, &p.worker->runs);
    double pen = 0;  // logical pixels from the origin
    for (const Text_Run& run : p.worker->runs) {
        std::string_view bytes = c.text.substr(size_t(run.start), size_t(run.end - run.start));
        const Shaped_Run* shaped = shaped_run(ctx, run.font, bytes);
        if (!shaped) continue;
        const double k = font_units(run.font);
        const size_t count = shaped->glyphs.size();
        glyphs.resize(count);
        int64_t units = 0;
        for (size_t i = 0; i < count; i++) {
            const Shaped_Glyph& sg = shaped->glyphs[i];
            glyphs[i].index = sg.index;
            glyphs[i].x = ox + pen + double(units + sg.x_offset) * k;
            glyphs[i].y = oy - double(sg.y_offset) * k;
            units += sg.x_advance;
        }
        pen += double(units) * k;
        cairo_scaled_font_t* sf = scaled_font(ctx, run.font, scale);
        if (!sf || count == 0) continue;
        cairo_set_scaled_font(cr, sf);
        if (p.copy && p.alpha < 1) {
            // A translucent copy mixes by coverage x alpha; glyphs cannot become a clip.
            cairo_push_group(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, p.alpha);
            cairo_show_glyphs(cr, glyphs.data(), int(count));
            cairo_pattern_t* mask = cairo_pop_group(cr);
            set_color(cr, c.primary_color, 1);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
        } else {
            set_color(cr, c.primary_color, p.alpha);
            cairo_show_glyphs(cr, glyphs.data(), int(count));
        }
    }
    cairo_restore(cr);
}

// The split of an unrotated rounded gradient laid over the pixels (not a copy), whose clip,
// if any, lies on whole device pixels; false when it cannot be split.
bool gradient_split(const Shape_Paint& p, const Command& c, Rounded_Split* out) {
    if (c.radius <= 0 || c.rotation != 0 || c.comp_op != Comp_Op::Src_Over) return false;
    const double s = p.frame->scale;
    if (c.has_clip && whole_scale(float(s))) {
        const double edges[4] = {(double(c.clip_x) + c.offset_x) * s, (double(c.clip_y) + c.offset_y) * s,
                                 (double(c.clip_x + c.clip_width) + c.offset_x) * s,
                                 (double(c.clip_y + c.clip_height) + c.offset_y) * s};
        for (double e : edges)
            if (e != std::floor(e)) return false;
    }
    const double X0 = (double(c.x) + c.offset_x) * s, X1 = (double(c.x + c.width) + c.offset_x) * s;
    const double Y0 = (double(c.y) + c.offset_y) * s, Y1 = (double(c.y + c.height) + c.offset_y) * s;
    const double R = std::min(double(c.radius), std::min(double(c.width), double(c.height)) * 0.5) * s;
    const double reach = std::max({std::fabs(X0), std::fabs(X1), std::fabs(Y0), std::fabs(Y1)});
    if (!(reach <= 1e7)) return false;  // pixel indices fit
    const Damage_Region b = shape_bounds(p);
    const Damage_Region in = intersect(
        {int64_t(std::ceil(X0)), int64_t(std::ceil(Y0 + R)), int64_t(std::floor(X1)), int64_t(std::floor(Y1 - R))}, b);
    if (region_empty(in)) return false;
    out->interior = in;
    const Damage_Region ring[4] = {{b.left, b.top, b.right, in.top},
                                   {b.left, in.bottom, b.right, b.bottom},
                                   {b.left, in.top, in.left, in.bottom},
                                   {in.right, in.top, b.right, in.bottom}};
    out->count = 0;
    for (const Damage_Region& r : ring)
        if (!region_empty(r)) out->ring[out->count++] = r;
    return true;
}

void draw_gradient(const Shape_Paint& p, const Command& c, const Gradient& g) {
    Source src;
    src.gradient = &g;
    Rounded_Split split;
    const bool rounded_split = gradient_split(p, c, &split);
    cover(
        p, c.radius <= 0 && c.rotation == 0, Cover::Fill, src,
        [&](cairo_t* cr) {
            if (c.radius <= 0)
                cairo_rectangle(cr, double(c.x), double(c.y), double(c.width), double(c.height));
            else
                rounded_rect_path(cr, double(c.x), double(c.y), double(c.width), double(c.height), double(c.radius));
        },
        {rounded_split ? &split : nullptr, c.radius > 0});
}

void draw_image_command(const Shape_Paint& p, const Command& c, double scale) {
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
        cover(p, c.rotation == 0, Cover::Fill, Source{0, pattern},
              [&](cairo_t* cr) { cairo_rectangle(cr, dst.x, dst.y, dst.w, dst.h); });
        cairo_set_source_rgb(p.cr, 0, 0, 0);  // drop the pattern's reference to the wrapper
        cairo_pattern_destroy(pattern);
    }
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
}

void draw_dashed_rule(const Shape_Paint& p, const Command& c, double scale) {
    if (c.width < 1 || c.height < 1 || c.x2 < 1 || c.y2 < 1) return;
    Rect_D r{double(c.x), double(c.y), double(c.width), double(c.height)};
    if (!whole_scale(float(scale))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, scale);
    const double dash = double(std::max<int64_t>(round_half_away(double(c.x2) * scale), 1)) / scale;
    const double period = dash + double(std::max<int64_t>(round_half_away(double(c.y2) * scale), 1)) / scale;
    const bool horizontal = c.width >= c.height;
    const double length = horizontal ? r.w : r.h;
    cover(p, c.rotation == 0, Cover::Fill, Source{c.primary_color}, [&](cairo_t* cr) {
        for (double pos = 0; pos < length; pos += period) {
            const double run = std::min(length - pos, dash);
            if (horizontal)
                cairo_rectangle(cr, r.x + pos, r.y, run, r.h);
            else
                cairo_rectangle(cr, r.x, r.y + pos, r.w, run);
        }
    });
}

void draw_path(const Shape_Paint& p, const Command& c) {
    std::span<const Point> pts = command_points(p.frame->prepared, c);
    if (pts.size() < 2) return;
    const bool fill = c.kind == Command_Kind::Path_Fill;
    const double width = finite(c.line_width) ? std::max(c.line_width, 0.0f) : 0.0;
    cover(p, false, fill ? Cover::Fill : Cover::Stroke, Source{c.primary_color}, [&](cairo_t* cr) {
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (size_t i = 1; i < pts.size(); i++) cairo_line_to(cr, pts[i].x, pts[i].y);
        if (c.closed) cairo_close_path(cr);
        if (fill)
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        else
            cairo_set_line_width(cr, width);
    });
}

void draw_kind(const Shape_Paint& p, const Command& c, double scale) {
    const bool rotated = c.rotation != 0;
    switch (c.kind) {
        case Command_Kind::Solid_Rect: {
            if (c.width <= 0 || c.height <= 0) return;
            Rect_D r{double(c.x), double(c.y), double(c.width), double(c.height)};
            if (!whole_scale(float(scale))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, scale);
            cover(p, !rotated, Cover::Fill, Source{c.primary_color},
                  [&](cairo_t* cr) { cairo_rectangle(cr, r.x, r.y, r.w, r.h); });
            return;
        }
        case Command_Kind::Line: {
            if (!finite(c.line_width) || c.line_width <= 0) return;
            cover(p, false, Cover::Stroke, Source{c.primary_color}, [&](cairo_t* cr) {
                cairo_set_line_width(cr, c.line_width);
                cairo_move_to(cr, c.line_start.x, c.line_start.y);
                cairo_line_to(cr, c.line_end.x, c.line_end.y);
            });
            return;
        }
        case Command_Kind::Rounded_Rect:
            if (c.width <= 0 || c.height <= 0) return;
            if (!rotated && draw_rounded_split(p, c, Cover::Fill, 0)) return;
            cover(
                p, !rotated && c.radius <= 0, Cover::Fill, Source{c.primary_color},
                [&](cairo_t* cr) {
                    rounded_rect_path(cr, double(c.x), double(c.y), double(c.width), double(c.height),
                                      double(c.radius));
                },
                {nullptr, true});
            return;
        case Command_Kind::Linear_Gradient: {
            if (c.width <= 0 || c.height <= 0) return;
            Gradient g;
            g.x0 = double(c.x);
            g.y0 = double(c.y);
            g.x1 = double(c.x2);
            g.y1 = double(c.y2);
            g.first = c.primary_color;
            g.last = c.secondary_color;
            draw_gradient(p, c, g);
            return;
        }
        case Command_Kind::Radial_Gradient: {
            if (c.width <= 0 || c.height <= 0) return;
            Gradient g;
            g.radial = true;
            g.cx = double(c.x) + double(c.width) * 0.5;
            g.cy = double(c.y) + double(c.height) * 0.5;
            g.radius = std::max(double(c.width), double(c.height)) * 0.5;
            if (c.line_width > 0 && finite(c.line_width) && finite(c.line_start.x) && finite(c.line_start.y)) {
                g.cx = c.line_start.x;
                g.cy = c.line_start.y;
                g.radius = c.line_width;
            }
            g.first = c.primary_color;
            g.last = c.secondary_color;
            draw_gradient(p, c, g);
            return;
        }
        case Command_Kind::Glyph_Run:
            draw_glyph_run(p, c, scale);
            return;
        case Command_Kind::Rounded_Outline: {
            if (c.width <= 0 || c.height <= 0) return;
            const double width = finite(c.line_width) ? std::max(c.line_width, 1.0f) : 1.0;
            if (!rotated && draw_rounded_split(p, c, Cover::Stroke, width)) return;
            cover(
                p, false, Cover::Stroke, Source{c.primary_color},
                [&](cairo_t* cr) {
                    cairo_set_line_width(cr, width);
                    rounded_rect_path(cr, double(c.x), double(c.y), double(c.width), double(c.height),
                                      double(c.radius));
                },
                {nullptr, true, width});
            return;
        }
        case Command_Kind::Path_Fill:
        case Command_Kind::Path_Stroke:
            draw_path(p, c);
            return;
        case Command_Kind::Image:
            draw_image_command(p, c, scale);
            return;
        case Command_Kind::Dashed_Rule:
            draw_dashed_rule(p, c, scale);
            return;
        case Command_Kind::Shadow:
            shadow_draw(p);
            return;
    }
}

}  // namespace

void mask_cache_clear(Context* ctx) {
    ctx->masks.clear();
    ctx->mask_bytes = 0;
}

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
    cairo_pattern_t* pattern = nullptr;
    cairo_surface_t* part = nullptr;
    cairo_matrix_t m;
    if (device_offset) {
        dx += double(ox);
        dy += double(oy);
        // Whole pixels: a stretched span repeats its one row or column, so no pixel is ever
        // resampled and the blit is the same under any clip.
        part = cairo_surface_create_for_rectangle(image, double(xs.src_start), double(ys.src_start),
                                                  double(xs.src_end - xs.src_start), double(ys.src_end - ys.src_start));
        pattern = cairo_pattern_create_for_surface(part);
        cairo_matrix_init_translate(&m, -dx, -dy);
        cairo_pattern_set_extend(pattern, xs.stretched || ys.stretched ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
    } else {
        dx /= scale;
        dy /= scale;
        dw /= scale;
        dh /= scale;
        pattern = cairo_pattern_create_for_surface(image);
        cairo_matrix_init_translate(&m, double(xs.src_start), double(ys.src_start));
        cairo_matrix_scale(&m, double(xs.src_end - xs.src_start) / dw, double(ys.src_end - ys.src_start) / dh);
        cairo_matrix_translate(&m, -dx, -dy);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    }
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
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
    if (part) cairo_surface_destroy(part);
}

// Found by painting one white pixel through Cairo, so that a blend done apart from Cairo
// never departs from Cairo's own conversion of the opacity.
uint32_t cairo_opacity_mask(double alpha) {
    thread_local double last = -1;
    thread_local uint32_t value = 255;
    if (alpha == last) return value;
    uint32_t white = 0xffffffff, out = 0;
    cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&white),
                                                               CAIRO_FORMAT_ARGB32, 1, 1, 4);
    cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&out),
                                                               CAIRO_FORMAT_ARGB32, 1, 1, 4);
    cairo_t* cr = cairo_create(dst);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_destroy(cr);
    cairo_surface_finish(dst);
    cairo_surface_finish(src);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
    last = alpha;
    value = out >> 24;
    return value;
}

bool paint_direct(cairo_t* cr, cairo_surface_t* image, int64_t x, int64_t y, const Damage_Region& area,
                  double alpha) {
    if (region_empty(area) || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    for (cairo_surface_t* s : {target, image})
        if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
            cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_stride(s) % 4 != 0)
            return false;
    double tx = 0, ty = 0, ix = 0, iy = 0;
    cairo_surface_get_device_offset(target, &tx, &ty);
    cairo_surface_get_device_offset(image, &ix, &iy);
    if (tx != 0 || ty != 0 || ix != std::floor(ix) || iy != std::floor(iy)) return false;
    const uint32_t mask_value = alpha >= 1 ? 255 : cairo_opacity_mask(alpha);
    if (mask_value == 0) return false;
    // The clip as device rectangles: each edge must be whole, or Cairo would cover the pixels
    // it cuts in part.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    const auto whole_edges = [](const cairo_rectangle_t& r) {
        for (double v : {r.x, r.y, r.x + r.width, r.y + r.height})
            if (!(std::fabs(v) < 1e9) || v != std::floor(v)) return false;
        return true;
    };
    bool plain = clip->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; plain && i < clip->num_rectangles; i++) plain = whole_edges(clip->rectangles[i]);
    if (!plain) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int image_width = cairo_image_surface_get_width(image), image_height = cairo_image_surface_get_height(image);
    cairo_surface_flush(target);
    cairo_surface_flush(image);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                                   reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)),
                                                   cairo_image_surface_get_stride(target));
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, image_width, image_height,
                                                   reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)),
                                                   cairo_image_surface_get_stride(image));
    pixman_image_t* mask = nullptr;
    if (mask_value < 255) {
        const uint16_t m = uint16_t(mask_value * 257);
        const pixman_color_t color{m, m, m, m};
        mask = pixman_image_create_solid_fill(&color);
    }
    const bool ready = dst && src && (mask_value == 255 || mask);
    // The image's pixel for device point p is p - (x, y) + its device offset.
    const int64_t sx = int64_t(ix) - x, sy = int64_t(iy) - y;
    for (int i = 0; ready && i < clip->num_rectangles; i++) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        Damage_Region b = intersect(area, {int64_t(r.x), int64_t(r.y), int64_t(r.x + r.width), int64_t(r.y + r.height)});
        b = intersect(b, {0, 0, width, height});
        // Beyond the image, Cairo's source is clear, which leaves the pixels as they are.
        b = intersect(b, {-sx, -sy, image_width - sx, image_height - sy});
        if (region_empty(b)) continue;
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, int32_t(b.left + sx), int32_t(b.top + sy), 0, 0,
                                 int32_t(b.left), int32_t(b.top), int32_t(b.right - b.left),
                                 int32_t(b.bottom - b.top));
        cairo_surface_mark_dirty_rectangle(target, int(b.left), int(b.top), int(b.right - b.left),
                                           int(b.bottom - b.top));
    }
    if (mask) pixman_image_unref(mask);
    if (src) pixman_image_unref(src);
    if (dst) pixman_image_unref(dst);
    cairo_rectangle_list_destroy(clip);
    return ready;
}

cairo_t* layer_begin(const Shape_Paint& p) {
    const Damage_Region b = shape_bounds(p);
    if (region_empty(b)) return nullptr;
    Scratch& layer = p.worker->layer;
    cairo_t* lcr = scratch_context(layer, true, b);
    if (!lcr) return nullptr;
    scratch_clear(layer, b, b);
    scratch_begin(lcr, b, p.frame->scale);
    apply_command_state(lcr, *p.command, p.frame->scale);
    return lcr;
}

void layer_finish(const Shape_Paint& p) {
    Scratch& layer = p.worker->layer;
    cairo_restore(layer.cr);
    cairo_surface_flush(layer.surface);
}

void layer_end(const Shape_Paint& p) {
    layer_finish(p);
    layer_lay(p, p.worker->layer.surface);
}

void layer_lay(const Shape_Paint& p, cairo_surface_t* pixels) {
    const Damage_Region b = shape_bounds(p);
    cairo_t* cr = p.cr;
    cairo_save(cr);
    // The layer holds colour times coverage; a copy cannot be told apart from it, so it is
    // laid over the pixels.
    if (p.copy) cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, double(b.left), double(b.top), double(b.right - b.left), double(b.bottom - b.top));
    cairo_clip(cr);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_paint_with_alpha(cr, p.alpha);
    cairo_restore(cr);
}

void prepare(Context* ctx, int64_t width, int64_t height) {
    if (!ctx || width < 1 || height < 1 || width > 32767 || height > 32767) return;
    Raster_Worker& w = raster_main_worker(ctx);
    if (w.layer.width < width || w.layer.height < height) scratch_grow(w.layer, true, width, height, true);
    if (w.coverage.width < width || w.coverage.height < height)
        scratch_grow(w.coverage, false, width, height, true);
}

bool draw_command(cairo_t* cr, const Frame& frame, Context* ctx, Raster_Worker* worker, const Command& c,
                  const Damage_Region* region) {
    worker->drawn += 1;
    cairo_save(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    const double scale = frame.scale > 0 ? frame.scale : 1.0;

    const bool skip = !finite(c.offset_x) || !finite(c.offset_y) || !finite(c.rotation) || !finite(c.pivot.x) ||
                      !finite(c.pivot.y) || !finite(c.alpha) ||
                      (c.has_clip && (c.clip_width <= 0 || c.clip_height <= 0));
    if (!skip) {
        if (region) {
            // In device space, so that the region's edges are exactly its pixel edges.
            cairo_matrix_t m;
            cairo_get_matrix(cr, &m);
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, double(region->left), double(region->top), double(region->right - region->left),
                            double(region->bottom - region->top));
            cairo_clip(cr);
            cairo_set_matrix(cr, &m);
        }
        apply_command_state(cr, c, scale);
        const auto op = size_t(c.comp_op);
        cairo_set_operator(cr, op < std::size(comp_operators) ? comp_operators[op] : CAIRO_OPERATOR_OVER);
        Shape_Paint paint{cr, ctx, worker, &frame, &c, region, std::clamp(double(c.alpha), 0.0, 1.0),
                          c.comp_op == Comp_Op::Src_Copy};
        draw_kind(paint, c, scale);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace renderer
