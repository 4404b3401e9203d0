// renderer/gradient.cpp: two-stop gradients computed pixel by pixel, and the cache of the
// images of large radial gradients that stay in place from frame to frame.
#include <cairo/cairo.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "base/fnv.h"
#include "base/pages.h"
#include "renderer/raster.h"
#include "renderer/renderer_internal.h"

namespace renderer {

// Each pixel's value is a function of its own device coordinates alone, so it is the same
// whichever part of a row is filled, in whichever image.
void ramp_fill(uint32_t ramp[gradient_steps + 1], const Gradient& g) {
    auto premultiplied = [](uint32_t col, float out[4]) {
        const float a = float(col >> 24);
        out[0] = a;
        out[1] = float((col >> 16) & 0xff) * a / 255.0f;
        out[2] = float((col >> 8) & 0xff) * a / 255.0f;
        out[3] = float(col & 0xff) * a / 255.0f;
    };
    float p0[4], p1[4];
    premultiplied(g.first, p0);
    premultiplied(g.last, p1);
    for (int i = 0; i <= gradient_steps; i++) {
        const float t = float(i) / gradient_steps;
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) v = (v << 8) | uint32_t(p0[k] + (p1[k] - p0[k]) * t + 0.5f);
        ramp[i] = v;
    }
}

namespace {

bool same_size(const Damage_Region& a, const Damage_Region& b) {
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

bool whole(double v, int64_t* out) {
    if (!(std::fabs(v) < 1e9) || std::round(v) != v) return false;
    *out = int64_t(v);
    return true;
}

constexpr size_t arena_page = 4096;

// Takes `bytes` (whole pages) from the arena; false when no free run holds them.
bool arena_take(Gradient_Arena& a, size_t bytes, size_t* offset) {
    for (size_t i = 0; i < a.free.size(); i++) {
        auto& [at, size] = a.free[i];
        if (size < bytes) continue;
        *offset = at;
        at += bytes;
        size -= bytes;
        if (size == 0) a.free.erase(a.free.begin() + ptrdiff_t(i));
        return true;
    }
    return false;
}

// Gives a run back, joined with the free runs it touches.
void arena_give(Gradient_Arena& a, size_t offset, size_t bytes) {
    auto it = std::lower_bound(a.free.begin(), a.free.end(), std::pair<size_t, size_t>{offset, 0});
    it = a.free.insert(it, {offset, bytes});
    if (auto next = it + 1; next != a.free.end() && it->first + it->second == next->first) {
        it->second += next->second;
        a.free.erase(next);
    }
    if (it != a.free.begin())
        if (auto before = it - 1; before->first + before->second == it->first) {
            before->second += it->second;
            a.free.erase(it);
        }
}

// The arena, when prepare made one.
Gradient_Arena* arena_of(Context* ctx) {
    return ctx->raster && ctx->raster->gradient_arena.base ? &ctx->raster->gradient_arena : nullptr;
}

// The bytes an image of `area` takes in the arena, and its rows' stride.
size_t arena_bytes(const Damage_Region& area, int* stride) {
    *stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(area.right - area.left));
    const size_t bytes = size_t(std::max(*stride, 0)) * size_t(area.bottom - area.top);
    return (bytes + arena_page - 1) / arena_page * arena_page;
}

void gradient_image_free(Context* ctx, Gradient_Image* image) {
    if (image->image) {
        const unsigned char* data = cairo_image_surface_get_data(image->image);
        cairo_surface_finish(image->image);
        cairo_surface_destroy(image->image);
        Gradient_Arena* arena = arena_of(ctx);
        if (arena && data >= arena->base && data < arena->base + arena->size) {
            int stride = 0;
            arena_give(*arena, size_t(data - arena->base), arena_bytes(image->area, &stride));
        }
    }
    *image = Gradient_Image{};
}

int64_t image_bytes(const Damage_Region& area) { return (area.right - area.left) * (area.bottom - area.top) * 4; }

// Frees the least recently drawn image not drawn in this frame; false when there is none.
bool gradient_evict(Context* ctx) {
    auto& kept = ctx->gradients;
    size_t pick = kept.size();
    for (size_t i = 0; i < kept.size(); i++)
        if (kept[i]->used < ctx->frame && (pick == kept.size() || kept[i]->used < kept[pick]->used)) pick = i;
    if (pick == kept.size()) return false;
    ctx->gradient_bytes -= image_bytes(kept[pick]->area);
    gradient_image_free(ctx, kept[pick].get());
    kept[pick] = std::move(kept.back());
    kept.pop_back();
    return true;
}

}  // namespace

