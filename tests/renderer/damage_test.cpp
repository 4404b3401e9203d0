// tests/renderer/damage_test.cpp: the frame end's decisions - the quick exit, full-raster
// reasons, the kept leading commands of full rasters, dirty tiles and regions, the
// thresholds, scroll moves and the failure paths.
// The pixels of partial rasters are checked by the oracle (oracle_test.cpp).
#include <gtest/gtest.h>

#include "renderer/raster.h"
#include "renderer/renderer_internal.h"
#include "support.h"

namespace {

using namespace renderer;

constexpr uint32_t white = 0xffffffff;

// A 1280 x 760 frame at scale 1 (20 x 12 = 240 tiles): an opaque background and one small
// rectangle in the middle of every tile, whose colours the tests change.
struct Grid_Scene {
    uint32_t colors[12][20];
    Grid_Scene() {
        for (auto& row : colors)
            for (uint32_t& c : row) c = 0xff808080;
    }
};

void paint_grid(Frame* f, const Grid_Scene& g, const Command* first = nullptr) {
    prepared_append(f, first ? *first : rtest::rect(0, 0, f->clip_w, f->clip_h, white));
    for (int r = 0; r < 12; r++)
        for (int c = 0; c < 20; c++) prepared_append(f, rtest::rect(c * 64 + 20, r * 64 + 20, 10, 10, g.colors[r][c]));
}

struct Renderer_Fixture : ::testing::Test {
    rtest::Context_Ptr ctx = rtest::make_context(false);
    rtest::Surface_Ptr surface = rtest::make_surface(1280, 760);
    rtest::Frame_Ptr frame = rtest::make_frame();

