// tests/renderer/backend_test.cpp: what the Cairo back end draws - device-pixel snapping,
// dashes, gradient geometry and the gradients' shortcuts and kept images, image sampling,
// operators, translucent copies, the synthetic oblique and commands with values that cannot
// be drawn.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "renderer/raster.h"
#include "renderer/renderer_internal.h"
#include "support.h"

namespace {

using namespace renderer;

constexpr uint32_t white = 0xffffffff;
constexpr uint32_t black = 0xff000000;

// Draws commands over a white background at a scale; the commands' clips are the frame's.
struct Canvas {
    rtest::Context_Ptr ctx;
    rtest::Surface_Ptr surface;
    rtest::Frame_Ptr frame = rtest::make_frame();
    Canvas(int64_t w, int64_t h, float scale = 1, bool fallback = false,
           rtest::Context_Ptr with = nullptr)
        : ctx(with ? std::move(with) : rtest::make_context(fallback)), surface(rtest::make_surface(w, h)) {
        set_scale(ctx.get(), scale);
    }
    void draw(std::initializer_list<Command> commands, uint32_t background = white) {
        begin(ctx.get(), frame.get(), surface.get());
        Command bg = rtest::rect(0, 0, frame->clip_w + 1, frame->clip_h + 1, background);
        bg.comp_op = Comp_Op::Src_Copy;
        prepared_append(frame.get(), bg);
        for (const Command& c : commands) prepared_append(frame.get(), c);
        EXPECT_TRUE(end(ctx.get(), frame.get()));
    }
    uint32_t at(int64_t x, int64_t y) const { return rtest::pixel(*surface, x, y); }
};

TEST(Backend, SnapRect) {
    // At 1.5, (10, 10, 1, 1) covers device columns 15 and 16: L = 15, R = round(16.5) = 17.
    Rect_D r = snap_rect(10, 10, 1, 1, 0, 0, 1.5);
    EXPECT_DOUBLE_EQ(r.x * 1.5, 15);
    EXPECT_DOUBLE_EQ((r.x + r.w) * 1.5, 17);
    // A one-pixel rectangle whose rounded edges coincide keeps one device pixel.
    r = snap_rect(0.2, 0, 1, 1, 0, 0, 0.5);
    EXPECT_DOUBLE_EQ(r.w * 0.5, 1);
    // With an offset the edges fall on device pixels after the translation.
    r = snap_rect(3, 4, 5, 6, 0.3, 0.7, 1.5);
    EXPECT_NEAR((r.x + 0.3) * 1.5, std::round((3 + 0.3) * 1.5), 1e-9);
    EXPECT_NEAR((r.y + r.h + 0.7) * 1.5, std::round((4 + 6 + 0.7) * 1.5), 1e-9);

    Canvas c(40, 40, 1.5f);
    c.draw({rtest::rect(10, 10, 1, 1, black)});
    EXPECT_EQ(c.at(14, 15), white);
    EXPECT_EQ(c.at(15, 15), black);
    EXPECT_EQ(c.at(16, 16), black);
    EXPECT_EQ(c.at(17, 16), white);
}

TEST(Backend, WholeScaleRectsAreExact) {
    Canvas c(20, 20, 2);
    c.draw({rtest::rect(1, 1, 2, 3, black)});
    for (int64_t y = 0; y < 10; y++)
        for (int64_t x = 0; x < 8; x++) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 8;
            EXPECT_EQ(c.at(x, y), inside ? black : white) << x << "," << y;
        }
}

TEST(Backend, DashedRule) {
    Canvas c(120, 10);
    Command dash = rtest::rect(0, 2, 100, 1, black);
    dash.kind = Command_Kind::Dashed_Rule;
    dash.x2 = 4;
    dash.y2 = 2;
    c.draw({dash});
    int dashes = 0;
    for (int64_t x = 0; x < 100; x++) {
        const bool on = x % 6 < 4;
        EXPECT_EQ(c.at(x, 2), on ? black : white) << x;
        dashes += on && x % 6 == 0;
    }
    EXPECT_EQ(dashes, 17);  // the last at 96, 4 pixels long
    EXPECT_EQ(c.at(100, 2), white);

    // Vertical, and nothing for a gap below 1.
    Command v = rtest::rect(5, 0, 1, 9, black);
    v.kind = Command_Kind::Dashed_Rule;
    v.x2 = 2;
    v.y2 = 1;
    Command none = v;
    none.x = 8;
    none.y2 = 0;
    c.draw({v, none});
    EXPECT_EQ(c.at(5, 0), black);
    EXPECT_EQ(c.at(5, 2), white);
    EXPECT_EQ(c.at(5, 3), black);
    EXPECT_EQ(c.at(8, 0), white);
}

TEST(Backend, RadialGradientCentre) {
    Canvas c(200, 100);
    Command g = rtest::rect(0, 0, 200, 100, 0xffff0000);
    g.kind = Command_Kind::Radial_Gradient;
    g.secondary_color = 0xff0000ff;
    c.draw({g});
    // Centred at (100, 50) with radius 100: red in the middle, blue at the far corners.
    const uint32_t middle = c.at(100, 50);
    EXPECT_GE((middle >> 16) & 0xff, 0xf0u);
    EXPECT_LE(middle & 0xff, 0x10u);
    const uint32_t corner = c.at(0, 0);
    EXPECT_LE((corner >> 16) & 0xff, 0x10u);
    EXPECT_GE(corner & 0xff, 0xf0u);
    const uint32_t left = c.at(0, 50);  // distance 99.5 of 100
    EXPECT_LE((left >> 16) & 0xff, 0x08u);
}

