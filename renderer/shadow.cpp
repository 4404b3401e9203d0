// renderer/shadow.cpp: soft shadows. A shadow image is an anti-aliased rounded rectangle per
// layer, blurred with three box passes per axis, tinted and trimmed; it is built for a
// compact caster, cached, and blitted as a nine-slice whose middle row and column stretch,
// unrotated straight onto the target's pixels through pixman, with Cairo's own blend; turned,
// resampled into a layer that is kept and laid again wherever the shadow moves by whole
// device pixels. Under an opaque caster the covered part is not painted.
#include <cairo/cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fnv.h"
#include "renderer/raster.h"
#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

struct Piece_Hole {
    int64_t left = 0, right = 0, top = 0, bottom = 0;  // device pixels relative to the offset
    bool empty() const { return left >= right || top >= bottom; }
};

bool layer_present(uint32_t color) { return (color >> 24) != 0; }

void rasterize_layer(const Shadow_Key& key, const Shadow_Layer_Key& layer, int64_t mx, int64_t mt,
                     int64_t W, int64_t H, std::vector<float>* coverage, std::vector<float>* scratch,
                     std::vector<uint32_t>* pixels) {
    const float hw = float(key.width) / 2, hh = float(key.height) / 2;
    const float rr = std::min({key.radius, hw, hh});
    const float cx = float(mx) + hw, cy = float(mt + layer.drop) + hh;
    float* cov = coverage->data();
    for (int64_t y = 0; y < H; y++) {
        const float qy = std::fabs(float(y) + 0.5f - cy) - (hh - rr);
        for (int64_t x = 0; x < W; x++) {
            const float qx = std::fabs(float(x) + 0.5f - cx) - (hw - rr);
            const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            const float dist = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f);
            cov[y * W + x] = std::clamp(rr - dist + 0.5f, 0.0f, 1.0f);
        }
    }
    const int64_t r = layer.box;
    if (r >= 1) {
        for (int64_t y = 0; y < H; y++)
            for (int pass = 0; pass < 3; pass++) shadow_box_blur(cov + y * W, 1, scratch->data(), W, r);
        for (int64_t x = 0; x < W; x++)
            for (int pass = 0; pass < 3; pass++) shadow_box_blur(cov + x, W, scratch->data(), H, r);
    }
    // Premultiplied source-over of the layer colour, so that layer 1 lies over layer 0.
    const float ca = float(layer.color >> 24) / 255.0f;
    const float tint[4] = {255.0f, float((layer.color >> 16) & 0xff), float((layer.color >> 8) & 0xff),
                           float(layer.color & 0xff)};
    uint32_t* px = pixels->data();
    for (int64_t i = 0; i < W * H; i++) {
        const float a = cov[i] * ca;
        if (a <= 0) continue;
        const uint32_t p = px[i];
        const float ch[4] = {float(p >> 24), float((p >> 16) & 0xff), float((p >> 8) & 0xff), float(p & 0xff)};
        uint32_t out[4];
        for (int k = 0; k < 4; k++) out[k] = uint32_t(std::min(ch[k] * (1 - a) + tint[k] * a + 0.5f, 255.0f));
        px[i] = (out[0] << 24) | (out[1] << 16) | (out[2] << 8) | out[3];
    }
}

// A shadow laid over the target's pixels through pixman, which Cairo draws with: Cairo sets
// up every piece as a clipped, repeating sub-image painted with an opacity, which costs more
// than the blend itself for the many pieces of a frame and sends the translucent ones down
// pixman's slowest path. The pixels are pixman's blend exactly: the source times the 8-bit
// mask Cairo makes of the opacity, then over.
struct Direct_Pixels {
    pixman_image_t* target = nullptr;
    pixman_image_t* mask = nullptr;  // the opacity, or none at full opacity
    uint32_t mask_value = 255;
    Damage_Region clip;              // device pixels the command may touch
};

// Where the pieces go: the surface in device pixels, or the rotated command's layer.
struct Blit_Target {
    cairo_t* cr;
    bool device;
    int64_t ox, oy;
    double scale, alpha;
    const Direct_Pixels* direct = nullptr;
};