    const Stats& draw(const Grid_Scene& g, const Command* first = nullptr) {
        begin(ctx.get(), frame.get(), surface.get());
        paint_grid(frame.get(), g, first);
        EXPECT_TRUE(end(ctx.get(), frame.get()));
        return ctx->last_stats;
    }
};

TEST_F(Renderer_Fixture, FirstFrameThenUnchangedThenResized) {
    Grid_Scene g;
    const Stats first = draw(g);
    EXPECT_EQ(first.result, Renderer_Result::Success);
    EXPECT_EQ(first.full_raster_reason, Full_Raster_Reason::First_Frame);
    EXPECT_EQ(first.full_raster_frames, 1u);
    EXPECT_EQ(first.composed_pixels, 1280u * 760u);
    EXPECT_EQ(first.tile_count, 240u);
    EXPECT_EQ(first.program_commands, 241u);

    const Stats same = draw(g);
    EXPECT_EQ(same.result, Renderer_Result::No_Changes);
    EXPECT_EQ(ctx->last_result, Renderer_Result::No_Changes);
    EXPECT_EQ(same.skipped_frames, 1u);
    EXPECT_EQ(same.program_commands, 0u);
    EXPECT_EQ(same.full_raster_frames + same.partial_raster_frames + same.dirty_tiles + same.tile_count +
                  same.composed_pixels + same.damage_ns,
              0u);

    surface = rtest::make_surface(1000, 700);
    const Stats resized = draw(g);
    EXPECT_EQ(resized.full_raster_reason, Full_Raster_Reason::Invalid_Cache);
    EXPECT_EQ(resized.full_raster_frames, 1u);
}

TEST_F(Renderer_Fixture, OneSmallChangeIsOnePartialRegion) {
    Grid_Scene g;
    draw(g);
    g.colors[6][10] = 0xffff0000;
    const Stats st = draw(g);
    EXPECT_EQ(st.result, Renderer_Result::Success);
    EXPECT_EQ(st.full_raster_reason, Full_Raster_Reason::None);
    EXPECT_EQ(st.partial_raster_frames, 1u);
    EXPECT_GE(st.dirty_tiles, 1u);
    EXPECT_LE(st.dirty_tiles, 4u);
    EXPECT_EQ(st.regions, 1u);
    EXPECT_LE(st.composed_pixels, 128u * 128u);
    EXPECT_EQ(st.changed_commands, 1u);
    EXPECT_EQ(st.changed_kind, Command_Kind::Solid_Rect);
    EXPECT_EQ(rtest::pixel(*surface, 10 * 64 + 25, 6 * 64 + 25), 0xffff0000u);
}

struct Base_Case {
    const char* name;
    Command first;
    float scale;
    int64_t width;
};

Command with(Command c, auto&& change) {
    change(c);
    return c;
}

// A full raster whose leading commands are those of the frame before keeps its pixels after
// them; the next full raster beginning with the same commands starts from those pixels and
// draws only the rest, with the pixels of drawing everything. Spread over threads, each band
// keeps and puts back its own rows.
TEST_F(Renderer_Fixture, FullRasterStartsFromKeptLeadingCommands) {
    for (const uint32_t threads : {0u, 4u}) {
        SCOPED_TRACE(threads);
        ctx = rtest::make_context(false);
        ctx->thread_count = threads;
        surface = rtest::make_surface(1280, 760);
        Grid_Scene g;
        Command veil = rtest::rect(0, 0, 1280, 760, 0x30203050);
        auto draw_veiled = [&](Context* c, Surface* s, Frame* f, float alpha) {
            begin(c, f, s);
            paint_grid(f, g);
            f->alpha = alpha;
            prepared_append(f, veil);
            f->alpha = 1;
            EXPECT_TRUE(end(c, f));
            return c->last_stats;
        };
        // Each band draws the commands that touch it.
        const uint64_t bands = threads > 1 ? raster_areas({{0, 0, 1280, 760}}, raster_band(760, threads)).size() : 1;
        const uint64_t all = draw_veiled(ctx.get(), surface.get(), frame.get(), 0.5f).program_commands;
        EXPECT_TRUE(ctx->prefix.hashes.empty());  // no frame before to compare with
        Stats st = draw_veiled(ctx.get(), surface.get(), frame.get(), 0.6f);
        EXPECT_EQ(st.full_raster_frames, 1u);
        EXPECT_EQ(ctx->prefix.hashes.size(), 241u);
        st = draw_veiled(ctx.get(), surface.get(), frame.get(), 0.7f);
        EXPECT_EQ(st.full_raster_frames, 1u);
        EXPECT_EQ(st.program_commands, bands);  // only the veil
        auto fresh_ctx = rtest::make_context(false);
        auto fresh = rtest::make_surface(1280, 760);
        auto fresh_frame = rtest::make_frame();
        draw_veiled(fresh_ctx.get(), fresh.get(), fresh_frame.get(), 0.7f);
        EXPECT_EQ(rtest::compare(*surface, *fresh).count, 0);

        // A changed leading command, or another size, is drawn again in full.
        g.colors[0][0] = 0xff102030;
        st = draw_veiled(ctx.get(), surface.get(), frame.get(), 0.8f);
        EXPECT_EQ(st.program_commands, all);
        surface = rtest::make_surface(1280, 700);
        st = draw_veiled(ctx.get(), surface.get(), frame.get(), 0.8f);
        EXPECT_GE(st.program_commands, 242u);
    }
}

TEST(Damage, FirstCommandsThatAreNoOpaqueBase) {
    const Command bg = rtest::rect(0, 0, 1280, 760, white);
    const Base_Case cases[] = {
        {"alpha below 1", with(bg, [](Command& c) { c.alpha = 0.99f; }), 1, 1280},
        {"translucent colour", with(bg, [](Command& c) { c.primary_color = 0xf0ffffff; }), 1, 1280},
        {"rotated", with(bg, [](Command& c) { c.rotation = 0.01f; }), 1, 1280},
        {"glyph run", with(bg, [](Command& c) { c.kind = Command_Kind::Glyph_Run; }), 1, 1280},
        {"rounded", with(bg, [](Command& c) { c.kind = Command_Kind::Rounded_Rect; c.radius = 4; }), 1, 1280},
        {"too small", with(bg, [](Command& c) { c.width = 1279; }), 1, 1280},
        {"translucent copy", with(bg, [](Command& c) { c.comp_op = Comp_Op::Src_Copy; c.alpha = 0.5f; }), 1, 1280},
        {"plus", with(bg, [](Command& c) { c.comp_op = Comp_Op::Plus; }), 1, 1280},
        // 1001 device pixels at 1.5 are 667.33 logical: a 667-wide gradient leaves the last
        // device column partly covered.
        {"partly covered column",
         with(bg, [](Command& c) { c.kind = Command_Kind::Linear_Gradient; c.width = 667; c.secondary_color = white; }),
         1.5f, 1001},
    };
    for (const Base_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.scale = c.scale;
        f.width = c.width;
        f.height = 760;
        f.clip_w = int64_t(std::round(float(c.width) / c.scale));
        f.clip_h = int64_t(std::round(760 / c.scale));
        Command first = c.first;
        first.has_clip = true;
        first.clip_width = f.clip_w;
        first.clip_height = f.clip_h;
        EXPECT_FALSE(opaque_base(f, first));
    }
    // The bases that are.
    Frame f;
    f.scale = 1.5f;
    f.width = 1001;
    f.height = 760;
    f.clip_w = 667;
    f.clip_h = 507;
    Command solid = rtest::rect(0, 0, 667, 507, white);  // snapped, it covers column 1000
    EXPECT_TRUE(opaque_base(f, solid));
    Command copy = with(solid, [](Command& c) { c.comp_op = Comp_Op::Src_Copy; c.primary_color = 0x20ffffff; });
    EXPECT_TRUE(opaque_base(f, copy));
    Command wide_gradient = with(solid, [](Command& c) {
        c.kind = Command_Kind::Linear_Gradient;
        c.width = 668;
        c.secondary_color = 0xff000000;
    });
    EXPECT_TRUE(opaque_base(f, wide_gradient));
}

TEST_F(Renderer_Fixture, NoOpaqueBaseRastersWholeOverCleanPixels) {
    Grid_Scene g;
    draw(g);
    Command translucent = rtest::rect(0, 0, 1280, 760, 0x80ff0000);
    const Stats st = draw(g, &translucent);
    EXPECT_EQ(st.full_raster_reason, Full_Raster_Reason::No_Opaque_Base);
    EXPECT_EQ(st.full_raster_frames, 1u);
    // The old white does not show through the translucent red.
    EXPECT_EQ(rtest::pixel(*surface, 5, 5), 0x80800000u);
}

TEST_F(Renderer_Fixture, EmptyBoundsChangeIsNoChangeWithTheNewHash) {
    Grid_Scene g;
    begin(ctx.get(), frame.get(), surface.get());
    paint_grid(frame.get(), g);
    prepared_append(frame.get(), rtest::rect(100, 100, 0, 10, 0xff000000));
    ASSERT_TRUE(end(ctx.get(), frame.get()));

    begin(ctx.get(), frame.get(), surface.get());
    paint_grid(frame.get(), g);
    prepared_append(frame.get(), rtest::rect(100, 100, 0, 10, 0xff00ff00));  // zero width
    ASSERT_TRUE(end(ctx.get(), frame.get()));
    EXPECT_EQ(ctx->last_result, Renderer_Result::No_Changes);
    EXPECT_EQ(ctx->last_stats.dirty_tiles, 0u);
    EXPECT_EQ(ctx->last_stats.changed_commands, 1u);
    const uint64_t hash = ctx->target_hash;
    EXPECT_NE(hash, 0u);

    // The same frame again takes the quick exit.
    begin(ctx.get(), frame.get(), surface.get());
    paint_grid(frame.get(), g);
    prepared_append(frame.get(), rtest::rect(100, 100, 0, 10, 0xff00ff00));
    ASSERT_TRUE(end(ctx.get(), frame.get()));
    EXPECT_EQ(ctx->last_stats.skipped_frames, 1u);
    EXPECT_EQ(ctx->last_stats.tile_count, 0u);  // not planned
}

TEST_F(Renderer_Fixture, PathWithoutPointsMarksEveryTile) {
    Grid_Scene g;
    draw(g);
    begin(ctx.get(), frame.get(), surface.get());
    paint_grid(frame.get(), g);
    Command path;
    path.kind = Command_Kind::Path_Stroke;
    path.points_offset = 5;  // outside the (empty) point list
    path.points_count = 3;
    path.line_width = 1;
    path.primary_color = 0xff000000;
    prepared_append(frame.get(), path);
    ASSERT_TRUE(end(ctx.get(), frame.get()));
    EXPECT_EQ(ctx->last_stats.dirty_tiles, 240u);
    EXPECT_EQ(ctx->last_stats.full_raster_reason, Full_Raster_Reason::Too_Many_Tiles);
}

// Region building straight from a dirty list.
TEST(Damage, RegionsFromDirtyTiles) {
    Damage d;
    bool had = false;
    ASSERT_TRUE(damage_ensure(&d, 1280, 760, 1, &had));
    auto regions_of = [&](std::initializer_list<int64_t> tiles) {
        d.dirty_count = 0;
        for (int64_t t : tiles) d.dirty[size_t(d.dirty_count++)] = t;
        damage_build_regions(&d);
        return d.regions;
    };
    // Rows 3 and 5, columns 4..6, nothing in row 4: one region over rows 3 to 5.
    auto r = regions_of({3 * 20 + 4, 3 * 20 + 5, 3 * 20 + 6, 5 * 20 + 4, 5 * 20 + 5, 5 * 20 + 6});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].left, 256);
    EXPECT_EQ(r[0].right, 448);
    EXPECT_EQ(r[0].top, 192);
    EXPECT_EQ(r[0].bottom, 384);

    // Different runs: one region each, each ending below its own last row.
    r = regions_of({2 * 20 + 1, 7 * 20 + 9, 7 * 20 + 10});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].top, 128);
    EXPECT_EQ(r[0].bottom, 192);
    EXPECT_EQ(r[1].left, 576);
    EXPECT_EQ(r[1].right, 704);

    // The last row and column stop at the surface's edge.
    r = regions_of({11 * 20 + 19});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].right, 1280);
    EXPECT_EQ(r[0].bottom, 760);
}