namespace {

#if defined(__x86_64__)
// Four pixels of a radial gradient's row at once, from `x` until fewer than four are left;
// each lane is the same IEEE operations as the one-pixel loop of fill_unrotated (AVX2 has no
// fused multiply-add, so none is contracted), so the values are bit for bit the same. Gives
// the first pixel not computed.
__attribute__((target("avx2"))) int64_t radial_row_avx2(uint32_t* row, int64_t x, int64_t end, double kx, double k,
                                                       double dy2, const uint32_t* ramp) {
    const __m256d half = _mm256_set1_pd(0.5), kxv = _mm256_set1_pd(kx), kv = _mm256_set1_pd(k);
    const __m256d dy2v = _mm256_set1_pd(dy2), one = _mm256_set1_pd(1.0), steps = _mm256_set1_pd(gradient_steps);
    const __m256d four = _mm256_set1_pd(4.0);
    // Whole numbers, so counting them up by four is exact.
    __m256d xs = _mm256_set_pd(double(x + 3), double(x + 2), double(x + 1), double(x));
    alignas(16) int32_t index[4];
    for (; x + 3 < end; x += 4, xs = _mm256_add_pd(xs, four)) {
        const __m256d dx = _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(xs, half), kxv), kv);
        const __m256d t = _mm256_min_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), dy2v)), one);
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(t, steps), half)));
        // Looked up one by one: a gathered load is slower here.
        for (int i = 0; i < 4; i++) row[i] = ramp[index[i]];
        row += 4;
    }
    return x;
}

const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif

// Unrotated, a pixel's value is a function of its centre's device distance from the point
// the gradient is measured from: d = (x + 0.5) - K with K = scale x (offset + point). Both
// terms are exact in a double, and so is their difference, so a gradient moved by whole
// device pixels has bit for bit the same values at the moved pixels, and a kept image serves
// it wherever it is drawn.
void fill_unrotated(unsigned char* data, int stride, int64_t ox_dev, int64_t oy_dev, const Damage_Region& rows,
                    const Gradient& g, const Command& c, double s, const uint32_t* ramp) {
    const size_t width = size_t(rows.right - rows.left);
    if (g.radial) {
        const double kx = s * (double(c.offset_x) + g.cx), ky = s * (double(c.offset_y) + g.cy);
        const double k = g.radius > 0 ? 1.0 / (s * g.radius) : 0.0;
        // Beyond the circle min(d, 1) is 1, so a pixel there takes the last step. Only the
        // pixels within two of its edge along each row are computed: past them d exceeds 1 by
        // more than 4k^2, far more than the rounding of d's terms, so the formula gives 1 too.
        // (k is at least 1e-6 then, a radius under a million device pixels.)
        const bool spans = k > 1e-6;
        const uint32_t outside = ramp[gradient_steps];
        for (int64_t y = rows.top; y < rows.bottom; y++) {
            uint32_t* row = reinterpret_cast<uint32_t*>(data + (y - oy_dev) * stride) + (rows.left - ox_dev);
            const double dy = (double(y) + 0.5 - ky) * k, dy2 = dy * dy;
            int64_t x = rows.left, end = rows.right;
            if (spans) {
                const double half = dy2 < 1 ? std::sqrt(1 - dy2) / k : 0;
                const double first = std::floor(kx - 0.5 - half) - 2, last = std::ceil(kx - 0.5 + half) + 3;
                x = dy2 < 1 ? int64_t(std::clamp(first, double(rows.left), double(rows.right))) : rows.right;
                end = dy2 < 1 ? int64_t(std::clamp(last, double(x), double(rows.right))) : rows.right;
                std::fill(row, row + (x - rows.left), outside);
                std::fill(row + (end - rows.left), row + (rows.right - rows.left), outside);
            }
#if defined(__x86_64__)
            if (has_avx2) x = radial_row_avx2(row + (x - rows.left), x, end, kx, k, dy2, ramp);
#endif
#if defined(__SSE2__)
            // Two pixels at once, each lane the same IEEE operations as the loop below, so
            // that the values are bit for bit those of one pixel at a time.
            const __m128d half = _mm_set1_pd(0.5), kxv = _mm_set1_pd(kx), kv = _mm_set1_pd(k);
            const __m128d dy2v = _mm_set1_pd(dy2), one = _mm_set1_pd(1.0), steps = _mm_set1_pd(gradient_steps);
            for (; x + 1 < end; x += 2) {
                const __m128d xs = _mm_set_pd(double(x + 1), double(x));
                const __m128d dx = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(xs, half), kxv), kv);
                // min(d, 1) as std::min gives it for every d that is not NaN (sqrt of a sum of
                // squares never is).
                const __m128d t = _mm_min_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dy2v)), one);
                const __m128i index = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(t, steps), half));
                row[x - rows.left] = ramp[_mm_cvtsi128_si32(index)];
                row[x + 1 - rows.left] = ramp[_mm_cvtsi128_si32(_mm_srli_si128(index, 4))];
            }
