// renderer/raster.h: the threads a raster is spread over and what each of them draws with.
// Not for other packages.
//
// A raster is cut into areas (bands of the frame, or the damaged regions), and every area is
// drawn by one thread exactly as a partial raster draws a region: the commands that touch it,
// in order, clipped to it. Every drawing path gives a region's pixels exactly as a whole
// raster would (renderer/cairo_backend.cpp), so the picture does not depend on how the
// frame was cut or on which thread drew which area.
//
// What the threads share is guarded by `caches`: the shadow, gradient and mask caches, the
// fonts and the shaped runs. Everything a drawing thread writes besides the pixels of its own
// area is its Raster_Worker's.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "renderer/command.h"
#include "renderer/renderer.h"

struct _cairo;
struct _cairo_surface;
struct pixman_glyph_cache_t;

namespace renderer {

// A buffer in which shapes are rasterised apart from the area being drawn: its pixel (0, 0)
// is device pixel `origin` through Cairo's device offset, so that it can be as small as what
// it holds. Grown when an area does not fit; never shrunk. Its pixels are memory of its own
// in huge pages (base::pages_map), or Cairo's where that could not be had.
struct Scratch {
    _cairo_surface* surface = nullptr;
    _cairo* cr = nullptr;
    int64_t width = 0, height = 0;
    void* memory = nullptr;
    size_t mapped = 0;
    // A coverage buffer's rectangles (in its own pixels, not the device's) that may hold
    // coverage since it was last cleaned; every other byte of it is zero.
    std::vector<Damage_Region> written;
};
// Frees a scratch buffer's surface, context and memory.
void scratch_free(Scratch* s);

// Memory for the kept gradient images, made in huge pages ahead of the frames (prepare), so
// that the frame that makes an image pays neither page faults nor first accesses for it
// (base/pages.h). Handed out first fit in whole 4 KB pages; an image that does not fit has
// memory of its own.
struct Gradient_Arena {
    unsigned char* base = nullptr;
    size_t size = 0;
    std::vector<std::pair<size_t, size_t>> free;  // (offset, bytes), by offset, none touching
};

// What one drawing thread owns.
struct Raster_Worker {
    Scratch coverage;  // 8-bit coverage
    Scratch layer;     // 32-bit premultiplied pixels
    std::vector<Text_Run> runs;
    // Copies of the kept glyph masks as pixman lays them, made on first use, for
    // Context::glyph_generation.
    pixman_glyph_cache_t* glyphs = nullptr;
    uint64_t glyphs_generation = 0;
    uint64_t drawn = 0;  // commands drawn, added to Stats::program_commands after the raster
    uint64_t glyph_runs_direct = 0;  // added to Stats::glyph_runs_direct
};

// A thing a frame makes once for the caches however many drawing threads need it at once: a
// kept mask, a shadow's image. Its key is the hash of its form; two forms of one hash only
// make one thread wait for the other.
enum class Claim_Kind : uint8_t { Mask, Shadow };
struct Claim {
    Claim_Kind kind = Claim_Kind::Mask;
    uint64_t key = 0;
    bool operator==(const Claim&) const = default;
};

struct Raster_State {
    std::mutex caches;
    std::vector<std::unique_ptr<Raster_Worker>> workers;  // [0] draws on the calling thread

    // Helper threads waiting for a job; started on the first parallel raster.
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake, finished;
    const std::function<void(Raster_Worker&)>* job = nullptr;  // while the job is on
    uint64_t generation = 0;  // counts the jobs handed out
    size_t busy = 0;          // helpers inside the current job
    bool stopping = false;

    Gradient_Arena gradient_arena;  // made by prepare, freed with the state

    // The coverage buffer in which the masks taller than mask_tall_rows are rendered, by one
    // drawing thread at a time (renderer/cairo_backend.cpp corner_coverage).
    std::mutex tall_lock;
    Scratch tall_coverage;

    // What the drawing threads are making for the caches (see claim_or_find), under `caches`.
    std::vector<Claim> claims;
    std::condition_variable claims_given_back;
};
constexpr int64_t mask_tall_rows = 512;

// The lock over what the drawing threads share.
std::unique_lock<std::mutex> caches_lock(Context* ctx);

// The context's raster state, made on first use.
Raster_State& raster_state(Context* ctx);

// Under the caches' lock `hold`: what `find` gives (a kept thing, never evicted in this frame),
// or null when nothing is kept and `claim` is now the calling thread's, which makes the thing
// outside the lock and then gives the claim back. While another thread holds the claim, this
// one sleeps (the lock given up) until a claim is given back, and looks again.
template <typename Find>
auto claim_or_find(Context* ctx, std::unique_lock<std::mutex>& hold, const Claim& claim, Find find) {
    Raster_State& rs = raster_state(ctx);
    for (;;) {
        if (auto* found = find()) return found;
        if (std::find(rs.claims.begin(), rs.claims.end(), claim) == rs.claims.end()) {
            rs.claims.push_back(claim);
            return decltype(find())(nullptr);
        }
        rs.claims_given_back.wait(hold);
    }
}
// Under the caches' lock: gives back a claim of claim_or_find's, made or given up, and wakes
// the threads waiting for one.
void claim_give_back(Context* ctx, const Claim& claim);

// The worker of the calling thread, made on first use.
Raster_Worker& raster_main_worker(Context* ctx);
// The worker of helper `index` (1 and up), made on first use; only between rasters.
Raster_Worker& raster_helper_worker(Context* ctx, size_t index);

// Runs `job` on the calling thread's worker and on those of the helpers (up to `threads` in
// all) that wake while it runs, and returns when every one that began has returned. The job
// takes its pieces of work from a counter of its own, so that it is done whichever threads
// take part; it runs on the calling thread alone when helpers cannot be had.
void raster_run(Context* ctx, size_t threads, const std::function<void(Raster_Worker&)>& job);

// Stops the helper threads and frees the workers.
void raster_release(Context* ctx);

// The areas a raster of `regions` is drawn in: each region, taller ones cut into bands of
// about `band` rows.
std::vector<Damage_Region> raster_areas(const std::vector<Damage_Region>& regions, int64_t band);
// The rows of a band of a frame `height` device pixels tall spread over `threads`.
int64_t raster_band(int64_t height, size_t threads);
// The most rows an area of raster_areas can have for bands of `band` rows (it rounds a
// region's rows to whole bands).
inline int64_t raster_area_rows_most(int64_t band) { return band + band / 2 + 1; }

}  // namespace renderer