// x times a (each 8-bit channel), rounded as pixman rounds.
inline uint32_t channels_times(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ff) * a + 0x800080;
    t = ((t + ((t >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a + 0x800080;
    x = (x + ((x >> 8) & 0xff00ff)) & 0xff00ff00;
    return x | t;
}

pixman_color_t premultiplied_color(uint32_t p) {
    return {uint16_t(((p >> 16) & 0xff) * 257), uint16_t(((p >> 8) & 0xff) * 257), uint16_t((p & 0xff) * 257),
            uint16_t((p >> 24) * 257)};
}

// One piece laid over the target's pixels, clipped: a stretched axis repeats its one source
// row or column, as the Cairo blit's repeat does; both stretched, the piece is one colour.
void direct_piece(const Blit_Target& t, const Shadow_Image& img, const Shadow_Span& xs, const Shadow_Span& ys) {
    const Direct_Pixels& d = *t.direct;
    const int64_t x0 = std::max(xs.dst_start + t.ox, d.clip.left), x1 = std::min(xs.dst_end + t.ox, d.clip.right);
    const int64_t y0 = std::max(ys.dst_start + t.oy, d.clip.top), y1 = std::min(ys.dst_end + t.oy, d.clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const int64_t sx = xs.stretched ? xs.src_start : xs.src_start + (x0 - t.ox - xs.dst_start);
    const int64_t sy = ys.stretched ? ys.src_start : ys.src_start + (y0 - t.oy - ys.dst_start);
    const int w = int(x1 - x0), h = int(y1 - y0);
    if (xs.stretched && ys.stretched) {
        uint32_t s = img.pixels[size_t(sy * img.width + sx)];
        if (d.mask_value < 255) s = channels_times(s, d.mask_value);
        if (s == 0) return;
        const pixman_color_t color = premultiplied_color(s);
        pixman_image_t* solid = pixman_image_create_solid_fill(&color);
        pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, d.target, 0, 0, 0, 0, int(x0), int(y0), w, h);
        pixman_image_unref(solid);
        return;
    }
    // A repeating source would send pixman down its general path, so none is used: one
    // source row stretched down is an image whose rows all lie on it (a stride of 0), and
    // one column stretched across is copied into a strip as wide as a tile, laid tile by tile.
    uint32_t* from = const_cast<uint32_t*>(img.pixels.data()) + sy * img.width + sx;
    if (xs.stretched) {
        constexpr int tile = 256;
        const int tw = std::min(w, tile);
        thread_local std::vector<uint32_t> strip;
        strip.resize(size_t(tw) * size_t(h));
        for (int r = 0; r < h; r++) std::fill_n(strip.data() + size_t(r) * size_t(tw), tw, from[r * img.width]);
        pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, tw, h, strip.data(), tw * 4);
        if (!src) return;
        for (int x = 0; x < w; x += tw)
            pixman_image_composite32(PIXMAN_OP_OVER, src, d.mask, d.target, 0, 0, 0, 0, int(x0) + x, int(y0),
                                     std::min(tw, w - x), h);
        pixman_image_unref(src);
        return;
    }
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, from, ys.stretched ? 0 : int(img.width * 4));
    if (!src) return;
    pixman_image_composite32(PIXMAN_OP_OVER, src, d.mask, d.target, 0, 0, 0, 0, int(x0), int(y0), w, h);
    pixman_image_unref(src);
}

void draw_piece(const Blit_Target& t, const Shadow_Image& img, const Shadow_Span& xs, const Shadow_Span& ys) {
    if (t.direct) {
        direct_piece(t, img, xs, ys);
        return;
    }
    draw_image(t.cr, img.image, xs, ys, t.device, t.ox, t.oy, t.scale, t.alpha);
}

// A span the direct blit can take: a stretched one repeats one source pixel, another maps
// its source 1:1 within the image.
bool span_direct(const Shadow_Span& s, int64_t image_len) {
    if (s.src_start < 0 || s.src_end > image_len || s.src_start >= s.src_end) return false;
    return s.stretched ? s.src_end - s.src_start == 1 : s.src_end - s.src_start == s.dst_end - s.dst_start;
}

// The direct blit's target for an unrotated shadow laid over the pixels, whose pieces reach
// `extent` (device pixels): the surface's pixels clipped to the region and the command's
// clip. A clip off whole device pixels would give the pixels it cuts part coverage, so it is
// taken only when the shadow lies within the pixels it covers whole (as under a card gliding
// by fractions of a pixel inside its pane). False when Cairo must draw it.
bool direct_pixels(const Shape_Paint& p, const Damage_Region& extent, Direct_Pixels* out) {
    const Command& c = *p.command;
    if (c.comp_op != Comp_Op::Src_Over || p.copy) return false;
    cairo_surface_t* target = cairo_get_target(p.cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(target, &dx, &dy);
    const int stride = cairo_image_surface_get_stride(target);
    if (dx != 0 || dy != 0 || stride % 4 != 0) return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    Damage_Region clip{0, 0, width, height};
    if (p.region) clip = intersect(clip, *p.region);
    if (c.has_clip) {
        const double s = p.frame->scale;
        Rect_D r{double(c.clip_x), double(c.clip_y), double(c.clip_width), double(c.clip_height)};
        if (!whole_scale(float(s))) r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, s);
        const double edges[4] = {(r.x + c.offset_x) * s, (r.y + c.offset_y) * s, (r.x + r.w + c.offset_x) * s,
                                 (r.y + r.h + c.offset_y) * s};
        bool whole = true;
        for (double e : edges) {
            if (!(std::fabs(e) < 1e9)) return false;
            whole = whole && e == std::floor(e);
        }
        const Damage_Region inner{int64_t(std::ceil(edges[0])), int64_t(std::ceil(edges[1])),
                                  int64_t(std::floor(edges[2])), int64_t(std::floor(edges[3]))};
        if (!whole) {
            const Damage_Region reached = intersect(extent, clip);
            const bool inside = reached.left >= inner.left && reached.top >= inner.top &&
                                reached.right <= inner.right && reached.bottom <= inner.bottom;
            if (!region_empty(reached) && !inside) return false;
        }
        clip = intersect(clip, inner);
    }
    out->clip = clip;
    out->mask_value = p.alpha >= 1 ? 255 : cairo_opacity_mask(p.alpha);
    if (out->mask_value == 0) return false;
    cairo_surface_flush(target);
    out->target = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                           reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)), stride);
    if (!out->target) return false;
    if (out->mask_value < 255) {
        const pixman_color_t m = premultiplied_color(out->mask_value * 0x01010101u);
        out->mask = pixman_image_create_solid_fill(&m);
        if (!out->mask) {
            pixman_image_unref(out->target);
            out->target = nullptr;
            return false;
        }
    }
    return true;
}

