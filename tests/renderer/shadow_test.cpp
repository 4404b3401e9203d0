// tests/renderer/shadow_test.cpp: shadow reach, the compact cache key, the nine-slice blit
// against a shadow built directly at full size, the blend of its pieces against Cairo's, the
// hole under an opaque caster, and the cache's eviction rules.
#include <gtest/gtest.h>

#include "renderer/renderer_internal.h"
#include "support.h"

namespace {

using namespace renderer;

struct Extent_Case {
    float blur, scale;
    int64_t box, extent;
};
constexpr Extent_Case extent_cases[] = {
    {24, 1, 12, 36},     // sigma 12: round(sqrt(144.25) - 0.5) = 12
    {24, 2, 24, 36},     // ceil(72 / 2)
    {0, 1, 0, 0},
    {-3, 1, 0, 0},
    {1000, 1, 128, 384},  // capped at 128
    {1, 1, 1, 3},        // at least 1
    {7, 1.5f, 5, 10},    // sigma 5.25: round(4.77) = 5, ceil(15 / 1.5)
};

TEST(Shadow, ExtentAndBoxRadius) {
    for (const Extent_Case& c : extent_cases) {
        SCOPED_TRACE(std::to_string(c.blur) + " at " + std::to_string(c.scale));
        EXPECT_EQ(shadow_box_radius(c.blur, c.scale), c.box);
        EXPECT_EQ(shadow_extent(c.blur, c.scale), c.extent);
    }
}

TEST(Shadow, BoxBlurIsARunningMeanThatFadesAtTheEdges) {
    float line[9] = {0, 0, 0, 0, 9, 0, 0, 0, 0};
    float scratch[9];
    shadow_box_blur(line, 1, scratch, 9, 1);
    const float once[9] = {0, 0, 0, 3, 3, 3, 0, 0, 0};
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(line[i], once[i]);
    float edge[3] = {3, 3, 3};
    shadow_box_blur(edge, 1, scratch, 3, 1);
    EXPECT_FLOAT_EQ(edge[0], 2);  // the sample outside counts 0
    EXPECT_FLOAT_EQ(edge[1], 3);
    // Strided: a column of a 2-wide image.
    float image[6] = {0, 3, 0, 3, 0, 3};
    shadow_box_blur(image, 2, scratch, 3, 1);
    EXPECT_FLOAT_EQ(image[0], 0);
    EXPECT_FLOAT_EQ(image[2], 0);
    EXPECT_FLOAT_EQ(image[1], 3);
}

Command shadow(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius, float blur, uint32_t color) {
    Command c = rtest::rounded(x, y, w, h, radius, color);
    c.kind = Command_Kind::Shadow;
    c.line_width = blur;
    return c;
}

TEST(Shadow, CompactKeyServesWiderCasters) {
    const Shadow_Plan p = shadow_plan(shadow(0, 0, 600, 400, 12, 24, 0x40000000), 1);
    EXPECT_EQ(p.mx, 36);
    EXPECT_EQ(p.Cw, 2 * (36 + 12) + 1);
    EXPECT_EQ(p.key.width, 97);
    EXPECT_EQ(p.key.height, p.Ch);
    const Shadow_Plan wider = shadow_plan(shadow(50, 10, 800, 400, 12, 24, 0x40000000), 1);
    EXPECT_EQ(wider.key.width, p.key.width);
    EXPECT_EQ(wider.key.height, p.key.height);

    // A transparent second layer adds nothing, not even margin.
    Command two = shadow(0, 0, 600, 400, 12, 24, 0x40000000);
    two.font_size = 200;
    two.x2 = 30;
    two.secondary_color = 0x00ff0000;
    const Shadow_Plan same = shadow_plan(two, 1);
    EXPECT_EQ(same.mx, p.mx);
    EXPECT_EQ(same.key.layers[1].box, 0);
    EXPECT_EQ(same.key.layers[1].color, 0u);

    // Drawing both casters builds one image.
    auto ctx = rtest::make_context(false);
    auto s = rtest::make_surface(1000, 500);
    auto f = rtest::make_frame();
    begin(ctx.get(), f.get(), s.get());
    prepared_append(f.get(), shadow(40, 40, 600, 400, 12, 24, 0x40000000));
    prepared_append(f.get(), shadow(60, 40, 800, 400, 12, 24, 0x40000000));
    ASSERT_TRUE(end(ctx.get(), f.get()));
    EXPECT_EQ(ctx->shadows.size(), 1u);
}

// Draws one shadow on a transparent surface and returns it.
rtest::Surface_Ptr draw_alone(Context* ctx, const Command& c, int64_t w, int64_t h) {
    auto s = rtest::make_surface(w, h);
    auto f = rtest::make_frame();
    begin(ctx, f.get(), s.get());
    prepared_append(f.get(), c);
    EXPECT_TRUE(end(ctx, f.get()));
    return s;
}

struct Slice_Case {
    const char* name;
    float scale;
    int64_t w, h, radius;
    bool two_layers;
};
constexpr Slice_Case slice_cases[] = {
    {"wide card at 1", 1, 420, 90, 10, true},
    {"tall pane at 2", 2, 120, 300, 8, true},
    {"both stretched at 1.5", 1.5f, 260, 200, 14, false},
    {"small, one piece", 1, 40, 30, 6, true},
};

TEST(Shadow, NineSliceMatchesADirectlyBuiltShadow) {
    for (const Slice_Case& c : slice_cases) {
        SCOPED_TRACE(c.name);
        auto ctx = rtest::make_context(false);
        set_scale(ctx.get(), c.scale);
        Command cmd = shadow(30, 40, c.w, c.h, c.radius, 16, 0x50101828);
        cmd.y2 = 6;
        if (c.two_layers) {
            cmd.font_size = 4;
            cmd.x2 = 2;
            cmd.secondary_color = 0x30203040;
        }
        const int64_t W = int64_t((c.w + 120) * c.scale), H = int64_t((c.h + 150) * c.scale);
        auto drawn = draw_alone(ctx.get(), cmd, W, H);

        // The same shadow rasterised for the full caster, placed at its margins.
        const Shadow_Plan plan = shadow_plan(cmd, c.scale);
        Shadow_Key full = plan.key;
        full.width = plan.Dw;
        full.height = plan.Dh;
        Shadow_Image direct;
        ASSERT_TRUE(shadow_rasterize(full, plan.mx, plan.mt, plan.mb, &direct));
        int worst = 0;
        int64_t checked = 0;
        for (int64_t y = 0; y < H; y++) {
            for (int64_t x = 0; x < W; x++) {
                const int64_t ix = x - (plan.L - plan.mx), iy = y - (plan.T - plan.mt);
                uint32_t want = 0;
                if (ix >= 0 && iy >= 0 && ix < direct.width && iy < direct.height)
                    want = direct.pixels[size_t(iy * direct.width + ix)];
                const uint32_t got = rtest::pixel(*drawn, x, y);
                for (int k = 0; k < 32; k += 8)
                    worst = std::max(worst, std::abs(int((got >> k) & 0xff) - int((want >> k) & 0xff)));
                checked += want != 0;
            }
        }
        EXPECT_GT(checked, 1000);
        EXPECT_LE(worst, 1);
    }
}

TEST(Shadow, OpaqueCasterHidesTheCoveredPart) {
    auto ctx = rtest::make_context(false);
    Command c = shadow(50, 50, 300, 200, 12, 16, 0xff000000);
    c.closed = true;
    auto s = draw_alone(ctx.get(), c, 450, 350);
    EXPECT_EQ(rtest::pixel(*s, 200, 150), 0u);  // the centre
    EXPECT_NE(rtest::pixel(*s, 50, 150), 0u);   // the rim on the left edge
    EXPECT_EQ(rtest::pixel(*s, 52, 150), 0u);   // and just inside it
    EXPECT_NE(rtest::pixel(*s, 200, 50), 0u);   // the rim on the top edge
    EXPECT_EQ(rtest::pixel(*s, 200, 52), 0u);
    EXPECT_NE(rtest::pixel(*s, 53, 53), 0u);    // inside the rounded corner's band
    EXPECT_NE(rtest::pixel(*s, 45, 150), 0u);   // outside the caster it is drawn

    // Open, or translucent, the whole shadow is painted.
    c.closed = false;
    auto open = draw_alone(ctx.get(), c, 450, 350);
    EXPECT_NE(rtest::pixel(*open, 200, 150), 0u);
    // Outside the caster both agree exactly.
    for (int64_t x = 0; x < 50; x++) EXPECT_EQ(rtest::pixel(*open, x, 150), rtest::pixel(*s, x, 150));
}

// The shadow's pieces are laid over the pixels by the renderer itself: the result must be
// Cairo's own blend of the shadow's pixels at the frame's opacity, through its clip and at
// its offset, over any background (opaque and translucent, light and dark).
struct Blend_Case {
    const char* name;
    float scale, alpha, offset;
    int64_t clip[4];  // x, y, width, height; no clip when the width is 0
    bool two_layers;
};
constexpr Blend_Case blend_cases[] = {
    {"opaque at 1", 1, 1, 0, {}, true},
    {"half at 2", 2, 0.5f, 0, {}, false},
    {"faint, clipped and moved at 2", 2, 0.137f, -7, {90, 30, 250, 150}, true},
    {"almost opaque, clipped at 1", 1, 0.996f, 0, {90, 30, 250, 150}, false},
    {"clipped at 1.5", 1.5f, 0.7f, 0, {90, 30, 250, 150}, true},
    // Moved by a fraction of a pixel: the clip's edges cut pixels, the shadow lies within it.
    {"inside a clip off whole pixels", 2, 0.6f, 0.3f, {10, 5, 385, 390}, true},
    {"cut by a clip off whole pixels", 2, 0.6f, 0.3f, {90, 30, 250, 150}, false},
};

void set_clip(Frame* f, int64_t x, int64_t y, int64_t w, int64_t h) {
    f->clip_x = x;
    f->clip_y = y;
    f->clip_w = w;
    f->clip_h = h;
}

void background(Frame* f) {
    f->alpha = 1;
    f->offset_x = 0;
    prepared_append(f, rtest::rect(0, 0, 120, 400, 0xfff4f1ea));
    prepared_append(f, rtest::rect(120, 0, 200, 400, 0xff1b2030));
    prepared_append(f, rtest::rect(40, 60, 200, 50, 0x80e03050));  // over opaque pixels
    prepared_append(f, rtest::rect(320, 0, 80, 400, 0x6020a0ff));  // over transparent ones
}

TEST(Shadow, LaidOverPixelsAsCairoBlendsThem) {
    for (const Blend_Case& c : blend_cases) {
        SCOPED_TRACE(c.name);
        auto ctx = rtest::make_context(false);
        set_scale(ctx.get(), c.scale);
        const int64_t W = int64_t(400 * c.scale), H = int64_t(400 * c.scale);
        Command cmd = shadow(60, 50, 260, 220, 14, 20, 0x70101828);
        cmd.y2 = 8;
        if (c.two_layers) {
            cmd.font_size = 4;
            cmd.x2 = 2;
            cmd.secondary_color = 0x40302010;
        }
        // The shadow's own pixels: laid over nothing at full opacity, they are its image's.
        auto f = rtest::make_frame();
        auto alone = rtest::make_surface(W, H);
        begin(ctx.get(), f.get(), alone.get());
        f->offset_x = c.offset;
        prepared_append(f.get(), cmd);
        ASSERT_TRUE(end(ctx.get(), f.get()));

        auto drawn = rtest::make_surface(W, H);
        begin(ctx.get(), f.get(), drawn.get());
        background(f.get());
        f->alpha = c.alpha;
        f->offset_x = c.offset;
        const bool clipped = c.clip[2] > 0;
        if (clipped) f->clip_x = c.clip[0], f->clip_y = c.clip[1], f->clip_w = c.clip[2], f->clip_h = c.clip[3];
        prepared_append(f.get(), cmd);
        ASSERT_TRUE(end(ctx.get(), f.get()));

        auto want = rtest::make_surface(W, H);
        begin(ctx.get(), f.get(), want.get());
        background(f.get());
        ASSERT_TRUE(end(ctx.get(), f.get()));
        rtest::Device_Clip clip;
        if (clipped)
            clip = std::array<double, 4>{(double(c.clip[0]) + c.offset) * c.scale, double(c.clip[1]) * c.scale,
                                         double(c.clip[2]) * c.scale, double(c.clip[3]) * c.scale};
        rtest::cairo_lay(*want, *alone, c.alpha, clip);

        const rtest::Pixel_Diff diff = rtest::compare(*drawn, *want);
        EXPECT_EQ(diff.count, 0) << "first at " << diff.x << ", " << diff.y << ": " << std::hex << diff.a << " vs "
                                 << diff.b;
    }
}

// A turned shadow's layer is kept and laid again where the shadow moves by whole device
// pixels: every frame of a drag must be the pixels a fresh context draws at that place. The
// moves run through other turns and fractions too, which must never take a kept layer.
struct Turned_Case {
    const char* name;
    float scale, rotation, alpha;
    bool opaque;           // the caster hides what lies under it
    float pivot_fraction;  // the pivot off whole logical pixels
};
constexpr Turned_Case turned_cases[] = {
    {"a lifted card at 2", 2, 0.025f, 1, true, 0},
    {"tilted the other way, faded, at 2", 2, -0.025f, 0.6f, true, 0.5f},
    {"turned far at 1", 1, 0.7f, 1, false, 0.25f},
    {"at 1.5, moving by fractions too", 1.5f, 0.025f, 0.8f, true, 0},
};

TEST(Shadow, TurnedLayerKeptAcrossWholePixelMoves) {
    // The pointer's moves in logical pixels (half device pixels at 1.5), a turn changing on
    // the way, and the last ones reaching past the surface's edges.
    struct Step {
        float dx, dy, turn;
    };
    constexpr Step steps[] = {{0, 0, 1},     {1, 0, 1},      {7, 3, 1},   {40, -11, 1}, {123, 60, 1},
                              {0.25f, 0, 1}, {41, -11, 0.5f}, {40, -11, 1}, {-90, 0, 1}, {300, 250, 1}};
    for (const Turned_Case& c : turned_cases) {
        SCOPED_TRACE(c.name);
        const int64_t W = int64_t(600 * c.scale), H = int64_t(420 * c.scale);
        auto draw = [&](Context* ctx, const Step& step) {
            auto surface = rtest::make_surface(W, H);
            auto f = rtest::make_frame();
            begin(ctx, f.get(), surface.get());
            background(f.get());
            f->alpha = c.alpha;
            f->offset_x = step.dx;
            f->offset_y = step.dy;
            f->rotation = c.rotation * step.turn;
            f->pivot = {160 + 115 + c.pivot_fraction, 120 + 31};
            set_clip(f.get(), 100, 60, 350, 180);
            Command cmd = shadow(160, 120, 230, 62, 12, 3, 0x60101828);
            cmd.y2 = 1;
            cmd.font_size = 2;
            cmd.x2 = 1;
            cmd.secondary_color = 0x30203040;
            cmd.closed = c.opaque;
            prepared_append(f.get(), cmd);
            EXPECT_TRUE(end(ctx, f.get()));
            return surface;
        };
        auto dragging = rtest::make_context(false);
        set_scale(dragging.get(), c.scale);
        for (const Step& step : steps) {
            SCOPED_TRACE(std::to_string(step.dx) + ", " + std::to_string(step.dy) + " turned " +
                         std::to_string(step.turn));
            auto fresh = rtest::make_context(false);
            set_scale(fresh.get(), c.scale);
            const auto want = draw(fresh.get(), step);
            const auto got = draw(dragging.get(), step);
            const rtest::Pixel_Diff diff = rtest::compare(*got, *want);
            EXPECT_EQ(diff.count, 0) << "first at " << diff.x << ", " << diff.y << ": " << std::hex << diff.a
                                     << " vs " << diff.b;
        }
    }
}

TEST(Shadow, CacheKeepsThisFramesImagesAndEvictsTheOldest) {
    auto ctx = rtest::make_context(false);
    auto s = rtest::make_surface(600, 600);
    auto f = rtest::make_frame();
    begin(ctx.get(), f.get(), s.get());
    for (uint32_t i = 0; i < 49; i++) prepared_append(f.get(), shadow(10, 10, 20, 20, 4, 6, 0x40000000 + i));
    ASSERT_TRUE(end(ctx.get(), f.get()));
    EXPECT_EQ(ctx->shadows.size(), 49u);  // every image was drawn in this frame

    int64_t bytes = 0;
    for (const auto& img : ctx->shadows) bytes += img->width * img->height * 4;
    EXPECT_EQ(ctx->shadow_bytes, bytes);

    begin(ctx.get(), f.get(), s.get());
    prepared_append(f.get(), shadow(10, 10, 20, 200, 4, 6, 0x40000000));
    ASSERT_TRUE(end(ctx.get(), f.get()));
    EXPECT_EQ(ctx->shadows.size(), 48u);

    // A single image above 16 MiB is never built, and the command still counts as drawn.
    begin(ctx.get(), f.get(), s.get());
    prepared_append(f.get(), shadow(0, 0, 4000, 4000, 2000, 1000, 0x40000000));
    ASSERT_TRUE(end(ctx.get(), f.get()));
    EXPECT_EQ(ctx->last_result, Renderer_Result::Success);
    EXPECT_EQ(ctx->shadows.size(), 48u);
}

}  // namespace
