// renderer/renderer.cpp: framing a recording (begin, set_scale, frame_destroy) and the frame
// end - hashing, the quick exit for an unchanged frame, the damage plan and the raster of
// the whole frame or of its damaged regions through Cairo.
#include <cairo/cairo.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/clock.h"
#include "base/pages.h"
#include "renderer/raster.h"
#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

uint64_t now_ns() { return uint64_t(base::monotonic_ns()); }

bool target_changed(const Context& ctx, const Frame& frame) {
    const Surface* s = frame.surface;
    return ctx.target_generation != s->generation || ctx.target_surface != s || ctx.target_pixels != s->pixels ||
           ctx.target_width != frame.width || ctx.target_height != frame.height || ctx.target_pitch != s->pitch;
}

void remember_target(Context* ctx, const Frame& frame, uint64_t hash) {
    const Surface* s = frame.surface;
    ctx->target_surface = s;
    ctx->target_pixels = s->pixels;
    ctx->target_generation = s->generation;
    ctx->target_width = frame.width;
    ctx->target_height = frame.height;
    ctx->target_pitch = s->pitch;
    ctx->target_hash = hash;
    ctx->damage.previous_command_bounds = ctx->damage.command_bounds;
}

// The frame's leading commands that are the same as those of the last planned frame.
size_t same_leading_commands(const Context* ctx) {
    const auto& now = ctx->command_hashes;
    const auto& before = ctx->damage.command_hashes;  // the last planned frame's, after the plan
    size_t n = 0;
    while (n < now.size() && n < before.size() && now[n] == before[n]) n++;
    return n;
}

// The number of commands the kept pixels stand for when this frame begins with the commands
// they were drawn from (0 when they do not serve).
size_t prefix_serves(const Context* ctx, const Frame& frame) {
    const Prefix_Pixels& kept = ctx->prefix;
    const auto& now = ctx->command_hashes;
    if (kept.hashes.empty() || kept.width != frame.width || kept.height != frame.height ||
        kept.pixels.size() != size_t(frame.width) * size_t(frame.height) ||
        kept.scale != frame.scale || kept.hashes.size() >= now.size() ||
        !std::equal(kept.hashes.begin(), kept.hashes.end(), now.begin()))
        return 0;
    return kept.hashes.size();
}

// The memory that the surface's pixels after the first `count` commands are kept in, or
// null when they are not kept; what was kept before is forgotten until prefix_kept.
uint32_t* prefix_keep_begin(Context* ctx, const Frame& frame, size_t count) {
    Prefix_Pixels& kept = ctx->prefix;
    if (count < prefix_min_commands || count >= ctx->command_hashes.size()) return nullptr;
    kept.hashes.clear();
    return kept.pixels.resize(size_t(frame.width) * size_t(frame.height)) ? kept.pixels.data : nullptr;
}

// The kept pixels, all copied, stand for the frame's first `count` commands.
void prefix_kept(Context* ctx, const Frame& frame, size_t count) {
    Prefix_Pixels& kept = ctx->prefix;
    kept.hashes.assign(ctx->command_hashes.begin(), ctx->command_hashes.begin() + ptrdiff_t(count));
    kept.width = frame.width;
    kept.height = frame.height;
    kept.scale = frame.scale;
}

// What the areas of a whole raster copy besides drawing, each its own rows on its own thread:
// the kept leading pixels put in first (`restore`), or the pixels as they are after the
// first `keep_after` commands taken out (`keep`). The whole surface (36 MB at 1920 x 1200
// and scale 2) copied on the calling thread alone cost every frame of a slide milliseconds.
struct Area_Copies {
    const uint32_t* restore = nullptr;
    uint32_t* keep = nullptr;
    size_t keep_after = 0;
};