// The part of a span over destination [from, to), keeping its mapping.
Shadow_Span span_part(const Shadow_Span& s, int64_t from, int64_t to) {
    Shadow_Span out = s;
    out.dst_start = std::max(from, s.dst_start);
    out.dst_end = std::min(to, s.dst_end);
    if (!s.stretched) {
        out.src_start = s.src_start + (out.dst_start - s.dst_start);
        out.src_end = out.src_start + (out.dst_end - out.dst_start);
    }
    return out;
}

// Draws a piece without its hole: the rows above and below it, then left and right of it.
void draw_piece_around(const Blit_Target& t, const Shadow_Image& img, const Shadow_Span& xs,
                       const Shadow_Span& ys, Piece_Hole hole) {
    hole.left = std::max(hole.left, xs.dst_start);
    hole.right = std::min(hole.right, xs.dst_end);
    hole.top = std::max(hole.top, ys.dst_start);
    hole.bottom = std::min(hole.bottom, ys.dst_end);
    if (hole.empty()) {
        draw_piece(t, img, xs, ys);
        return;
    }
    draw_piece(t, img, xs, span_part(ys, ys.dst_start, hole.top));
    draw_piece(t, img, xs, span_part(ys, hole.bottom, ys.dst_end));
    const Shadow_Span band = span_part(ys, hole.top, hole.bottom);
    draw_piece(t, img, span_part(xs, xs.dst_start, hole.left), band);
    draw_piece(t, img, span_part(xs, hole.right, xs.dst_end), band);
}

