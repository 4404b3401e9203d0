// tests/renderer/support.h: a renderer context over the built-in faces with DejaVu Sans as
// the fallback, and small helpers to record commands and read pixels.
#pragma once
#include <cairo/cairo.h>

#include <cstdint>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/renderer.h"

namespace rtest {

constexpr const char* fallback_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The fallback font's bytes, read once for the process.
const std::string& fallback_font_data();

// The application's configuration: the six built-in faces, DejaVu Sans as the fallback.
renderer::Renderer_Config builtin_config(bool with_fallback = true);

struct Context_Deleter {
    void operator()(renderer::Context* ctx) const;
};
using Context_Ptr = std::unique_ptr<renderer::Context, Context_Deleter>;
Context_Ptr make_context(bool with_fallback = true);

struct Surface_Deleter {
    void operator()(renderer::Surface* s) const { renderer::surface_destroy(s); }
};
using Surface_Ptr = std::unique_ptr<renderer::Surface, Surface_Deleter>;
inline Surface_Ptr make_surface(int64_t w, int64_t h) { return Surface_Ptr(renderer::surface_create(w, h)); }

struct Frame_Deleter {
    void operator()(renderer::Frame* f) const {
        renderer::frame_destroy(f);
        delete f;
    }
};
using Frame_Ptr = std::unique_ptr<renderer::Frame, Frame_Deleter>;
inline Frame_Ptr make_frame() { return Frame_Ptr(new renderer::Frame); }

// Command builders with the fields painters set.
renderer::Command rect(int64_t x, int64_t y, int64_t w, int64_t h, uint32_t color);
renderer::Command rounded(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius, uint32_t color);
renderer::Command glyphs(renderer::Context* ctx, renderer::Face face, std::string_view text, int64_t x,
                         int64_t top, float size, uint32_t color);

inline uint32_t pixel(const renderer::Surface& s, int64_t x, int64_t y) { return s.pixels[y * s.w + x]; }

// The number of pixels that differ, and the first that does (x, y) when any.
struct Pixel_Diff {
    int64_t count = 0;
    int64_t x = -1, y = -1;
    uint32_t a = 0, b = 0;
    int max_channel = 0;  // largest difference of one channel
};
Pixel_Diff compare(const renderer::Surface& a, const renderer::Surface& b);

// Lays `src` (premultiplied ARGB of `dst`'s size) over `dst` at `alpha` through Cairo, inside
// the device rectangle `clip` (x, y, w, h) when one is given: the blend that the renderer's
// direct paths must match pixel for pixel.
using Device_Clip = std::optional<std::array<double, 4>>;
void cairo_lay(renderer::Surface& dst, cairo_surface_t* src, double alpha, const Device_Clip& clip);
void cairo_lay(renderer::Surface& dst, const renderer::Surface& src, double alpha, const Device_Clip& clip);

}  // namespace rtest
