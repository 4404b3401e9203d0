// renderer/renderer_internal.h: what the renderer's own files share - command hashing, the
// damage planner's steps, the Cairo back end's drawing procedures, shadow building and the
// font and shaping helpers. Not for other packages.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/number.h"
#include "renderer/renderer.h"

struct _cairo_pattern;

namespace renderer {

struct Raster_Worker;

// ---- numbers ----

// Half away from zero, as every rounding of the renderer unless said otherwise.
using base::round_half_away;
inline bool whole_scale(float scale) { return scale == std::floor(scale); }
// A font size in quarter pixels, round(size x 4), as the font caches key it; 0 when below a
// quarter pixel or not a usable size.
inline int32_t quarter_pixels(float size) {
    const float q = std::round(size * 4.0f);
    return q >= 1.0f && q <= 1.0e6f ? int32_t(q) : 0;
}

// ---- device rectangles ----

inline bool overlaps(const Damage_Region& a, const Damage_Region& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
inline Damage_Region intersect(const Damage_Region& a, const Damage_Region& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// ---- commands (command.cpp) ----

// A 64-bit hash of every field of the command, its text's bytes and its path points, read a
// word at a time. (dx, dy) translates the position fields (whole logical pixels); `content`
// leaves the clip out.
uint64_t command_hash(const Command& c, std::span<const Point> points, int64_t dx, int64_t dy,
                      bool content);
// The full and the content hash of a command in one walk, as command_hash gives them untranslated.
void command_hash_both(const Command& c, std::span<const Point> points, uint64_t* full, uint64_t* content);
// The command's slice of the frame's path points; empty when it lies outside the list.
std::span<const Point> command_points(const Prepared& prepared, const Command& c);
// The hash the quick exit compares: the command count, every full hash and the scale.
uint64_t frame_hash(std::span<const uint64_t> command_hashes, float scale);

// ---- damage planning (damage.cpp) ----

// Tile grid for the frame; false when the size cannot be tiled. `had_grid` tells whether a
// grid existed before.
bool damage_ensure(Damage* d, int64_t width, int64_t height, float scale, bool* had_grid);
// The device pixels one command can touch, within the frame or not (all zero when it touches
// nothing; the whole frame when they cannot be had).
Damage_Region command_device_reach(Context* ctx, const Frame& frame, const Command& c,
                                   std::span<const Point> points);
// Device-pixel bounds of one command within the frame (all zero when it touches nothing).
Damage_Region command_device_bounds(Context* ctx, const Frame& frame, const Command& c,
                                    std::span<const Point> points);
// Whether the first command repaints every device pixel opaquely.
bool opaque_base(const Frame& frame, const Command& c);
void damage_open_run(Damage* d, int64_t row, int64_t first, int64_t last);
void damage_finish_row(Damage* d, int64_t row);
void damage_emit_region(Damage* d, const Damage_Open& run, int64_t bottom);
enum class Plan_Decision { Skip, Full, Partial };
// From the tile grid to the raster decision: tile hashes, the scroll move, changed
// commands, the reason, the dirty tiles and the regions. Needs the frame's full and content
// hashes in ctx->command_hashes and ctx->damage.command_content_hashes.
Plan_Decision damage_plan(Context* ctx, Frame* frame, Full_Raster_Reason* reason, bool* scroll_moved);
// Builds d->regions from the dirty list.
void damage_build_regions(Damage* d);
void scroll_set_ensure(Hash_Set* set, size_t n);
void scroll_set_clear(Hash_Set* set);
void scroll_set_insert(Hash_Set* set, uint64_t hash);
bool scroll_set_contains(const Hash_Set& set, uint64_t hash);
// Moves the pixels of an accepted scroll inside the surface.
void scroll_move_pixels(Surface* surface, const Damage_Region& region, int64_t dx, int64_t dy);

// ---- Cairo back end (cairo_backend.cpp) ----

struct Rect_D {
    double x = 0, y = 0, w = 0, h = 0;
};

// Aligns a logical rectangle so that after the offset its edges fall on device pixels.
Rect_D snap_rect(double x, double y, double w, double h, double offset_x, double offset_y,
                 double scale);
// How one command reaches the pixels: the surface's context with the command's state, and
// what the coverage path needs to rasterise the command's shapes apart from the region.
struct Shape_Paint {
    _cairo* cr = nullptr;
    Context* ctx = nullptr;
    Raster_Worker* worker = nullptr;  // the drawing thread's buffers
    const Frame* frame = nullptr;
    const Command* command = nullptr;
    const Damage_Region* region = nullptr;  // the partial raster's region, or null
    double alpha = 1;                       // the command's opacity
    bool copy = false;                      // Src_Copy: interpolate by coverage x alpha
};

// Draws one command with its own state; false only when the Cairo context is in error.
bool draw_command(_cairo* cr, const Frame& frame, Context* ctx, Raster_Worker* worker, const Command& command,
                  const Damage_Region* region);
// Blits part of an image onto `cr`. With `device_offset` the context works in device pixels
// at (ox, oy) and a stretched span repeats its one source row or column (no resampling);
// otherwise destinations are device pixels to divide by the scale, in the context's space.
void draw_image(_cairo* cr, _cairo_surface* image, const Shadow_Span& xs, const Shadow_Span& ys,
                bool device_offset, int64_t ox, int64_t oy, double scale, double alpha);
// The 8-bit mask Cairo paints an image with at an opacity below 1 (0 to 255).
uint32_t cairo_opacity_mask(double alpha);
// Paints `image` (an ARGB32 image whose device point (0, 0) lies at device (x, y)) over the
// target within device rectangle `area` and the context's clip at an opacity, as Cairo's
// clip and paint_with_alpha would, through pixman directly: Cairo sends a translucent image
// painted through a clip down pixman's general path. The context's matrix must be the
// identity. False, having drawn nothing, when the clip is not whole device rectangles or the
// operator or the surfaces are not the plain kind; then Cairo must draw it.
bool paint_direct(_cairo* cr, _cairo_surface* image, int64_t x, int64_t y, const Damage_Region& area, double alpha);
// A 32-bit layer over the command's bounds with the command's state, for drawing that must
// not depend on the region (resampled patterns); layer_end composites it with the command's
// operator and alpha. Null when there is nothing to draw.
_cairo* layer_begin(const Shape_Paint& p);
void layer_end(const Shape_Paint& p);
// layer_end's two steps: the layer's drawing finished, then `pixels` (the layer, or a copy
// of its bounds placed at them through its device offset) laid over the target.
void layer_finish(const Shape_Paint& p);
void layer_lay(const Shape_Paint& p, _cairo_surface* pixels);

// ---- gradients (gradient.cpp) ----

// The colours along a gradient, premultiplied and interpolated, in this many steps.
constexpr int gradient_steps = 1024;
// The steps from `g.first` to `g.last`, premultiplied.
void ramp_fill(uint32_t ramp[gradient_steps + 1], const Gradient& g);
// Fills `rows` (device pixels) of an ARGB32 image whose pixel (0, 0) lies at device
// (ox, oy): every pixel from its own position, the stops padded beyond the ends.
void gradient_fill(_cairo_surface* image, int64_t ox, int64_t oy, const Damage_Region& rows, const Gradient& g,
                   const Command& c, double scale);
// An opaque, unrotated gradient box on whole device pixels drawn with full opacity is its
// own pixels: they are written straight into the target within `rows`. False when the
// command is not such a box.
bool gradient_direct(_cairo_surface* target, const Gradient& g, const Command& c, double scale,
                     const Damage_Region& rows);
// The kept image (or the candidate) of a gradient drawn by `c` over `area` (its unclipped
// device bounds within its reach), made when the gradient qualifies; null when it does not
// (fill the layer instead). The image is placed at `area`, whatever area it was made for.
// An image drawn in this frame is neither evicted nor dropped until the next. `*spare`: the
// tiles gradient_tiles_fill may compute beside those needed. Called under the caches' lock.
Gradient_Image* gradient_cached(Context* ctx, const Gradient& g, const Command& c, double scale,
                                const Damage_Region& area, int64_t* spare);
// Computes the tiles of `image` (placed at `area`) that meet `need` (device pixels, inside
// `area`) and are not computed yet, and up to `spare` more, waiting for those another thread
// is computing. Called outside the caches' lock; only the pixels are written, never Cairo's
// state of the surface.
void gradient_tiles_fill(Gradient_Image& image, const Damage_Region& area, const Damage_Region& need,
                         const Gradient& g, const Command& c, double scale, int64_t spare);
// The kept image of a gradient drawn by `c` over `area` (as gradient_cached is given it), made
// and kept at once when there is none and the gradient is of a size that is kept, evicting
// only images not drawn in the frame last begun; its tiles are left to compute. Null when it
// is not kept. Between frames, under the caches' lock.
Gradient_Image* gradient_ahead(Context* ctx, const Gradient& g, const Command& c, double scale,
                               const Damage_Region& area);
void gradient_cache_clear(Context* ctx);
// Makes the kept images' arena of about `bytes` (at most the cache's bytes) in the raster's
// state, once; raster_release frees it, after the cache is cleared.
void gradient_arena_make(Context* ctx, size_t bytes);

// ---- glyph masks (cairo_backend.cpp) ----

void glyph_masks_clear(Context* ctx);
// Joins the thread of glyphs_ahead_start once it is done, so that its stack and its fonts'
// references go; a begin's, between frames.
void glyphs_ahead_reap(Context* ctx);

// ---- corner masks (cairo_backend.cpp) ----

void mask_cache_clear(Context* ctx);

// ---- shadows (shadow.cpp) ----

// The quantities of one Shadow command in device pixels.
struct Shadow_Plan {
    int64_t L = 0, R = 0, T = 0, B = 0, Dw = 0, Dh = 0;
    float rp = 0;
    int64_t mx = 0, mt = 0, mb = 0, Cw = 0, Ch = 0;
    Shadow_Key key;
    bool any_layer = false;
};
Shadow_Plan shadow_plan(const Command& c, float scale);
// Rasterises, blurs, tints and trims the image of a key with the given margins; the Cairo
// image is not made here. False when it would exceed the byte limit.
bool shadow_rasterize(const Shadow_Key& key, int64_t mx, int64_t mt, int64_t mb,
                      Shadow_Image* out);
void shadow_trim(Shadow_Image* image);
// Draws a Shadow command (inside draw_command's state).
void shadow_draw(const Shape_Paint& p);
// Clears the shadow images and the turned shadows' layers.
void shadow_cache_clear(Context* ctx);

// ---- fonts and shaping (fonts.cpp, text.cpp) ----

// Splits into runs; the result is valid until the next call with the same vector.
void text_runs_into(Context* ctx, Face face, std::string_view text, float size,
                    std::vector<Text_Run>* out);
// Shapes a text with a font into a buffer (direction left to right, design units).
bool shape_text(const Font* font, std::string_view text, hb_buffer_t* buffer);
// Texts shaped so far by this process, measured or drawn: what tests of frames at rest count.
uint64_t shapings_count();
// Design units to logical pixels for a font.
inline double font_units(const Font* font) {
    return font->units_per_em > 0 ? double(font->size) / double(font->units_per_em) : 0.0;
}
void retired_fonts_release(Context* ctx);

}  // namespace renderer
