// renderer/mask.h: the kept coverage of rounded shapes' corners. A rounded rectangle is drawn
// as boxes along its straight parts and through coverage only in its corners; rasterising
// that coverage is most of the cost of a rounded shape, so it is kept and used again for
// every shape of the same form at any whole device pixel: another card of the list, the
// next band of a threaded raster, the same panel after a scroll. A turned rounded shape (a
// dragged card) is kept whole the same way, by its turn and pivot as well, so a drag that
// moves it by whole device pixels lays the same coverage every frame.
#pragma once
#include <cstdint>
#include <vector>

namespace renderer {

// Everything the corners' coverage depends on, placed relative to the origin of their
// areas: moved by whole device pixels, a shape has the same key and the same coverage.
struct Mask_Key {
    bool stroke = false;
    double scale = 0, line_width = 0, alpha = 0;  // alpha: what the coverage is multiplied by
    int64_t width = 0, height = 0, radius = 0;    // the command's rectangle and radius
    double left = 0, top = 0;                     // the shape's device edges less the origin
    double rotation = 0;                          // radians, about the pivot
    double pivot_x = 0, pivot_y = 0;              // the pivot less the rectangle's corner
    double fraction_x = 0, fraction_y = 0;        // the offset's part below a device pixel
    bool has_clip = false;
    double clip[4] = {0, 0, 0, 0};                // the command's clip, the same way
    int64_t count = 0;
    int64_t areas[4][4] = {};                     // the corner areas less the origin
    bool operator==(const Mask_Key&) const = default;
};

struct Mask_Image {
    Mask_Key key;
    std::vector<uint8_t> coverage;  // the areas' bytes, area after area, row after row
    uint64_t used = 0;              // context frame counter when last drawn
};

constexpr int64_t mask_cache_images = 4096;
constexpr int64_t mask_cache_bytes = int64_t(16) << 20;
constexpr int64_t mask_image_bytes = int64_t(4) << 20;  // a larger coverage is drawn, never kept

}  // namespace renderer