#endif
            for (; x < end; x++) {
                const double dx = (double(x) + 0.5 - kx) * k;
                const double t = std::min(std::sqrt(dx * dx + dy2), 1.0);
                row[x - rows.left] = ramp[int(t * gradient_steps + 0.5)];
            }
        }
        return;
    }
    // t is the position's projection on the gradient's line, 0 at its start, 1 at its end.
    const double kx0 = s * (double(c.offset_x) + g.x0), ky0 = s * (double(c.offset_y) + g.y0);
    const double vx = g.x1 - g.x0, vy = g.y1 - g.y0, len2 = vx * vx + vy * vy;
    const double kx = len2 > 0 ? vx / (s * len2) : 0.0, ky = len2 > 0 ? vy / (s * len2) : 0.0;
    auto value = [&](int64_t x, int64_t y) {
        const double t = std::clamp((double(x) + 0.5 - kx0) * kx + (double(y) + 0.5 - ky0) * ky, 0.0, 1.0);
        return ramp[int(t * gradient_steps + 0.5)];
    };
    // A gradient along one axis holds one value along the other: a row (or a column) is then
    // one value, given by the formula bit for bit.
    const bool row_constant = kx == 0, column_constant = ky == 0;
    const uint32_t* first = nullptr;
    for (int64_t y = rows.top; y < rows.bottom; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + (y - oy_dev) * stride) + (rows.left - ox_dev);
        if (row_constant) {
            std::fill_n(row, width, value(rows.left, y));
        } else if (column_constant && first) {
            std::memcpy(row, first, width * 4);
        } else {
            for (int64_t x = rows.left; x < rows.right; x++) row[x - rows.left] = value(x, y);
            first = row;
        }
    }
}

// Rotated, the pixel's centre is taken into the command's logical space first.
void fill_rotated(unsigned char* data, int stride, int64_t ox_dev, int64_t oy_dev, const Damage_Region& rows,
                  const Gradient& g, const Command& c, double s, const uint32_t* ramp) {
    // The logical position of a device pixel centre is affine in it: u = o + x * ax + y * ay.
    const double cs = std::cos(-double(c.rotation)), sn = std::sin(-double(c.rotation));
    auto logical = [&](double dx, double dy, double* ux, double* uy) {
        const double vx = dx / s - c.offset_x - c.pivot.x, vy = dy / s - c.offset_y - c.pivot.y;
        *ux = c.pivot.x + cs * vx - sn * vy;
        *uy = c.pivot.y + sn * vx + cs * vy;
    };
    double ox, oy, x1, y1, x0y1, y0y1;
    logical(0.5, 0.5, &ox, &oy);
    logical(1.5, 0.5, &x1, &y1);
    logical(0.5, 1.5, &x0y1, &y0y1);
    const double axx = x1 - ox, axy = y1 - oy, ayx = x0y1 - ox, ayy = y0y1 - oy;
    if (g.radial) {
        const double inv_r = g.radius > 0 ? 1.0 / g.radius : 0.0;
        for (int64_t y = rows.top; y < rows.bottom; y++) {
            uint32_t* row = reinterpret_cast<uint32_t*>(data + (y - oy_dev) * stride);
            const double rx = ox + double(y) * ayx - g.cx, ry = oy + double(y) * ayy - g.cy;
            for (int64_t x = rows.left; x < rows.right; x++) {
                const double dx = (rx + double(x) * axx) * inv_r, dy = (ry + double(x) * axy) * inv_r;
                const double t = std::min(std::sqrt(dx * dx + dy * dy), 1.0);
                row[x - ox_dev] = ramp[int(t * gradient_steps + 0.5)];
            }
        }
        return;
    }
    const double vx = g.x1 - g.x0, vy = g.y1 - g.y0, len2 = vx * vx + vy * vy;
    const double kx = len2 > 0 ? vx / len2 : 0.0, ky = len2 > 0 ? vy / len2 : 0.0;
    for (int64_t y = rows.top; y < rows.bottom; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + (y - oy_dev) * stride);
        const double rx = ox + double(y) * ayx - g.x0, ry = oy + double(y) * ayy - g.y0;
        for (int64_t x = rows.left; x < rows.right; x++) {
            const double t = std::clamp((rx + double(x) * axx) * kx + (ry + double(x) * axy) * ky, 0.0, 1.0);
            row[x - ox_dev] = ramp[int(t * gradient_steps + 0.5)];
        }
    }
}

