// tests/renderer/text_test.cpp: faces and their sizes, the sized-font cache and the life of
// the handles it gives out, font runs with the fallback, caret stops, the width cache and
// the pinned metrics of IBM Plex Sans at 16 pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "base/arena.h"
#include "support.h"

namespace {

using namespace renderer;

TEST(Fonts, InitLoadsTheFacesAtTheirSizes) {
    auto ctx = rtest::make_context();
    for (int i = 0; i < face_count; i++) {
        SCOPED_TRACE(i);
        if (Face(i) == Face::Icons) {
            EXPECT_FALSE(ctx->fonts[i].ready);  // no icon data is given
            EXPECT_TRUE(ctx->fallbacks[i].empty());
            continue;
        }
        EXPECT_TRUE(ctx->fonts[i].ready);
        EXPECT_EQ(ctx->fonts[i].size, face_default_sizes[i]);
        EXPECT_EQ(ctx->fallbacks[i].size(), 1u);
        // With italic data the italic faces are upright fonts; their fallbacks are oblique.
        EXPECT_FALSE(ctx->fonts[i].synthetic_oblique);
        const bool italic = Face(i) == Face::Sans_Italic || Face(i) == Face::Sans_Bold_Italic;
        EXPECT_EQ(ctx->fallbacks[i][0].synthetic_oblique, italic);
    }
    EXPECT_EQ(ctx->scale, 1.0f);
}

TEST(Fonts, ConfigSizesStandInsAndRefusals) {
    Renderer_Config config = rtest::builtin_config();
    config.sizes[int(Face::Caption)] = 18;
    config.sans_italic = {};
    config.sans_bold_italic = {};
    config.mono_bold = {};
    Context ctx;
    ASSERT_TRUE(context_init(&ctx, config));
    EXPECT_EQ(ctx.fonts[int(Face::Caption)].size, 18.0f);
    EXPECT_EQ(ctx.fonts[int(Face::Sans)].size, 16.0f);
    // Without italic data the italic faces are the upright fonts drawn obliquely, and so
    // are all their fallbacks; Mono_Bold falls back to the upright mono.
    for (Face f : {Face::Sans_Italic, Face::Sans_Bold_Italic}) {
        EXPECT_TRUE(ctx.fonts[int(f)].synthetic_oblique);
        for (const Font& fb : ctx.fallbacks[int(f)]) EXPECT_TRUE(fb.synthetic_oblique);
    }
    EXPECT_TRUE(ctx.fonts[int(Face::Mono_Bold)].ready);
    EXPECT_FALSE(ctx.fonts[int(Face::Mono_Bold)].synthetic_oblique);
    context_destroy(&ctx);
    EXPECT_FALSE(ctx.fonts[0].ready);

    // Missing required data, or data that is no font.
    Renderer_Config missing = rtest::builtin_config();
    missing.mono = {};
    EXPECT_FALSE(context_init(&ctx, missing));
    static const uint8_t junk[64] = {1, 2, 3};
    Renderer_Config broken = rtest::builtin_config();
    broken.sans_bold = junk;
    EXPECT_FALSE(context_init(&ctx, broken));
    // A fallback that is no font is skipped.
    Renderer_Config bad_fallback = rtest::builtin_config(false);
    bad_fallback.fallbacks.push_back(junk);
    ASSERT_TRUE(context_init(&ctx, bad_fallback));
    EXPECT_TRUE(ctx.fallbacks[0].empty());
    context_destroy(&ctx);
    context_destroy(nullptr);
}

TEST(Fonts, PlexSans16MetricsArePinned) {
    auto ctx = rtest::make_context();
    const Font& f = *font_for(ctx.get(), Face::Sans, 16).font;
    EXPECT_EQ(f.units_per_em, 1000);
    EXPECT_EQ(f.ascent, 17);   // 1025 units
    EXPECT_EQ(f.line_h, 21);   // ascent + descent + gap
    EXPECT_NEAR(f.cap_height, 11.168f, 1e-3f);
    EXPECT_NEAR(run_advance(&f, "a"), 8.544, 1e-9);
    EXPECT_NEAR(run_advance(&f, "abc"), 25.872, 1e-9);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "Varnel", 16).width, 46);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "Varnel", 16).line_h, 21);
}