TEST(Backend, LinearGradientRunsBetweenItsPoints) {
    Canvas c(100, 20);
    Command g = rtest::rect(0, 0, 100, 20, black);
    g.kind = Command_Kind::Linear_Gradient;
    g.x2 = 100;
    g.y2 = 0;
    g.secondary_color = white;
    c.draw({g});
    EXPECT_LT(c.at(1, 10) & 0xff, 0x08u);
    EXPECT_GT(c.at(98, 10) & 0xff, 0xf7u);
    EXPECT_NEAR(double(c.at(50, 10) & 0xff), 128.0, 4.0);
}

// Rows (or columns) of one value are filled at once, and a radial gradient's pixels two at
// a time; every pixel must still be what the per-pixel formula gives it, which a fill of that
// pixel alone computes.
TEST(Backend, GradientShortcutsKeepEveryPixel) {
    struct Case {
        const char* name;
        int64_t x2, y2;  // the gradient runs from (0, 0) to here; radial: centre and radius
        float offset_x, offset_y, rotation;
        double scale;
        bool radial = false;
    };
    const Case cases[] = {
        {"vertical", 0, 30, 0, 0, 0, 1},          {"horizontal", 40, 0, 0, 0, 0, 1},
        {"diagonal", 40, 30, 0, 0, 0, 1},         {"vertical, offset", 0, 30, 3.5f, -2.25f, 0, 1},
        {"horizontal at 1.5", 40, 0, 1, 0, 0, 1.5}, {"vertical, rotated", 0, 30, 0, 0, 0.3f, 2},
        {"radial", 20, 15, 0, 0, 0, 1, true},     {"radial, offset at 1.5", 12, 9, 0.75f, -1, 0, 1.5, true},
    };
    const Damage_Region area{2, 1, 62, 45};
    for (const Case& k : cases) {
        Command c = rtest::rect(0, 0, 40, 30, 0xff203040);
        c.offset_x = k.offset_x;
        c.offset_y = k.offset_y;
        c.rotation = k.rotation;
        c.pivot = {20, 15};
        Gradient g;
        g.x1 = double(k.x2);
        g.y1 = double(k.y2);
        g.radial = k.radial;
        g.cx = double(k.x2);
        g.cy = double(k.y2);
        g.radius = double(k.x2 + k.y2);
        g.first = 0xff203040;
        g.last = 0x80f0e0d0;
        cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
        cairo_surface_t* single = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
        gradient_fill(whole, 0, 0, area, g, c, k.scale);
        for (int64_t y = area.top; y < area.bottom; y++)
            for (int64_t x = area.left; x < area.right; x++) gradient_fill(single, 0, 0, {x, y, x + 1, y + 1}, g, c, k.scale);
        cairo_surface_flush(whole);
        cairo_surface_flush(single);
        const int stride = cairo_image_surface_get_stride(whole);
        EXPECT_EQ(0, std::memcmp(cairo_image_surface_get_data(whole), cairo_image_surface_get_data(single),
                                 size_t(stride) * 48))
            << k.name;
        cairo_surface_destroy(whole);
        cairo_surface_destroy(single);
    }
}

// A radial gradient's pixels beyond its circle are not computed but given the last step: every
// pixel, inside, on and beyond the circle's edge, must be what the plain formula gives it,
// with the colour steps made as the renderer makes them.
TEST(Backend, RadialGradientBeyondItsCircleKeepsTheFormula) {
    struct Case {
        const char* name;
        double cx, cy, radius, scale;
        float offset_x;
    };
    const Case cases[] = {
        {"circle inside the area", 30, 22, 12, 1, 0},     {"edges crossing the area", 20, 15, 35, 1, 0},
        {"centre above the area", 30, -8, 25.5, 2, 0.25f}, {"area beyond the circle", -40, -40, 10, 1, 0},
        {"under a pixel", 31.3, 20.7, 0.4, 1.5, 0.5f},     {"far larger than the area", 30, 22, 5000, 2, 0},
        // A step or more a pixel, the centre off the pixel grid: rows computed four pixels at once
        {"steps across every row", 23.3, 17.9, 40.7, 2, 0.375f},
    };
    const uint32_t first = 0xff203040, last = 0x00f0e0d0;
    // The steps as the renderer makes them.
    uint32_t ramp[gradient_steps + 1];
    Gradient steps;
    steps.first = first;
    steps.last = last;
    ramp_fill(ramp, steps);
    const Damage_Region area{0, 0, 96, 72};
    for (const Case& k : cases) {
        Command c = rtest::rect(0, 0, 60, 45, first);
        c.offset_x = k.offset_x;
        Gradient g;
        g.radial = true;
        g.cx = k.cx;
        g.cy = k.cy;
        g.radius = k.radius;
        g.first = first;
        g.last = last;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 72);
        gradient_fill(image, 0, 0, area, g, c, k.scale);
        cairo_surface_flush(image);
        const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
        const int pitch = cairo_image_surface_get_stride(image) / 4;
        const double kx = k.scale * (double(c.offset_x) + g.cx), ky = k.scale * g.cy, inv = 1.0 / (k.scale * g.radius);
        int64_t wrong = 0;
        for (int64_t y = area.top; y < area.bottom; y++)
            for (int64_t x = area.left; x < area.right; x++) {
                const double dx = (double(x) + 0.5 - kx) * inv, dy = (double(y) + 0.5 - ky) * inv;
                const double t = std::min(std::sqrt(dx * dx + dy * dy), 1.0);
                wrong += px[y * pitch + x] != ramp[int(t * gradient_steps + 0.5)];
            }
        EXPECT_EQ(wrong, 0) << k.name;
        cairo_surface_destroy(image);
    }
}

