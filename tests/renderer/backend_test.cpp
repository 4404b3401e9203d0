// tests/renderer/backend_test.cpp: what the Cairo back end draws - device-pixel snapping,
// dashes, gradient geometry, image sampling, operators, translucent copies, the synthetic
// oblique and commands with values that cannot be drawn.
#include <gtest/gtest.h>

#include <cmath>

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