struct Size_Case {
    float asked;
    float got;
    bool own;
};
constexpr Size_Case size_cases[] = {
    {16.0f, 16.0f, true},    // the face's own size
    {16.1f, 16.0f, true},    // round(64.4) = 64 quarter pixels
    {16.13f, 16.25f, false},
    {24.0f, 24.0f, false},
    {0.1f, 16.0f, true},     // below a quarter pixel
    {NAN, 16.0f, true},
};

TEST(Fonts, FontForSizesInQuarterPixels) {
    auto ctx = rtest::make_context();
    for (const Size_Case& c : size_cases) {
        SCOPED_TRACE(c.asked);
        Font_Choice fc = font_for(ctx.get(), Face::Sans, c.asked);
        EXPECT_EQ(fc.font->size, c.got);
        EXPECT_EQ(fc.font == &ctx->fonts[0], c.own);
        EXPECT_EQ(fc.fallbacks.size(), 1u);
        if (!c.own) {
            EXPECT_TRUE(fc.font->borrows_face);
            EXPECT_EQ(fc.fallbacks[0].size, c.got);
        }
    }
    // The same size twice is one cache entry.
    const size_t entries = ctx->sized.size();
    EXPECT_EQ(font_for(ctx.get(), Face::Sans, 24).font, font_for(ctx.get(), Face::Sans, 24.05f).font);
    EXPECT_EQ(ctx->sized.size(), entries);
}

TEST(Fonts, SizedCacheDropsWholeButHandlesLiveUntilTheNextFrame) {
    auto ctx = rtest::make_context();
    const Font* first = font_for(ctx.get(), Face::Sans, 30).font;
    const int64_t first_ascent = first->ascent;
    for (int i = 1; i < 64; i++) font_for(ctx.get(), Face::Sans, 30 + float(i) * 0.25f);
    EXPECT_EQ(ctx->sized.size(), 64u);
    font_for(ctx.get(), Face::Sans, 50);  // the 65th
    EXPECT_EQ(ctx->sized.size(), 1u);
    // The handle given out before the drop still reads (AddressSanitizer would object).
    EXPECT_EQ(first->ascent, first_ascent);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "kept", 30).line_h, first->line_h);
    // Drawing with the dropped sizes in this frame still works.
    auto s = rtest::make_surface(64, 32);
    auto f = rtest::make_frame();
    begin(ctx.get(), f.get(), s.get());  // releases the dropped fonts
    EXPECT_TRUE(ctx->retired_sized.empty());
    prepared_append(f.get(), rtest::glyphs(ctx.get(), Face::Sans, "ok", 2, 2, 30, 0xff000000));
    EXPECT_TRUE(end(ctx.get(), f.get()));
}

TEST(Text, RunsByFont) {
    auto ctx = rtest::make_context();
    base::temp_arena().reset();
    struct Run_Case {
        const char* text;
        std::vector<int64_t> ends;
        std::vector<bool> fallback;
    };
    const Run_Case cases[] = {
        {"Plain Latin text", {16}, {false}},
        {"a\u2605b", {1, 4, 5}, {false, true, false}},               // a | star | b
        {"e\u0346", {3}, {false}},                                    // the mark stays with e
        {"\u2605\u2605x", {6, 7}, {true, false}},
        {"", {0}, {false}},
    };
    for (const Run_Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::span<const Text_Run> runs = text_runs(ctx.get(), Face::Sans, c.text, 16);
        ASSERT_EQ(runs.size(), c.ends.size());
        int64_t start = 0;
        for (size_t i = 0; i < runs.size(); i++) {
            EXPECT_EQ(runs[i].start, start);
            EXPECT_EQ(runs[i].end, c.ends[i]);
            EXPECT_EQ(runs[i].font != &ctx->fonts[0], c.fallback[i]);
            start = runs[i].end;
        }
    }
    // Without fallbacks everything is one run in the face's font.
    auto plain = rtest::make_context(false);
    EXPECT_EQ(text_runs(plain.get(), Face::Sans, "a\u2605b", 16).size(), 1u);
}