// One axis of the nine-slice: one 1:1 span when the caster is within the compact size, else
// the leading part, the stretched middle and the trailing part.
int make_spans(int64_t start, int64_t D, int64_t C, int64_t m_lead, int64_t m_trail, int64_t lead,
               int64_t image_len, Shadow_Span out[3]) {
    if (D <= C) {
        out[0] = {0, image_len, start - m_lead, start + D + m_trail, false};
        return 1;
    }
    const int64_t a = lead;
    out[0] = {0, a, start - m_lead, start - m_lead + a, false};
    const int64_t trail_start = start + D + m_trail - (image_len - a - 1);
    out[1] = {a, a + 1, start - m_lead + a, trail_start, true};
    out[2] = {a + 1, image_len, trail_start, start + D + m_trail, false};
    return 3;
}

bool keys_equal(const Shadow_Key& a, const Shadow_Key& b) {
    if (a.width != b.width || a.height != b.height || a.radius != b.radius) return false;
    for (int i = 0; i < 2; i++) {
        if (a.layers[i].box != b.layers[i].box || a.layers[i].drop != b.layers[i].drop ||
            a.layers[i].color != b.layers[i].color)
            return false;
    }
    return true;
}

// A key's hash, for the claim on making its image.
uint64_t shadow_key_hash(const Shadow_Key& k) {
    uint64_t h = base::fnv1a_value(k.width);
    h = base::fnv1a_value(k.height, h);
    h = base::fnv1a_value(k.radius, h);
    for (const Shadow_Layer_Key& l : k.layers)
        for (int64_t v : {l.box, l.drop, int64_t(l.color)}) h = base::fnv1a_value(v, h);
    return h;
}

// The kept image of a key, marked drawn in this frame; null when there is none.
Shadow_Image* shadow_find(Context* ctx, const Shadow_Key& key) {
    for (auto& img : ctx->shadows) {
        if (keys_equal(img->key, key)) {
            img->used = ctx->frame;
            return img.get();
        }
    }
    return nullptr;
}

// The bytes of a plan's image before it is trimmed.
int64_t shadow_bytes_of(const Shadow_Plan& plan) {
    const int64_t W = plan.key.width + 2 * plan.mx, H = plan.key.height + plan.mt + plan.mb;
    return W * H * 4;
}

// A plan's image, made apart from the cache (its blur is most of a first frame's shadows);
// null when it is too large to keep or cannot be made.
std::unique_ptr<Shadow_Image> shadow_build(const Context* ctx, const Shadow_Plan& plan) {
    if (shadow_bytes_of(plan) > shadow_cache_bytes) return nullptr;
    auto img = std::make_unique<Shadow_Image>();
    img->used = ctx->frame;
    if (!shadow_rasterize(plan.key, plan.mx, plan.mt, plan.mb, img.get())) return nullptr;
    shadow_trim(img.get());
    img->image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(img->pixels.data()),
                                                     CAIRO_FORMAT_ARGB32, int(img->width), int(img->height),
                                                     int(img->width * 4));
    if (cairo_surface_status(img->image) != CAIRO_STATUS_SUCCESS) {
        shadow_image_free(img.get());
        return nullptr;
    }
    return img;
}

// Keeps a built image, evicting the least recently used images that were not drawn in this
// frame to make room for it.
Shadow_Image* shadow_keep(Context* ctx, const Shadow_Plan& plan, std::unique_ptr<Shadow_Image> img) {
    const int64_t bytes = shadow_bytes_of(plan);
    while (!ctx->shadows.empty() &&
           (ctx->shadows.size() >= size_t(shadow_cache_images) || ctx->shadow_bytes + bytes > shadow_cache_bytes)) {
        size_t victim = ctx->shadows.size();
        for (size_t i = 0; i < ctx->shadows.size(); i++) {
            if (ctx->shadows[i]->used >= ctx->frame) continue;
            if (victim == ctx->shadows.size() || ctx->shadows[i]->used < ctx->shadows[victim]->used) victim = i;
        }
        if (victim == ctx->shadows.size()) break;
        ctx->shadow_bytes -= ctx->shadows[victim]->width * ctx->shadows[victim]->height * 4;
        shadow_image_free(ctx->shadows[victim].get());
        ctx->shadows[victim] = std::move(ctx->shadows.back());
        ctx->shadows.pop_back();
    }
    ctx->shadow_bytes += img->width * img->height * 4;
    ctx->shadows.push_back(std::move(img));
    return ctx->shadows.back().get();
}

