// tests/about/icon_render.cpp: draws the application's icon with the program's own renderer
// and writes it as the 1024 x 1024 RGBA PNG kept in about/icon.png: a warm dark tile lit
// from the top by the accent, holding a small board of cards in three columns, one of them
// running in the accent's colour. Run by hand after changing the design:
//   target/tests/icon_render about/icon.png
#include <cairo.h>

#include <cstdio>

#include "base/fonts.h"
#include "renderer/renderer.h"

namespace {

using renderer::Command;
using renderer::Command_Kind;

constexpr int64_t side = 1024;

void add(renderer::Frame* frame, Command c) {
    frame->clip_x = c.x - 64;
    frame->clip_y = c.y - 64;
    frame->clip_w = c.width + 128;
    frame->clip_h = c.height + 128;
    renderer::prepared_append(frame, c);
}

Command rect(Command_Kind kind, int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius, uint32_t color) {
    Command c;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.radius = radius;
    c.primary_color = color;
    return c;
}

void draw(renderer::Frame* frame) {
    // The tile, with a soft shadow under it.
    const int64_t l = 72, t = 64, w = 880, h = 880, radius = 200;
    Command shadow = rect(Command_Kind::Shadow, l, t, w, h, radius, 0x66000000);
    shadow.line_width = 24;
    shadow.y2 = 14;
    shadow.font_size = 4;
    shadow.x2 = 2;
    shadow.secondary_color = 0x33000000;
    shadow.closed = true;
    add(frame, shadow);
    Command tile = rect(Command_Kind::Linear_Gradient, l, t, w, h, radius, 0xFF2E241D);
    tile.x2 = l;
    tile.y2 = t + h;
    tile.secondary_color = 0xFF141110;
    add(frame, tile);
    Command glow = rect(Command_Kind::Radial_Gradient, l, t, w, h, radius, 0x8CFF7A3D);
    glow.line_start = {float(l + w / 2), float(t - 120)};
    glow.line_width = 620;
    glow.secondary_color = 0x00FF7A3D;
    add(frame, glow);

    // The board: three columns of cards, the last column's single card running.
    const int64_t card_w = 196, card_h = 118, gap = 30, top = 328, card_radius = 40;
    const int64_t column_x[] = {l + 108, l + 108 + card_w + 38, l + 108 + 2 * (card_w + 38)};
    const int cards[] = {3, 2, 1};
    for (int column = 0; column < 3; column++) {
        for (int i = 0; i < cards[column]; i++) {
            const int64_t y = top + i * (card_h + gap);
            const bool running = column == 2;
            Command card = rect(Command_Kind::Linear_Gradient, column_x[column], y, card_w, card_h, card_radius,
                                running ? 0xFFFF8A4C : 0xFFF6F1EA);
            card.x2 = card.x;
            card.y2 = y + card_h;
            card.secondary_color = running ? 0xFFEC5D22 : 0xFFE2DBD2;
            add(frame, card);
            // The card's title line.
            const uint32_t ink = running ? 0xCCFFF4EC : 0xFF6D6760;
            add(frame, rect(Command_Kind::Rounded_Rect, column_x[column] + 34, y + 44, card_w - 68 - (i % 2) * 40, 30,
                            15, ink));
        }
    }
    // The column rules under the cards.
    for (int column = 0; column < 3; column++)
        add(frame, rect(Command_Kind::Rounded_Rect, column_x[column], 268, card_w, 14, 7, 0x59F1ECE6));
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "about/icon.png";
    using base::Font_Slot;
    renderer::Renderer_Config config;
    config.sans = base::builtin_font(Font_Slot::Sans_Regular).data;
    config.sans_bold = base::builtin_font(Font_Slot::Sans_Bold).data;
    config.mono = base::builtin_font(Font_Slot::Mono_Regular).data;
    config.sans_italic = base::builtin_font(Font_Slot::Sans_Italic).data;
    config.sans_bold_italic = base::builtin_font(Font_Slot::Sans_Bold_Italic).data;
    config.mono_bold = base::builtin_font(Font_Slot::Mono_Bold).data;
    renderer::Context ctx;
    if (!renderer::context_init(&ctx, config)) {
        std::fprintf(stderr, "icon_render: the renderer could not start\n");
        return 1;
    }
    renderer::Surface* surface = renderer::surface_create(side, side);
    renderer::Frame frame;
    renderer::set_scale(&ctx, 1);
    renderer::begin(&ctx, &frame, surface);
    draw(&frame);
    renderer::end(&ctx, &frame);
    // The surface's pixels are premultiplied 0xAARRGGBB in native order: Cairo's ARGB32.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_ARGB32, int(side), int(side), int(side * 4));
    const cairo_status_t status = cairo_surface_write_to_png(image, path);
    cairo_surface_destroy(image);
    renderer::frame_destroy(&frame);
    renderer::surface_destroy(surface);
    renderer::context_destroy(&ctx);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "icon_render: could not write %s\n", path);
        return 1;
    }
    return 0;
}
