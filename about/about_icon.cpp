// about/about_icon.cpp: the icon - decoded from its PNG file by Cairo once per process,
// reduced to a quarter of its size, and painted scaled into the dialog's icon box.
#include <cairo.h>

#include <cstring>
#include <mutex>

#include "about/about.h"
#include "renderer/renderer.h"
#include "ui/paint.h"

namespace about {

namespace {

// The PNG signature, then the IHDR chunk: its bit depth at byte 24 and colour type at 25.
constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t png_rgba = 6;

bool png_is_rgba8(std::span<const uint8_t> png) {
    // The size is tested first, since byte 25 is the last one read. The chunk name is at 12,
    // behind the 8 signature bytes and the chunk's 4 length bytes.
    return png.size() > 25 && std::memcmp(png.data(), png_signature, 8) == 0 &&
           std::memcmp(png.data() + 12, "IHDR", 4) == 0 && png[24] == 8 && png[25] == png_rgba;
}

struct Png_Reader {
    std::span<const uint8_t> data;
    // Never passes data.size(), which keeps the subtraction in png_read() from wrapping round.
    size_t at = 0;
};

cairo_status_t png_read(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<Png_Reader*>(closure);
    // All or nothing: with 10 bytes left, a request for 12 fails, copies nothing and leaves the
    // position where it was.
    if (length > r->data.size() - r->at) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Icon icon_reduce(std::span<const uint32_t> premultiplied, int64_t width, int64_t height) {
    Icon icon;
    // Less than one whole block either way, or fewer pixels than the size promises, gives the
    // empty Icon.
    if (width < 4 || height < 4 || premultiplied.size() < size_t(width * height)) return icon;
    // The division drops what does not fill a block: 1024 becomes 256, while a width of 10 becomes
    // 2 and its last two columns are not read.
    icon.width = width / 4;
    icon.height = height / 4;
    icon.pixels.resize(size_t(icon.width * icon.height));
    for (int64_t y = 0; y < icon.height; y++) {
        for (int64_t x = 0; x < icon.width; x++) {
            uint32_t sum[4] = {};  // alpha, red, green, blue
            for (int64_t dy = 0; dy < 4; dy++) {
                for (int64_t dx = 0; dx < 4; dx++) {
                    const uint32_t p = premultiplied[size_t((4 * y + dy) * width + 4 * x + dx)];
                    for (int c = 0; c < 4; c++) sum[c] += (p >> (24 - 8 * c)) & 0xFF;
                }
            }
            uint32_t out = 0;
            // Adding 8, half of 16, rounds to the nearest: a sum of 23 gives 1 and 24 gives 2. The
            // largest sum, 16 x 255 = 4080, gives 255, so no channel spills into its neighbour.
            for (int c = 0; c < 4; c++) out |= ((sum[c] + 8) / 16) << (24 - 8 * c);
            icon.pixels[size_t(y * icon.width + x)] = out;
        }
    }
    return icon;
}

Icon icon_decode(std::span<const uint8_t> png) {
    if (!png_is_rgba8(png)) return {};
    Png_Reader reader{png, 0};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(png_read, &reader);
    Icon icon;
    // Cairo premultiplies as it decodes: each channel becomes round(c x a / 255), which for
    // 8-bit values equals (c x a + 127) / 255.
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
        // Cairo asks for a flush before the pixels are read directly.
        cairo_surface_flush(image);
        const int64_t w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        const int64_t stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        std::vector<uint32_t> pixels(size_t(w * h));
        // Copied row by row because Cairo's stride may be wider than w * 4 bytes, whereas
        // icon_reduce() expects rows without padding.
        for (int64_t y = 0; y < h; y++) std::memcpy(&pixels[size_t(y * w)], data + y * stride, size_t(w) * 4);
        icon = icon_reduce(pixels, w, h);
    }
    // Cairo returns a surface object even on failure, so it is destroyed on both paths.
    cairo_surface_destroy(image);
    return icon;
}

const Icon& about_icon() {
    static std::once_flag decoded;
    static Icon icon;
    // Threads that arrive during the first decoding wait for it. A failed decoding counts as done
    // too: the icon stays empty and is not tried again.
    std::call_once(decoded, [] { icon = icon_decode(icon_png()); });
    return icon;
}

void about_icon_paint(ui::Box* box, ui::Painter* painter) {
    const Icon& icon = about_icon();
    const ui::Rect b = box->bounds;
    if (icon.pixels.empty() || icon.width < 1 || icon.height < 1 || ui::rect_empty(b) || !painter->frame) return;
    ui::painter_clip_to(painter, b);
    renderer::Command c;
    c.kind = renderer::Command_Kind::Image;
    c.x = b.l;
    c.y = b.t;
    c.width = ui::rect_width(b);
    c.height = ui::rect_height(b);
    // The command gets a pointer, not a copy; the static icon behind it stays in place and
    // unchanged after decoding.
    c.image_pixels = icon.pixels.data();
    c.image_width = icon.width;
    c.image_height = icon.height;
    // In bytes, four a pixel: 256 pixels make 1024.
    c.image_pitch = icon.width * 4;
    c.image_generation = 1;
    c.image_smooth = true;
    renderer::prepared_append(painter->frame, c);
}

}  // namespace about