// Copies area `r`'s pixels of a surface `width` pixels wide (its pitch) from `from` to `to`.
void area_copy(uint32_t* to, const uint32_t* from, int64_t width, const Damage_Region& r) {
    if (region_empty(r)) return;
    if (r.left == 0 && r.right == width) {
        std::memcpy(to + r.top * width, from + r.top * width, size_t((r.bottom - r.top) * width) * 4);
        return;
    }
    for (int64_t y = r.top; y < r.bottom; y++)
        std::memcpy(to + y * width + r.left, from + y * width + r.left, size_t(r.right - r.left) * 4);
}

// A raster smaller than this is drawn on the calling thread alone: waking the others costs
// more than it saves.
constexpr int64_t raster_spread_pixels = 256 * 1024;

// Draws commands [first, last) of the frame in every area, the areas spread over the threads.
// False when Cairo fails in any of them.
bool draw_areas(Context* ctx, Frame* frame, const std::vector<Damage_Region>& areas, bool whole, size_t first,
                size_t last, const Area_Copies& copies = {}) {
    Surface* s = frame->surface;
    const auto& commands = frame->prepared.commands;
    const Damage& d = ctx->damage;
    int64_t pixels = 0;
    for (const Damage_Region& a : areas) pixels += (a.right - a.left) * (a.bottom - a.top);
    const size_t threads = pixels >= raster_spread_pixels ? std::max<size_t>(ctx->thread_count, 1) : 1;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const std::function<void(Raster_Worker&)> job = [&](Raster_Worker& w) {
        for (size_t i = next.fetch_add(1); i < areas.size() && !failed; i = next.fetch_add(1)) {
            const Damage_Region& r = areas[i];
            cairo_surface_t* target = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(s->pixels), CAIRO_FORMAT_ARGB32, int(frame->width),
                int(frame->height), int(s->pitch));
            cairo_t* cr = cairo_create(target);
            bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
            if (ok && copies.restore) area_copy(s->pixels, copies.restore, frame->width, r);
            if (ok) {
                if (frame->scale != 1) cairo_scale(cr, frame->scale, frame->scale);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                // A whole raster in one piece draws every command, as does one without planned
                // bounds; bands and regions draw the commands that touch them.
                const bool bounded = !(whole && areas.size() == 1) && d.command_bounds.size() == commands.size();
                for (size_t k = first; k < last && ok; k++) {
                    if (copies.keep && k == copies.keep_after) {
                        cairo_surface_flush(target);
                        area_copy(copies.keep, s->pixels, frame->width, r);
                    }
                    if (bounded) {
                        const Damage_Region& b = d.command_bounds[k];
                        if (region_empty(b) || !overlaps(b, r)) continue;
                    }
                    ok = draw_command(cr, *frame, ctx, &w, commands[k], areas.size() == 1 && whole ? nullptr : &r);
                }
            }
            cairo_destroy(cr);
            cairo_surface_finish(target);
            cairo_surface_destroy(target);
            if (!ok) failed = true;
        }
    };
    raster_run(ctx, threads, job);
    return !failed;
}