void fill_pixels(unsigned char* data, int stride, int64_t ox_dev, int64_t oy_dev, const Damage_Region& rows,
                 const Gradient& g, const Command& c, double s, const uint32_t* ramp) {
    if (c.rotation == 0)
        fill_unrotated(data, stride, ox_dev, oy_dev, rows, g, c, s, ramp);
    else
        fill_rotated(data, stride, ox_dev, oy_dev, rows, g, c, s, ramp);
}

// Tiles computed beside those a frame needs (once a frame for each kept image), so that a
// kept image is soon whole and a frame that meets much more of it than the one before (a
// column's cards moving under a dragged card) finds its tiles made.
constexpr int64_t gradient_spare_tiles = 8;

}  // namespace

void gradient_tiles_fill(Gradient_Image& kept, const Damage_Region& area, const Damage_Region& need,
                         const Gradient& g, const Command& c, double s, int64_t spare) {
    const Damage_Region want = intersect(need, area);
    if (region_empty(want)) return;
    const int64_t w = area.right - area.left, h = area.bottom - area.top;
    unsigned char* data = cairo_image_surface_get_data(kept.image);
    const int stride = cairo_image_surface_get_stride(kept.image);
    uint32_t ramp[gradient_steps + 1];
    bool ramp_made = false;
    // Computes the tile when no thread has claimed it yet; true when this one did.
    auto compute = [&](int64_t tx, int64_t ty) {
        std::atomic_ref<uint8_t> state(kept.ready[size_t(ty * kept.tiles_x + tx)]);
        uint8_t missing = tile_missing;
        if (state.load(std::memory_order_acquire) != tile_missing ||
            !state.compare_exchange_strong(missing, tile_claimed, std::memory_order_acq_rel))
            return false;
        if (!ramp_made) ramp_fill(ramp, g);
        ramp_made = true;
        std::atomic_ref<uint8_t> resident(kept.resident[size_t(ty)]);
        if (resident.load(std::memory_order_relaxed) == 0 && resident.exchange(1, std::memory_order_relaxed) == 0) {
            // A tile's rows lie on as many pages: their faults one by one would cost more
            // than computing the tile.
            const int64_t top = ty * gradient_tile, rows = std::min(h, top + gradient_tile) - top;
            base::pages_populate(data + top * stride, size_t(rows * stride));
        }
        const Damage_Region tile{area.left + tx * gradient_tile, area.top + ty * gradient_tile,
                                 area.left + std::min(w, (tx + 1) * gradient_tile),
                                 area.top + std::min(h, (ty + 1) * gradient_tile)};
        fill_pixels(data, stride, area.left, area.top, tile, g, c, s, ramp);
        state.store(tile_ready, std::memory_order_release);
        state.notify_all();
        return true;
    };
    const int64_t tx0 = (want.left - area.left) / gradient_tile, tx1 = (want.right - area.left - 1) / gradient_tile;
    const int64_t ty0 = (want.top - area.top) / gradient_tile, ty1 = (want.bottom - area.top - 1) / gradient_tile;
    for (int64_t ty = ty0; ty <= ty1; ty++)
        for (int64_t tx = tx0; tx <= tx1; tx++) compute(tx, ty);
    for (size_t i = 0; i < kept.ready.size() && spare > 0; i++)
        if (compute(int64_t(i) % kept.tiles_x, int64_t(i) / kept.tiles_x)) spare--;
    // The needed tiles other threads claimed first, slept on until they are ready.
    for (int64_t ty = ty0; ty <= ty1; ty++)
        for (int64_t tx = tx0; tx <= tx1; tx++) {
            std::atomic_ref<uint8_t> state(kept.ready[size_t(ty * kept.tiles_x + tx)]);
            while (state.load(std::memory_order_acquire) != tile_ready)
                state.wait(tile_claimed, std::memory_order_acquire);
        }
}

