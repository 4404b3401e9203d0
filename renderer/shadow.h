// renderer/shadow.h: soft shadows - the cached, blurred and tinted shadow images drawn as a
// nine-slice under a caster, and how far a shadow reaches (for damage bounds and callers
// that size shadow areas).
#pragma once
#include <cstdint>
#include <vector>

struct _cairo_surface;

namespace renderer {

struct Shadow_Layer_Key {
    int64_t box = 0;   // box blur radius, device pixels
    int64_t drop = 0;  // vertical drop, device pixels
    uint32_t color = 0;
};

struct Shadow_Key {
    int64_t width = 0, height = 0;  // the caster the image was built for (device pixels)
    float radius = 0;               // corner radius, device pixels
    Shadow_Layer_Key layers[2];     // layer 1 all zero when absent
};

struct Shadow_Image {
    Shadow_Key key;
    std::vector<uint32_t> pixels;     // premultiplied ARGB
    _cairo_surface* image = nullptr;  // Cairo image over pixels
    int64_t width = 0, height = 0;
    int64_t margin[4] = {0, 0, 0, 0};  // left, right, top, bottom beyond the caster
    uint64_t used = 0;                 // context frame counter when last drawn
};

// One axis of a blit piece: image pixels [src_start, src_end) to device pixels
// [dst_start, dst_end) relative to the device offset.
struct Shadow_Span {
    int64_t src_start = 0, src_end = 0;
    int64_t dst_start = 0, dst_end = 0;
    bool stretched = false;
};

// What the layer of a turned shadow holds, placed relative to the whole device pixels of the
// command's offset: moved by whole device pixels (a dragged card following the pointer), a
// shadow has the same key, and its layer the same pixels one place over.
struct Turned_Key {
    float scale = 0;
    int64_t x = 0, y = 0, width = 0, height = 0, radius = 0;  // the caster
    float blurs[2] = {0, 0};
    int64_t drops[2] = {0, 0};
    uint32_t colors[2] = {0, 0};
    bool hole = false;  // the part under an opaque caster is left out
    float rotation = 0;
    float pivot_x = 0, pivot_y = 0;
    bool has_clip = false;
    int64_t clip[4] = {0, 0, 0, 0};
    double fraction_x = 0, fraction_y = 0;  // the offset's part below a whole device pixel
    int64_t bounds[4] = {0, 0, 0, 0};         // the layer's device bounds less the whole part
    bool operator==(const Turned_Key&) const = default;
};

// A turned shadow's layer as its pieces were resampled into it, laid over the pixels at the
// command's opacity wherever the same key is drawn again.
struct Turned_Layer {
    Turned_Key key;
    std::vector<uint32_t> pixels;  // premultiplied ARGB, the bounds' rows
    int64_t width = 0, height = 0;
    uint64_t used = 0;  // context frame counter when last drawn
};

constexpr int turned_cache_layers = 4;
constexpr int64_t turned_layer_bytes = int64_t(4) << 20;  // larger layers are not kept

constexpr int shadow_cache_images = 48;
constexpr int64_t shadow_cache_bytes = int64_t(16) << 20;

// ceil(3 * box radius(blur) / scale) logical pixels; 0 for no blur.
int64_t shadow_extent(float blur, float scale);
// The box blur radius in device pixels of a blur value at a scale (0 to 128).
int64_t shadow_box_radius(float blur, float scale);

// One running-sum box pass over n samples spaced `stride` apart; samples outside count 0.
void shadow_box_blur(float* line, int64_t stride, float* scratch, int64_t n, int64_t r);

void shadow_image_free(Shadow_Image* image);

}  // namespace renderer
