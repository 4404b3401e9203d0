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
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <string>
#include <system_error>
#include <thread>

#include "base/fnv.h"
#include "base/thread_name.h"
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

// Grows scratch buffer `s` to hold at least `w` x `h` device pixels (never shrinking it). Its
// memory is mapped in huge pages, made where first written: a buffer's first use would
// otherwise take a page fault, and a first access, every 4 KB of it. Making them all at once
// in `prepare` cost the start more than it saved the first frame, and kept every helper's
// window-sized coverage resident whether drawn into or not.
void scratch_grow(Scratch& s, bool layer, int64_t w, int64_t h) {
    const int64_t nw = std::max(s.width, w), nh = std::max(s.height, h);
    scratch_free(&s);
    const cairo_format_t format = layer ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8;
    const int stride = cairo_format_stride_for_width(format, int(nw));
    if (stride > 0) s.memory = base::pages_map(size_t(stride) * size_t(nh), &s.mapped);
    s.surface = s.memory ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(s.memory), format, int(nw),
                                                               int(nh), stride)
                         : cairo_image_surface_create(format, int(nw), int(nh));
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
    if (!s.surface || s.width < w || s.height < h) scratch_grow(s, layer, w, h);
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

// Clears what a coverage buffer was written in since it was last cleaned, so that all of it
// is zero. A shape then needs no clearing of its own bounds: it is drawn over zeros, and only
// what the shapes before it covered is cleared, never the pages of its bounds that nothing
// wrote (a fresh buffer's are made only where a shape covers them).
void coverage_clean(Scratch& s) {
    if (s.written.empty()) return;
    cairo_surface_flush(s.surface);
    unsigned char* data = cairo_image_surface_get_data(s.surface);
    const int stride = cairo_image_surface_get_stride(s.surface);
    for (const Damage_Region& r : s.written) {
        for (int64_t y = r.top; y < r.bottom; y++) std::memset(data + y * stride + r.left, 0, size_t(r.right - r.left));
        cairo_surface_mark_dirty_rectangle(s.surface, int(r.left), int(r.top), int(r.right - r.left),
                                           int(r.bottom - r.top));
    }
    s.written.clear();
}

// Notes device rectangle `b` of a coverage buffer placed at `origin` as written.
void coverage_written(Scratch& s, const Damage_Region& origin, const Damage_Region& b) {
    const Damage_Region in = intersect(b, {origin.left, origin.top, origin.left + s.width, origin.top + s.height});
    if (!region_empty(in))
        s.written.push_back({in.left - origin.left, in.top - origin.top, in.right - origin.left, in.bottom - origin.top});
}

// The device pixels the current path of `cr` can cover when filled or stroked: the box of its
// points (a curve lies within its control points), a stroke's half width beyond it with round
// joins and caps (Cairo's own stroke extents otherwise), taken onto the device, and a pixel more
// on every side; unbounded when they cannot be had. Cheaper than Cairo's fill extents, which
// tessellate the path once more.
Damage_Region path_reach(cairo_t* cr, bool fill) {
    constexpr double far = double(int64_t(1) << 40);
    const Damage_Region unbounded{-int64_t(far), -int64_t(far), int64_t(far), int64_t(far)};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool round_ends =
        cairo_get_line_join(cr) == CAIRO_LINE_JOIN_ROUND && cairo_get_line_cap(cr) != CAIRO_LINE_CAP_SQUARE;
    if (fill || round_ends) {
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        if (!fill) {
            const double half = cairo_get_line_width(cr) * 0.5;
            x0 -= half, y0 -= half, x1 += half, y1 += half;
        }
    } else {
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    }
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    double l = far, t = far, r = -far, b = -far;
    for (int i = 0; i < 4; i++) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return unbounded;
        l = std::min(l, xs[i]), r = std::max(r, xs[i]), t = std::min(t, ys[i]), b = std::max(b, ys[i]);
    }
    const auto edge = [&](double v) { return int64_t(std::clamp(v, -far, far)); };
    return {edge(std::floor(l)) - 1, edge(std::floor(t)) - 1, edge(std::ceil(r)) + 1, edge(std::ceil(b)) + 1};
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
    coverage_clean(scratch);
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
    // Only what the path reaches within the areas is written: the rest of them stays zero.
    const Damage_Region reach = path_reach(cov, how == Cover::Fill);
    for (const Damage_Region& a : areas) coverage_written(scratch, extent, intersect(a, reach));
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

// Copies the areas' bytes out of the coverage buffer placed at `extent` onto the end of a
// mask's bytes.
void mask_take(Scratch& scratch, const Damage_Region& extent, std::span<const Damage_Region> areas,
               std::vector<uint8_t>* bytes) {
    cairo_surface_flush(scratch.surface);
    const unsigned char* data = cairo_image_surface_get_data(scratch.surface);
    const int stride = cairo_image_surface_get_stride(scratch.surface);
    size_t total = bytes->size();
    for (const Damage_Region& a : areas) total += size_t(a.right - a.left) * size_t(a.bottom - a.top);
    bytes->reserve(total);
    for (const Damage_Region& a : areas)
        for (int64_t y = a.top; y < a.bottom; y++) {
            const unsigned char* row = data + (y - extent.top) * stride + (a.left - extent.left);
            bytes->insert(bytes->end(), row, row + (a.right - a.left));
        }
}

