// tests/renderer/oracle_test.cpp: the partial raster must give exactly the pixels of a full
// raster. Generated frame sequences (commands added, removed, moved, recoloured, tilted,
// faded and scrolled, with fixed overlays over a scrolling list) are drawn incrementally on
// one surface and, for reference, whole on a fresh surface by a second context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "renderer/raster.h"
#include "renderer/renderer_internal.h"
#include "support.h"

namespace {

using namespace renderer;

constexpr int64_t canvas_w = 600, canvas_h = 400;

// The scrolling list's viewport (even logical coordinates: whole device pixels at 1.5).
constexpr int64_t view_l = 20, view_t = 40, view_r = 260, view_b = 380;
constexpr int64_t row_h = 30;

struct Card {
    int64_t x, y, w, h;
    uint32_t color;
    int text;
    bool tilted;
    float alpha;
    bool shadow;
};

struct Scene {
    std::vector<Card> cards;
    int64_t scroll = 0;       // logical pixels the list is scrolled by
    int64_t rows = 40;
    int hover_row = -1;
    uint32_t accent = 0xff3b82f6;
    bool header = true;       // a fixed header drawn over the top of the list
    float slide = 0;          // the cards' offset, as a view slides in: any fraction of a pixel
};

const char* const texts[] = {"Design review", "Ship it", "Kanban board", "Tiles & damage",
                             "\u2605 starred", "Plan: phase 2", "Fix the flaky test", "Ωmega"};

uint32_t random_color(std::mt19937& rng) {
    return 0xff000000u | (uint32_t(rng()) & 0xffffff);
}

void set_clip(Frame* f, int64_t l, int64_t t, int64_t r, int64_t b) {
    f->clip_x = l;
    f->clip_y = t;
    f->clip_w = r - l;
    f->clip_h = b - t;
}

const std::vector<uint32_t>& icon_pixels() {
    static const std::vector<uint32_t> px = [] {
        std::vector<uint32_t> out(64);
        for (int i = 0; i < 64; i++) out[size_t(i)] = (i / 8 + i % 8) % 2 ? 0xff2563ebu : 0x80000000u;
        return out;
    }();
    return px;
}

// Records the scene the way the toolkit paints: an opaque base, commands clipped to what
// they draw, the list clipped to its viewport, overlays painted last.
// A card's drop shadow as the views draw one: blurred 12, offset 4 down, two tones.
Command card_shadow(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius) {
    Command sh = rtest::rounded(x, y, w, h, radius, 0x38101828);
    sh.kind = Command_Kind::Shadow;
    sh.line_width = 12;
    sh.y2 = 4;
    sh.font_size = 3;
    sh.x2 = 1;
    sh.secondary_color = 0x20101828;
    sh.closed = true;
    return sh;
}

void paint(Context* ctx, Frame* f, const Scene& s) {
    set_clip(f, 0, 0, canvas_w, canvas_h);
    Command bg = rtest::rect(0, 0, canvas_w, canvas_h, 0xfff5f6f8);
    prepared_append(f, bg);
    // A glow over the top that never moves: kept as an image after its first frames.
    Command backdrop_glow = rtest::rect(0, 0, canvas_w, 200, 0x90ffb070);
    backdrop_glow.kind = Command_Kind::Radial_Gradient;
    backdrop_glow.secondary_color = 0x00ffb070;
    backdrop_glow.line_start = {float(canvas_w) / 2, -60};
    backdrop_glow.line_width = 320;
    prepared_append(f, backdrop_glow);

    // The list.
    set_clip(f, view_l, view_t, view_r, view_b);
    prepared_append(f, rtest::rect(view_l, view_t, view_r - view_l, view_b - view_t, 0xffffffff));
    for (int64_t i = 0; i < s.rows; i++) {
        const int64_t y = view_t + i * row_h - s.scroll;
        if (y + row_h <= view_t || y >= view_b) continue;
        const int64_t ct = std::max(y, view_t), cb = std::min(y + row_h, view_b);
        set_clip(f, view_l, ct, view_r, cb);
        if (i == s.hover_row) prepared_append(f, rtest::rect(view_l, y, view_r - view_l, row_h, 0xffe8eefc));
        prepared_append(f, rtest::rounded(view_l + 8, y + 8, 14, 14, 7, i % 3 ? s.accent : 0xff10b981));
        prepared_append(f, rtest::glyphs(ctx, Face::Sans, texts[i % 8], view_l + 30, y + 5, 14, 0xff1d2330));
        Command rule = rtest::rect(view_l + 4, y + row_h - 1, view_r - view_l - 8, 1, 0xffe5e7eb);
        rule.kind = Command_Kind::Dashed_Rule;
        rule.x2 = 3;
        rule.y2 = 2;
        prepared_append(f, rule);
    }
    // Fixed overlays over the list: a header and the scroll thumb.
    if (s.header) {
        set_clip(f, view_l, view_t, view_r, view_t + 24);
        Command head = rtest::rect(view_l, view_t, view_r - view_l, 24, 0xfff0f1f4);
        head.kind = Command_Kind::Linear_Gradient;
        head.x2 = view_l;
        head.y2 = view_t + 24;
        head.secondary_color = 0xffdfe2e8;
        prepared_append(f, head);
        prepared_append(f, rtest::glyphs(ctx, Face::Caption, "Tasks", view_l + 8, view_t + 4, 13, 0xff5b6476));
    }
    const int64_t content = s.rows * row_h, view = view_b - view_t;
    const int64_t thumb_h = view * view / content;
    const int64_t thumb_t = view_t + s.scroll * (view - thumb_h) / std::max<int64_t>(content - view, 1);
    set_clip(f, view_r - 8, view_t, view_r, view_b);
    prepared_append(f, rtest::rounded(view_r - 6, thumb_t, 4, thumb_h, 2, 0x80606878));

    // Cards beside the list.
    for (const Card& c : s.cards) {
        f->alpha = c.alpha;
        if (c.tilted) {
            f->offset_x = float(c.x);
            f->offset_y = float(c.y);
            f->rotation = 0.08f;
            f->pivot = {float(c.w) / 2, float(c.h) / 2};
            set_clip(f, -30, -30, c.w + 30, c.h + 30);
        } else {
            f->offset_x = s.slide;
            set_clip(f, c.x - 30, c.y - 30, c.x + c.w + 30, c.y + c.h + 30);
        }
        const int64_t x = c.tilted ? 0 : c.x, y = c.tilted ? 0 : c.y;
        if (c.shadow) {
            prepared_append(f, card_shadow(x, y, c.w, c.h, 8));
        }
        prepared_append(f, rtest::rounded(x, y, c.w, c.h, 8, c.color));
        Command edge = rtest::rounded(x + 1, y + 1, c.w - 2, c.h - 2, 7, 0x30000000);
        edge.kind = Command_Kind::Rounded_Outline;
        edge.line_width = 1;
        prepared_append(f, edge);
        prepared_append(f, rtest::glyphs(ctx, Face::Sans_Bold, texts[c.text], x + 10, y + 8, 15, 0xff111827));
        // A gradient strip, a radial glow and a scaled icon: the pattern paths.
        Command strip = rtest::rounded(x + 8, y + c.h - 10, c.w - 16, 6, 3, c.color | 0xff000000u);
        strip.kind = Command_Kind::Linear_Gradient;
        strip.x2 = x + c.w - 8;
        strip.y2 = y + c.h - 4;
        strip.secondary_color = 0xfff59e0b;
        prepared_append(f, strip);
        Command glow = rtest::rect(x + c.w - 34, y + 6, 28, 28, 0xc0ffffff);
        glow.kind = Command_Kind::Radial_Gradient;
        glow.secondary_color = 0x00ffffff;
        prepared_append(f, glow);
        Command icon = rtest::rect(x + c.w - 30, y + 10, 19, 19, 0);
        icon.kind = Command_Kind::Image;
        icon.image_pixels = icon_pixels().data();
        icon.image_width = icon.image_height = 8;
        icon.image_pitch = 32;
        icon.image_generation = 1;
        icon.image_smooth = c.text % 2 == 0;
        prepared_append(f, icon);
        Command line;
        line.kind = Command_Kind::Line;
        line.line_start = {float(x + 10), float(y + c.h - 12)};
        line.line_end = {float(x + c.w - 10), float(y + c.h - 16)};
        line.line_width = 1.5f;
        line.primary_color = 0xff94a3b8;
        prepared_append(f, line);
        f->alpha = 1;
        f->offset_x = f->offset_y = 0;
        f->rotation = 0;
        f->pivot = {};
    }
}

Card random_card(std::mt19937& rng) {
    std::uniform_int_distribution<int64_t> px(280, 520), py(10, 330), pw(60, 140), ph(40, 90);
    Card c{px(rng), py(rng), pw(rng), ph(rng), random_color(rng), int(rng() % 8), false, 1.0f, rng() % 4 != 0};
    c.w = std::min(c.w, canvas_w - c.x);
    return c;
}

enum class Step { Same, Move, Recolour, Add, Remove, Text, Tilt, Fade, Scroll, Scroll_And_Hover, Header, Accent, Slide };
constexpr Step steps[] = {Step::Same,   Step::Move,  Step::Recolour, Step::Add,    Step::Remove,
                          Step::Text,   Step::Tilt,  Step::Fade,     Step::Scroll, Step::Scroll,
                          Step::Scroll, Step::Scroll_And_Hover, Step::Header, Step::Accent, Step::Slide};

// With ORACLE_DEBUG set, lists the differing pixels, the commands over the first one and
// the regions of the partial raster.
void dump_difference(const Context& inc, const Frame& frame, const Surface& a, const Surface& b,
                     const rtest::Pixel_Diff& diff) {
    for (int64_t y = 0; y < a.h; y++)
        for (int64_t x = 0; x < a.w; x++)
            if (rtest::pixel(a, x, y) != rtest::pixel(b, x, y))
                std::fprintf(stderr, "diff %ld %ld %08x %08x\n", long(x), long(y), rtest::pixel(a, x, y),
                             rtest::pixel(b, x, y));
    for (size_t k = 0; k < frame.prepared.commands.size(); k++) {
        const Damage_Region& r = inc.damage.command_bounds[k];
        if (r.left <= diff.x && diff.x < r.right && r.top <= diff.y && diff.y < r.bottom)
            std::fprintf(stderr, "command %zu kind %d bounds %ld %ld %ld %ld\n", k, int(frame.prepared.commands[k].kind),
                         long(r.left), long(r.top), long(r.right), long(r.bottom));
    }
    for (const Damage_Region& r : inc.damage.regions)
        std::fprintf(stderr, "region %ld %ld %ld %ld\n", long(r.left), long(r.top), long(r.right), long(r.bottom));
}

struct Sequence_Stats {
    int partial = 0, scrolls = 0, skipped = 0, full = 0;
};

// Runs one generated sequence and checks every frame against the reference.
void forget_kept(Context* ctx) {
    gradient_cache_clear(ctx);
    mask_cache_clear(ctx);
    ctx->prefix = Prefix_Pixels{};
}

void run_sequence(float scale, uint32_t seed, int frames, Sequence_Stats* out, uint32_t threads = 0) {
    std::mt19937 rng(seed);
    auto inc = rtest::make_context();
    inc->thread_count = threads;
    auto ref = rtest::make_context();
    set_scale(inc.get(), scale);
    set_scale(ref.get(), scale);
    const int64_t dw = int64_t(std::ceil(canvas_w * scale)), dh = int64_t(std::ceil(canvas_h * scale));
    auto surface = rtest::make_surface(dw, dh);
    auto frame = rtest::make_frame();
    auto ref_frame = rtest::make_frame();

    Scene scene;
    for (int i = 0; i < 5; i++) scene.cards.push_back(random_card(rng));

    for (int n = 0; n < frames; n++) {
        SCOPED_TRACE("scale " + std::to_string(scale) + " seed " + std::to_string(seed) + " threads " +
                     std::to_string(threads) + " frame " + std::to_string(n));
        const Step step = n == 0 ? Step::Same : steps[rng() % std::size(steps)];
        int64_t scrolled_by = 0;
        auto pick = [&]() -> Card* {
            return scene.cards.empty() ? nullptr : &scene.cards[rng() % scene.cards.size()];
        };
        switch (step) {
            case Step::Same: break;
            case Step::Move:
                if (Card* c = pick()) {
                    c->x = std::clamp<int64_t>(c->x + int64_t(rng() % 41) - 20, 270, canvas_w - c->w);
                    c->y = std::clamp<int64_t>(c->y + int64_t(rng() % 41) - 20, 0, canvas_h - c->h);
                }
                break;
            case Step::Recolour:
                if (Card* c = pick()) c->color = random_color(rng);
                break;
            case Step::Add: scene.cards.push_back(random_card(rng)); break;
            case Step::Remove:
                if (!scene.cards.empty()) scene.cards.erase(scene.cards.begin() + long(rng() % scene.cards.size()));
                break;
            case Step::Text:
                if (Card* c = pick()) c->text = int(rng() % 8);
                break;
            case Step::Tilt:
                if (Card* c = pick()) c->tilted = !c->tilted;
                break;
            case Step::Fade:
                if (Card* c = pick()) c->alpha = c->alpha < 1 ? 1.0f : 0.6f;
                break;
            case Step::Scroll:
            case Step::Scroll_And_Hover: {
                // Whole logical pixels, even so that every scale moves whole device pixels.
                const int64_t by = (int64_t(rng() % 13) - 6) * 2;
                const int64_t max_scroll = scene.rows * row_h - (view_b - view_t);
                const int64_t next = std::clamp<int64_t>(scene.scroll + by, 0, max_scroll);
                scrolled_by = next - scene.scroll;
                scene.scroll = next;
                if (step == Step::Scroll_And_Hover) scene.hover_row = int(rng() % 14);
                break;
            }
            case Step::Header: scene.header = !scene.header; break;
            case Step::Accent: scene.accent = random_color(rng); break;
            case Step::Slide: scene.slide = scene.slide != 0 ? 0.0f : float(rng() % 800) / 100.0f; break;
        }

        begin(inc.get(), frame.get(), surface.get());
        paint(inc.get(), frame.get(), scene);
        if (scrolled_by != 0) {
            Scroll_Move& m = frame->scroll;
            m.active = true;
            m.region = {int64_t(std::round(view_l * scale)), int64_t(std::round(view_t * scale)),
                        int64_t(std::round(view_r * scale)), int64_t(std::round(view_b * scale))};
            m.dy = -int64_t(std::round(double(scrolled_by) * scale));
            if (rng() % 2) {  // the thumb's track, as the scroll view declares it
                m.dirty[0] = {int64_t(std::round((view_r - 8) * scale)), m.region.top, m.region.right,
                              m.region.bottom};
                m.dirty_count = 1;
            }
        }
        ASSERT_TRUE(end(inc.get(), frame.get()));
        const Stats& st = inc->last_stats;
        out->partial += int(st.partial_raster_frames);
        out->full += int(st.full_raster_frames);
        out->skipped += int(st.skipped_frames);
        out->scrolls += frame->scroll.active ? 1 : 0;

        auto fresh = rtest::make_surface(dw, dh);
        // The reference draws every command afresh: nothing kept from its earlier frames.
        forget_kept(ref.get());
        begin(ref.get(), ref_frame.get(), fresh.get());
        paint(ref.get(), ref_frame.get(), scene);
        ASSERT_TRUE(end(ref.get(), ref_frame.get()));
        ASSERT_EQ(ref->last_stats.full_raster_frames, 1u);

        const rtest::Pixel_Diff diff = rtest::compare(*surface, *fresh);
        if (diff.count > 0 && getenv("ORACLE_DEBUG")) dump_difference(*inc, *frame, *surface, *fresh, diff);
        ASSERT_EQ(diff.count, 0) << "step " << int(step) << ", first at (" << diff.x << ", " << diff.y
                                 << ") partial " << std::hex << diff.a << " full " << diff.b << std::dec
                                 << ", reason " << full_raster_reason_name(st.full_raster_reason);
    }
}

struct Oracle_Case {
    float scale;
    uint32_t seed;
    uint32_t threads;  // the incremental raster's; the reference draws on one
};
constexpr Oracle_Case oracle_cases[] = {{1.0f, 11, 0}, {2.0f, 23, 0}, {1.5f, 37, 0}, {1.25f, 41, 0},
                                        {2.0f, 53, 4}, {1.5f, 59, 3}};

TEST(Oracle, PartialRasterEqualsFullRaster) {
    for (const Oracle_Case& c : oracle_cases) {
        Sequence_Stats stats;
        run_sequence(c.scale, c.seed, 70, &stats, c.threads);
        if (HasFatalFailure()) return;
        // The sequences must really exercise the partial paths, not only full rasters.
        EXPECT_GT(stats.partial, 20) << "scale " << c.scale;
        EXPECT_GT(stats.scrolls, 5) << "scale " << c.scale;
        EXPECT_GT(stats.skipped, 0) << "scale " << c.scale;
    }
}

// A window of a tall glowing panel (its ring spans every band) and a column of cards of one
// size with shadows, drawn whole over four threads: the bands meet the panel's ring mask and
// the cards' shadow image at once, in the first frame (one band makes each, the others wait
// for it), again from what was kept, and with the panel moved to a form not kept yet. Every
// frame must be the pixels one thread draws afresh.
void tall_panel_paint(Context* ctx, Frame* f, int64_t panel_y) {
    constexpr int64_t w = 600, h = 800;
    set_clip(f, 0, 0, w, h);
    prepared_append(f, rtest::rect(0, 0, w, h, 0xfff5f0ea));
    set_clip(f, 0, 30, w, h);
    Command panel = rtest::rounded(20, panel_y, 280, 20000, 20, 0x38ec5d22);
    panel.kind = Command_Kind::Radial_Gradient;
    panel.secondary_color = 0x00ec5d22;
    panel.line_start = {160, float(panel_y)};
    panel.line_width = 300;
    prepared_append(f, panel);
    for (int64_t i = 0; i < 12; i++) {
        const int64_t y = 50 + i * 62;
        set_clip(f, 330 - 30, y - 30, 580 + 30, y + 50 + 30);
        prepared_append(f, card_shadow(330, y, 250, 50, 10));
        prepared_append(f, rtest::rounded(330, y, 250, 50, 10, 0xfffffcf8));
        prepared_append(f, rtest::glyphs(ctx, Face::Sans, texts[i % 8], 342, y + 14, 14, 0xff1d2330));
    }
}

TEST(Oracle, TallPanelAndShadowsMetByManyBandsAtOnce) {
    constexpr float scale = 2;
    auto threaded = rtest::make_context();
    threaded->thread_count = 4;
    auto ref = rtest::make_context();
    set_scale(threaded.get(), scale);
    set_scale(ref.get(), scale);
    auto surface = rtest::make_surface(1200, 1600);
    auto frame = rtest::make_frame();
    auto ref_frame = rtest::make_frame();
    struct Step {
        const char* name;
        int64_t panel_y;
    };
    const Step looks[] = {{"the first frame", 40}, {"from what was kept", 40}, {"the panel moved", 43}};
    for (const Step& look : looks) {
        SCOPED_TRACE(look.name);
        invalidate(threaded.get());
        begin(threaded.get(), frame.get(), surface.get());
        tall_panel_paint(threaded.get(), frame.get(), look.panel_y);
        ASSERT_TRUE(end(threaded.get(), frame.get()));
        ASSERT_EQ(threaded->last_stats.full_raster_frames, 1u);
        auto fresh = rtest::make_surface(1200, 1600);
        forget_kept(ref.get());
        shadow_cache_clear(ref.get());
        begin(ref.get(), ref_frame.get(), fresh.get());
        tall_panel_paint(ref.get(), ref_frame.get(), look.panel_y);
        ASSERT_TRUE(end(ref.get(), ref_frame.get()));
        const rtest::Pixel_Diff diff = rtest::compare(*surface, *fresh);
        EXPECT_EQ(diff.count, 0) << "first at (" << diff.x << ", " << diff.y << ") threaded " << std::hex << diff.a
                                 << " fresh " << diff.b;
    }
    // The shadow image was made once for the twelve cards, and nothing waits on a mask or a
    // shadow once the frame is over.
    EXPECT_EQ(threaded->shadows.size(), 1u);
    EXPECT_TRUE(raster_state(threaded.get()).claims.empty());
}

// A turned rounded shape's coverage is kept by its form and laid again where the shape moves
// by whole device pixels: every frame of a drag must be the pixels a fresh context draws at
// that place. The moves run through other turns and fractions too, which must never take a
// kept coverage, and past the surface's edges, where the shape is cut.
struct Turned_Look {
    const char* name;
    float scale, rotation, alpha;
    float pivot_fraction;  // the pivot off whole logical pixels
};
constexpr Turned_Look turned_looks[] = {
    {"a lifted card at 2", 2, 0.025f, 1, 0},
    {"tilted the other way, faded, at 2", 2, -0.025f, 0.6f, 0.5f},
    {"turned far at 1", 1, 0.7f, 1, 0.25f},
    {"at 1.5, moving by fractions too", 1.5f, 0.025f, 0.8f, 0},
};

TEST(Oracle, TurnedShapesKeptAcrossWholePixelMoves) {
    struct Move {
        float dx, dy, turn;
        float pivot_dx = 0;  // the pivot moved along the card
    };
    constexpr Move moves[] = {{0, 0, 1},     {2, 0, 1},       {8, 4, 1},   {40, -12, 1}, {123, 60, 1},
                              {0.25f, 0, 1}, {41, -11, 0.5f}, {40, -12, 1}, {40, -12, 1, 3}, {-90, 0, 1},
                              {300, 250, 1}};
    for (const Turned_Look& look : turned_looks) {
        SCOPED_TRACE(look.name);
        const int64_t W = int64_t(600 * look.scale), H = int64_t(420 * look.scale);
        auto draw = [&](Context* ctx, const Move& m) {
            auto surface = rtest::make_surface(W, H);
            auto f = rtest::make_frame();
            begin(ctx, f.get(), surface.get());
            prepared_append(f.get(), rtest::rect(0, 0, 600, 420, 0xffe8ecf2));
            prepared_append(f.get(), rtest::rect(300, 0, 300, 420, 0xff1c2230));
            f->alpha = look.alpha;
            f->offset_x = m.dx;
            f->offset_y = m.dy;
            f->rotation = look.rotation * m.turn;
            f->pivot = {160 + 115 + look.pivot_fraction + m.pivot_dx, 120 + 31};
            set_clip(f.get(), 100, 60, 450, 240);
            prepared_append(f.get(), rtest::rounded(160, 120, 230, 62, 12, 0xf0fafbfd));
            Command outline = rtest::rounded(160, 120, 230, 62, 12, 0x803b82f6);
            outline.kind = Command_Kind::Rounded_Outline;
            outline.line_width = 1.5f;
            prepared_append(f.get(), outline);
            Command band = rtest::rounded(170, 130, 120, 20, 6, 0xff3b82f6);
            band.kind = Command_Kind::Linear_Gradient;
            band.x2 = 290;
            band.y2 = 150;
            band.secondary_color = 0x20ff8800;
            prepared_append(f.get(), band);
            EXPECT_TRUE(end(ctx, f.get()));
            return surface;
        };
        auto dragging = rtest::make_context(false);
        set_scale(dragging.get(), look.scale);
        size_t first_masks = 0;
        for (size_t i = 0; i < std::size(moves); i++) {
            const Move& m = moves[i];
            SCOPED_TRACE(std::to_string(m.dx) + ", " + std::to_string(m.dy) + " turned " + std::to_string(m.turn) +
                         " pivot moved " + std::to_string(m.pivot_dx));
            auto fresh = rtest::make_context(false);
            set_scale(fresh.get(), look.scale);
            const auto want = draw(fresh.get(), m);
            const auto got = draw(dragging.get(), m);
            const rtest::Pixel_Diff diff = rtest::compare(*got, *want);
            EXPECT_EQ(diff.count, 0) << "first at " << diff.x << ", " << diff.y << ": " << std::hex << diff.a
                                     << " vs " << diff.b;
            // Moved by whole device pixels inside the surface, the shapes take their kept coverage.
            if (i == 0) first_masks = dragging->masks.size();
            const bool whole = m.dx * look.scale == std::floor(m.dx * look.scale) &&
                               m.dy * look.scale == std::floor(m.dy * look.scale);
            if (i < 4 && whole) {
                EXPECT_EQ(dragging->masks.size(), first_masks);
            }
        }
        EXPECT_GT(first_masks, 0u);
    }
}

}  // namespace