// One frame at a scale: the white background, then each command at its frame offset.
struct Placed {
    Command command;
    float offset_x = 0;
};
void draw_placed(Canvas& c, std::initializer_list<Placed> commands) {
    begin(c.ctx.get(), c.frame.get(), c.surface.get());
    Command bg = rtest::rect(0, 0, c.frame->clip_w, c.frame->clip_h, white);
    prepared_append(c.frame.get(), bg);
    for (const Placed& p : commands) {
        c.frame->offset_x = p.offset_x;
        prepared_append(c.frame.get(), p.command);
        c.frame->offset_x = 0;
    }
    EXPECT_TRUE(end(c.ctx.get(), c.frame.get()));
}

// An opaque gradient box on whole device pixels is written straight into the surface:
// inside its box and clip the pixels are the gradient's own, outside them the background.
TEST(Backend, OpaqueGradientBoxIsItsOwnPixels) {
    Canvas c(120, 80, 2);
    Command g = rtest::rect(5, 4, 40, 30, 0xff102030);
    g.kind = Command_Kind::Linear_Gradient;
    g.x2 = 5;
    g.y2 = 34;
    g.secondary_color = 0xfff0d0b0;
    begin(c.ctx.get(), c.frame.get(), c.surface.get());
    prepared_append(c.frame.get(), rtest::rect(0, 0, 60, 40, white));
    c.frame->clip_x = 10;
    c.frame->clip_w = 20;
    c.frame->offset_x = 3;
    prepared_append(c.frame.get(), g);
    ASSERT_TRUE(end(c.ctx.get(), c.frame.get()));
    g.offset_x = 3;
    Gradient ref;
    ref.x0 = 5;
    ref.y0 = 4;
    ref.x1 = 5;
    ref.y1 = 34;
    ref.first = g.primary_color;
    ref.last = g.secondary_color;
    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 80);
    gradient_fill(expected, 0, 0, {26, 8, 66, 68}, ref, g, 2);  // box (8..48) x 2 and clip (13..33) x 2
    cairo_surface_flush(expected);
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected));
    const int pitch = cairo_image_surface_get_stride(expected) / 4;
    for (int64_t y = 0; y < 80; y++)
        for (int64_t x = 0; x < 120; x++) {
            const bool inside = x >= 26 && x < 66 && y >= 8 && y < 68;
            ASSERT_EQ(c.at(x, y), inside ? px[y * pitch + x] : white) << x << "," << y;
        }
    cairo_surface_destroy(expected);
}

// A large radial gradient drawn again in place is kept as an image; drawing from it gives
// the pixels of computing it afresh, whole and in a partial raster. One that moves every
// frame is never kept.
TEST(Backend, KeptRadialGradientGivesTheSamePixels) {
    Command glow = rtest::rect(0, 0, 300, 160, 0xc0f0a070);
    glow.kind = Command_Kind::Radial_Gradient;
    glow.secondary_color = 0x00f0a070;
    glow.line_start = {150, -40};
    glow.line_width = 190;
    // Drawn in two pieces, as the backdrop is under two panels.
    auto frame_of = [&](Canvas& c, bool marker) {
        begin(c.ctx.get(), c.frame.get(), c.surface.get());
        prepared_append(c.frame.get(), rtest::rect(0, 0, 300, 200, white));
        c.frame->clip_w = 120;
        prepared_append(c.frame.get(), glow);
        c.frame->clip_x = 120;
        c.frame->clip_w = 180;
        prepared_append(c.frame.get(), glow);
        c.frame->clip_x = 0;
        c.frame->clip_w = 300;
        if (marker) prepared_append(c.frame.get(), rtest::rect(100, 50, 12, 12, 0xff2050a0));
        EXPECT_TRUE(end(c.ctx.get(), c.frame.get()));
    };
    Canvas fresh(300, 200);
    frame_of(fresh, false);
    Canvas kept(300, 200);
    for (int i = 0; i < 3; i++) {
        invalidate(kept.ctx.get());
        frame_of(kept, false);
        EXPECT_EQ(rtest::compare(*kept.surface, *fresh.surface).count, 0) << "frame " << i;
    }
    EXPECT_EQ(kept.ctx->gradients.size(), 1u);
    frame_of(kept, true);
    EXPECT_EQ(kept.ctx->last_stats.partial_raster_frames, 1u);
    Canvas marked(300, 200);
    frame_of(marked, true);
    EXPECT_EQ(rtest::compare(*kept.surface, *marked.surface).count, 0);

    Canvas moving(300, 200);
    for (int i = 0; i < 4; i++) draw_placed(moving, {{glow, 0.5f * float(i)}});
    EXPECT_TRUE(moving.ctx->gradients.empty());
}