// Lays a kept mask's bytes into the coverage buffer placed at `extent` (the areas' extent, or
// its part within `within`), within `within` only when given (the region being drawn, outside
// which nothing reads the buffer): a band of a tall panel copies its own rows of the panel's
// ring, not the whole ring, and touches no more of the buffer's pages than its rows.
void mask_lay(Scratch& scratch, const Damage_Region& extent, std::span<const Damage_Region> areas,
              const std::vector<uint8_t>& bytes, const Damage_Region* within) {
    coverage_clean(scratch);
    cairo_surface_flush(scratch.surface);
    unsigned char* data = cairo_image_surface_get_data(scratch.surface);
    const int stride = cairo_image_surface_get_stride(scratch.surface);
    size_t at = 0;
    for (const Damage_Region& a : areas) {
        const int64_t w = a.right - a.left;
        const Damage_Region part = within ? intersect(a, *within) : a;
        if (!region_empty(part)) {
            coverage_written(scratch, extent, part);
            for (int64_t y = part.top; y < part.bottom; y++)
                std::memcpy(data + (y - extent.top) * stride + (part.left - extent.left),
                            bytes.data() + at + size_t((y - a.top) * w + (part.left - a.left)),
                            size_t(part.right - part.left));
            cairo_surface_mark_dirty_rectangle(scratch.surface, int(part.left - extent.left),
                                               int(part.top - extent.top), int(part.right - part.left),
                                               int(part.bottom - part.top));
        }
        at += size_t(w * (a.bottom - a.top));
    }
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
    // What is kept is the areas' bytes only: a ring around a tall shape spans its bounds but
    // holds few of their pixels.
    int64_t bytes = 0;
    for (const Damage_Region& a : areas) bytes += (a.right - a.left) * (a.bottom - a.top);
    const bool keepable = bytes <= mask_image_bytes;
    Mask_Image* kept = nullptr;
    // The bands of a threaded raster that meet one shape first need its mask at once. One of
    // them renders it, over the shape's whole extent (which for a tall panel's ring is every
    // page of its coverage buffer, the first time each costing a fault); the others wait for
    // the mask and lay their rows of it.
    const Claim claim{Claim_Kind::Mask, hash};
    if (keepable) {
        // A mask drawn in this frame is not evicted, so it outlives the lock.
        auto hold = caches_lock(p.ctx);
        kept = claim_or_find(p.ctx, hold, claim, [&]() -> Mask_Image* {
            auto it = p.ctx->masks.find(hash);
            if (it == p.ctx->masks.end() || !(it->second->key == key)) return nullptr;
            it->second->used = p.ctx->frame;
            return it->second.get();
        });
    }
    // A kept mask is laid only over the region's rows, with the buffer placed at them: a band
    // low in a tall shape then writes the first rows of the worker's buffer, which every frame
    // has made, not rows as far down it as the band lies below the shape's top (a fresh page of
    // the buffer, the first time, in each worker).
    const Damage_Region laid = p.region ? intersect(extent, *p.region) : extent;
    if (kept) {
        if (region_empty(laid) || !scratch_context(scratch, false, laid)) return false;
        mask_lay(scratch, laid, areas, kept->coverage, p.region);
        return true;
    }
    std::unique_ptr<Mask_Image> image;
    bool rendered = false;
    {
        // A mask much taller than a band (a tall panel's ring) is rendered in the context's
        // one buffer for them, and the worker's own buffer takes the band's rows of it only.
        // Rendered in the worker's buffer, it would make every page of that buffer over the
        // mask's rows, in each worker that renders one first.
        Raster_State* rs = p.ctx->raster;
        const bool tall = keepable && rs && extent.bottom - extent.top > mask_tall_rows;
        std::unique_lock<std::mutex> hold_tall;
        if (tall) {
            hold_tall = std::unique_lock<std::mutex>(rs->tall_lock);
            std::swap(scratch, rs->tall_coverage);
        }
        rendered = render();
        if (rendered && keepable) {
            image = std::make_unique<Mask_Image>();
            image->key = key;
            image->used = p.ctx->frame;
            mask_take(scratch, extent, areas, &image->coverage);
        }
        if (tall) {
            std::swap(scratch, rs->tall_coverage);
            hold_tall.unlock();
            rendered = rendered && !region_empty(laid) && scratch_context(scratch, false, laid);
            if (rendered) mask_lay(scratch, laid, areas, image->coverage, p.region);
        }
    }
    if (!keepable) return rendered;
    // Kept, or given up (a failed render): either way the waiting threads go on.
    const auto hold = caches_lock(p.ctx);
    claim_give_back(p.ctx, claim);
    if (!image || p.ctx->masks.count(hash)) return rendered;
    p.ctx->mask_bytes += int64_t(image->coverage.size());
    p.ctx->masks.emplace(hash, std::move(image));
    if (int64_t(p.ctx->masks.size()) > mask_cache_images || p.ctx->mask_bytes > mask_cache_bytes) mask_evict(p.ctx);
    return rendered;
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

// The gradient a radial gradient command draws: from its centre point out to its radius when
// it gives them, else from its rectangle's centre to the rectangle's half of its longer side.
Gradient radial_of(const Command& c) {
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
    return g;
}

// The device area a radial gradient's kept image is made for: the pixels it changes, its
// circle within its unclipped box, beyond the window's edges too while that is no larger than
// the window. A glow that slides in by whole device pixels (a view's first frames) then has
// one size and form at every step, so the image made for where it comes to rest (the one made
// ahead) serves each of them; cut at the window's edge, each step was an image of its own
// size, computed anew. A glow larger than the window is kept within it only.
Damage_Region radial_kept_area(Context* ctx, const Frame& frame, const Gradient& g, const Command& c) {
    Command unclipped = c;
    unclipped.has_clip = false;
    const double scale = frame.scale > 0 ? frame.scale : 1.0;
    const Damage_Region reach = gradient_reach(g, c, scale);
    const Damage_Region whole = intersect(command_device_reach(ctx, frame, unclipped, {}), reach);
    const Damage_Region window{0, 0, frame.width, frame.height};
    if (!region_empty(whole) && (whole.right - whole.left) * (whole.bottom - whole.top) <= frame.width * frame.height)
        return whole;
    return intersect(intersect(whole, window), reach);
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
        // Kept over the pixels it changes only: a glow's circle within its box.
        const Damage_Region area = radial_kept_area(p.ctx, *p.frame, *src.gradient, *p.command);
        Gradient_Image* kept = nullptr;
        int64_t spare = 0;
        {
            const auto hold = caches_lock(p.ctx);
            kept = gradient_cached(p.ctx, *src.gradient, *p.command, scale, area, &spare);
        }
        if (kept) {
            gradient_tiles_fill(*kept, area, rows, *src.gradient, *p.command, scale, spare);
            pixels = {kept->image, area.left, area.top};
        }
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

// The key of one run in one font among the context's shaped runs.
uint64_t shaped_key(const Font* font, std::string_view bytes) {
    uint64_t key = base::fnv1a(bytes);
    key = base::fnv1a_value(reinterpret_cast<uintptr_t>(font), key);
    return base::fnv1a_value(uint64_t(bytes.size()), key);
}

// The kept glyphs of one run in one font, or null (under the caches lock).
const Shaped_Run* shaped_find(Context* ctx, const Font* font, std::string_view bytes) {
    if (auto it = ctx->shaped.find(shaped_key(font, bytes)); it != ctx->shaped.end() && it->second.font == font &&
                                                             it->second.length == int64_t(bytes.size()))
        return &it->second;
    return nullptr;
}

// The glyphs that `buffer` holds shaped.
std::vector<Shaped_Glyph> shaped_glyphs(hb_buffer_t* buffer) {
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<Shaped_Glyph> glyphs(count);
    for (unsigned i = 0; i < count; i++)
        glyphs[i] = {info[i].codepoint, pos[i].x_offset, pos[i].y_offset, pos[i].x_advance};
    return glyphs;
}

// Keeps the glyphs of one run in one font (under the caches lock); a run kept meanwhile by
// another thread stays as it is, which holds the same glyphs.
const Shaped_Run* shaped_keep(Context* ctx, const Font* font, std::string_view bytes,
                              std::vector<Shaped_Glyph> glyphs) {
    if (const Shaped_Run* kept = shaped_find(ctx, font, bytes)) return kept;
    if (ctx->shaped.size() >= 4096) ctx->shaped.clear();
    Shaped_Run& run = ctx->shaped[shaped_key(font, bytes)];
    run = Shaped_Run{};
    run.font = font;
    run.length = int64_t(bytes.size());
    run.glyphs = std::move(glyphs);
    return &run;
}

// The glyphs of one run in one font, shaped once and kept in the context (under the caches
// lock).
const Shaped_Run* shaped_run(Context* ctx, const Font* font, std::string_view bytes) {
    if (const Shaped_Run* kept = shaped_find(ctx, font, bytes)) return kept;
    if (!shape_text(font, bytes, ctx->shape_buffer)) return nullptr;
    return shaped_keep(ctx, font, bytes, shaped_glyphs(ctx->shape_buffer));
}

// The shaping buffer of a drawing thread, for the runs it shapes outside the caches lock.
struct Thread_Shape_Buffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Thread_Shape_Buffer() { hb_buffer_destroy(buffer); }
};

// Shapes the runs of a glyph run command that are not kept yet outside the caches lock, and
// keeps them. A frame's new texts (every card of a board seen the first time) are shaped by
// the drawing threads at once, not one after another under the lock: HarfBuzz only reads a
// font in shaping, and the glyphs are those shaping under the lock gives.
void shaped_ahead(Context* ctx, Face face, std::string_view text, float size, std::vector<Text_Run>* runs) {
    struct Missing {
        const Font* font = nullptr;
        std::string_view bytes;
        std::vector<Shaped_Glyph> glyphs;
        bool shaped = false;
    };
    thread_local std::vector<Missing> missing;
    missing.clear();
    runs->clear();
    {
        const auto hold = caches_lock(ctx);
        const Font_Choice fc = font_for(ctx, face, size);
        if (!fc.font->ready) return;
        text_runs_into(ctx, face, text, size, runs);
        for (const Text_Run& tr : *runs) {
            const std::string_view bytes = text.substr(size_t(tr.start), size_t(tr.end - tr.start));
            if (!shaped_find(ctx, tr.font, bytes)) missing.push_back({tr.font, bytes, {}, false});
        }
    }
    if (missing.empty()) return;
    thread_local Thread_Shape_Buffer buffer;
    for (Missing& m : missing)
        if ((m.shaped = shape_text(m.font, m.bytes, buffer.buffer))) m.glyphs = shaped_glyphs(buffer.buffer);
    const auto hold = caches_lock(ctx);
    for (Missing& m : missing)
        if (m.shaped) shaped_keep(ctx, m.font, m.bytes, std::move(m.glyphs));
}

// ---- glyph runs ----
//
// Cairo composites the glyphs of every thread under one lock of its own, so the glyph runs of
// a threaded raster would be drawn one at a time. A run laid over the pixels without a turn
// or a skew, through a clip of whole device pixels, is composited by the drawing thread
// instead, from the coverage Cairo itself gives each glyph (kept as a Glyph_Mask), through
// the pixman call Cairo makes, glyph after glyph (pixman_composite_glyphs_no_mask), with a
// glyph cache of the thread's own. That is what Cairo gives as long as no pixel is covered
// by two glyphs of one run: where its glyphs' boxes overlap, Cairo adds their coverage first
// and lays the sum, which differs from glyph after glyph only where glyphs meet. How Cairo
// lays a run whose glyphs meet is found once by drawing it through Cairo (`glyphs_way`).

// Halfway cases up, as Cairo rounds a glyph's device position to whole pixels.
int64_t round_half_up(double v) {
    const double f = std::floor(v);
    return int64_t(f) + (v - f >= 0.5 ? 1 : 0);
}

// The covered pixels of one glyph drawn by Cairo onto clear 8-bit pixels at device position
// (ox + fx, oy + fy), found by their box; false when Cairo fails or the glyph reaches the
// buffer's edge.
bool glyph_render(cairo_scaled_font_t* sf, uint32_t index, double scale, int64_t size, int64_t origin, double fx,
                  double fy, Glyph_Mask* out) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, int(size), int(size));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_scaled_font(cr, sf);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    const cairo_glyph_t g{index, (double(origin) + fx) / scale, (double(origin) + fy) / scale};
    cairo_show_glyphs(cr, &g, 1);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int64_t l = size, t = size, r = 0, b = 0;
    for (int64_t y = 0; ok && y < size; y++)
        for (int64_t x = 0; x < size; x++)
            if (data[y * stride + x]) l = std::min(l, x), r = std::max(r, x + 1), t = std::min(t, y), b = std::max(b, y + 1);
    ok = ok && (l >= r || (l > 0 && t > 0 && r < size && b < size));
    if (ok) {
        const int64_t w = std::max<int64_t>(r - l, 0), h = std::max<int64_t>(b - t, 0);
        out->left = int32_t(w ? l - origin : 0);
        out->top = int32_t(h ? t - origin : 0);
        out->width = int32_t(w);
        out->height = int32_t(h);
        out->stride = int32_t((w + 3) & ~int64_t(3));  // as pixman's 8-bit images need
        out->coverage.assign(size_t(out->stride * h), 0);
        for (int64_t y = 0; y < h; y++)
            std::memcpy(out->coverage.data() + y * out->stride, data + (t + y) * stride + l, size_t(w));
    }
    cairo_surface_destroy(surface);
    return ok;
}