TEST_F(Renderer_Fixture, RegionAndTileThresholds) {
    Grid_Scene g;
    draw(g);
    uint32_t tone = 0xff000000;
    auto change = [&](auto&& dirty) {
        tone += 0x010101;
        for (int r = 0; r < 12; r++)
            for (int c = 0; c < 20; c++)
                if (dirty(r, c)) g.colors[r][c] = tone;
        return draw(g);
    };
    // A checkerboard: 120 separate tiles.
    Stats st = change([](int r, int c) { return (r + c) % 2 == 0; });
    EXPECT_EQ(st.full_raster_reason, Full_Raster_Reason::Too_Many_Regions);
    EXPECT_EQ(st.regions, 0u);
    // 8 rows with alternating runs: 8 regions, 156 tiles, still partial.
    st = change([](int r, int c) { return r < 8 && c >= (r % 2); });
    EXPECT_EQ(st.full_raster_reason, Full_Raster_Reason::None);
    EXPECT_EQ(st.regions, 8u);
    EXPECT_EQ(st.dirty_tiles, 156u);
    // 9 such rows: 176 tiles (over 70 %) in 9 regions.
    st = change([](int r, int c) { return r < 9 && c >= (r % 2); });
    EXPECT_EQ(st.dirty_tiles, 176u);
    EXPECT_EQ(st.full_raster_reason, Full_Raster_Reason::Too_Many_Tiles);
    // 90 % of the tiles.
    st = change([](int r, int) { return r < 11; });
    EXPECT_EQ(st.full_raster_reason, Full_Raster_Reason::Too_Many_Tiles);
}