// As many glows of one colour as the renderer keeps images, each of its own radius.
std::vector<Command> distinct_glows(uint32_t color) {
    std::vector<Command> glows;
    for (int i = 0; i < gradient_cache_images; i++) {
        Command f = rtest::rect(0, 0, 200, 200, color);
        f.kind = Command_Kind::Radial_Gradient;
        f.line_start = {100, 100};
        f.line_width = float(100 + i);
        glows.push_back(f);
    }
    return glows;
}

// A glow's first frame computes it into the image it is kept as from the next frame on: its
// pixels must be those the layer gives the same glow where no image can be had (sixteen
// clear glows drawn before it in the frame have taken the room for them), plain and in a
// rounded panel, at 1 and 2; drawn again, the image is kept and still gives them.
TEST(Backend, GlowFirstSightImageGivesTheLayersPixels) {
    const std::vector<Command> fillers = distinct_glows(0);
    for (const float scale : {1.0f, 2.0f})
        for (const int64_t radius : {int64_t(0), int64_t(24)}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", radius " + std::to_string(radius));
            Command glow = rtest::rect(10, 10, 260, 180, 0xc0f0a070);
            glow.kind = Command_Kind::Radial_Gradient;
            glow.secondary_color = 0x00f0a070;
            glow.line_start = {140, 60};
            glow.line_width = 150;
            glow.radius = radius;
            const int64_t W = int64_t(300 * scale), H = int64_t(220 * scale);
            auto frame_of = [&](Canvas& c, bool glow_first) {
                invalidate(c.ctx.get());
                begin(c.ctx.get(), c.frame.get(), c.surface.get());
                prepared_append(c.frame.get(), rtest::rect(0, 0, 300, 220, white));
                if (glow_first) prepared_append(c.frame.get(), glow);
                for (const Command& f : fillers) prepared_append(c.frame.get(), f);
                if (!glow_first) prepared_append(c.frame.get(), glow);
                EXPECT_TRUE(end(c.ctx.get(), c.frame.get()));
            };
            // Only the glow's image is wider than the fillers'.
            auto has_image = [&](const std::vector<std::unique_ptr<Gradient_Image>>& images) {
                return std::any_of(images.begin(), images.end(), [&](const auto& image) {
                    return image->area.right - image->area.left > int64_t(210 * scale);
                });
            };
            Canvas layered(W, H, scale);
            prepare(layered.ctx.get(), W, H);
            frame_of(layered, false);
            EXPECT_FALSE(has_image(layered.ctx->gradient_candidates));
            Canvas first(W, H, scale);
            prepare(first.ctx.get(), W, H);  // candidates live in the memory it makes
            frame_of(first, true);
            EXPECT_TRUE(has_image(first.ctx->gradient_candidates));
            EXPECT_EQ(rtest::compare(*first.surface, *layered.surface).count, 0);
            frame_of(first, true);
            EXPECT_TRUE(has_image(first.ctx->gradients));
            EXPECT_EQ(rtest::compare(*first.surface, *layered.surface).count, 0);
        }

    // First seen in a partial raster (through a small clip), the image holds only the tiles
    // the region met.
    Command wide = rtest::rect(0, 0, 600, 400, 0xc0f0a070);
    wide.kind = Command_Kind::Radial_Gradient;
    wide.secondary_color = 0x00f0a070;
    wide.line_start = {300, 100};
    wide.line_width = 500;
    Canvas partial(600, 400);
    prepare(partial.ctx.get(), 600, 400);
    auto frame_of = [&](Canvas& c, bool glow) {
        begin(c.ctx.get(), c.frame.get(), c.surface.get());
        prepared_append(c.frame.get(), rtest::rect(0, 0, 600, 400, white));
        c.frame->clip_x = c.frame->clip_y = 40;
        c.frame->clip_w = c.frame->clip_h = 30;
        if (glow) prepared_append(c.frame.get(), wide);
        c.frame->clip_x = c.frame->clip_y = 0;
        c.frame->clip_w = 600;
        c.frame->clip_h = 400;
        EXPECT_TRUE(end(c.ctx.get(), c.frame.get()));
    };
    frame_of(partial, false);
    frame_of(partial, true);
    EXPECT_EQ(partial.ctx->last_stats.partial_raster_frames, 1u);
    ASSERT_EQ(partial.ctx->gradient_candidates.size(), 1u);
    const std::vector<uint8_t>& ready = partial.ctx->gradient_candidates[0]->ready;
    EXPECT_GT(std::count(ready.begin(), ready.end(), tile_missing), 0);
    Canvas fresh(600, 400);
    frame_of(fresh, true);
    EXPECT_EQ(rtest::compare(*partial.surface, *fresh.surface).count, 0);
}