bool same_mask(const Glyph_Mask& a, const Glyph_Mask& b, int dx, int dy) {
    return a.width == b.width && a.height == b.height && a.coverage == b.coverage &&
           (a.width == 0 || (a.left + dx == b.left && a.top + dy == b.top));
}

// The key of a glyph's kept mask.
uint64_t glyph_mask_key(const Font* font, uint32_t index) {
    return base::fnv1a_value(index, base::fnv1a_value(reinterpret_cast<uintptr_t>(font)));
}

// The mask of a glyph as Cairo draws it with `sf` (the font's scaled font at `scale`). A glyph
// is usable when Cairo places its coverage at its rounded position, unchanged by the
// fraction: drawn at a quarter and three quarters of a pixel, it is the same as at the whole
// pixel and the next one. Touches no cache: the masks made ahead are made outside the lock.
Glyph_Mask glyph_mask_make(const Font* font, cairo_scaled_font_t* sf, uint32_t index, double scale) {
    Glyph_Mask m;
    m.font = font;
    m.index = index;
    m.scale = float(scale);
    cairo_glyph_t g{index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(sf, &g, 1, &e);
    const double reach = std::max({std::fabs(e.x_bearing), std::fabs(e.y_bearing), std::fabs(e.x_bearing + e.width),
                                   std::fabs(e.y_bearing + e.height)}) * scale;
    if (cairo_scaled_font_status(sf) == CAIRO_STATUS_SUCCESS && reach < 1024) {
        const int64_t origin = int64_t(std::ceil(reach)) + 4, size = 2 * origin + 1;
        Glyph_Mask quarter, three_quarters;
        m.usable = glyph_render(sf, index, scale, size, origin, 0, 0, &m) &&
                   glyph_render(sf, index, scale, size, origin, 0.25, 0.25, &quarter) &&
                   glyph_render(sf, index, scale, size, origin, 0.75, 0.75, &three_quarters) &&
                   same_mask(m, quarter, 0, 0) && same_mask(m, three_quarters, 1, 1);
    }
    return m;
}

// The kept mask of a glyph, made on first use (under the caches lock).
const Glyph_Mask* glyph_mask(Context* ctx, const Font* font, cairo_scaled_font_t* sf, uint32_t index, double scale) {
    const uint64_t key = glyph_mask_key(font, index);
    auto it = ctx->glyph_masks.find(key);
    if (it != ctx->glyph_masks.end()) {
        if (it->second.font == font && it->second.index == index && it->second.scale == float(scale))
            return &it->second;
        // Another glyph under the same key: the kept one may be in use by another thread.
        static const Glyph_Mask unusable;
        return &unusable;
    }
    Glyph_Mask m = glyph_mask_make(font, sf, index, scale);
    ctx->glyph_mask_bytes += int64_t(m.coverage.size());
    return &ctx->glyph_masks.emplace(key, std::move(m)).first->second;
}

// One glyph of a run placed on the device: its mask's pixel (0, 0) at (x, y).
struct Placed_Glyph {
    const Glyph_Mask* mask = nullptr;
    int64_t x = 0, y = 0;
};

// Whether two glyphs of the run cover one pixel.
bool glyphs_meet(std::span<const Placed_Glyph> glyphs) {
    int64_t right = INT64_MIN;  // of the glyphs before; a glyph right of them all meets none
    for (size_t i = 0; i < glyphs.size(); i++) {
        const Placed_Glyph& a = glyphs[i];
        if (a.mask->width == 0) continue;
        const bool clear = a.x >= right;
        right = std::max(right, a.x + a.mask->width);
        if (clear) continue;
        for (size_t j = 0; j < i; j++) {
            const Placed_Glyph& b = glyphs[j];
            if (b.mask->width == 0) continue;
            const int64_t l = std::max(a.x, b.x), r = std::min(a.x + a.mask->width, b.x + b.mask->width);
            const int64_t t = std::max(a.y, b.y), bt = std::min(a.y + a.mask->height, b.y + b.mask->height);
            if (l >= r || t >= bt) continue;
            for (int64_t y = t; y < bt; y++)
                for (int64_t x = l; x < r; x++)
                    if (a.mask->coverage[size_t((y - a.y) * a.mask->stride + (x - a.x))] &&
                        b.mask->coverage[size_t((y - b.y) * b.mask->stride + (x - b.x))])
                        return true;
        }
    }
    return false;
}

// The premultiplied pixel Cairo makes of a colour at an opacity, found by painting it.
uint32_t cairo_color_pixel(uint32_t color, double alpha) {
    thread_local uint32_t last_color = 0, value = 0;
    thread_local double last_alpha = -1;
    if (color == last_color && alpha == last_alpha) return value;
    uint32_t out = 0;
    cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&out),
                                                               CAIRO_FORMAT_ARGB32, 1, 1, 4);
    cairo_t* cr = cairo_create(dst);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    set_color(cr, color, alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_finish(dst);
    cairo_surface_destroy(dst);
    last_color = color;
    last_alpha = alpha;
    value = out;
    return value;
}