TEST(Text, StopsRiseFromZeroToTheLength) {
    auto ctx = rtest::make_context();
    std::vector<Text_Stop> stops;
    const Font* f = font_for(ctx.get(), Face::Sans, 16).font;
    const float total = text_stops(ctx.get(), Face::Sans, "abc", &stops, 16);
    ASSERT_EQ(stops.size(), 4u);
    const double a = run_advance(f, "a"), ab = a + run_advance(f, "b");
    const int64_t offsets[] = {0, 1, 2, 3};
    const double xs[] = {0, a, ab, run_advance(f, "abc")};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(stops[i].offset, offsets[i]);
        EXPECT_NEAR(stops[i].x, xs[i], 1e-4);
    }
    EXPECT_FLOAT_EQ(total, stops.back().x);

    EXPECT_EQ(text_stops(ctx.get(), Face::Sans, "", &stops, 16), 0.0f);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].offset, 0);

    // Inside a ligature ("fi") and a combining sequence there is no stop; across fonts the
    // stops go on.
    text_stops(ctx.get(), Face::Sans, "fit e\u0301\u2605!", &stops, 16);
    std::vector<int64_t> got;
    for (const Text_Stop& s : stops) got.push_back(s.offset);
    EXPECT_EQ(got, (std::vector<int64_t>{0, 2, 3, 4, 7, 10, 11}));
    for (size_t i = 1; i < stops.size(); i++) EXPECT_GT(stops[i].x, stops[i - 1].x);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "fit e\u0301\u2605!", 16).width, int64_t(std::ceil(stops.back().x)));
}

TEST(Text, SizeCacheAndRounding) {
    auto ctx = rtest::make_context();
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "", 16).width, 0);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "", 16).line_h, 21);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, ".", 2).width, 1);  // under one pixel rounds to 1
    EXPECT_EQ(text_size(ctx.get(), Face::Icons, "x", 20).width, 0);  // no font
    EXPECT_EQ(text_size(ctx.get(), Face::Icons, "x", 20).line_h, 0);
    EXPECT_EQ(text_size(nullptr, Face::Sans, "x", 16).width, 0);

    ctx->text_sizes.clear();
    const Text_Size once = text_size(ctx.get(), Face::Sans, "measured once", 16);
    EXPECT_EQ(ctx->text_sizes.size(), 1u);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "measured once", 16).width, once.width);
    EXPECT_EQ(text_size(ctx.get(), Face::Sans, "measured once", 16.05f).width, once.width);  // same quarter
    EXPECT_EQ(ctx->text_sizes.size(), 1u);
    EXPECT_GT(text_size(ctx.get(), Face::Sans_Bold, "measured once", 16).width, once.width);
    EXPECT_EQ(ctx->text_sizes.size(), 2u);

    // Above 8191 entries the cache is emptied whole before the next insertion.
    for (int i = ctx->text_sizes.size(); i < 8192; i++) text_size(ctx.get(), Face::Sans, std::to_string(i), 16);
    EXPECT_EQ(ctx->text_sizes.size(), 8192u);
    text_size(ctx.get(), Face::Sans, "one more", 16);
    EXPECT_EQ(ctx->text_sizes.size(), 1u);
}

TEST(Text, DrawnAsMeasured) {
    // The ink of a run ends where its measured advance says, at scale 2.
    auto ctx = rtest::make_context();
    set_scale(ctx.get(), 2);
    auto s = rtest::make_surface(400, 80);
    auto f = rtest::make_frame();
    begin(ctx.get(), f.get(), s.get());
    prepared_append(f.get(), rtest::rect(0, 0, 200, 40, 0xffffffff));
    const char* text = "HHHH \u2605 HHH";  // with a fallback run in the middle
    const Command run = rtest::glyphs(ctx.get(), Face::Sans, text, 10, 5, 16, 0xff000000);
    prepared_append(f.get(), run);
    ASSERT_TRUE(end(ctx.get(), f.get()));
    int64_t right = 0;
    for (int64_t y = 0; y < s->h; y++)
        for (int64_t x = 0; x < s->w; x++)
            if (rtest::pixel(*s, x, y) != 0xffffffff) right = std::max(right, x);
    const int64_t measured_end = (10 + text_size(ctx.get(), Face::Sans, text, 16).width) * 2;
    EXPECT_LE(right, measured_end);
    EXPECT_GE(right, measured_end - 6);  // the H's right bearing
}

}  // namespace