// The image of a plan: the kept one, or one made now and kept. The drawing threads make
// their images outside the caches' lock; a thread that needs an image another is making waits
// for it, so that the first frame over many cards makes each size once.
const Shadow_Image* shadow_image_for(Context* ctx, const Shadow_Plan& plan) {
    const Claim claim{Claim_Kind::Shadow, shadow_key_hash(plan.key)};
    {
        // An image drawn in this frame is never evicted, so it outlives the lock.
        auto hold = caches_lock(ctx);
        if (Shadow_Image* img = claim_or_find(ctx, hold, claim, [&] { return shadow_find(ctx, plan.key); }))
            return img;
    }
    std::unique_ptr<Shadow_Image> built = shadow_build(ctx, plan);
    const auto hold = caches_lock(ctx);
    claim_give_back(ctx, claim);
    return built ? shadow_keep(ctx, plan, std::move(built)) : nullptr;
}

// The key of a turned shadow's layer over device bounds `b`, and the whole device pixels of
// the command's offset that the key leaves out (where the layer is laid relative to its key).
Turned_Key turned_key(const Command& c, float scale, const Damage_Region& b, int64_t* whole_x, int64_t* whole_y) {
    const double ox = double(c.offset_x) * double(scale), oy = double(c.offset_y) * double(scale);
    *whole_x = int64_t(std::floor(ox));
    *whole_y = int64_t(std::floor(oy));
    Turned_Key k;
    k.scale = scale;
    k.x = c.x, k.y = c.y, k.width = c.width, k.height = c.height, k.radius = c.radius;
    k.blurs[0] = c.line_width, k.blurs[1] = c.font_size;
    k.drops[0] = c.y2, k.drops[1] = c.x2;
    k.colors[0] = c.primary_color, k.colors[1] = c.secondary_color;
    k.hole = c.closed && c.alpha >= 1;
    k.rotation = c.rotation;
    k.pivot_x = c.pivot.x, k.pivot_y = c.pivot.y;
    k.has_clip = c.has_clip;
    if (c.has_clip) k.clip[0] = c.clip_x, k.clip[1] = c.clip_y, k.clip[2] = c.clip_width, k.clip[3] = c.clip_height;
    k.fraction_x = ox - double(*whole_x);
    k.fraction_y = oy - double(*whole_y);
    k.bounds[0] = b.left - *whole_x, k.bounds[1] = b.top - *whole_y;
    k.bounds[2] = b.right - *whole_x, k.bounds[3] = b.bottom - *whole_y;
    return k;
}

Turned_Layer* turned_find(Context* ctx, const Turned_Key& key) {
    for (auto& layer : ctx->turned) {
        if (layer->key == key) {
            layer->used = ctx->frame;
            return layer.get();
        }
    }
    return nullptr;
}

// Keeps a layer, in place of the least recently drawn one not drawn in this frame when the
// cache is full; another thread may have kept the same key meanwhile.
Turned_Layer* turned_keep(Context* ctx, std::unique_ptr<Turned_Layer> layer) {
    if (Turned_Layer* kept = turned_find(ctx, layer->key)) return kept;
    if (ctx->turned.size() >= size_t(turned_cache_layers)) {
        size_t victim = ctx->turned.size();
        for (size_t i = 0; i < ctx->turned.size(); i++) {
            if (ctx->turned[i]->used >= ctx->frame) continue;
            if (victim == ctx->turned.size() || ctx->turned[i]->used < ctx->turned[victim]->used) victim = i;
        }
        if (victim == ctx->turned.size()) return nullptr;
        ctx->turned[victim] = std::move(layer);
        return ctx->turned[victim].get();
    }
    ctx->turned.push_back(std::move(layer));
    return ctx->turned.back().get();
}