// The device pixels the glyphs' masks cover.
Damage_Region glyphs_box(std::span<const Placed_Glyph> glyphs) {
    Damage_Region b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Placed_Glyph& g : glyphs) {
        if (g.mask->width == 0) continue;
        b = {std::min(b.left, g.x), std::min(b.top, g.y), std::max(b.right, g.x + g.mask->width),
             std::max(b.bottom, g.y + g.mask->height)};
    }
    return b.left < b.right ? b : Damage_Region{};
}

// a times b, each 0 to 255, rounded as pixman rounds.
inline uint32_t unit_mul(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

// A run's glyphs laid over clear 8-bit pixels at opacity `a` (0 to 255), as pixman lays them:
// glyph after glyph, or their coverage added first (`summed`). `box` is the pixels' place.
std::vector<uint8_t> glyphs_model(std::span<const Placed_Glyph> glyphs, const Damage_Region& box, uint32_t a,
                                  bool summed) {
    const int64_t w = box.right - box.left;
    std::vector<uint8_t> out(size_t(w * (box.bottom - box.top)), 0);
    for (const Placed_Glyph& g : glyphs) {
        const Glyph_Mask& m = *g.mask;
        for (int64_t y = 0; y < m.height; y++)
            for (int64_t x = 0; x < m.width; x++) {
                const uint32_t c = m.coverage[size_t(y * m.stride + x)];
                uint8_t& d = out[size_t((g.y + y - box.top) * w + (g.x + x - box.left))];
                if (summed) {
                    d = uint8_t(std::min<uint32_t>(255, d + c));
                } else {
                    const uint32_t s = unit_mul(a, c);
                    d = uint8_t(std::min<uint32_t>(255, s + unit_mul(d, 255 - s)));
                }
            }
    }
    if (summed)
        for (uint8_t& d : out) d = uint8_t(unit_mul(a, d));
    return out;
}

// The same run drawn by Cairo in white at opacity `a` over clear 32-bit pixels (as the target's:
// Cairo lays a run over 8-bit pixels otherwise), each glyph at its device position less
// (dx, dy); the pixels' alpha.
std::vector<uint8_t> glyphs_through_cairo(cairo_scaled_font_t* sf, std::span<const cairo_glyph_t> glyphs,
                                          const cairo_matrix_t& m, int64_t dx, int64_t dy, const Damage_Region& box,
                                          uint32_t a) {
    const int64_t w = box.right - box.left, h = box.bottom - box.top;
    std::vector<uint8_t> out;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t moved = m;
    moved.x0 -= double(dx + box.left);
    moved.y0 -= double(dy + box.top);
    cairo_set_matrix(cr, &moved);
    cairo_set_scaled_font(cr, sf);
    cairo_set_source_rgba(cr, 1, 1, 1, double(a) / 255.0);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        out.resize(size_t(w * h));
        for (int64_t y = 0; y < h; y++)
            for (int64_t x = 0; x < w; x++) {
                uint32_t px;
                std::memcpy(&px, data + y * stride + x * 4, 4);
                out[size_t(y * w + x)] = uint8_t(px >> 24);
            }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// How Cairo lays a run whose glyphs meet, found by drawing the run once through Cairo apart
// from the target (fully and half opaque) and comparing it with the two ways pixman can lay
// it; Cairo when neither matches or both do. Kept by the run's glyphs and their places
// relative to the first (under the caches lock).
Glyph_Way glyphs_way(Context* ctx, cairo_scaled_font_t* sf, std::span<const cairo_glyph_t> glyphs,
                     std::span<const Placed_Glyph> placed, const cairo_matrix_t& m) {
    std::vector<int64_t> key;
    key.reserve(placed.size() * 3);
    for (const Placed_Glyph& g : placed)
        key.insert(key.end(), {int64_t(reinterpret_cast<uintptr_t>(g.mask)), g.x - placed[0].x, g.y - placed[0].y});
    const uint64_t hash = base::fnv1a(key.data(), key.size() * sizeof(int64_t));
    if (auto it = ctx->glyph_ways.find(hash); it != ctx->glyph_ways.end())
        return it->second.key == key ? it->second.way : Glyph_Way::Cairo;
    Glyph_Way way = Glyph_Way::Cairo;
    const Damage_Region tight = glyphs_box(placed);
    if (!region_empty(tight) && (tight.right - tight.left) * (tight.bottom - tight.top) <= (int64_t(1) << 22)) {
        // A margin, so that what Cairo might draw beyond the masks shows.
        const Damage_Region box{4, 4, tight.right - tight.left + 4, tight.bottom - tight.top + 4};
        const int64_t dx = tight.left - 4, dy = tight.top - 4;
        std::vector<Placed_Glyph> moved(placed.begin(), placed.end());
        for (Placed_Glyph& g : moved) g.x -= dx, g.y -= dy;
        const Damage_Region all{0, 0, box.right + 4, box.bottom + 4};
        bool one_by_one = true, summed = true, alike = true;
        for (uint32_t a : {255u, 128u}) {
            const std::vector<uint8_t> drawn = glyphs_through_cairo(sf, glyphs, m, dx, dy, all, a);
            const std::vector<uint8_t> seq = glyphs_model(moved, all, a, false), sum = glyphs_model(moved, all, a, true);
            one_by_one = one_by_one && drawn == seq;
            summed = summed && drawn == sum;
            alike = alike && seq == sum;
        }
        if (!alike) way = one_by_one ? Glyph_Way::One_By_One : summed ? Glyph_Way::Summed : Glyph_Way::Cairo;
    }
    ctx->glyph_mask_bytes += int64_t(key.size() * sizeof(int64_t)) + 64;  // bounded with the masks
    ctx->glyph_ways[hash] = {std::move(key), way};
    return way;
}

// What a command's direct runs are laid with: the target, clipped, and the colour.
struct Direct_Glyphs {
    pixman_image_t* dst = nullptr;
    pixman_image_t* src = nullptr;  // none for a clear colour
    Direct_Glyphs() = default;
    Direct_Glyphs(const Direct_Glyphs&) = delete;
    ~Direct_Glyphs() {
        if (src) pixman_image_unref(src);
        if (dst) pixman_image_unref(dst);
    }
};

bool direct_glyphs_begin(const Shape_Paint& p, const Command& c, uint32_t* pixels, int64_t stride,
                         std::span<const Damage_Region> clip, Direct_Glyphs* out) {
    cairo_surface_t* target = cairo_get_target(p.cr);
    out->dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(target),
                                        cairo_image_surface_get_height(target), pixels, int(stride * 4));
    if (!out->dst) return false;
    std::vector<pixman_box32_t> boxes;
    for (const Damage_Region& r : clip) boxes.push_back({int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)});
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
    const bool clipped = pixman_image_set_clip_region32(out->dst, &region);
    pixman_region32_fini(&region);
    if (!clipped) return false;
    if (const uint32_t color = cairo_color_pixel(c.primary_color, p.alpha)) {
        const pixman_color_t pc{uint16_t(((color >> 16) & 0xff) * 257), uint16_t(((color >> 8) & 0xff) * 257),
                                uint16_t((color & 0xff) * 257), uint16_t((color >> 24) * 257)};
        out->src = pixman_image_create_solid_fill(&pc);
        if (!out->src) return false;
    }
    // The thread's glyph cache holds copies of the kept masks: it goes with them.
    Raster_Worker& w = *p.worker;
    if (w.glyphs && w.glyphs_generation != p.ctx->glyph_generation) {
        pixman_glyph_cache_destroy(w.glyphs);
        w.glyphs = nullptr;
    }
    if (!w.glyphs) {
        w.glyphs = pixman_glyph_cache_create();
        w.glyphs_generation = p.ctx->glyph_generation;
    }
    return w.glyphs != nullptr;
}