// A glow made ahead from a recorded frame (never drawn) is kept whole, and the frame that
// then draws it, in place or moved by whole device pixels, in a rounded panel or not, takes
// it over and gives the pixels of a context that computes it in the frame.
TEST(Backend, GlowMadeAheadGivesTheFramesPixels) {
    struct Case {
        const char* name;
        float scale;
        int64_t radius;
        float moved;  // logical pixels between the recorded glow and the drawn one
        int64_t x = 10, y = 10, width = 260, height = 180;  // the glow's box
        float reach = 150;                                  // its circle's radius
    };
    const Case cases[] = {
        {"in place at 1", 1, 0, 0},
        {"moved at 1, rounded", 1, 24, 7},
        {"moved at 2, rounded", 2, 24, 3.5f},
        {"moved at 1.5 by three device pixels", 1.5f, 0, 2},
        // A window-wide glow sliding in (a view's first frames): its box crosses the window's
        // edges, and the part beyond them moves in.
        {"window-wide, slid in at 2", 2, 0, 3.5f, 0, 0, 300, 160, 220},
        {"window-wide, slid in at 1 from the left", 1, 0, -5, 0, 0, 300, 160, 220},
        // Larger than the window: kept within it only.
        {"larger than the window, in place", 2, 0, 0, -40, -30, 380, 300, 260},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Command glow = rtest::rect(k.x, k.y, k.width, k.height, 0xc0f0a070);
        glow.kind = Command_Kind::Radial_Gradient;
        glow.secondary_color = 0x00f0a070;
        glow.line_start = {140, 60};
        glow.line_width = k.reach;
        glow.radius = k.radius;
        const int64_t W = int64_t(300 * k.scale), H = int64_t(220 * k.scale);
        auto frame_of = [&](Canvas& c) {
            begin(c.ctx.get(), c.frame.get(), c.surface.get());
            prepared_append(c.frame.get(), rtest::rect(0, 0, 300, 220, white));
            // The frame's offset is what a command is drawn moved by.
            c.frame->offset_x = k.moved;
            prepared_append(c.frame.get(), glow);
            c.frame->offset_x = 0;
            EXPECT_TRUE(end(c.ctx.get(), c.frame.get()));
        };
        Canvas fresh(W, H, k.scale);
        prepare(fresh.ctx.get(), W, H);
        frame_of(fresh);

        Canvas ahead(W, H, k.scale);
        prepare(ahead.ctx.get(), W, H);
        rtest::Frame_Ptr recorded = rtest::make_frame();
        record_begin(ahead.ctx.get(), recorded.get(), W, H);
        prepared_append(recorded.get(), glow);
        EXPECT_EQ(gradients_ahead(ahead.ctx.get(), *recorded), 1u);
        ASSERT_EQ(ahead.ctx->gradients.size(), 1u);
        const std::vector<uint8_t>& ready = ahead.ctx->gradients[0]->ready;
        EXPECT_EQ(std::count(ready.begin(), ready.end(), tile_ready), std::ssize(ready));
        // Made once: asked again, nothing is left to make.
        EXPECT_EQ(gradients_ahead(ahead.ctx.get(), *recorded), 0u);
        frame_of(ahead);
        EXPECT_EQ(ahead.ctx->gradients.size(), 1u);
        EXPECT_TRUE(ahead.ctx->gradient_candidates.empty());
        EXPECT_EQ(rtest::compare(*ahead.surface, *fresh.surface).count, 0);
    }

    // A glow below the window, or hidden by its clip, is drawn by no frame: nothing is made
    // ahead for it, though its box and circle lie within a window's size.
    {
        Canvas hidden(300, 220);
        prepare(hidden.ctx.get(), 300, 220);
        rtest::Frame_Ptr recorded = rtest::make_frame();
        record_begin(hidden.ctx.get(), recorded.get(), 300, 220);
        Command below = rtest::rect(0, 240, 300, 160, 0xc0f0a070);
        below.kind = Command_Kind::Radial_Gradient;
        below.secondary_color = 0x00f0a070;
        below.line_start = {140, 300};
        below.line_width = 150;
        prepared_append(recorded.get(), below);
        Command clipped = below;
        clipped.y = 20;
        clipped.line_start = {140, 80};
        recorded->clip_x = recorded->clip_y = 0;
        recorded->clip_w = 300;
        recorded->clip_h = 10;
        prepared_append(recorded.get(), clipped);
        EXPECT_EQ(gradients_ahead(hidden.ctx.get(), *recorded), 0u);
        EXPECT_TRUE(hidden.ctx->gradients.empty());
    }

    // The images the last frame drew are never evicted for one made ahead.
    Canvas full(300, 220);
    prepare(full.ctx.get(), 300, 220);
    const std::vector<Command> shown = distinct_glows(0x80204080);
    for (int i = 0; i < 2; i++) {
        invalidate(full.ctx.get());
        begin(full.ctx.get(), full.frame.get(), full.surface.get());
        for (const Command& f : shown) prepared_append(full.frame.get(), f);
        EXPECT_TRUE(end(full.ctx.get(), full.frame.get()));
    }
    ASSERT_EQ(full.ctx->gradients.size(), size_t(gradient_cache_images));
    rtest::Frame_Ptr recorded = rtest::make_frame();
    record_begin(full.ctx.get(), recorded.get(), 300, 220);
    Command other = shown[0];
    other.line_width = 80;
    prepared_append(recorded.get(), other);
    EXPECT_EQ(gradients_ahead(full.ctx.get(), *recorded), 0u);
    EXPECT_EQ(full.ctx->gradients.size(), size_t(gradient_cache_images));
}