// Lays a kept layer over the pixels at bounds `b`, exactly as the layer it was copied from.
void turned_lay(const Shape_Paint& p, const Turned_Layer& layer, const Damage_Region& b) {
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(layer.pixels.data())), CAIRO_FORMAT_ARGB32,
        int(layer.width), int(layer.height), int(layer.width * 4));
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_set_device_offset(image, double(-b.left), double(-b.top));
        layer_lay(p, image);
    }
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
}

// The worker's layer over bounds `b` copied out, for keeping; null when too large to keep.
std::unique_ptr<Turned_Layer> turned_copy(const Shape_Paint& p, const Turned_Key& key, const Damage_Region& b) {
    const int64_t w = b.right - b.left, h = b.bottom - b.top;
    if (w * h * 4 > turned_layer_bytes) return nullptr;
    cairo_surface_t* surface = p.worker->layer.surface;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return nullptr;
    auto layer = std::make_unique<Turned_Layer>();
    layer->key = key;
    layer->width = w;
    layer->height = h;
    layer->used = p.ctx->frame;
    layer->pixels.resize(size_t(w * h));
    // The layer's pixel (0, 0) is the bounds' top left (its device offset places it there).
    for (int64_t y = 0; y < h; y++)
        std::memcpy(layer->pixels.data() + y * w, data + y * stride, size_t(w) * 4);
    return layer;
}

}  // namespace

int64_t shadow_box_radius(float blur, float scale) {
    const double sigma = double(blur) * 0.5 * double(scale);
    if (!(sigma > 0)) return 0;
    const double r = round_half_away(std::sqrt(sigma * sigma + 0.25) - 0.5);
    return std::min<int64_t>(128, std::max<int64_t>(1, r > 1e9 ? 128 : int64_t(r)));
}

int64_t shadow_extent(float blur, float scale) {
    const int64_t box = shadow_box_radius(blur, scale);
    if (box == 0 || !(scale > 0)) return 0;
    return int64_t(std::ceil(double(3 * box) / double(scale)));
}

void shadow_box_blur(float* line, int64_t stride, float* scratch, int64_t n, int64_t r) {
    for (int64_t i = 0; i < n; i++) scratch[i] = line[i * stride];
    float sum = 0;
    for (int64_t i = 0; i < std::min(r, n); i++) sum += scratch[i];
    const float inv = 1.0f / float(2 * r + 1);
    for (int64_t i = 0; i < n; i++) {
        if (i + r < n) sum += scratch[i + r];
        if (i - r - 1 >= 0) sum -= scratch[i - r - 1];
        line[i * stride] = sum * inv;
    }
}

void shadow_image_free(Shadow_Image* image) {
    if (!image) return;
    if (image->image) {
        cairo_surface_finish(image->image);
        cairo_surface_destroy(image->image);
    }
    *image = Shadow_Image{};
}

void shadow_cache_clear(Context* ctx) {
    for (auto& img : ctx->shadows) shadow_image_free(img.get());
    ctx->shadows.clear();
    ctx->shadow_bytes = 0;
    ctx->turned.clear();
}