// Lays one run's glyphs as Cairo does: glyph after glyph, or (`summed`) their coverage added
// first over the box they cover and laid at once.
void direct_glyphs_lay(const Shape_Paint& p, const Direct_Glyphs& lay, std::span<const Placed_Glyph> glyphs,
                       bool summed) {
    pixman_glyph_cache_t* cache = p.worker->glyphs;
    thread_local std::vector<pixman_glyph_t> pg;
    pg.clear();
    pixman_glyph_cache_freeze(cache);
    for (const Placed_Glyph& g : glyphs) {
        const Glyph_Mask& m = *g.mask;
        if (m.width == 0) continue;
        const void* glyph = pixman_glyph_cache_lookup(cache, const_cast<Glyph_Mask*>(&m), nullptr);
        if (!glyph) {
            pixman_image_t* image = pixman_image_create_bits(
                PIXMAN_a8, m.width, m.height, reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(m.coverage.data())),
                m.stride);
            if (!image) continue;
            glyph = pixman_glyph_cache_insert(cache, const_cast<Glyph_Mask*>(&m), nullptr, -m.left, -m.top, image);
            pixman_image_unref(image);
            if (!glyph) continue;
        }
        // The placed position is the mask's corner; pixman takes the glyph's origin.
        pg.push_back({int(g.x - m.left), int(g.y - m.top), glyph});
    }
    if (!pg.empty() && !summed)
        pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, lay.src, lay.dst, 0, 0, 0, 0, cache, int(pg.size()), pg.data());
    if (!pg.empty() && summed) {
        const Damage_Region box = glyphs_box(glyphs);
        pixman_composite_glyphs(PIXMAN_OP_OVER, lay.src, lay.dst, PIXMAN_a8, 0, 0, int(box.left), int(box.top),
                                int(box.left), int(box.top), int(box.right - box.left), int(box.bottom - box.top), cache,
                                int(pg.size()), pg.data());
    }
    pixman_glyph_cache_thaw(cache);
}

