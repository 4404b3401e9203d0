// tests/renderer/text_test.cpp: faces and their sizes, the sized-font cache and the life of
// the handles it gives out, font runs with the fallback, caret stops, the width cache and
// the pinned metrics of IBM Plex Sans at 16 pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "base/arena.h"
#include "base/format.h"
#include "base/fs.h"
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
    bad_fallback.fallbacks.push_back({.data = junk});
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

// Widths asked together (shaped on threads where one font covers the text) are text_size's own,
// at a size that needs a sized font too, for texts needing fallbacks, faces without a font and
// enough asks to be spread over short-lived threads or the raster's.
TEST(Text, WidthsTogetherEqualTextSize) {
    auto ctx = rtest::make_context();
    std::vector<std::string> texts = {"", " ", ".", "Plain Latin text", "a\u2605b", "\u2605\u2605x", "e\u0346",
                                      "office ffi fl AV To", "\xff broken"};
    for (int i = 0; i < 300; i++) texts.push_back("Task number " + std::to_string(i * 7919));
    const Face faces[] = {Face::Sans, Face::Sans_Bold, Face::Icons};
    ctx->thread_count = 4;
    for (const Text_Spread spread : {Text_Spread{}, Text_Spread{.raster = true}})
    for (const float size : {16.0f, 17.5f}) {
        std::vector<Width_Ask> asks;
        for (size_t i = 0; i < texts.size(); i++) asks.push_back({faces[i % 3], texts[i]});
        asks.push_back({Face::Sans, texts[3]});  // met in the cache
        std::vector<int64_t> together(asks.size(), -7);
        ctx->text_sizes.clear();
        text_widths(ctx.get(), asks, size, together, spread);
        const size_t cached = ctx->text_sizes.size();
        ctx->text_sizes.clear();
        for (size_t i = 0; i < asks.size(); i++) {
            SCOPED_TRACE(std::string(asks[i].text));
            EXPECT_EQ(together[i], text_size(ctx.get(), asks[i].face, asks[i].text, size).width);
        }
        EXPECT_EQ(cached, ctx->text_sizes.size());
    }
    std::vector<int64_t> none(1, -7);
    const Width_Ask one[] = {{Face::Sans, "x"}};
    text_widths(nullptr, one, 16, none);
    EXPECT_EQ(none[0], 0);
}