Shadow_Plan shadow_plan(const Command& c, float scale) {
    const double s = scale;
    Shadow_Plan p;
    p.L = round_half_away(double(c.x) * s);
    p.R = round_half_away(double(c.x + c.width) * s);
    p.T = round_half_away(double(c.y) * s);
    p.B = round_half_away(double(c.y + c.height) * s);
    p.Dw = std::max<int64_t>(p.R - p.L, 1);
    p.Dh = std::max<int64_t>(p.B - p.T, 1);
    const double half = double(std::min(p.Dw, p.Dh)) * 0.5;
    const double rs = double(c.radius) * s;
    p.rp = float(std::isnan(rs) ? half : std::min(rs, half));
    if (p.rp < 0) p.rp = 0;

    const uint32_t colors[2] = {c.primary_color, c.secondary_color};
    const float blurs[2] = {c.line_width, c.font_size};
    const int64_t drops[2] = {round_half_away(double(c.y2) * s), round_half_away(double(c.x2) * s)};
    for (int i = 0; i < 2; i++) {
        if (!layer_present(colors[i])) continue;
        Shadow_Layer_Key& l = p.key.layers[i];
        l.box = shadow_box_radius(blurs[i], scale);
        l.drop = drops[i];
        l.color = colors[i];
        p.mx = std::max(p.mx, 3 * l.box);
        p.mt = std::max(p.mt, std::max<int64_t>(3 * l.box - l.drop, 0));
        p.mb = std::max(p.mb, std::max<int64_t>(3 * l.box + l.drop, 0));
        p.any_layer = true;
    }
    const int64_t cr = int64_t(std::ceil(p.rp));
    p.Cw = 2 * (p.mx + cr) + 1;
    p.Ch = (p.mb + cr) + (p.mt + cr) + 1;
    p.key.width = std::min(p.Dw, p.Cw);
    p.key.height = std::min(p.Dh, p.Ch);
    p.key.radius = p.rp;
    return p;
}

bool shadow_rasterize(const Shadow_Key& key, int64_t mx, int64_t mt, int64_t mb, Shadow_Image* out) {
    const int64_t W = key.width + 2 * mx, H = key.height + mt + mb;
    if (W < 1 || H < 1 || W * H * 4 > shadow_cache_bytes) return false;
    out->key = key;
    out->width = W;
    out->height = H;
    out->margin[0] = mx;
    out->margin[1] = mx;
    out->margin[2] = mt;
    out->margin[3] = mb;
    out->pixels.assign(size_t(W * H), 0);
    std::vector<float> coverage(size_t(W * H)), scratch(size_t(std::max(W, H)));
    for (const Shadow_Layer_Key& layer : key.layers) {
        if (!layer_present(layer.color)) continue;
        rasterize_layer(key, layer, mx, mt, W, H, &coverage, &scratch, &out->pixels);
    }
    return true;
}

void shadow_trim(Shadow_Image* img) {
    const int64_t W = img->width, H = img->height;
    const uint32_t* px = img->pixels.data();
    auto column_clear = [&](int64_t x) {
        for (int64_t y = 0; y < H; y++)
            if (px[y * W + x]) return false;
        return true;
    };
    auto row_clear = [&](int64_t y) {
        for (int64_t x = 0; x < W; x++)
            if (px[y * W + x]) return false;
        return true;
    };
    int64_t left = 0, right = 0, top = 0, bottom = 0;
    while (left < img->margin[0] && left < W && column_clear(left)) left++;
    while (right < img->margin[1] && right < W - left && column_clear(W - 1 - right)) right++;
    while (top < img->margin[2] && top < H && row_clear(top)) top++;
    while (bottom < img->margin[3] && bottom < H - top && row_clear(H - 1 - bottom)) bottom++;
    if (!left && !right && !top && !bottom) return;
    const int64_t nw = W - left - right, nh = H - top - bottom;
    std::vector<uint32_t> kept(size_t(nw * nh));
    for (int64_t y = 0; y < nh; y++)
        std::copy_n(px + (y + top) * W + left, nw, kept.data() + y * nw);
    img->pixels = std::move(kept);
    img->width = nw;
    img->height = nh;
    img->margin[0] -= left;
    img->margin[1] -= right;
    img->margin[2] -= top;
    img->margin[3] -= bottom;
}