// Kept images live in the memory prepare makes for them while it has room: glows of ever
// new forms and sizes, each kept after two frames, fill it, are evicted and hand their memory
// to later ones (some of which have memory of their own), while a backdrop's glow stays kept
// under them all; every frame must give the pixels of a fresh context.
TEST(Backend, KeptGlowsInThePreparedMemoryGiveTheSamePixels) {
    const int64_t W = 320, H = 240;
    Canvas kept(W, H);
    prepare(kept.ctx.get(), W, H);
    ASSERT_NE(kept.ctx->raster, nullptr);
    const Gradient_Arena& arena = kept.ctx->raster->gradient_arena;
    ASSERT_NE(arena.base, nullptr);
    Command backdrop = rtest::rect(0, 0, 320, 120, 0xa0d0e0f0);
    backdrop.kind = Command_Kind::Radial_Gradient;
    backdrop.secondary_color = 0x00d0e0f0;
    backdrop.line_start = {160, -30};
    backdrop.line_width = 170;
    bool in_arena = false, outside = false;
    for (int i = 0; i < 40; i++) {
        SCOPED_TRACE("glow " + std::to_string(i));
        Command glow = rtest::rect(0, 0, 200 + 30 * (i % 4), 140 + 20 * (i % 5), 0xc0f0a070);
        glow.kind = Command_Kind::Radial_Gradient;
        glow.secondary_color = 0x30305090;
        glow.line_start = {110, 40};
        glow.line_width = float(120 + i);
        for (int frame = 0; frame < 2; frame++) {
            invalidate(kept.ctx.get());
            draw_placed(kept, {{backdrop, 0}, {glow, 0}});
        }
        Canvas fresh(W, H);
        draw_placed(fresh, {{backdrop, 0}, {glow, 0}});
        EXPECT_EQ(rtest::compare(*kept.surface, *fresh.surface).count, 0);
        for (const auto& image : kept.ctx->gradients) {
            const unsigned char* data = cairo_image_surface_get_data(image->image);
            (data >= arena.base && data < arena.base + arena.size ? in_arena : outside) = true;
        }
    }
    EXPECT_TRUE(in_arena);
    EXPECT_TRUE(outside);
}

// A kept glow is computed a tile at a time as frames first need its pixels: a small card
// dragged over a window-sized glow, then the glow itself moved by whole device pixels (the
// kept image laid at another place, its missing tiles computed there), must every frame give
// the pixels of a fresh context's whole raster.
TEST(Backend, KeptGlowComputedByTilesGivesTheSamePixels) {
    Command glow = rtest::rect(0, 0, 400, 280, 0xd0f0a070);
    glow.kind = Command_Kind::Radial_Gradient;
    glow.secondary_color = 0x40305090;
    glow.line_start = {260, 90};
    glow.line_width = 330;
    struct Step {
        int64_t card_x, card_y;
        float glow_dx;
    };
    constexpr Step steps[] = {{20, 20, 0},  {24, 20, 0}, {40, 30, 0}, {200, 150, 0},
                              {340, 240, 0}, {60, 200, 1}, {64, 204, 1}, {300, 40, 1.5f}};
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const int64_t W = int64_t(420 * scale), H = int64_t(300 * scale);
        auto frame_of = [&](Canvas& c, const Step& step) {
            begin(c.ctx.get(), c.frame.get(), c.surface.get());
            prepared_append(c.frame.get(), rtest::rect(0, 0, 420, 300, white));
            c.frame->offset_x = step.glow_dx;
            prepared_append(c.frame.get(), glow);
            // A rounded one too: its rim is laid from the kept image through Cairo.
            Command panel = glow;
            panel.radius = 24;
            panel.y = 20;
            prepared_append(c.frame.get(), panel);
            c.frame->offset_x = 0;
            prepared_append(c.frame.get(), rtest::rounded(step.card_x, step.card_y, 60, 30, 8, 0xff2050a0));
            EXPECT_TRUE(end(c.ctx.get(), c.frame.get()));
        };
        Canvas dragging(W, H, scale);
        prepare(dragging.ctx.get(), W, H);
        for (size_t i = 0; i < std::size(steps); i++) {
            SCOPED_TRACE("step " + std::to_string(i));
            frame_of(dragging, steps[i]);
            Canvas fresh(W, H, scale);
            frame_of(fresh, steps[i]);
            const rtest::Pixel_Diff diff = rtest::compare(*dragging.surface, *fresh.surface);
            EXPECT_EQ(diff.count, 0) << "first at " << diff.x << ", " << diff.y << ": " << std::hex << diff.a
                                     << " vs " << diff.b;
            // Made at the first sight, by the first frame's tiles (all of them: a full raster),
            // and kept after two frames running.
            if (i == 0) {
                EXPECT_EQ(dragging.ctx->gradient_candidates.size(), 2u);
            }
            if (i == 1) {
                ASSERT_EQ(dragging.ctx->gradients.size(), 2u);
            }
        }
    }
}