// Draws the frame whole or in its regions; false when Cairo fails.
bool rasterize(Context* ctx, Frame* frame, bool full) {
    Surface* s = frame->surface;
    Stats& st = ctx->last_stats;
    // Cairo's image surfaces stop at 32767 pixels a side.
    if (!s->pixels || s->pitch != s->w * 4 || s->w > 32767 || s->h > 32767) return false;
    const auto& commands = frame->prepared.commands;
    // A frame that does not repaint every pixel itself is drawn over transparent black, so
    // its pixels never depend on what the surface showed before.
    if (full && (commands.empty() || !opaque_base(*frame, commands[0])))
        std::memset(s->pixels, 0, size_t(s->w) * size_t(s->h) * 4);

    // The areas: the whole frame in bands, or the damaged regions, tall ones in bands.
    const size_t threads = std::max<size_t>(ctx->thread_count, 1);
    const int64_t band = raster_band(frame->height, threads);
    std::vector<Damage_Region> areas;
    if (full) {
        areas = threads > 1 ? raster_areas({{0, 0, frame->width, frame->height}}, band)
                            : std::vector<Damage_Region>{{0, 0, frame->width, frame->height}};
        st.full_raster_frames = 1;
        st.composed_pixels = uint64_t(frame->width * frame->height);
    } else {
        const Damage& d = ctx->damage;
        st.partial_raster_frames = 1;
        st.regions = d.regions.size();
        for (const Damage_Region& r : d.regions) st.composed_pixels += uint64_t((r.right - r.left) * (r.bottom - r.top));
        areas = threads > 1 ? raster_areas(d.regions, band) : d.regions;
    }

    Raster_State* rs = ctx->raster;
    if (rs)
        for (auto& w : rs->workers) w->drawn = w->glyph_runs_direct = 0;
    bool ok = true;
    if (full) {
        Prefix_Pixels& kept = ctx->prefix;
        const size_t start = prefix_serves(ctx, *frame);
        Area_Copies copies;
        if (start > 0) copies.restore = kept.pixels.data;
        // Without kept pixels to start from, the leading commands that are the same as in
        // the frame before (what stays while the rest moves) are kept for the next one.
        const size_t keep = start > 0 ? 0 : same_leading_commands(ctx);
        if (keep >= prefix_min_commands && keep < commands.size()) {
            copies.keep = prefix_keep_begin(ctx, *frame, keep);
            copies.keep_after = keep;
        }
        ok = draw_areas(ctx, frame, areas, true, start, commands.size(), copies);
        if (ok && copies.keep) prefix_kept(ctx, *frame, keep);
        if (!ok) kept.hashes.clear();
    } else {
        ok = draw_areas(ctx, frame, areas, false, 0, commands.size());
    }
    if ((rs = ctx->raster))
        for (auto& w : rs->workers) {
            st.program_commands += w->drawn;
            st.glyph_runs_direct += w->glyph_runs_direct;
        }
    return ok;
}

}  // namespace

Page_Pixels& Page_Pixels::operator=(Page_Pixels&& other) noexcept {
    made();
    other.made();
    std::swap(data, other.data);
    std::swap(count, other.count);
    std::swap(mapped, other.mapped);
    return *this;
}

Page_Pixels::~Page_Pixels() {
    made();
    base::pages_unmap(data, mapped);
}

void Page_Pixels::made() {
    if (making.joinable()) making.join();
}

bool Page_Pixels::resize(size_t n) {
    made();
    if (n * 4 > mapped) {
        base::pages_unmap(data, mapped);
        data = nullptr;
        count = mapped = 0;
        void* p = base::pages_map(n * 4, &mapped);
        if (!p) return false;
        data = static_cast<uint32_t*>(p);
    }
    count = n;
    return true;
}

void Page_Pixels::make_ahead(size_t n) {
    if (n * 4 <= mapped || !resize(n)) return;
    count = 0;  // what it held is gone
    making = std::thread([p = data, bytes = n * 4] { base::pages_populate(p, bytes); });
}

void set_scale(Context* ctx, float scale) {
    if (!ctx || !(scale >= 0.5f && scale <= 8.0f) || scale == ctx->scale) return;
    ctx->scale = scale;
    shadow_cache_clear(ctx);  // shadow images are built at a device size
    gradient_cache_clear(ctx);
    mask_cache_clear(ctx);
    glyph_masks_clear(ctx);
    invalidate(ctx);
}

void invalidate(Context* ctx) {
    if (!ctx) return;
    ctx->damage.valid = false;
    ctx->target_generation = 0;
    ctx->target_hash = 0;
}