// Stops asked together (shaped on threads where the face's font covers the text) are
// text_stops' own: for ligatures, marks, fallback and right-to-left text, invalid bytes, an empty
// text and a face without a font, one text a short-lived thread or spread over the raster's.
TEST(Text, StopsTogetherEqualTextStops) {
    auto ctx = rtest::make_context();
    ctx->thread_count = 4;
    const std::vector<std::string_view> texts = {"", "x", "fit e\u0301\u2605!", "office ffi fl AV To",
                                                 "\u05de\u05e9\u05d9\u05de\u05d4 \u05d7\u05d3\u05e9\u05d4",
                                                 "\xff broken", "Task number 7919 of many"};
    for (const Text_Spread spread : {Text_Spread{.per_thread = 1}, Text_Spread{.raster = true}})
    for (const Face face : {Face::Sans, Face::Mono, Face::Icons}) {
        std::vector<std::vector<Text_Stop>> together(texts.size(), std::vector<Text_Stop>{{9, 9}});
        text_stops_many(ctx.get(), face, texts, 17.5f, together, spread);
        for (size_t i = 0; i < texts.size(); i++) {
            SCOPED_TRACE(std::string(texts[i]));
            std::vector<Text_Stop> alone;
            text_stops(ctx.get(), face, texts[i], &alone, 17.5f);
            ASSERT_EQ(together[i].size(), alone.size());
            for (size_t k = 0; k < alone.size(); k++) {
                EXPECT_EQ(together[i][k].offset, alone[k].offset);
                EXPECT_EQ(together[i][k].x, alone[k].x);
            }
        }
    }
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

// Glyph runs the drawing threads lay themselves give Cairo's own pixels: every case drawn by
// a context that lays them and by one that leaves every run to Cairo, over a background of
// many colours, on four threads, whole and then in part.
TEST(Text, GlyphRunsLaidAsCairoLaysThem) {
    struct Case {
        const char* name;
        float scale;
        Face face;
        const char* text;
        float size;
        uint32_t color;
        float alpha, offset_x, offset_y;
        bool laid = true;  // some runs are laid by the threads (a clip off whole pixels leaves them to Cairo)
    };
    const Case cases[] = {
        {"plain at 2", 2, Face::Sans, "Damage tracking on tiles", 14, 0xff111827, 1, 0, 0},
        {"translucent colour at 1", 1, Face::Sans_Bold, "Shadow nine-slice, bold", 13, 0x80334155, 1, 0, 0},
        {"faded at 1.5", 1.5f, Face::Caption, "#0104  updated 2 h ago", 12, 0xff6b7280, 0.45f, 0, 0},
        {"kerning and tight pairs", 2, Face::Title, "AVATAR Ty fff illicit", 32, 0xff0f172a, 1, 0, 0},
        {"tight pairs, small, at 1", 1, Face::Sans, "rnm ffi Wavy kerning", 9, 0xff000000, 1, 0, 0},
        {"fallback runs", 2, Face::Sans, "HHHH \u2605 He\u0301llo \u2192 done", 16, 0xff1d4ed8, 1, 0, 0},
        {"mono at 1", 1, Face::Mono, "0123 {}[] -> x", 12, 0xff9ca3af, 1, 0, 0},
        {"moved by fractions", 2, Face::Sans, "Glyph runs and fallback", 14, 0xff1f2937, 0.8f, 0.3f, 0.55f, false},
        {"moved by fractions at 1.5", 1.5f, Face::Heading, "Varnel Heading", 20, 0xffffffff, 1, 0.2f, 0.7f},
        {"italic", 2, Face::Sans_Italic, "Italic text, fj", 16, 0xff7c2d12, 1, 0, 0},
    };
    for (const Case& k : cases) {
        auto direct = rtest::make_context();
        auto cairo = rtest::make_context();
        cairo->glyphs_direct = false;
        uint64_t laid = 0;
        std::vector<rtest::Surface_Ptr> pictures;
        for (renderer::Context* ctx : {direct.get(), cairo.get()}) {
            ctx->thread_count = 4;
            set_scale(ctx, k.scale);
            auto s = rtest::make_surface(int64_t(800 * k.scale), int64_t(300 * k.scale));
            auto f = rtest::make_frame();
            // Twice: whole, then with a box changed under part of the text (a partial raster
            // whose region cuts the runs).
            for (int pass = 0; pass < 2; pass++) {
                begin(ctx, f.get(), s.get());
                prepared_append(f.get(), rtest::rect(0, 0, 800, 300, 0xfff8fafc));
                for (int i = 0; i < 8; i++)
                    prepared_append(f.get(), rtest::rect(i * 100, 0, 50, 300, 0xff000000u | uint32_t(i * 0x1f2b37)));
                prepared_append(f.get(), rtest::rect(300, 100, 40, 33, pass == 0 ? 0x80ff0000 : 0x8000ff00));
                f->alpha = k.alpha;
                f->offset_x = k.offset_x;
                f->offset_y = k.offset_y;
                for (int line = 0; line < 6; line++) {
                    // Cut by the clip on the last lines.
                    f->clip_x = line < 4 ? 0 : 37;
                    f->clip_w = line < 4 ? 800 : 211;
                    const float size = k.size + float(line % 3) * 0.75f;
                    prepared_append(f.get(), rtest::glyphs(ctx, k.face, k.text, 10 + line * 7, 10 + line * 45, size,
                                                           line == 5 ? 0x40000000u | (k.color & 0xffffff) : k.color));
                }
                ASSERT_TRUE(end(ctx, f.get())) << k.name;
                if (ctx == direct.get()) laid += ctx->last_stats.glyph_runs_direct;
            }
            pictures.push_back(std::move(s));
        }
        const rtest::Pixel_Diff d = rtest::compare(*pictures[0], *pictures[1]);
        EXPECT_EQ(d.count, 0) << k.name << ": first at " << d.x << ", " << d.y << std::hex << " " << d.a << " vs "
                              << d.b;
        EXPECT_EQ(laid > 0, k.laid) << k.name;
    }
}

// Glyph masks made ahead from a recorded frame's texts (fallback runs and ligatures among them)
// are the masks a frame makes: the frame that then draws the texts makes no mask of its own and
// gives the pixels of a context that makes them as it draws; asked again, nothing is left to
// make, and a frame recorded at another scale makes none.
TEST(Text, GlyphMasksMadeAheadGiveTheFramesPixels) {
    struct Case {
        const char* name;
        float scale;
        Face face;
        const char* text;
        float size;
    };
    const Case cases[] = {
        {"at 2, with a fallback run and ligatures", 2, Face::Sans, "Damage tracking, ffi \u2605 He\u0301llo", 14},
        {"at 1.5", 1.5f, Face::Caption, "#0104  updated 2 h ago", 12},
        {"bold at 1", 1, Face::Sans_Bold, "Shadow nine-slice, bold", 13},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto ahead = rtest::make_context();
        auto fresh = rtest::make_context();
        const int64_t W = int64_t(600 * k.scale), H = int64_t(120 * k.scale);
        const auto texts = [&](renderer::Context* ctx, renderer::Frame* f) {
            prepared_append(f, rtest::glyphs(ctx, k.face, k.text, 10, 10, k.size, 0xff111827));
            prepared_append(f, rtest::glyphs(ctx, k.face, k.text, 10, 60, k.size + 1, 0xff1d4ed8));
        };
        for (renderer::Context* ctx : {ahead.get(), fresh.get()}) {
            ctx->thread_count = 4;
            set_scale(ctx, k.scale);
        }
        auto recorded = rtest::make_frame();
        record_begin(ahead.get(), recorded.get(), W, H);
        texts(ahead.get(), recorded.get());
        recorded->scale = k.scale + 1;
        EXPECT_EQ(glyphs_ahead(ahead.get(), *recorded), 0u) << "recorded at another scale";
        recorded->scale = k.scale;
        EXPECT_GT(glyphs_ahead(ahead.get(), *recorded), 10u);
        EXPECT_EQ(glyphs_ahead(ahead.get(), *recorded), 0u) << "made once";
        const size_t made = ahead->glyph_masks.size();

        std::vector<rtest::Surface_Ptr> pictures;
        for (renderer::Context* ctx : {ahead.get(), fresh.get()}) {
            auto s = rtest::make_surface(W, H);
            auto f = rtest::make_frame();
            begin(ctx, f.get(), s.get());
            prepared_append(f.get(), rtest::rect(0, 0, 600, 120, 0xfff8fafc));
            texts(ctx, f.get());
            ASSERT_TRUE(end(ctx, f.get()));
            EXPECT_GT(ctx->last_stats.glyph_runs_direct, 0u);
            pictures.push_back(std::move(s));
        }
        EXPECT_EQ(ahead->glyph_masks.size(), made) << "the frame found every mask made";
        EXPECT_EQ(fresh->glyph_masks.size(), made);
        const rtest::Pixel_Diff d = rtest::compare(*pictures[0], *pictures[1]);
        EXPECT_EQ(d.count, 0) << "first at " << d.x << ", " << d.y;
    }
}

// Glyph masks made ahead on their own thread, from characters by face and size, are the masks a
// frame makes: a frame drawn after the making (or while it still runs) gives the pixels of a
// context that makes every mask as it draws, and after the making it makes none of those it
// covers. A character a face lacks (drawn from the fallback) is left to the frame; the bound
// cuts the making short; a scale change stops it and leaves only masks of the new scale.
TEST(Text, GlyphMasksMadeOnTheirThreadGiveTheFramesPixels) {
    struct Case {
        const char* name;
        float scale;
        Face face;
        float size;
        const char* text;                 // what the frame draws (twice: at size and size + 1)
        std::u32string_view characters;   // what is made ahead, at both sizes
        bool wait;                        // the frame waits for the making to end
        bool covered;                     // the making covers every glyph of the text
    };
    const Case cases[] = {
        {"at 2, every glyph made ahead", 2, Face::Sans, 13, "Draft the retry plan: 0104",
         U"etaoinsrhldcumfpgwybvkxjqz 0123456789:D", true, true},
        {"bold at 1, a fallback character left to the frame", 1, Face::Sans_Bold, 15, "Board \u2605 review",
         U"Boardevi \u2605w", true, false},
        {"mono at 1.5, drawn while the making runs", 1.5f, Face::Mono, 12, "#0104 2026-12-18 README.md",
         U"0123456789#-. READMEm", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto ahead = rtest::make_context();
        auto fresh = rtest::make_context();
        const int64_t W = int64_t(600 * k.scale), H = int64_t(120 * k.scale);
        for (renderer::Context* ctx : {ahead.get(), fresh.get()}) {
            ctx->thread_count = 4;
            set_scale(ctx, k.scale);
        }
        const Glyphs_Of sets[] = {{k.face, k.size, k.characters}, {k.face, k.size + 1, k.characters}};
        ASSERT_TRUE(glyphs_ahead_start(ahead.get(), sets, int64_t(1) << 20));
        size_t made = 0;
        if (k.wait) {
            made = glyphs_ahead_finish(ahead.get(), false);
            EXPECT_GT(made, k.characters.size());
            EXPECT_EQ(ahead->glyph_masks.size(), made);
        }
        std::vector<rtest::Surface_Ptr> pictures;
        for (renderer::Context* ctx : {ahead.get(), fresh.get()}) {
            auto s = rtest::make_surface(W, H);
            auto f = rtest::make_frame();
            begin(ctx, f.get(), s.get());
            prepared_append(f.get(), rtest::rect(0, 0, 600, 120, 0xfff8fafc));
            prepared_append(f.get(), rtest::glyphs(ctx, k.face, k.text, 10, 10, k.size, 0xff111827));
            prepared_append(f.get(), rtest::glyphs(ctx, k.face, k.text, 10, 60, k.size + 1, 0xff1d4ed8));
            ASSERT_TRUE(end(ctx, f.get()));
            EXPECT_GT(ctx->last_stats.glyph_runs_direct, 0u);
            pictures.push_back(std::move(s));
        }
        glyphs_ahead_finish(ahead.get(), false);
        if (k.covered) {
            EXPECT_EQ(ahead->glyph_masks.size(), made) << "the frame found every mask made";
        } else if (k.wait) {
            EXPECT_GT(ahead->glyph_masks.size(), made) << "the fallback's masks are the frame's";
        }
        const rtest::Pixel_Diff d = rtest::compare(*pictures[0], *pictures[1]);
        EXPECT_EQ(d.count, 0) << "first at " << d.x << ", " << d.y;
    }

    // The bound: a making allowed the cost of a few masks keeps fewer than it was given.
    auto bounded = rtest::make_context();
    const Glyphs_Of text[] = {{Face::Sans, 13, U"etaoinsrhldcumfpgwybvkxjqz"}};
    ASSERT_TRUE(glyphs_ahead_start(bounded.get(), text, 8 << 10));
    const size_t kept = glyphs_ahead_finish(bounded.get(), false);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 26u);
    EXPECT_EQ(bounded->glyph_masks.size(), kept);

    // A scale change as the making starts stops it; what is kept after is the new scale's.
    for (int round = 0; round < 3; round++) {
        auto changed = rtest::make_context();
        ASSERT_TRUE(glyphs_ahead_start(changed.get(), text, int64_t(1) << 20));
        set_scale(changed.get(), 2);
        EXPECT_EQ(glyphs_ahead_finish(changed.get(), false), 0u) << "stopped and joined by the change";
        EXPECT_TRUE(changed->glyph_masks.empty());
    }
}

// The runs a threaded raster meets the first time are shaped by its threads at once, outside
// the caches' lock: many texts, none shaped before (with fallback runs among them), draw as one
// thread that shapes them one after another draws them.
TEST(Text, RunsShapedByTheThreadsAtOnceDrawAsShapedOneAfterAnother) {
    std::vector<rtest::Surface_Ptr> pictures;
    for (const uint32_t threads : {4u, 0u}) {
        auto ctx = rtest::make_context();
        ctx->thread_count = threads;
        set_scale(ctx.get(), 2);
        auto s = rtest::make_surface(1600, 1200);
        auto f = rtest::make_frame();
        begin(ctx.get(), f.get(), s.get());
        prepared_append(f.get(), rtest::rect(0, 0, 800, 600, 0xfff8fafc));
        std::vector<std::string> texts;  // read when the frame is drawn
        for (int i = 0; i < 160; i++)
            texts.push_back(base::format("%04d Task %d of the \u2605 build AVA %s", i, i * 7,
                                         i % 3 ? "fi ffl" : "He\u0301llo \u2192"));
        for (int i = 0; i < 160; i++)
            prepared_append(f.get(), rtest::glyphs(ctx.get(), i % 2 ? Face::Sans : Face::Mono, texts[size_t(i)],
                                                   10 + (i % 4) * 200, 8 + (i / 4) * 14, 11 + float(i % 5) * 0.5f,
                                                   0xff111827));
        ASSERT_TRUE(end(ctx.get(), f.get()));
        pictures.push_back(std::move(s));
    }
    const rtest::Pixel_Diff d = rtest::compare(*pictures[0], *pictures[1]);
    EXPECT_EQ(d.count, 0) << "first at " << d.x << ", " << d.y;
}

}  // namespace

