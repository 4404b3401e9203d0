// tests/renderer/support.cpp: the test context, command builders and pixel comparison.
#include "support.h"

#include <cstdio>
#include <cstdlib>

#include "base/fonts.h"
#include "base/fs.h"

namespace rtest {

using namespace renderer;

const std::string& fallback_font_data() {
    // The static local is built on the first call and lives until the process exits, so pointers
    // into its bytes stay good after the config that carries them is gone.
    static const std::string data = [] {
        std::string out;
        if (base::read_entire_file(fallback_font_path, &out) != 0) {
            std::fprintf(stderr, "missing %s (fonts-dejavu-core)\n", fallback_font_path);
            std::abort();
        }
        return out;
    }();
    return data;
}

Renderer_Config builtin_config(bool with_fallback) {
    using base::Font_Slot;
    Renderer_Config config;
    config.sans = base::builtin_font(Font_Slot::Sans_Regular).data;
    config.sans_bold = base::builtin_font(Font_Slot::Sans_Bold).data;
    config.mono = base::builtin_font(Font_Slot::Mono_Regular).data;
    config.sans_italic = base::builtin_font(Font_Slot::Sans_Italic).data;
    config.sans_bold_italic = base::builtin_font(Font_Slot::Sans_Bold_Italic).data;
    config.mono_bold = base::builtin_font(Font_Slot::Mono_Bold).data;
    if (with_fallback) {
        const std::string& f = fallback_font_data();
        // The entry holds only a pointer and a length into the string above; no bytes are copied
        // here.
        config.fallbacks.push_back({.data = {reinterpret_cast<const uint8_t*>(f.data()), f.size()}});
    }
    return config;
}

void Context_Deleter::operator()(Context* ctx) const {
    // Must run before the delete: it works on the object's contents, which the delete then frees
    // along with the memory from make_context.
    context_destroy(ctx);
    delete ctx;
}

Context_Ptr make_context(bool with_fallback) {
    Context_Ptr ctx(new Context);
    if (!context_init(ctx.get(), builtin_config(with_fallback))) {
        std::fprintf(stderr, "renderer context_init failed\n");
        std::abort();
    }
    return ctx;
}

Command rect(int64_t x, int64_t y, int64_t w, int64_t h, uint32_t color) {
    Command c;
    c.kind = Command_Kind::Solid_Rect;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.primary_color = color;
    return c;
}

Command rounded(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius, uint32_t color) {
    Command c = rect(x, y, w, h, color);
    c.kind = Command_Kind::Rounded_Rect;
    c.radius = radius;
    return c;
}

Command glyphs(Context* ctx, Face face, std::string_view text, int64_t x, int64_t top, float size,
               uint32_t color) {
    Font_Choice fc = font_for(ctx, face, size);
    Text_Size ts = text_size(ctx, face, text, size);
    Command c;
    c.kind = Command_Kind::Glyph_Run;
    c.x = x;
    // A run is placed by its baseline, so the caller's top edge is moved down by the ascent: top
    // 10 with ascent 12 gives y 22.
    c.y = top + fc.font->ascent;
    // Empty text may measure 0 wide; the command still gets a width of 1.
    c.width = std::max<int64_t>(ts.width, 1);
    c.height = ts.line_h;
    c.text = text;
    c.font_asset_id = uint64_t(face) + 1;
    // Takes the size of the font that was actually chosen, which need not equal the size asked
    // for.
    c.font_size = fc.font->size;
    c.primary_color = color;
    return c;
}

Pixel_Diff compare(const Surface& a, const Surface& b) {
    Pixel_Diff d;
    if (a.w != b.w || a.h != b.h) {
        // Surfaces of different sizes are not read at all; -1 also fails a test that expects a
        // count of 0.
        d.count = -1;
        return d;
    }
    for (int64_t y = 0; y < a.h; y++) {
        for (int64_t x = 0; x < a.w; x++) {
            const uint32_t pa = pixel(a, x, y), pb = pixel(b, x, y);
            if (pa == pb) continue;
            // Rows are scanned from the top and left to right, so the position and values kept are
            // those of the topmost, then leftmost, difference.
            if (d.count++ == 0) {
                d.x = x;
                d.y = y;
                d.a = pa;
                d.b = pb;
            }
            // Each byte is compared by itself: 0xff102030 against 0xff122030 gives 2, not the
            // difference of the whole words.
            for (int k = 0; k < 32; k += 8) {
                const int ca = int((pa >> k) & 0xff), cb = int((pb >> k) & 0xff);
                d.max_channel = std::max(d.max_channel, std::abs(ca - cb));
            }
        }
    }
    return d;
}

namespace {

// Shares the surface's pixels instead of copying them, so drawing on the result writes into `s`
// despite the const. The caller must destroy the result while those pixels still exist.
cairo_surface_t* cairo_wrap(const renderer::Surface& s) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s.pixels), CAIRO_FORMAT_ARGB32,
                                               int(s.w), int(s.h), int(s.pitch));
}

}  // namespace

void cairo_lay(renderer::Surface& dst, cairo_surface_t* src, double alpha, const Device_Clip& clip) {
    cairo_surface_t* to = cairo_wrap(dst);
    cairo_t* cr = cairo_create(to);
    // The clip may fall between pixels, and Cairo then covers the edge pixels in part: a left edge
    // at 180.6 leaves column 180 with 40% coverage.
    if (clip) {
        cairo_rectangle(cr, (*clip)[0], (*clip)[1], (*clip)[2], (*clip)[3]);
        cairo_clip(cr);
    }
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_destroy(cr);
    // Finishing completes pending drawing and ends Cairo's use of the borrowed memory, so `dst`
    // can be read directly afterwards.
    cairo_surface_finish(to);
    cairo_surface_destroy(to);
}

void cairo_lay(renderer::Surface& dst, const renderer::Surface& src, double alpha, const Device_Clip& clip) {
    cairo_surface_t* from = cairo_wrap(src);
    cairo_lay(dst, from, alpha, clip);
    cairo_surface_finish(from);
    cairo_surface_destroy(from);
}

}  // namespace rtest