TEST(Damage, HashSets) {
    Hash_Set set;
    scroll_set_ensure(&set, 0);
    EXPECT_EQ(set.slots.size(), 64u);
    scroll_set_ensure(&set, 16);  // 4 x 16 = 64 is not below 64 slots
    EXPECT_EQ(set.slots.size(), 128u);
    scroll_set_ensure(&set, 1);  // never shrinks
    EXPECT_EQ(set.slots.size(), 128u);
    scroll_set_insert(&set, 5);
    scroll_set_insert(&set, 5 + 128);           // same home slot
    scroll_set_insert(&set, uint64_t(1) << 63);  // the top bit is the marker
    EXPECT_TRUE(scroll_set_contains(set, 5));
    EXPECT_TRUE(scroll_set_contains(set, 5 + 128));
    EXPECT_TRUE(scroll_set_contains(set, uint64_t(1) << 63));
    EXPECT_TRUE(scroll_set_contains(set, 0));  // 0 and 1 << 63 store alike
    EXPECT_FALSE(scroll_set_contains(set, 6));
    // A full set drops insertions and still answers.
    Hash_Set small;
    scroll_set_ensure(&small, 0);
    for (uint64_t i = 0; i < 70; i++) scroll_set_insert(&small, i * 977);
    EXPECT_TRUE(scroll_set_contains(small, 63 * 977));
    EXPECT_FALSE(scroll_set_contains(small, 69 * 977));
}

