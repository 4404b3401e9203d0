// renderer/gradient.h: the two-stop gradients the renderer computes itself, pixel by pixel,
// and the images of radial gradients kept between frames so that a gradient drawn again (a
// backdrop's glow under moving content, a panel's glow scrolled or sliding by whole device
// pixels) is computed once per size and then only copied.
// Cairo's own gradients are not used: Cairo fits a gradient to the area being painted, so
// its colours would depend on the partial raster's region, and its radial gradient (a
// general two-circle one) costs several times more.
#pragma once
#include <cstdint>
#include <vector>

#include "renderer/command.h"

struct _cairo_surface;

namespace renderer {

struct Gradient {
    bool radial = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // linear: from (x0, y0) to (x1, y1), logical
    double cx = 0, cy = 0, radius = 1;       // radial: from the centre out to the radius
    uint32_t first = 0, last = 0;            // straight 0xAARRGGBB
};

// A gradient's pixels over a device area, kept between frames. The image is computed a tile
// at a time as frames first need its pixels: a backdrop's glow that a small moving region
// meets (a dragged card) costs that region's tiles, not the whole window's glow at once.
// The drawing threads compute its tiles outside the caches' lock, each tile by the thread
// that claims it first; a thread that needs a tile another is computing waits for it.
constexpr int64_t gradient_tile = 128;  // device pixels a side
enum : uint8_t { tile_missing = 0, tile_claimed = 1, tile_ready = 2 };
struct Gradient_Image {
    uint64_t key = 0;                   // the gradient's form relative to its area, and the scale
    Damage_Region area;                 // device pixels the image was made for (its size)
    _cairo_surface* image = nullptr;    // ARGB32, its (0, 0) at the area's top left corner
    uint64_t made = 0;                  // context frame counter when made
    uint64_t used = 0;                  // context frame counter when last drawn
    int64_t tiles_x = 0;                // tiles a row
    std::vector<uint8_t> ready;         // by tile, row after row: tile_missing, _claimed, _ready
    std::vector<uint8_t> resident;      // by row of tiles: its pages made
};

// A gradient's image is kept only when it is large (smaller ones are cheap to compute again)
// and its form is drawn in two frames running (so that one drawn once, or moved by a
// fraction of a pixel every frame, is not kept in vain). Its first frame already computes it
// into the image it will be kept as, a candidate until the next frame: the frame after
// takes the computed tiles over instead of computing them again. Candidates only use the
// arena's memory that the kept images leave free (memory of their own would cost its pages'
// faults in the first frame, which the layer does not); they never evict a kept image.
constexpr int64_t gradient_cache_min_pixels = 32768;
constexpr int gradient_cache_images = 16;
constexpr int64_t gradient_cache_bytes = int64_t(48) << 20;

}  // namespace renderer