namespace {

// Unrotated, the key is the gradient's form relative to the area (fill_unrotated), so that
// the image serves the gradient wherever it is moved by whole device pixels; rotated, its
// place.
uint64_t gradient_key(const Gradient& g, const Command& c, double s, const Damage_Region& area) {
    uint64_t key = base::fnv1a_value(g.radial);
    for (double v : {g.radius, s}) key = base::fnv1a_value(v, key);
    key = base::fnv1a_value(g.first, key);
    key = base::fnv1a_value(g.last, key);
    key = base::fnv1a_value(area.right - area.left, key);
    key = base::fnv1a_value(area.bottom - area.top, key);
    if (c.rotation == 0) {
        const double px = g.radial ? g.cx : g.x0, py = g.radial ? g.cy : g.y0;
        key = base::fnv1a_value(s * (double(c.offset_x) + px) - double(area.left), key);
        key = base::fnv1a_value(s * (double(c.offset_y) + py) - double(area.top), key);
        for (double v : {g.x1 - g.x0, g.y1 - g.y0}) key = base::fnv1a_value(v, key);
    } else {
        for (double v : {g.x0, g.y0, g.x1, g.y1, g.cx, g.cy}) key = base::fnv1a_value(v, key);
        for (float v : {c.offset_x, c.offset_y, c.rotation, c.pivot.x, c.pivot.y}) key = base::fnv1a_value(v, key);
        for (int64_t v : {area.left, area.top}) key = base::fnv1a_value(v, key);
    }
    return key;
}

// A fresh image of a gradient's form over `area`, in the arena where it has room; null when
// no memory could be had.
std::unique_ptr<Gradient_Image> gradient_image_make(Context* ctx, uint64_t key, const Damage_Region& area) {
    const int width = int(area.right - area.left), height = int(area.bottom - area.top);
    int stride = 0;
    const size_t bytes_taken = arena_bytes(area, &stride);
    size_t arena_offset = 0;
    Gradient_Arena* arena = arena_of(ctx);
    const bool in_arena = arena && stride > 0 && arena_take(*arena, bytes_taken, &arena_offset);
    cairo_surface_t* image =
        in_arena ? cairo_image_surface_create_for_data(arena->base + arena_offset, CAIRO_FORMAT_ARGB32, width, height,
                                                       stride)
                 : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        if (in_arena) arena_give(*arena, arena_offset, bytes_taken);
        return nullptr;
    }
    // Marked written once, before any thread lays it: Cairo draws nothing from a surface it
    // still takes for clear, and the tiles are written without telling it.
    cairo_surface_mark_dirty(image);
    auto kept = std::make_unique<Gradient_Image>();
    kept->key = key;
    kept->area = area;
    kept->image = image;
    kept->made = kept->used = ctx->frame;
    kept->tiles_x = (area.right - area.left + gradient_tile - 1) / gradient_tile;
    const int64_t tiles_y = (area.bottom - area.top + gradient_tile - 1) / gradient_tile;
    kept->ready.assign(size_t(kept->tiles_x * tiles_y), tile_missing);
    // The arena's pages are made where first written, in huge pages.
    kept->resident.assign(size_t(tiles_y), in_arena ? 1 : 0);
    return kept;
}

// Frees the candidates not drawn in this frame or the one before.
void candidates_drop_stale(Context* ctx) {
    auto& list = ctx->gradient_candidates;
    for (size_t i = 0; i < list.size();) {
        if (list[i]->used + 1 >= ctx->frame) {
            i++;
            continue;
        }
        ctx->gradient_candidate_bytes -= image_bytes(list[i]->area);
        gradient_image_free(ctx, list[i].get());
        list[i] = std::move(list.back());
        list.pop_back();
    }
}