// Every field a command's pixels depend on changes both its hashes (the clip only the full
// one); a copy hashes alike; a translated hash is the hash of the command moved.
TEST(Damage, CommandHashes) {
    static const Point points[] = {{1, 2}, {3, 4}, {5.5f, 6}};
    const std::span<const Point> path(points);
    Command base = rtest::rounded(10, 20, 30, 40, 5, 0x80112233);
    base.text = "glyphs";
    base.has_clip = true;
    base.clip_width = base.clip_height = 100;
    auto hashes = [](const Command& c, std::span<const Point> p = {}) {
        uint64_t full = 0, content = 0;
        command_hash_both(c, p, &full, &content);
        EXPECT_EQ(full, command_hash(c, p, 0, 0, false));
        EXPECT_EQ(content, command_hash(c, p, 0, 0, true));
        return std::pair{full, content};
    };
    const auto [full, content] = hashes(base);
    EXPECT_NE(full, content);
    EXPECT_EQ(hashes(Command(base)), hashes(base));

    using Edit = void (*)(Command&);
    const std::pair<const char*, Edit> edits[] = {
        {"kind", [](Command& c) { c.kind = Command_Kind::Rounded_Outline; }},
        {"operator", [](Command& c) { c.comp_op = Comp_Op::Src_Copy; }},
        {"closed", [](Command& c) { c.closed = true; }},
        {"x", [](Command& c) { c.x += 1; }},
        {"y, far", [](Command& c) { c.y += int64_t(1) << 40; }},
        {"x2", [](Command& c) { c.x2 = -1; }},
        {"y2", [](Command& c) { c.y2 = 3; }},
        {"width", [](Command& c) { c.width += 1; }},
        {"height", [](Command& c) { c.height -= 1; }},
        {"radius", [](Command& c) { c.radius = 6; }},
        {"line start", [](Command& c) { c.line_start.y = 0.5f; }},
        {"line end", [](Command& c) { c.line_end.x = 0.5f; }},
        {"line width", [](Command& c) { c.line_width = 1; }},
        {"alpha", [](Command& c) { c.alpha = 0.999f; }},
        {"offset", [](Command& c) { c.offset_y = 0.25f; }},
        {"rotation", [](Command& c) { c.rotation = 1e-6f; }},
        {"pivot", [](Command& c) { c.pivot.y = 2; }},
        {"colour's top bit", [](Command& c) { c.primary_color ^= 0x80000000u; }},
        {"second colour", [](Command& c) { c.secondary_color = 1; }},
        {"font", [](Command& c) { c.font_asset_id = 2; }},
        {"font size", [](Command& c) { c.font_size = 12; }},
        {"text's last byte", [](Command& c) { c.text = "glyphz"; }},
        {"text's length", [](Command& c) { c.text = std::string_view("glyphs\0", 7); }},
        {"long text", [](Command& c) { c.text = "glyphs glyphs glyphs glyphs!"; }},
        {"image pixels", [](Command& c) { c.image_pixels = &c; }},
        {"image size", [](Command& c) { c.image_width = 4; }},
        {"image pitch", [](Command& c) { c.image_pitch = 16; }},
        {"image generation", [](Command& c) { c.image_generation = 7; }},
        {"image smoothing", [](Command& c) { c.image_smooth = true; }},
    };
    for (const auto& [name, edit] : edits) {
        Command c = base;
        edit(c);
        const auto [f, k] = hashes(c);
        EXPECT_NE(f, full) << name;
        EXPECT_NE(k, content) << name;
    }
    const std::pair<const char*, Edit> clip_edits[] = {
        {"clip on", [](Command& c) { c.has_clip = false; }},
        {"clip x", [](Command& c) { c.clip_x = 1; }},
        {"clip height", [](Command& c) { c.clip_height = 99; }},
    };
    for (const auto& [name, edit] : clip_edits) {
        Command c = base;
        edit(c);
        const auto [f, k] = hashes(c);
        EXPECT_NE(f, full) << name;
        EXPECT_EQ(k, content) << name;
    }
    // Path points are part of the hash, each bit of them.
    Command p = base;
    p.kind = Command_Kind::Path_Fill;
    const Point moved[] = {{1, 2}, {3, 4}, {5.5f, 6.5f}};
    EXPECT_NE(hashes(p, path), hashes(p, std::span<const Point>(moved)));
    EXPECT_NE(hashes(p, path), hashes(p, path.first(2)));

    // Translated: what each kind moves, against the command moved by hand.
    struct Moved {
        const char* name;
        Command c;
        std::span<const Point> points;
    };
    Command line = base;
    line.kind = Command_Kind::Line;
    line.line_start = {1, 2};
    line.line_end = {30, 2};
    Command gradient = base;
    gradient.kind = Command_Kind::Linear_Gradient;
    gradient.x2 = 40;
    gradient.y2 = 60;
    for (const Moved& m : {Moved{"rounded", base, {}}, Moved{"line", line, {}}, Moved{"gradient", gradient, {}},
                           Moved{"path", p, path}}) {
        const int64_t dx = 3, dy = -7;
        Command by_hand = m.c;
        std::vector<Point> pts(m.points.begin(), m.points.end());
        if (m.c.kind == Command_Kind::Path_Fill) {
            for (Point& q : pts) q = {q.x - float(dx), q.y - float(dy)};
        } else {
            by_hand.x -= dx;
            by_hand.y -= dy;
        }
        if (m.c.kind == Command_Kind::Linear_Gradient) by_hand.x2 -= dx, by_hand.y2 -= dy;
        if (m.c.kind == Command_Kind::Line) {
            by_hand.line_start = {m.c.line_start.x - float(dx), m.c.line_start.y - float(dy)};
            by_hand.line_end = {m.c.line_end.x - float(dx), m.c.line_end.y - float(dy)};
        }
        EXPECT_EQ(command_hash(m.c, m.points, dx, dy, true), command_hash(by_hand, pts, 0, 0, true)) << m.name;
        EXPECT_NE(command_hash(m.c, m.points, dx, dy, true), command_hash(m.c, m.points, 0, 0, true)) << m.name;
    }
}