namespace {

void frame_start(Context* ctx, Frame* frame, Surface* surface, int64_t width, int64_t height) {
    frame->surface = surface;
    frame->scale = ctx->scale;
    frame->width = width;
    frame->height = height;
    frame->clip_x = frame->clip_y = 0;
    frame->clip_w = int64_t(std::round(float(frame->width) / ctx->scale));
    frame->clip_h = int64_t(std::round(float(frame->height) / ctx->scale));
    frame->alpha = 1.0f;
    frame->offset_x = frame->offset_y = 0;
    frame->rotation = 0;
    frame->pivot = {};
    frame->scroll = Scroll_Move{};
    frame->prepared.frame_index = ctx->frame;
    frame->prepared.pixel_density = ctx->scale;
    frame->prepared.width = frame->width;
    frame->prepared.height = frame->height;
    frame->prepared.commands.clear();
    frame->prepared.path_points.clear();
}

}  // namespace

void begin(Context* ctx, Frame* frame, Surface* surface) {
    if (!ctx || !frame) return;
    retired_fonts_release(ctx);  // nothing of the last frame refers to them any more
    glyphs_ahead_reap(ctx);
    ctx->frame += 1;
    frame_start(ctx, frame, surface, surface ? surface->w : 0, surface ? surface->h : 0);
}

void record_begin(Context* ctx, Frame* frame, int64_t width, int64_t height) {
    if (!ctx || !frame) return;
    frame_start(ctx, frame, nullptr, std::max<int64_t>(width, 0), std::max<int64_t>(height, 0));
}

void frame_destroy(Frame* frame) {
    if (!frame) return;
    *frame = Frame{};
    frame->scale = 0;
    frame->alpha = 0;
    frame->prepared.pixel_density = 0;
}

bool end(Context* ctx, Frame* frame) {
    if (!ctx || !frame || !frame->surface) return false;
    // Entry.
    const uint64_t start = now_ns();
    Damage& d = ctx->damage;
    if (target_changed(*ctx, *frame)) invalidate(ctx);
    ctx->last_stats = Stats{};
    Stats& st = ctx->last_stats;
    const auto& commands = frame->prepared.commands;

    // Full and content hashes, the frame hash and the quick exit of an unchanged frame.
    ctx->command_hashes.resize(commands.size());
    d.command_content_hashes.resize(commands.size());
    for (size_t k = 0; k < commands.size(); k++)
        command_hash_both(commands[k], command_points(frame->prepared, commands[k]), &ctx->command_hashes[k],
                          &d.command_content_hashes[k]);
    const uint64_t hash = frame_hash(ctx->command_hashes, ctx->scale);
    if (ctx->target_hash != 0 && hash == ctx->target_hash) {
        frame->scroll.active = false;  // nothing moved
        ctx->last_result = st.result = Renderer_Result::No_Changes;
        st.skipped_frames = 1;
        st.compose_ns = now_ns() - start;
        return true;
    }
    const uint64_t plan_start = now_ns();

    // The plan.
    Full_Raster_Reason reason = Full_Raster_Reason::None;
    bool scroll_moved = false;
    const Plan_Decision decision = damage_plan(ctx, frame, &reason, &scroll_moved);
    st.damage_ns = now_ns() - plan_start;
    st.full_raster_reason = reason;

    if (decision == Plan_Decision::Skip) {
        if (scroll_moved) {
            // The move alone wrote this frame's pixels: they must be presented.
            ctx->last_result = st.result = Renderer_Result::Success;
            st.partial_raster_frames = 1;
            remember_target(ctx, *frame, hash);
        } else {
            ctx->last_result = st.result = Renderer_Result::No_Changes;
            st.skipped_frames = 1;
            ctx->target_hash = hash;
            d.previous_command_bounds = d.command_bounds;  // the surface shows this frame
        }
        st.compose_ns = now_ns() - start;
        return true;
    }

    // Raster.
    const bool ok = rasterize(ctx, frame, decision == Plan_Decision::Full);

    // Completion.
    ctx->last_result = st.result = ok ? Renderer_Result::Success : Renderer_Result::Invalid_Replay;
    if (ok) {
        remember_target(ctx, *frame, hash);
    } else {
        invalidate(ctx);
    }
    st.compose_ns = now_ns() - start;
    return ok;
}

}  // namespace renderer
