// renderer/raster.cpp: the raster's helper threads, kept for the context's life and woken for
// each raster that is worth spreading, and the cutting of a raster into areas.
#include "renderer/raster.h"

#include <cairo/cairo.h>
#include <pixman.h>

#include <algorithm>
#include <system_error>

#include "base/pages.h"

namespace renderer {

namespace {

Raster_State& state(Context* ctx) {
    if (!ctx->raster) ctx->raster = new Raster_State();
    return *ctx->raster;
}

Raster_Worker& worker(Raster_State& rs, size_t index) {
    while (rs.workers.size() <= index) rs.workers.push_back(std::make_unique<Raster_Worker>());
    return *rs.workers[index];
}

// `seen` is the job count when the thread was made: it waits for the next job. A helper that
// wakes after the job was finished by the others finds it gone and waits again.
void helper_loop(Raster_State* rs, size_t index, uint64_t seen) {
    std::unique_lock<std::mutex> hold(rs->lock);
    for (;;) {
        rs->wake.wait(hold, [&] { return rs->stopping || rs->generation != seen; });
        if (rs->stopping) return;
        seen = rs->generation;
        const std::function<void(Raster_Worker&)>* job = rs->job;
        if (!job) continue;
        rs->busy++;
        Raster_Worker& w = *rs->workers[index];
        hold.unlock();
        (*job)(w);
        hold.lock();
        if (--rs->busy == 0) rs->finished.notify_one();
    }
}

}  // namespace

void scratch_free(Scratch* s) {
    if (s->cr) cairo_destroy(s->cr);
    if (s->surface) {
        cairo_surface_finish(s->surface);
        cairo_surface_destroy(s->surface);
    }
    base::pages_unmap(s->memory, s->mapped);
    *s = Scratch{};
}

std::unique_lock<std::mutex> caches_lock(Context* ctx) { return std::unique_lock<std::mutex>(state(ctx).caches); }

Raster_State& raster_state(Context* ctx) { return state(ctx); }

void claim_give_back(Context* ctx, const Claim& claim) {
    Raster_State& rs = state(ctx);
    if (auto it = std::find(rs.claims.begin(), rs.claims.end(), claim); it != rs.claims.end()) {
        *it = rs.claims.back();
        rs.claims.pop_back();
    }
    rs.claims_given_back.notify_all();
}

Raster_Worker& raster_main_worker(Context* ctx) { return worker(state(ctx), 0); }

Raster_Worker& raster_helper_worker(Context* ctx, size_t index) {
    Raster_State& rs = state(ctx);
    std::lock_guard<std::mutex> hold(rs.lock);
    return worker(rs, index);
}

void raster_run(Context* ctx, size_t threads, const std::function<void(Raster_Worker&)>& job) {
    Raster_State& rs = state(ctx);
    threads = std::max<size_t>(threads, 1);
    // Helpers are made once; a thread that cannot be had leaves its share to the others.
    if (rs.threads.size() + 1 < threads) {
        std::lock_guard<std::mutex> hold(rs.lock);
        while (rs.threads.size() + 1 < threads) {
            const size_t index = rs.threads.size() + 1;
            worker(rs, index);
            try {
                rs.threads.emplace_back(helper_loop, &rs, index, rs.generation);
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    const size_t helpers = std::min(rs.threads.size(), threads - 1);
    if (helpers == 0) {
        job(worker(rs, 0));
        return;
    }
    // Every helper that wakes while the job is on takes part in it; the job hands out its own
    // pieces, so the calling thread does them all when no helper wakes in time. When it has
    // run out of pieces, it waits only for the helpers that are drawing one.
    {
        std::lock_guard<std::mutex> hold(rs.lock);
        rs.job = &job;
        rs.generation++;
    }
    rs.wake.notify_all();
    job(worker(rs, 0));
    std::unique_lock<std::mutex> hold(rs.lock);
    rs.job = nullptr;
    rs.finished.wait(hold, [&] { return rs.busy == 0; });
}

void raster_release(Context* ctx) {
    Raster_State* rs = ctx->raster;
    if (!rs) return;
    {
        std::lock_guard<std::mutex> hold(rs->lock);
        rs->stopping = true;
    }
    rs->wake.notify_all();
    for (std::thread& t : rs->threads) t.join();
    for (auto& w : rs->workers) {
        scratch_free(&w->coverage);
        scratch_free(&w->layer);
        if (w->glyphs) pixman_glyph_cache_destroy(w->glyphs);
    }
    scratch_free(&rs->tall_coverage);
    base::pages_unmap(rs->gradient_arena.base, rs->gradient_arena.size);
    delete rs;
    ctx->raster = nullptr;
}

// Bands a raster is cut into for each thread, so that a thread that finishes early takes
// another band instead of waiting for the slowest.
constexpr int64_t raster_bands_per_thread = 3;

int64_t raster_band(int64_t height, size_t threads) {
    return std::max<int64_t>(tile_size, height / int64_t(std::max<size_t>(threads, 1) * raster_bands_per_thread));
}

std::vector<Damage_Region> raster_areas(const std::vector<Damage_Region>& regions, int64_t band) {
    std::vector<Damage_Region> areas;
    band = std::max<int64_t>(band, 1);
    for (const Damage_Region& r : regions) {
        const int64_t rows = r.bottom - r.top;
        const int64_t pieces = std::max<int64_t>(1, (rows + band / 2) / band);
        for (int64_t i = 0; i < pieces; i++) {
            const int64_t top = r.top + rows * i / pieces, bottom = r.top + rows * (i + 1) / pieces;
            if (top < bottom) areas.push_back({r.left, top, r.right, bottom});
        }
    }
    return areas;
}

}  // namespace renderer