// Moves candidate `i`, drawn in the frame before, among the kept images, evicting those least
// recently drawn for it; false (leaving it a candidate) when they cannot make room.
bool candidate_keep(Context* ctx, size_t i) {
    const int64_t bytes = image_bytes(ctx->gradient_candidates[i]->area);
    while (int(ctx->gradients.size()) >= gradient_cache_images || ctx->gradient_bytes + bytes > gradient_cache_bytes)
        if (!gradient_evict(ctx)) return false;
    ctx->gradients.push_back(std::move(ctx->gradient_candidates[i]));
    ctx->gradient_candidates[i] = std::move(ctx->gradient_candidates.back());
    ctx->gradient_candidates.pop_back();
    ctx->gradient_candidate_bytes -= bytes;
    ctx->gradient_bytes += bytes;
    return true;
}

// Makes a new image of `bytes` for `key` among the kept ones, evicting those least recently
// drawn for it; null when they cannot make room or the image cannot be made.
Gradient_Image* gradient_keep_new(Context* ctx, uint64_t key, const Damage_Region& area, int64_t bytes) {
    while (int(ctx->gradients.size()) >= gradient_cache_images || ctx->gradient_bytes + bytes > gradient_cache_bytes)
        if (!gradient_evict(ctx)) return nullptr;
    std::unique_ptr<Gradient_Image> made = gradient_image_make(ctx, key, area);
    if (!made) return nullptr;
    ctx->gradient_seen.erase(key);
    ctx->gradients.push_back(std::move(made));
    ctx->gradient_bytes += bytes;
    return ctx->gradients.back().get();
}

}  // namespace

void gradient_fill(cairo_surface_t* image, int64_t ox_dev, int64_t oy_dev, const Damage_Region& rows,
                   const Gradient& g, const Command& c, double s) {
    uint32_t ramp[gradient_steps + 1];
    ramp_fill(ramp, g);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    fill_pixels(data, stride, ox_dev, oy_dev, rows, g, c, s, ramp);
    cairo_surface_mark_dirty_rectangle(image, int(rows.left - ox_dev), int(rows.top - oy_dev),
                                       int(rows.right - rows.left), int(rows.bottom - rows.top));
}

bool gradient_direct(cairo_surface_t* target, const Gradient& g, const Command& c, double s,
                     const Damage_Region& rows) {
    // Only an opaque gradient laid over whole device pixels leaves its own values there.
    if (c.alpha < 1 || c.rotation != 0 || (g.first >> 24) != 0xff || (g.last >> 24) != 0xff) return false;
    if (c.comp_op != Comp_Op::Src_Over && c.comp_op != Comp_Op::Src_Copy) return false;
    auto device = [&](double x, double y, double w, double h, Damage_Region* out) {
        return whole((x + c.offset_x) * s, &out->left) && whole((y + c.offset_y) * s, &out->top) &&
               whole((x + w + c.offset_x) * s, &out->right) && whole((y + h + c.offset_y) * s, &out->bottom);
    };
    Damage_Region box, clip;
    if (!device(double(c.x), double(c.y), double(c.width), double(c.height), &box)) return false;
    Damage_Region area = intersect(box, rows);
    if (c.has_clip) {
        Rect_D r{double(c.clip_x), double(c.clip_y), double(c.clip_width), double(c.clip_height)};
        if (!whole_scale(float(s))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, s);
        if (!device(r.x, r.y, r.w, r.h, &clip)) return false;
        area = intersect(area, clip);
    }
    if (!region_empty(area)) gradient_fill(target, 0, 0, area, g, c, s);
    return true;
}