void shadow_draw(const Shape_Paint& p) {
    Context* ctx = p.ctx;
    const Command& c = *p.command;
    cairo_t* cr = p.cr;
    const double s = ctx->scale;
    const Shadow_Plan plan = shadow_plan(c, ctx->scale);
    if (!plan.any_layer) return;
    const Shadow_Image* img = shadow_image_for(ctx, plan);
    if (!img) return;

    // Unrotated, the blit works in device pixels. Rotated, the pieces are resampled, which
    // happens in the command's layer so that it never depends on the region.
    Blit_Target t{cr, c.rotation == 0, 0, 0, s, p.alpha};
    Direct_Pixels direct;
    // A turned shadow's layer is kept: resampling its pieces is most of the cost of a frame
    // that drags a tilted card, and the pointer moves it by whole device pixels.
    Damage_Region bounds;
    Turned_Key key;
    if (t.device) {
        t.ox = round_half_away(double(c.offset_x) * s);
        t.oy = round_half_away(double(c.offset_y) * s);
        cairo_identity_matrix(cr);
    } else {
        bounds = command_device_bounds(ctx, *p.frame, c, command_points(p.frame->prepared, c));
        if (region_empty(bounds)) return;
        int64_t whole_x = 0, whole_y = 0;
        key = turned_key(c, ctx->scale, bounds, &whole_x, &whole_y);
        const Turned_Layer* kept = nullptr;
        {
            // A layer drawn in this frame is never evicted, so it outlives the lock.
            const auto hold = caches_lock(ctx);
            kept = turned_find(ctx, key);
        }
        if (kept) {
            turned_lay(p, *kept, bounds);
            return;
        }
        t.cr = layer_begin(p);
        t.alpha = 1;
        if (!t.cr) return;
    }
    const int64_t cr_ceil = int64_t(std::ceil(plan.rp));
    const int64_t mL = img->margin[0], mR = img->margin[1], mT = img->margin[2], mB = img->margin[3];
    Shadow_Span xs[3], ys[3];
    const int nx = make_spans(plan.L, plan.Dw, plan.Cw, mL, mR, mL + plan.mx + cr_ceil, img->width, xs);
    const int ny = make_spans(plan.T, plan.Dh, plan.Ch, mT, mB, mT + plan.mb + cr_ceil, img->height, ys);
    bool spans_direct = true;
    for (int i = 0; i < nx; i++) spans_direct = spans_direct && span_direct(xs[i], img->width);
    for (int i = 0; i < ny; i++) spans_direct = spans_direct && span_direct(ys[i], img->height);
    const Damage_Region extent{xs[0].dst_start + t.ox, ys[0].dst_start + t.oy, xs[nx - 1].dst_end + t.ox,
                               ys[ny - 1].dst_end + t.oy};
    if (t.device && spans_direct && direct_pixels(p, extent, &direct)) t.direct = &direct;

    const bool skip_covered = c.closed && c.alpha >= 1;
    const int64_t k = int64_t(std::ceil(double(plan.rp) * 0.2928932188134525));
    for (int iy = 0; iy < ny; iy++) {
        for (int ix = 0; ix < nx; ix++) {
            const Shadow_Span& x = xs[ix];
            const Shadow_Span& y = ys[iy];
            if (!skip_covered) {
                draw_piece(t, *img, x, y);
                continue;
            }
            Piece_Hole hole;
            if (x.stretched && y.stretched) continue;  // the centre lies under the caster
            if (x.stretched)
                hole = {x.dst_start, x.dst_end, plan.T + 1, plan.B - 1};
            else if (y.stretched)
                hole = {plan.L + 1, plan.R - 1, y.dst_start, y.dst_end};
            else
                hole = {plan.L + k + 1, plan.R - k - 1, plan.T + k + 1, plan.B - k - 1};
            draw_piece_around(t, *img, x, y, hole);
        }
    }
    if (!t.device) {
        layer_finish(p);
        // Laid from the kept copy when there is one, so that the pixels never depend on
        // whether the layer was drawn in this frame or kept from an earlier one.
        const Turned_Layer* kept = nullptr;
        if (auto copy = turned_copy(p, key, bounds)) {
            const auto hold = caches_lock(ctx);
            kept = turned_keep(ctx, std::move(copy));
        }
        if (kept)
            turned_lay(p, *kept, bounds);
        else
            layer_lay(p, p.worker->layer.surface);
    }
    if (t.direct) {
        pixman_image_unref(direct.target);
        if (direct.mask) pixman_image_unref(direct.mask);
        const Damage_Region& b = direct.clip;
        if (!region_empty(b))
            cairo_surface_mark_dirty_rectangle(cairo_get_target(cr), int(b.left), int(b.top), int(b.right - b.left),
                                               int(b.bottom - b.top));
    }
}

}  // namespace renderer