// A glow that fades out to clear is drawn only within its circle: every pixel of the box,
// inside the circle and beyond it, must be what laying the whole gradient over the
// background through Cairo gives.
TEST(Backend, GlowFadingToClearMatchesTheWholeGradientLaid) {
    struct Case {
        const char* name;
        float scale, alpha, offset_x;
    };
    const Case cases[] = {
        {"opaque at 1", 1, 1, 0}, {"faded at 2", 2, 0.55f, 0}, {"moved by a fraction at 2", 2, 1, 0.25f},
        {"at 1.5", 1.5f, 0.8f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int64_t W = int64_t(240 * k.scale), H = int64_t(160 * k.scale);
        Command glow = rtest::rect(10, 8, 220, 140, 0xd0f0a070);
        glow.kind = Command_Kind::Radial_Gradient;
        glow.secondary_color = 0x00f0a070;
        glow.line_start = {60, 50};
        glow.line_width = 45;
        Canvas c(W, H, k.scale);
        begin(c.ctx.get(), c.frame.get(), c.surface.get());
        prepared_append(c.frame.get(), rtest::rect(0, 0, 120, 160, 0xff1b2030));
        prepared_append(c.frame.get(), rtest::rect(120, 0, 120, 160, 0x8020a0ff));
        c.frame->alpha = k.alpha;
        c.frame->offset_x = k.offset_x;
        prepared_append(c.frame.get(), glow);
        ASSERT_TRUE(end(c.ctx.get(), c.frame.get()));

        Canvas want(W, H, k.scale);
        begin(want.ctx.get(), want.frame.get(), want.surface.get());
        prepared_append(want.frame.get(), rtest::rect(0, 0, 120, 160, 0xff1b2030));
        prepared_append(want.frame.get(), rtest::rect(120, 0, 120, 160, 0x8020a0ff));
        ASSERT_TRUE(end(want.ctx.get(), want.frame.get()));
        Gradient g;
        g.radial = true;
        g.cx = 60;
        g.cy = 50;
        g.radius = 45;
        g.first = glow.primary_color;
        g.last = glow.secondary_color;
        glow.offset_x = k.offset_x;
        cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(W), int(H));
        gradient_fill(pixels, 0, 0, {0, 0, W, H}, g, glow, k.scale);
        Rect_D box{10, 8, 220, 140};
        if (!whole_scale(k.scale)) box = snap_rect(box.x, box.y, box.w, box.h, k.offset_x, 0, k.scale);
        rtest::cairo_lay(*want.surface, pixels, k.alpha,
                         std::array<double, 4>{(box.x + k.offset_x) * k.scale, box.y * k.scale, box.w * k.scale,
                                               box.h * k.scale});
        cairo_surface_destroy(pixels);
        const rtest::Pixel_Diff diff = rtest::compare(*c.surface, *want.surface);
        EXPECT_EQ(diff.count, 0) << "first at " << diff.x << ", " << diff.y << ": " << std::hex << diff.a << " vs "
                                 << diff.b;
    }
}