// A list of rows inside a viewport, scrolled by `scroll` logical pixels.
void paint_list(Frame* f, int64_t scroll, bool thumb) {
    prepared_append(f, rtest::rect(0, 0, f->clip_w, f->clip_h, white));
    f->clip_x = 0;
    f->clip_y = 100;
    f->clip_w = 400;
    f->clip_h = 400;
    for (int i = 0; i < 40; i++) {
        const int64_t y = 100 + i * 40 - scroll;
        prepared_append(f, rtest::rect(10, y + 5, 300, 30, 0xff000000u | uint32_t(i * 0x050301)));
    }
    if (thumb) prepared_append(f, rtest::rounded(390, 120, 6, 60, 3, 0xff606060));
}

struct Scroll_Case {
    const char* name;
    float scale;
    int64_t scroll_logical;  // content moves up by this much
    int64_t dx, dy;          // the declaration, device pixels
    Damage_Region region;    // device pixels, 0 = the viewport
    bool accepted;
};

TEST(Damage, ScrollMoveAcceptance) {
    const Scroll_Case cases[] = {
        {"3 device pixels at 1.5", 1.5f, 2, 0, -3, {}, true},
        {"2 device pixels at 1.5 are not whole logical pixels", 1.5f, 2, 0, -2, {}, false},
        {"both axes", 1, 4, -1, -4, {}, false},
        {"region outside the surface", 1, 4, 0, -4, {0, 150, 2000, 500}, false},
        {"empty destination", 1, 4, 0, -400, {}, false},
        {"at scale 1", 1, 4, 0, -4, {}, true},
    };
    for (const Scroll_Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctx = rtest::make_context(false);
        set_scale(ctx.get(), c.scale);
        auto s = rtest::make_surface(int64_t(1000 * c.scale), int64_t(700 * c.scale));
        auto f = rtest::make_frame();
        begin(ctx.get(), f.get(), s.get());
        paint_list(f.get(), 0, false);
        ASSERT_TRUE(end(ctx.get(), f.get()));

        begin(ctx.get(), f.get(), s.get());
        paint_list(f.get(), c.scroll_logical, false);
        f->scroll.active = true;
        f->scroll.region = c.region.right ? c.region
                                          : Damage_Region{0, int64_t(100 * c.scale), int64_t(400 * c.scale),
                                                          int64_t(500 * c.scale)};
        f->scroll.dx = c.dx;
        f->scroll.dy = c.dy;
        ASSERT_TRUE(end(ctx.get(), f.get()));
        EXPECT_EQ(f->scroll.active, c.accepted);
        EXPECT_EQ(ctx->last_result, Renderer_Result::Success);
    }
}