// Where the drawing thread may composite a run itself: the clip as whole device rectangles
// within the target. False when the clip is not such, or the target not the plain kind.
bool direct_glyph_target(cairo_t* cr, std::vector<Damage_Region>* clip, uint32_t** pixels, int64_t* stride) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_stride(target) % 4 != 0)
        return false;
    double tx = 0, ty = 0;
    cairo_surface_get_device_offset(target, &tx, &ty);
    if (tx != 0 || ty != 0) return false;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool ok = list->status == CAIRO_STATUS_SUCCESS;
    const Damage_Region bounds{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    clip->clear();
    for (int i = 0; ok && i < list->num_rectangles; i++) {
        const cairo_rectangle_t& r = list->rectangles[i];
        for (double v : {r.x, r.y, r.x + r.width, r.y + r.height}) ok = ok && std::fabs(v) < 1e9 && v == std::floor(v);
        if (ok) {
            const Damage_Region d = intersect(bounds, {int64_t(r.x), int64_t(r.y), int64_t(r.x + r.width), int64_t(r.y + r.height)});
            if (!region_empty(d)) clip->push_back(d);
        }
    }
    cairo_rectangle_list_destroy(list);
    if (!ok) return false;
    cairo_surface_flush(target);
    *pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target));
    *stride = cairo_image_surface_get_stride(target) / 4;
    return true;
}

void draw_glyph_run(const Shape_Paint& p, const Command& c, double scale) {
    if (c.font_asset_id < 1 || c.font_asset_id > uint64_t(face_count) || c.text.empty()) return;
    Context* ctx = p.ctx;
    const Face face = Face(c.font_asset_id - 1);
    cairo_t* cr = p.cr;

    // One run of one font, its glyphs as Cairo takes them and as they are placed.
    struct Run {
        const Font* font = nullptr;
        size_t first = 0, count = 0;
        bool direct = false;
        bool summed = false;  // laid as Cairo lays glyphs whose boxes overlap
    };
    thread_local std::vector<cairo_glyph_t> glyphs;
    thread_local std::vector<const Glyph_Mask*> masks;
    thread_local std::vector<Placed_Glyph> placed;
    thread_local std::vector<Run> runs;
    thread_local std::vector<Damage_Region> clip;
    glyphs.clear();
    masks.clear();
    runs.clear();

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    struct {
        uint32_t* pixels = nullptr;
        int64_t stride = 0;
    } target;
    const bool may_direct = ctx->glyphs_direct && !(p.copy && p.alpha < 1) &&
                            cairo_get_operator(cr) == CAIRO_OPERATOR_OVER && m.xy == 0 && m.yx == 0 &&
                            direct_glyph_target(cr, &clip, &target.pixels, &target.stride);

    // The glyphs' masks under the lock, and the shaped runs found there: the fonts, the
    // shaped runs and the masks are the threads' common caches.
    shaped_ahead(ctx, face, c.text, c.font_size, &p.worker->runs);
    bool synthetic = false;
    {
        const auto hold = caches_lock(ctx);
        Font_Choice fc = font_for(ctx, face, c.font_size);
        if (!fc.font->ready) return;
        synthetic = fc.font->synthetic_oblique;
        const double ox = synthetic ? 0.0 : double(c.x), oy = synthetic ? 0.0 : double(c.y);
        double pen = 0;  // logical pixels from the origin; the runs are shaped_ahead's
        for (const Text_Run& tr : p.worker->runs) {
            std::string_view bytes = c.text.substr(size_t(tr.start), size_t(tr.end - tr.start));
            const Shaped_Run* shaped = shaped_run(ctx, tr.font, bytes);
            if (!shaped) continue;
            const double k = font_units(tr.font);
            Run run{tr.font, glyphs.size(), shaped->glyphs.size(), false};
            int64_t units = 0;
            for (const Shaped_Glyph& sg : shaped->glyphs) {
                glyphs.push_back({sg.index, ox + pen + double(units + sg.x_offset) * k, oy - double(sg.y_offset) * k});
                units += sg.x_advance;
            }
            pen += double(units) * k;
            masks.resize(glyphs.size(), nullptr);
            if (run.count == 0) continue;
            cairo_scaled_font_t* sf = scaled_font(ctx, tr.font, scale);
            if (!sf) continue;
            run.direct = may_direct && !synthetic && !FT_HAS_COLOR(tr.font->ft_face);
            if (run.direct) {
                if (shaped->masks_scale != float(scale) || shaped->masks_generation != ctx->glyph_generation ||
                    shaped->masks.size() != run.count) {
                    shaped->masks.clear();
                    for (const Shaped_Glyph& sg : shaped->glyphs)
                        shaped->masks.push_back(glyph_mask(ctx, tr.font, sf, sg.index, scale));
                    shaped->masks_scale = float(scale);
                    shaped->masks_generation = ctx->glyph_generation;
                }
                std::copy(shaped->masks.begin(), shaped->masks.end(), masks.begin() + ptrdiff_t(run.first));
            }
            runs.push_back(run);
        }
    }

    // Where the direct runs' glyphs land: Cairo's device position of each (the matrix applied
    // as cairo_matrix_transform_point does), rounded as Cairo rounds it.
    placed.resize(glyphs.size());
    Damage_Region clip_box = clip.empty() ? Damage_Region{} : clip[0];
    for (const Damage_Region& r : clip)
        clip_box = {std::min(clip_box.left, r.left), std::min(clip_box.top, r.top), std::max(clip_box.right, r.right),
                    std::max(clip_box.bottom, r.bottom)};
    for (Run& run : runs) {
        for (size_t i = run.first; run.direct && i < run.first + run.count; i++) {
            const Glyph_Mask* gm = masks[i];
            const double dx = (m.xx * glyphs[i].x + m.xy * glyphs[i].y) + m.x0;
            const double dy = (m.yx * glyphs[i].x + m.yy * glyphs[i].y) + m.y0;
            run.direct = gm->usable && std::fabs(dx) < 1e9 && std::fabs(dy) < 1e9;
            placed[i] = {gm, round_half_up(dx) + gm->left, round_half_up(dy) + gm->top};
            // Cairo leaves out glyphs whose origin lies ten ems beyond the clip, which would
            // change how it lays the rest: only runs within nine ems of it, short of that, are
            // laid here.
            const double reach = 9.0 * double(run.font->size) * scale;
            run.direct = run.direct && dx >= double(clip_box.left) - reach && dx <= double(clip_box.right) + reach &&
                         dy >= double(clip_box.top) - reach && dy <= double(clip_box.bottom) + reach;
        }
        if (!run.direct || !glyphs_meet(std::span(placed).subspan(run.first, run.count))) continue;
        const auto hold = caches_lock(ctx);
        cairo_scaled_font_t* sf = scaled_font(ctx, run.font, scale);
        const Glyph_Way way = sf ? glyphs_way(ctx, sf, std::span(glyphs).subspan(run.first, run.count),
                                              std::span(placed).subspan(run.first, run.count), m)
                                 : Glyph_Way::Cairo;
        run.direct = way != Glyph_Way::Cairo;
        run.summed = way == Glyph_Way::Summed;
    }

    // The runs in order: those whose glyphs do not meet laid here, the others through Cairo
    // (under the lock: Cairo's scaled fonts are shared by every thread).
    cairo_surface_t* surface = cairo_get_target(cr);
    Direct_Glyphs lay;
    enum class Lay { Unready, Ready, Failed } state = Lay::Unready;
    for (const Run& run : runs) {
        if (run.direct && state == Lay::Unready)
            state = direct_glyphs_begin(p, c, target.pixels, target.stride, clip, &lay) ? Lay::Ready : Lay::Failed;
        if (run.direct && state == Lay::Ready) {
            if (!lay.src) continue;  // clear over the pixels leaves them as they are
            p.worker->glyph_runs_direct += 1;
            cairo_surface_flush(surface);
            direct_glyphs_lay(p, lay, std::span<const Placed_Glyph>(placed).subspan(run.first, run.count), run.summed);
            for (const Damage_Region& r : clip)
                cairo_surface_mark_dirty_rectangle(surface, int(r.left), int(r.top), int(r.right - r.left),
                                                   int(r.bottom - r.top));
            continue;
        }
        const auto hold = caches_lock(ctx);
        cairo_scaled_font_t* sf = scaled_font(ctx, run.font, scale);
        if (!sf) continue;
        // The scaled fonts set here are released with this state, before the lock is.
        cairo_save(cr);
        if (synthetic) {
            cairo_translate(cr, double(c.x), double(c.y));
            cairo_matrix_t skew;
            cairo_matrix_init(&skew, 1, 0, std::tan(-0.2), 1, 0, 0);
            cairo_transform(cr, &skew);
        }
        cairo_set_scaled_font(cr, sf);
        if (p.copy && p.alpha < 1) {
            // A translucent copy mixes by coverage x alpha; glyphs cannot become a clip.
            cairo_push_group(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, p.alpha);
            cairo_show_glyphs(cr, glyphs.data() + run.first, int(run.count));
            cairo_pattern_t* mask = cairo_pop_group(cr);
            set_color(cr, c.primary_color, 1);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
        } else {
            set_color(cr, c.primary_color, p.alpha);
            cairo_show_glyphs(cr, glyphs.data() + run.first, int(run.count));
        }
        cairo_restore(cr);
    }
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
            draw_gradient(p, c, radial_of(c));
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

void glyph_masks_clear(Context* ctx) {
    glyphs_ahead_finish(ctx, true);  // its fonts may go with the masks
    ctx->glyph_masks.clear();
    ctx->glyph_ways.clear();
    ctx->glyph_generation += 1;
    ctx->glyph_mask_bytes = 0;
}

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
    if (w.layer.width < width || w.layer.height < height) scratch_grow(w.layer, true, width, height);
    if (w.coverage.width < width || w.coverage.height < height) scratch_grow(w.coverage, false, width, height);
    // Every thread that draws a band of a rounded shape as large as the window places the
    // coverage of its corners over the shape's whole bounds; the pixels of a gradient or an
    // image are laid out in a layer over the band's part of the shape only.
    const int64_t rows = std::min(height, raster_area_rows_most(raster_band(height, size_t(ctx->thread_count))));
    for (size_t i = 1; i < size_t(ctx->thread_count); i++) {
        Raster_Worker& helper = raster_helper_worker(ctx, i);
        if (helper.coverage.width < width || helper.coverage.height < height)
            scratch_grow(helper.coverage, false, width, height);
        if (helper.layer.width < width || helper.layer.height < rows) scratch_grow(helper.layer, true, width, rows);
    }
    // The kept gradients' memory, for two images as large as the window.
    gradient_arena_make(ctx, size_t(width) * size_t(height) * 4 * 2);
    // The pixels a full raster starts from, which the first slide of a view keeps.
    ctx->prefix.pixels.make_ahead(size_t(width) * size_t(height));
}