TEST(Backend, ImagesLandOnWholePixelsUnlessSmooth) {
    const uint32_t px[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    Command img = rtest::rect(3, 3, 13, 11, 0);
    img.kind = Command_Kind::Image;
    img.image_pixels = px;
    img.image_width = 2;
    img.image_height = 2;
    img.image_pitch = 8;
    img.image_generation = 1;
    auto only_image_colours = [&](const Canvas& c) {
        for (int64_t y = 0; y < c.surface->h; y++)
            for (int64_t x = 0; x < c.surface->w; x++) {
                const uint32_t p = c.at(x, y);
                if (p != white && p != px[0] && p != px[1] && p != px[2]) return false;
            }
        return true;
    };
    Canvas sharp(40, 40, 1.25f);
    sharp.draw({img});
    EXPECT_TRUE(only_image_colours(sharp));
    img.image_smooth = true;
    Canvas smooth(40, 40, 1.25f);
    smooth.draw({img});
    EXPECT_FALSE(only_image_colours(smooth));  // sampled between the pixels

    // Pixels that cannot be wrapped draw nothing.
    Command bad = img;
    bad.image_pitch = 6;  // not whole pixels
    Canvas c(40, 40);
    c.draw({bad});
    EXPECT_EQ(c.at(5, 5), white);
}

struct Op_Case {
    const char* name;
    Comp_Op op;
    uint32_t expected;
};

TEST(Backend, CompositionOperators) {
    const Op_Case cases[] = {
        {"over", Comp_Op::Src_Over, 0xff00ff00},
        {"copy", Comp_Op::Src_Copy, 0xff00ff00},
        {"plus", Comp_Op::Plus, 0xffffff00},
        {"screen", Comp_Op::Screen, 0xffffff00},
        {"multiply", Comp_Op::Multiply, 0xff000000},
        {"unknown draws over", Comp_Op(7), 0xff00ff00},
    };
    for (const Op_Case& oc : cases) {
        SCOPED_TRACE(oc.name);
        Canvas c(10, 10);
        Command r = rtest::rect(0, 0, 10, 10, 0xff00ff00);
        r.comp_op = oc.op;
        c.draw({r}, 0xffff0000);
        EXPECT_EQ(c.at(5, 5), oc.expected);
    }
}

TEST(Backend, TranslucentCopyMixesByAlpha) {
    // A copy at alpha 0.5 interpolates halfway, for a fill, a shape and a stroke alike.
    Canvas c(60, 20);
    begin(c.ctx.get(), c.frame.get(), c.surface.get());
    prepared_append(c.frame.get(), rtest::rect(0, 0, 60, 20, 0xffff0000));
    c.frame->alpha = 0.5f;
    Command fill = rtest::rect(0, 0, 10, 10, 0xff0000ff);
    fill.comp_op = Comp_Op::Src_Copy;
    Command shape = rtest::rounded(20, 0, 10, 10, 3, 0xff0000ff);
    shape.comp_op = Comp_Op::Src_Copy;
    Command line;
    line.kind = Command_Kind::Line;
    line.line_start = {40, 5};
    line.line_end = {55, 5};
    line.line_width = 6;
    line.primary_color = 0xff0000ff;
    line.comp_op = Comp_Op::Src_Copy;
    for (const Command& cmd : {fill, shape, line}) prepared_append(c.frame.get(), cmd);
    ASSERT_TRUE(end(c.ctx.get(), c.frame.get()));
    for (int64_t x : {5, 25, 47}) {
        SCOPED_TRACE(x);
        const uint32_t p = c.at(x, 5);
        EXPECT_EQ(p >> 24, 0xffu);
        EXPECT_NEAR(double((p >> 16) & 0xff), 128, 2);
        EXPECT_NEAR(double(p & 0xff), 128, 2);
    }
}

TEST(Backend, ObliqueWithoutItalicData) {
    Renderer_Config config = rtest::builtin_config(false);
    config.sans_italic = {};
    auto ctx = rtest::Context_Ptr(new Context);
    ASSERT_TRUE(context_init(ctx.get(), config));
    Canvas c(120, 60, 1, false, std::move(ctx));
    auto ink_left_at = [&](int64_t y) {
        for (int64_t x = 0; x < c.surface->w; x++)
            if (c.at(x, y) != white) return x;
        return int64_t(-1);
    };
    c.draw({rtest::glyphs(c.ctx.get(), Face::Sans, "l", 10, 5, 32, black)});
    const int64_t upright_top = ink_left_at(18), upright_base = ink_left_at(34);
    c.draw({rtest::glyphs(c.ctx.get(), Face::Sans_Italic, "l", 10, 5, 32, black)});
    const int64_t skew_top = ink_left_at(18), skew_base = ink_left_at(34);
    EXPECT_EQ(upright_top, upright_base);  // an upright stem
    EXPECT_GT(skew_top, skew_base + 2);    // leaning right towards the top
}

TEST(Backend, UndrawableValuesDrawNothing) {
    Canvas c(30, 30);
    Command nan_rotation = rtest::rect(0, 0, 10, 10, black);
    nan_rotation.kind = Command_Kind::Rounded_Rect;
    nan_rotation.radius = 2;
    Command bad_face = rtest::rect(0, 0, 10, 10, black);
    bad_face.kind = Command_Kind::Glyph_Run;
    bad_face.text = "x";
    bad_face.font_asset_id = 11;
    Command negative = rtest::rect(5, 5, -4, 10, black);
    begin(c.ctx.get(), c.frame.get(), c.surface.get());
    prepared_append(c.frame.get(), rtest::rect(0, 0, 30, 30, white));
    c.frame->rotation = NAN;
    prepared_append(c.frame.get(), nan_rotation);
    c.frame->rotation = 0;
    prepared_append(c.frame.get(), bad_face);
    prepared_append(c.frame.get(), negative);
    c.frame->clip_w = 0;  // an empty clip
    prepared_append(c.frame.get(), rtest::rect(0, 0, 30, 30, black));
    ASSERT_TRUE(end(c.ctx.get(), c.frame.get()));
    EXPECT_EQ(c.ctx->last_result, Renderer_Result::Success);
    for (int64_t y = 0; y < 30; y++)
        for (int64_t x = 0; x < 30; x++) ASSERT_EQ(c.at(x, y), white) << x << "," << y;
}

}  // namespace

// A thing several drawing threads need is made by the one that claims it first. A thread that
// finds the claim held sleeps until it is given back and then looks again: it takes what was
// made, or, when the maker gave up, claims it and makes it itself. A claim of the other kind
// on the same key is another thing and holds no one up.
TEST(Backend, ClaimsWaitForTheMakerAndPassOnWhenItGivesUp) {
    auto ctx = rtest::make_context();
    const Claim mask{Claim_Kind::Mask, 42};
    int made = 0;
    auto find = [&]() -> int* { return made ? &made : nullptr; };
    {
        auto hold = caches_lock(ctx.get());
        ASSERT_EQ(claim_or_find(ctx.get(), hold, mask, find), nullptr);  // claimed here
        EXPECT_EQ(claim_or_find(ctx.get(), hold, Claim{Claim_Kind::Shadow, 42}, find), nullptr);
        claim_give_back(ctx.get(), Claim{Claim_Kind::Shadow, 42});
    }
    for (const bool give_up : {true, false}) {
        std::atomic<bool> asked{false}, claimed_there{false};
        int* found = nullptr;
        std::thread waiter([&] {
            auto hold = caches_lock(ctx.get());
            asked = true;
            found = claim_or_find(ctx.get(), hold, mask, find);
            claimed_there = found == nullptr;
        });
        while (!asked) std::this_thread::yield();
        {
            // The waiter asked under the lock, so by now it sleeps on the held claim.
            auto hold = caches_lock(ctx.get());
            EXPECT_FALSE(claimed_there);
            if (!give_up) made = 7;
            claim_give_back(ctx.get(), mask);
        }
        waiter.join();
        if (give_up) {
            EXPECT_TRUE(claimed_there) << "the waiter makes it once the maker gave up";
        } else {
            EXPECT_EQ(found, &made);
            EXPECT_FALSE(claimed_there);
        }
    }
    // The waiter that took over the claim in the first pass gave it back in the second.
    const auto hold = caches_lock(ctx.get());
    EXPECT_TRUE(raster_state(ctx.get()).claims.empty());
}