TEST(Damage, ScrollMoveRedrawsOnlyWhatDidNotMove) {
    auto ctx = rtest::make_context(false);
    auto s = rtest::make_surface(1000, 700);
    auto f = rtest::make_frame();
    auto frame_at = [&](int64_t scroll, bool thumb, bool dirty_rect) {
        begin(ctx.get(), f.get(), s.get());
        paint_list(f.get(), scroll, thumb);
        f->scroll = {};
        f->scroll.active = true;
        f->scroll.region = {0, 100, 400, 500};
        f->scroll.dy = -16;
        if (dirty_rect) {
            f->scroll.dirty[0] = {384, 100, 400, 500};
            f->scroll.dirty_count = 1;
        }
        EXPECT_TRUE(end(ctx.get(), f.get()));
        return ctx->last_stats;
    };
    begin(ctx.get(), f.get(), s.get());
    paint_list(f.get(), 0, false);
    ASSERT_TRUE(end(ctx.get(), f.get()));

    // Pure content move: only the uncovered strip and the region's ragged edges are drawn,
    // not the 7 x 7 tiles the viewport spans.
    Stats st = frame_at(16, false, false);
    ASSERT_TRUE(f->scroll.active);
    EXPECT_EQ(st.partial_raster_frames, 1u);
    EXPECT_LE(st.dirty_tiles, 14u);
    const uint64_t pure = st.dirty_tiles;

    // The thumb stays where it is while the rows move: its tiles are redrawn as well.
    frame_at(32, true, false);
    st = frame_at(48, true, false);
    const uint64_t with_thumb = st.dirty_tiles;
    EXPECT_GT(with_thumb, pure);
    // A declared dirty rectangle over the bar adds its column even where nothing changed.
    st = frame_at(64, true, true);
    EXPECT_GT(st.dirty_tiles, with_thumb);
}

TEST(Damage, ScrollMoveAloneIsPresented) {
    // Only the moved pixels change: no tile needs drawing, yet the frame is new.
    auto ctx = rtest::make_context(false);
    auto s = rtest::make_surface(256, 256);
    auto f = rtest::make_frame();
    auto list = [&](int64_t scroll) {
        begin(ctx.get(), f.get(), s.get());
        prepared_append(f.get(), rtest::rect(0, 0, 256, 256, white));
        f->clip_h = 192;
        for (int i = 0; i < 8; i++)  // content taller than the region, moving inside it
            prepared_append(f.get(), rtest::rect(0, i * 16 - scroll, 256, 8, 0xff000000));
    };
    list(0);
    ASSERT_TRUE(end(ctx.get(), f.get()));
    list(16);
    f->scroll.active = true;
    f->scroll.region = {0, 0, 256, 128};
    f->scroll.dy = -16;
    ASSERT_TRUE(end(ctx.get(), f.get()));
    EXPECT_TRUE(f->scroll.active);
    EXPECT_EQ(ctx->last_result, Renderer_Result::Success);
}