size_t gradients_ahead(Context* ctx, const Frame& frame) {
    if (!ctx || !(frame.scale > 0)) return 0;
    const double scale = frame.scale;
    // The images to compute and each one's form, as draw_command would draw it.
    struct Ahead {
        Gradient_Image* image;
        Damage_Region area;
        Gradient g;
        const Command* c;
    };
    std::vector<Ahead> ahead;
    {
        const auto hold = caches_lock(ctx);
        for (const Command& c : frame.prepared.commands) {
            if (c.kind != Command_Kind::Radial_Gradient || c.width <= 0 || c.height <= 0) continue;
            if (!finite(c.offset_x) || !finite(c.offset_y) || !finite(c.rotation) || !finite(c.alpha)) continue;
            // What gradient_direct lays straight into the target has no image, and a glow that
            // its clip or the window hides has none drawn (its kept area may reach past them).
            const Gradient g = radial_of(c);
            if ((g.first >> 24) == 0xff && (g.last >> 24) == 0xff) continue;
            if (region_empty(intersect(command_device_bounds(ctx, frame, c, {}), gradient_reach(g, c, scale)))) continue;
            const Damage_Region area = radial_kept_area(ctx, frame, g, c);
            Gradient_Image* image = gradient_ahead(ctx, g, c, scale, area);
            const bool listed = std::any_of(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.image == image; });
            if (image && !listed && std::find(image->ready.begin(), image->ready.end(), uint8_t(tile_missing)) != image->ready.end())
                ahead.push_back({image, area, g, &c});
        }
    }
    // Pieces of a row of tiles each, handed out over the raster's threads; a tile computed
    // already is passed over (gradient_tiles_fill claims each one).
    std::vector<std::pair<size_t, int64_t>> pieces;
    for (size_t i = 0; i < ahead.size(); i++) {
        const Damage_Region& a = ahead[i].area;
        for (int64_t top = a.top; top < a.bottom; top += gradient_tile) pieces.push_back({i, top});
    }
    std::atomic<size_t> next = 0;
    const std::function<void(Raster_Worker&)> job = [&](Raster_Worker&) {
        for (size_t k = next++; k < pieces.size(); k = next++) {
            const Ahead& a = ahead[pieces[k].first];
            const Damage_Region row{a.area.left, pieces[k].second, a.area.right,
                                    std::min(a.area.bottom, pieces[k].second + gradient_tile)};
            gradient_tiles_fill(*a.image, a.area, row, a.g, *a.c, scale, 0);
        }
    };
    if (!pieces.empty()) raster_run(ctx, size_t(ctx->thread_count), job);
    return ahead.size();
}