namespace fallback_arrival {

const std::string& bold_fallback_data() {
    static const std::string data = [] {
        std::string out;
        base::read_entire_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", &out);
        return out;
    }();
    return data;
}

Fallback_Font dejavu_fallback() {
    const std::string& regular = rtest::fallback_font_data();
    const std::string& bold = bold_fallback_data();
    return {.data = {reinterpret_cast<const uint8_t*>(regular.data()), regular.size()},
            .bold = {reinterpret_cast<const uint8_t*>(bold.data()), bold.size()}};
}

// One frame of a star (which the built-in faces lack) in a regular and a bold line, then
// the widths each line measures.
std::vector<int64_t> draw(Context* ctx, Surface* s) {
    auto f = rtest::make_frame();
    begin(ctx, f.get(), s);
    prepared_append(f.get(), rtest::rect(0, 0, 300, 90, 0xffffffff));
    const char* text = "HH \u2605 HH";
    prepared_append(f.get(), rtest::glyphs(ctx, Face::Sans, text, 10, 10, 16, 0xff000000));
    prepared_append(f.get(), rtest::glyphs(ctx, Face::Title, text, 10, 40, 32, 0xff000000));
    EXPECT_TRUE(end(ctx, f.get()));
    return {text_size(ctx, Face::Sans, text, 16).width, text_size(ctx, Face::Title, text, 32).width,
            text_size(ctx, Face::Title, text, 20).width};
}

}  // namespace fallback_arrival