// A shadow and a glyph run paint even when their rectangle has no width, so their damage
// bounds must cover what they painted: once they are gone, the incremental surface equals a
// full raster of the frame without them.
TEST(Damage, CommandsWithoutWidthDamageWhatTheyPaint) {
    struct Case {
        const char* name;
        Command (*make)(Context*);
    };
    const Case cases[] = {
        {"shadow of a zero-width caster",
         [](Context*) {
             Command c = rtest::rounded(100, 100, 0, 20, 0, 0xff000000);
             c.kind = Command_Kind::Shadow;
             c.line_width = 10;
             return c;
         }},
        {"glyph run without width",  // its bounds still reach one em beyond the pen
         [](Context* ctx) {
             Command c = rtest::glyphs(ctx, Face::Title, "H", 95, 95, 32, 0xff000000);
             c.width = 0;
             return c;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto inc = rtest::make_context(false);
        auto ref = rtest::make_context(false);
        auto s = rtest::make_surface(200, 200);
        auto fresh = rtest::make_surface(200, 200);
        auto f = rtest::make_frame();
        auto paint = [&](Context* ctx, Surface* target, bool with) {
            begin(ctx, f.get(), target);
            prepared_append(f.get(), rtest::rect(0, 0, 200, 200, white));
            prepared_append(f.get(), rtest::rect(5, 5, 10, 10, 0xff000000));
            if (with) prepared_append(f.get(), k.make(ctx));
            ASSERT_TRUE(end(ctx, f.get()));
        };
        paint(inc.get(), s.get(), true);
        const Damage_Region b = inc->damage.command_bounds[2];
        EXPECT_TRUE(b.left < b.right && b.top < b.bottom);
        paint(inc.get(), s.get(), false);
        EXPECT_EQ(inc->last_result, Renderer_Result::Success);
        paint(ref.get(), fresh.get(), false);
        EXPECT_EQ(rtest::compare(*s, *fresh).count, 0);
    }
}

TEST(Damage, GlyphRunBoundsReachTheTallestGlyphs) {
    auto ctx = rtest::make_context();
    Frame f;
    f.scale = 2;
    f.width = 2000;
    f.height = 2000;
    Command run = rtest::glyphs(ctx.get(), Face::Sans, "\u00c5ngstr\u00f6m \u2605", 100, 100, 16, 0xff000000);
    Font_Choice fc = font_for(ctx.get(), Face::Sans, 16);
    int64_t up = fc.font->reach_up;
    for (const Font& fb : fc.fallbacks) up = std::max(up, fb.reach_up);
    EXPECT_GT(up, 16);  // taller than the em box the plain rule would use
    const Damage_Region b = command_device_bounds(ctx.get(), f, run, {});
    EXPECT_LE(b.top, (run.y - up) * 2);
}

TEST(Damage, MissingTargetsAndFailedRasters) {
    auto ctx = rtest::make_context(false);
    auto f = rtest::make_frame();
    EXPECT_FALSE(end(nullptr, f.get()));
    EXPECT_FALSE(end(ctx.get(), nullptr));
    begin(ctx.get(), f.get(), nullptr);
    ctx->last_stats.program_commands = 77;
    EXPECT_FALSE(end(ctx.get(), f.get()));
    EXPECT_EQ(ctx->last_stats.program_commands, 77u);  // untouched

    // A surface whose pixels could not be allocated.
    Surface broken{nullptr, 64, 64, 256, 999, nullptr};
    begin(ctx.get(), f.get(), &broken);
    prepared_append(f.get(), rtest::rect(0, 0, 64, 64, white));
    EXPECT_FALSE(end(ctx.get(), f.get()));
    EXPECT_EQ(ctx->last_result, Renderer_Result::Invalid_Replay);
    EXPECT_FALSE(ctx->damage.valid);
    EXPECT_EQ(ctx->target_hash, 0u);

    // A size that cannot be tiled (the grid is capped at 65536 tiles).
    Damage d;
    bool had = false;
    EXPECT_FALSE(damage_ensure(&d, 0, 10, 1, &had));
    EXPECT_FALSE(damage_ensure(&d, 64 * 512, 64 * 129, 1, &had));
    EXPECT_TRUE(damage_ensure(&d, 64 * 512, 64 * 128, 1, &had));
    EXPECT_FALSE(had);
    EXPECT_TRUE(damage_ensure(&d, 64 * 512, 64 * 128, 1, &had));
    EXPECT_TRUE(had);
}

}  // namespace