namespace {

// Whether draw_glyph_run lays a font's glyphs from their masks (under the caches lock).
bool font_masked(const Context* ctx, const Font* font) {
    return ctx->glyphs_direct && font && font->ready && !font->synthetic_oblique && !FT_HAS_COLOR(font->ft_face);
}

}  // namespace

size_t glyphs_ahead(Context* ctx, const Frame& frame) {
    if (!ctx || !ctx->initialised || !ctx->glyphs_direct || frame.scale != ctx->scale) return 0;
    const double scale = ctx->scale;
    const auto hold = caches_lock(ctx);
    // Past half the limit the masks are left to the frames: a begin drops them all beyond it.
    if (ctx->glyph_mask_bytes > glyph_mask_bytes_limit / 2) return 0;
    size_t made = 0;
    std::vector<Text_Run> runs;
    for (const Command& c : frame.prepared.commands) {
        if (c.kind != Command_Kind::Glyph_Run || c.font_asset_id < 1 || c.font_asset_id > uint64_t(face_count) ||
            c.text.empty())
            continue;
        // The runs and their glyphs as draw_glyph_run finds them, shaped and kept.
        text_runs_into(ctx, Face(c.font_asset_id - 1), c.text, c.font_size, &runs);
        for (const Text_Run& tr : runs) {
            if (!font_masked(ctx, tr.font)) continue;
            const std::string_view bytes = std::string_view(c.text).substr(size_t(tr.start), size_t(tr.end - tr.start));
            const Shaped_Run* shaped = shaped_run(ctx, tr.font, bytes);
            cairo_scaled_font_t* sf = shaped ? scaled_font(ctx, tr.font, scale) : nullptr;
            if (!sf) continue;
            for (const Shaped_Glyph& g : shaped->glyphs) {
                if (ctx->glyph_masks.count(glyph_mask_key(tr.font, g.index))) continue;
                glyph_mask(ctx, tr.font, sf, g.index, scale);
                made++;
            }
        }
    }
    return made;
}

// The masks glyphs_ahead_start makes, and its thread.
struct Glyph_Making {
    struct Source {
        const Font* font = nullptr;
        cairo_scaled_font_t* scaled = nullptr;  // a reference of the making's own
        std::u32string characters;
    };
    std::vector<Source> sources;
    double scale = 1;
    int64_t bytes_most = 0;
    std::atomic<bool> stop = false;
    std::atomic<bool> done = false;  // the thread has nothing left to do
    size_t made = 0;  // read once the thread is joined
    std::thread thread;
};

namespace {

// What a mask made ahead is counted at against the making's bound: its coverage, its entry in
// the masks' table and what Cairo keeps of the three drawings of it in its font's glyph cache
// (a glyph with its image at each of the three subpixel phases: about 2.3 kB a mask at scale 1
// over the masks' own, measured as the resident memory of a start).
int64_t glyph_making_cost(const Glyph_Mask& m) {
    return int64_t(4 * m.coverage.size() + sizeof(Glyph_Mask)) + 2048;
}

// The n-th character of every source, then the next: the masks no frame has made yet, each
// drawn outside the caches' lock and kept under it unless a frame made it meanwhile.
void glyph_making_run(Context* ctx, Glyph_Making& making) {
    base::thread_name_set("glyph masks");
    int64_t bytes = 0;
    size_t longest = 0;
    for (const Glyph_Making::Source& source : making.sources) longest = std::max(longest, source.characters.size());
    for (size_t n = 0; n < longest; n++) {
        for (const Glyph_Making::Source& source : making.sources) {
            if (making.stop.load(std::memory_order_relaxed)) return;
            if (n >= source.characters.size()) continue;
            const char32_t character = source.characters[n];
            hb_codepoint_t index = 0;
            if (!hb_font_get_nominal_glyph(source.font->hb_font, character, &index) || index == 0) continue;
            const uint64_t key = glyph_mask_key(source.font, index);
            {
                const auto hold = caches_lock(ctx);
                if (ctx->glyph_masks.count(key)) continue;
            }
            Glyph_Mask mask = glyph_mask_make(source.font, source.scaled, index, making.scale);
            bytes += glyph_making_cost(mask);
            if (bytes > making.bytes_most) return;
            const auto hold = caches_lock(ctx);
            if (ctx->glyph_masks.count(key)) continue;
            ctx->glyph_mask_bytes += int64_t(mask.coverage.size());
            ctx->glyph_masks.emplace(key, std::move(mask));
            making.made++;
        }
    }
}

}  // namespace

bool glyphs_ahead_start(Context* ctx, std::span<const Glyphs_Of> sets, int64_t bytes) {
    if (!ctx || !ctx->initialised || !ctx->glyphs_direct || bytes <= 0) return false;
    glyphs_ahead_finish(ctx, true);
    auto making = std::make_unique<Glyph_Making>();
    making->scale = ctx->scale;
    making->bytes_most = bytes;
    {
        // The fonts are found and their Cairo fonts made here: the sized fonts' table is the
        // calling thread's, the Cairo font the caches'.
        const auto hold = caches_lock(ctx);
        if (ctx->glyph_mask_bytes > glyph_mask_bytes_limit / 2) return false;
        for (const Glyphs_Of& set : sets) {
            if (unsigned(set.face) >= unsigned(face_count) || !(set.size > 0) || set.characters.empty()) continue;
            const Font* font = font_for(ctx, set.face, set.size).font;
            if (!font_masked(ctx, font)) continue;
            const bool listed = std::any_of(making->sources.begin(), making->sources.end(),
                                            [&](const Glyph_Making::Source& s) { return s.font == font; });
            cairo_scaled_font_t* scaled = listed ? nullptr : scaled_font(ctx, font, making->scale);
            if (scaled)
                making->sources.push_back({font, cairo_scaled_font_reference(scaled), std::u32string(set.characters)});
        }
    }
    if (making->sources.empty()) return false;
    Glyph_Making* m = making.get();
    try {
        m->thread = std::thread([ctx, m] {
            glyph_making_run(ctx, *m);
            m->done = true;
        });
    } catch (const std::system_error&) {
        for (const Glyph_Making::Source& s : m->sources) cairo_scaled_font_destroy(s.scaled);
        return false;  // no thread to be had: the frames make their masks as ever
    }
    ctx->glyph_making = making.release();
    return true;
}

size_t glyphs_ahead_finish(Context* ctx, bool stop) {
    if (!ctx || !ctx->glyph_making) return 0;
    std::unique_ptr<Glyph_Making> making(std::exchange(ctx->glyph_making, nullptr));
    if (stop) making->stop = true;
    if (making->thread.joinable()) making->thread.join();
    for (const Glyph_Making::Source& s : making->sources) cairo_scaled_font_destroy(s.scaled);
    return making->made;
}

void glyphs_ahead_reap(Context* ctx) {
    if (ctx->glyph_making && ctx->glyph_making->done) glyphs_ahead_finish(ctx, false);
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