Gradient_Image* gradient_cached(Context* ctx, const Gradient& g, const Command& c, double s,
                                const Damage_Region& area, int64_t* spare) {
    *spare = 0;
    if (region_empty(area)) return nullptr;
    const uint64_t key = gradient_key(g, c, s, area);
    for (auto& image : ctx->gradients)
        if (image->key == key && same_size(image->area, area)) {
            *spare = image->used != ctx->frame ? gradient_spare_tiles : 0;
            image->used = ctx->frame;
            return image.get();
        }
    candidates_drop_stale(ctx);
    auto& candidates = ctx->gradient_candidates;
    for (size_t i = 0; i < candidates.size(); i++) {
        Gradient_Image* image = candidates[i].get();
        if (image->key != key || !same_size(image->area, area)) continue;
        // Drawn again in the frame after its first: kept, its tiles as computed then.
        const bool again = image->used != ctx->frame && image->made != ctx->frame;
        image->used = ctx->frame;
        if (again && candidate_keep(ctx, i)) *spare = gradient_spare_tiles;
        return image;
    }
    const int64_t bytes = image_bytes(area);
    if (bytes < gradient_cache_min_pixels * 4 || bytes > gradient_cache_bytes) return nullptr;
    // Seen first: a candidate where the arena has room (memory of its own would cost its page
    // faults in this frame, which the layer does not).
    if (ctx->gradient_seen.size() > 512) ctx->gradient_seen.clear();
    const auto [seen, first] = ctx->gradient_seen.try_emplace(key, ctx->frame);
    const uint64_t last = seen->second;
    if (last != ctx->frame) seen->second = ctx->frame;
    if (first || ctx->frame - last > 1) {
        Gradient_Arena* arena = arena_of(ctx);
        int stride = 0;
        const size_t arena_wants = arena_bytes(area, &stride);
        const bool arena_room = arena && std::any_of(arena->free.begin(), arena->free.end(),
                                                     [&](const auto& run) { return run.second >= arena_wants; });
        if (!arena_room || int(ctx->gradients.size() + candidates.size()) >= gradient_cache_images ||
            ctx->gradient_bytes + ctx->gradient_candidate_bytes + bytes > gradient_cache_bytes)
            return nullptr;
        std::unique_ptr<Gradient_Image> made = gradient_image_make(ctx, key, area);
        if (!made) return nullptr;
        ctx->gradient_seen.erase(key);
        candidates.push_back(std::move(made));
        ctx->gradient_candidate_bytes += bytes;
        return candidates.back().get();
    }
    // Drawn in two frames running without a candidate: kept now, in memory of its own when
    // the arena has no room.
    if (last == ctx->frame) return nullptr;
    Gradient_Image* kept = gradient_keep_new(ctx, key, area, bytes);
    if (kept) *spare = gradient_spare_tiles;
    return kept;
}

Gradient_Image* gradient_ahead(Context* ctx, const Gradient& g, const Command& c, double s,
                               const Damage_Region& area) {
    if (region_empty(area)) return nullptr;
    const uint64_t key = gradient_key(g, c, s, area);
    for (auto& image : ctx->gradients)
        if (image->key == key && same_size(image->area, area)) return image.get();
    auto& candidates = ctx->gradient_candidates;
    for (size_t i = 0; i < candidates.size(); i++)
        if (candidates[i]->key == key && same_size(candidates[i]->area, area)) {
            Gradient_Image* image = candidates[i].get();
            return candidate_keep(ctx, i) ? image : nullptr;
        }
    // The sizes gradient_cached keeps, and only the room that images not drawn in the last
    // frame leave: what the window shows now is never evicted for what it may show next.
    const int64_t bytes = image_bytes(area);
    if (bytes < gradient_cache_min_pixels * 4 || bytes > gradient_cache_bytes) return nullptr;
    return gradient_keep_new(ctx, key, area, bytes);
}

void gradient_cache_clear(Context* ctx) {
    for (auto& image : ctx->gradients) gradient_image_free(ctx, image.get());
    ctx->gradients.clear();
    ctx->gradient_bytes = 0;
    for (auto& image : ctx->gradient_candidates) gradient_image_free(ctx, image.get());
    ctx->gradient_candidates.clear();
    ctx->gradient_candidate_bytes = 0;
    ctx->gradient_seen.clear();
}

void gradient_arena_make(Context* ctx, size_t bytes) {
    if (!ctx->raster) return;
    Gradient_Arena& a = ctx->raster->gradient_arena;
    if (a.base) return;
    size_t mapped = 0;
    // Its pages are made as kept images first reach them: the arena is as resident as the
    // images it holds, not its whole size from the start.
    void* p = base::pages_map(std::min(bytes, size_t(gradient_cache_bytes)), &mapped);
    if (!p) return;
    a.base = static_cast<unsigned char*>(p);
    a.size = mapped;
    a.free = {{0, mapped}};
}

}  // namespace renderer