// A character the built-in faces lack is noted once as missing; a fallback added between
// frames draws it from the next frame on, as a context that had the fallback from the start
// draws it, pixel for pixel and width for width, the bold faces from the font's bold face.
TEST(Text, FallbackAddedBetweenFramesDrawsAsOneThatHadItFromTheStart) {
    using namespace fallback_arrival;
    if (bold_fallback_data().empty()) GTEST_SKIP() << "no DejaVu Sans Bold";
    Context later;
    ASSERT_TRUE(context_init(&later, rtest::builtin_config(false)));
    auto s = rtest::make_surface(300, 90);
    const std::vector<int64_t> before = draw(&later, s.get());
    EXPECT_EQ(missing_take(&later), std::vector<char32_t>{U'\u2605'});
    draw(&later, s.get());
    EXPECT_TRUE(missing_take(&later).empty());  // once, not at every frame
    const auto boxes = rtest::make_surface(300, 90);
    std::copy(s->pixels, s->pixels + s->w * s->h, boxes->pixels);

    const Fallback_Font font = dejavu_fallback();
    EXPECT_EQ(fallbacks_add(&later, std::span(&font, 1)), 1u);
    EXPECT_EQ(later.fonts_generation, 1u);
    const std::vector<int64_t> after = draw(&later, s.get());
    EXPECT_TRUE(missing_take(&later).empty());

    Renderer_Config config = rtest::builtin_config(false);
    config.fallbacks.push_back(font);
    Context from_start;
    ASSERT_TRUE(context_init(&from_start, config));
    auto t = rtest::make_surface(300, 90);
    EXPECT_EQ(after, draw(&from_start, t.get()));
    EXPECT_NE(after, before);
    EXPECT_EQ(rtest::compare(*s, *t).count, 0) << "the frame after the fallback came";
    EXPECT_GT(rtest::compare(*s, *boxes).count, 0) << "the star is drawn anew";
    // The bold faces lean on the bold file, the regular ones on the regular.
    EXPECT_NE(later.fallbacks[int(Face::Title)][0].hb_face, later.fallbacks[int(Face::Sans)][0].hb_face);
    EXPECT_EQ(later.fallbacks[int(Face::Title)][0].hb_face, later.fallbacks[int(Face::Sans_Bold)][0].hb_face);
    context_destroy(&later);
    context_destroy(&from_start);
}
