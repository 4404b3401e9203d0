// tests/renderer/renderer_bench.cpp: times renderer::end on a realistic interface frame of
// 1280 x 760 logical pixels at scale 2 (or another size) - a toolbar, a scrolling task list, a
// board of cards with shadows and a reader pane of text - for a full raster, a frame where one
// card changed, a scroll move of the list and an unchanged frame, on the window's 4 raster
// threads (or --threads=N). Prints the best frame (the one least disturbed by the machine's
// other work), the 50th and 99th percentile and the worst of each.
//   renderer_bench [iterations] [--size=WxH] [--scale=S] [--threads=N]
// BENCH_ONLY=k keeps only the background and the commands of kind k (a Command_Kind value),
// to see what one kind costs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/arena.h"
#include "base/format.h"
#include "support.h"

namespace {

using namespace renderer;

// Logical pixels, not device pixels. main may replace these before the first frame, and paint lays
// everything out from them.
int64_t W = 1280, H = 760;
float scale = 2;
constexpr int64_t list_top = 96, list_right = 300, row_h = 34;
// Has to equal H; main sets it again once the arguments are read.
int64_t list_bottom = 760;

// What the timed cases change between frames. The rest of the picture is rebuilt the same way each
// time, so a difference between two frames comes from scroll or card_tint.
struct Scene {
    int64_t scroll = 0;
    uint32_t card_tint = 0xffffffff;
    std::vector<std::string> texts;  // the bytes commands point at
};

// Takes edges and stores origin plus size. It replaces the clip in force and does not intersect
// with it, so a caller that needs a tighter area must work out the intersection itself.
void clip(Frame* f, int64_t l, int64_t t, int64_t r, int64_t b) {
    f->clip_x = l;
    f->clip_y = t;
    f->clip_w = r - l;
    f->clip_h = b - t;
}

// The bytes live in the frame's temporary arena: commands only point at them.
void text(Context* ctx, Frame* f, Face face, std::string_view text_bytes, int64_t x, int64_t top, float size,
          uint32_t color) {
    // The copy lets callers pass short-lived strings, such as the result of base::format. It stays
    // valid through end, because run resets the arena only at the start of the next frame.
    const std::string_view s = base::temp_arena().copy(text_bytes);
    const Text_Size ts = text_size(ctx, face, s, size);
    // One line height per byte is a generous width: 4 bytes at a line height of 15 give 60. The
    // minimum of 1 keeps the clip from being empty for an empty text. This clip stays in force
    // after the call, so callers set their own again before drawing a shape.
    clip(f, x, top, x + std::max<int64_t>(int64_t(s.size()) * ts.line_h, 1), top + ts.line_h);
    prepared_append(f, rtest::glyphs(ctx, face, s, x, top, size, color));
}

void card(Context* ctx, Frame* f, const Scene& sc, int64_t x, int64_t y, int n, bool tinted) {
    const int64_t w = 176, h = 112;
    // The margin of 40 leaves room for the shadow to spread beyond the card; the clip narrows to
    // the card itself once the shadow is recorded.
    clip(f, x - 40, y - 40, x + w + 40, y + h + 40);
    Command sh = rtest::rounded(x, y, w, h, 10, 0x24101828);
    sh.kind = Command_Kind::Shadow;
    sh.line_width = 16;
    sh.y2 = 4;
    sh.font_size = 2;
    sh.x2 = 1;
    sh.secondary_color = 0x18101828;
    sh.closed = true;
    prepared_append(f, sh);
    clip(f, x, y, x + w, y + h);
    // Only the card with tinted set follows card_tint, which confines the change in the one-card
    // case to a single card.
    prepared_append(f, rtest::rounded(x, y, w, h, 10, tinted ? sc.card_tint : 0xffffffff));
    // One pixel in on each side, with radius 9 instead of 10, so the outline stays inside the card
    // and follows its corners.
    Command edge = rtest::rounded(x + 1, y + 1, w - 2, h - 2, 9, 0xffe3e6ec);
    edge.kind = Command_Kind::Rounded_Outline;
    edge.line_width = 1;
    prepared_append(f, edge);
    // Titles repeat after the eighth: card 9 takes texts[1].
    const std::string& title = sc.texts[size_t(n) % sc.texts.size()];
    text(ctx, f, Face::Sans_Bold, title, x + 12, y + 10, 14, 0xff111827);
    text(ctx, f, Face::Caption, base::format("#%04d  updated 2 h ago", 100 + n), x + 12, y + 34, 12, 0xff6b7280);
    text(ctx, f, Face::Sans, "Split the loader into stages", x + 12, y + 54, 13, 0xff374151);
    for (int t = 0; t < 3; t++) {
        // Tags are 50 wide with a gap of 4; the third ends at x + 168, inside the card's 176.
        const int64_t px = x + 10 + t * 54;
        clip(f, px, y + 82, px + 50, y + 102);
        prepared_append(f, rtest::rounded(px, y + 82, 50, 20, 10, 0xffeef2ff + uint32_t(t) * 0x000a0000));
        text(ctx, f, Face::Caption, t == 0 ? "renderer" : t == 1 ? "perf" : "ui", px + 8, y + 84, 12, 0xff4338ca);
    }
}

// Records the whole frame.
void paint(Context* ctx, Frame* f, Scene& sc) {
    sc.texts = {"Damage tracking on tiles", "Shadow nine-slice", "Scroll moves", "Glyph runs and fallback",
                "BMP snapshots", "Text size cache", "Frame statistics", "Rounded outlines"};
    clip(f, 0, 0, W, H);
    prepared_append(f, rtest::rect(0, 0, W, H, 0xfff5f6f8));
    // Toolbar.
    clip(f, 0, 0, W, 56);
    Command bar = rtest::rect(0, 0, W, 56, 0xff1e293b);
    bar.kind = Command_Kind::Linear_Gradient;
    // The end point lies straight below the start, at the bar's bottom edge, so this gradient runs
    // downward.
    bar.x2 = 0;
    bar.y2 = 56;
    bar.secondary_color = 0xff0f172a;
    prepared_append(f, bar);
    text(ctx, f, Face::Heading, "Varnel", 20, 14, 20, 0xffffffff);
    const char* tabs[] = {"Home", "List", "Board", "Plan", "Timeline"};
    for (int i = 0; i < 5; i++) {
        clip(f, 360 + i * 96, 12, 360 + i * 96 + 88, 44);
        prepared_append(f, rtest::rounded(360 + i * 96, 12, 88, 32, 8, i == 2 ? 0xff3b82f6 : 0xff334155));
        text(ctx, f, Face::Sans_Bold, tabs[i], 376 + i * 96, 18, 14, 0xffffffff);
    }
    clip(f, 0, 56, W, 96);
    prepared_append(f, rtest::rect(0, 56, W, 40, 0xffffffff));
    Command rule = rtest::rect(0, 95, W, 1, 0xffcbd5e1);
    rule.kind = Command_Kind::Dashed_Rule;
    rule.x2 = 4;
    rule.y2 = 3;
    prepared_append(f, rule);
    text(ctx, f, Face::Sans, "Search tasks, files and goals\u2026", 16, 64, 14, 0xff94a3b8);

    // The task list, scrolled.
    clip(f, 0, list_top, list_right, list_bottom);
    prepared_append(f, rtest::rect(0, list_top, list_right, list_bottom - list_top, 0xffffffff));
    for (int i = 0; i < 60; i++) {
        const int64_t y = list_top + i * row_h - sc.scroll;
        // Rows wholly outside the list are not recorded. With no scroll and a bottom of 760, row
        // 19 at y 742 is kept and row 20 at 776 is skipped; at scroll 40, row 0 ends at 90 and is
        // skipped, while row 1 is kept in part.
        if (y + row_h <= list_top || y >= list_bottom) continue;
        // Cutting the row to the list's edges keeps a half-scrolled row from painting over the
        // search bar above.
        clip(f, 0, std::max(y, list_top), list_right, std::min(y + row_h, list_bottom));
        if (i == 3) prepared_append(f, rtest::rect(0, y, list_right, row_h, 0xffe0e7ff));
        prepared_append(f, rtest::rounded(12, y + 11, 12, 12, 6, i % 4 ? 0xff22c55e : 0xfff59e0b));
        const std::string& s = sc.texts[size_t(i) % sc.texts.size()];
        // Titles stop at 250 and the number column starts at 254, so a long title is cut before it
        // reaches the number.
        clip(f, 32, std::max(y, list_top), list_right - 50, std::min(y + row_h, list_bottom));
        // The glyphs are appended directly because text would set its own clip and lose the row's
        // cut edges. The title needs no copy: its bytes live in the scene, which outlasts the
        // frame.
        prepared_append(f, rtest::glyphs(ctx, Face::Sans, s, 32, y + 8, 14, 0xff1f2937));
        clip(f, list_right - 46, std::max(y, list_top), list_right - 8, std::min(y + row_h, list_bottom));
        // The formatted number is a temporary, so its bytes go into the arena before the command
        // points at them.
        prepared_append(f, rtest::glyphs(ctx, Face::Mono, base::temp_arena().copy(base::format("%04d", i)), list_right - 44, y + 9, 12, 0xff9ca3af));
    }
    // The 60 here is the row count of the loop above; the two must agree.
    const int64_t content = 60 * row_h, view = list_bottom - list_top;
    // At the default size the content is 2040 and the view 664, so the thumb is 216 high. It
    // starts at 96 with no scroll and reaches 544 at the full scroll of 1376, where its end meets
    // the list's bottom at 760.
    const int64_t thumb_h = view * view / content, thumb_t = list_top + sc.scroll * (view - thumb_h) / (content - view);
    clip(f, list_right - 8, list_top, list_right, list_bottom);
    prepared_append(f, rtest::rounded(list_right - 6, thumb_t, 4, thumb_h, 2, 0x80475569));

    // The board: columns of cards, as many as the width leaves beside a 380-pixel reader.
    const int64_t columns = std::max<int64_t>(1, (W - 312 - 380) / 196), per_column = std::max<int64_t>(1, (H - 140) / 124);
    for (int64_t col = 0; col < columns; col++) {
        const int64_t x = 312 + col * 196;
        clip(f, x, 104, x + 188, H - 8);
        prepared_append(f, rtest::rounded(x, 104, 188, H - 112, 12, 0xffeceff4));
        text(ctx, f, Face::Sans_Bold, col == 0 ? "Ready" : "In progress", x + 12, 112, 14, 0xff475569);
        // The tinted card is the third in the second column, so it exists only when W is at least
        // 1084 and H at least 512.
        for (int64_t k = 0; k < per_column; k++)
            card(ctx, f, sc, x + 6, 140 + k * 124, int(col * per_column + k), col == 1 && k == 2);
    }

    // The reader pane.
    const int64_t rl = 312 + columns * 196;
    clip(f, rl, 104, W - 8, H - 8);
    Command glow = rtest::rect(rl, 104, W - 8 - rl, 200, 0x40a5b4fc);
    glow.kind = Command_Kind::Radial_Gradient;
    glow.line_start = {float(rl + 200), 140};
    glow.line_width = 180;
    glow.secondary_color = 0x00a5b4fc;
    prepared_append(f, rtest::rounded(rl, 104, W - 8 - rl, H - 112, 12, 0xffffffff));
    // The glow is translucent, so it has to follow the white pane or the pane would hide it.
    prepared_append(f, glow);
    text(ctx, f, Face::Title, "Tiles", rl + 20, 120, 32, 0xff0f172a);
    // At a height of 760 this makes 560 / 22 = 25 lines, every seventh in bold from the first on.
    // Each string is a temporary that text copies.
    for (int64_t i = 0; i < (H - 200) / 22; i++)
        text(ctx, f, i % 7 == 0 ? Face::Sans_Bold : Face::Sans, sc.texts[size_t(i) % sc.texts.size()] + " in the renderer.",
             rl + 20, 176 + i * 22, 14, 0xff334155);
    Command line;
    line.kind = Command_Kind::Line;
    line.line_start = {float(rl + 20), 172};
    line.line_end = {float(W - 20), 172};
    line.line_width = 1;
    line.primary_color = 0xffe2e8f0;
    // The clip reaches beyond the rule at y 172 on both sides, so its edges are not cut.
    clip(f, rl, 160, W, 180);
    prepared_append(f, line);
    clip(f, 0, 0, W, H);
}

// Picks a measured value by nearest rank, without interpolation. With 101 samples, 0.5 takes the
// 51st, 0.99 the 100th and 1 the last; 0 is raised to rank 1, the smallest. The vector is a copy,
// so sorting leaves the caller's order alone. It needs at least one sample. Nanoseconds come back
// as milliseconds.
double percentile(std::vector<uint64_t> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(q * double(v.size())));
    return double(v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1]) / 1e6;
}

// The times cover each frame of a run, but the statistics are those of its last frame, so the
// printed tile and region counts describe that frame alone.
struct Result {
    std::vector<uint64_t> compose_ns;
    Stats last;
};

}  // namespace

int main(int argc, char** argv) {
    int iterations = 101;
    uint32_t threads = 4;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        long long w = 0, h = 0;
        if (arg.rfind("--size=", 0) == 0 && std::sscanf(arg.c_str() + 7, "%lldx%lld", &w, &h) == 2 && w >= 700 && h >= 300) {
            W = w;
            H = h;
        } else if (arg.rfind("--scale=", 0) == 0) {
            scale = float(std::atof(arg.c_str() + 8));
        } else if (arg.rfind("--threads=", 0) == 0) {
            // The lower bound of 0 keeps a negative number from turning into a huge unsigned
            // thread count.
            threads = uint32_t(std::max(0, std::atoi(arg.c_str() + 10)));
        } else {
            // At least 3 frames are run, which also ensures that percentile has samples; atoi
            // gives 0 for text that is not a number, and that becomes 3 too.
            iterations = std::max(3, std::atoi(arg.c_str()));
        }
    }
    list_bottom = H;
    auto ctx = rtest::make_context();
    ctx->thread_count = threads;
    set_scale(ctx.get(), scale);
    // The surface is in device pixels: 2560 x 1520 at the defaults.
    auto surface = rtest::make_surface(int64_t(W * scale), int64_t(H * scale));
    auto frame = rtest::make_frame();
    Scene scene;

    // Runs one case. The before hook changes the scene or context ahead of recording; after_paint
    // adjusts the recorded frame ahead of end. Context, surface and frame are shared by all cases,
    // so each case starts from the picture the previous one left.
    auto run = [&](auto&& before, auto&& after_paint) {
        std::vector<uint64_t> compose;
        Result r;
        for (int i = 0; i < iterations; i++) {
            base::temp_arena().reset();
            before(i);
            begin(ctx.get(), frame.get(), surface.get());
            paint(ctx.get(), frame.get(), scene);
            if (const char* k = std::getenv("BENCH_ONLY")) {
                auto& cmds = frame->prepared.commands;
                // The background is copied out first, since the filter may remove it, and then put
                // back in front so the kept commands still have a backdrop.
                Command first = cmds[0];
                std::erase_if(cmds, [&](const Command& c) { return int(c.kind) != std::atoi(k); });
                cmds.insert(cmds.begin(), first);
            }
            after_paint(i);
            end(ctx.get(), frame.get());
            // The renderer's own compose time is kept, so the time spent in paint is not part of
            // the figures.
            compose.push_back(ctx->last_stats.compose_ns);
            r.last = ctx->last_stats;
        }
        r.compose_ns = compose;
        return r;
    };
    auto report = [&](const char* name, const Result& r) {
        std::printf("%-16s best %7.3f  p50 %8.3f  p99 %8.3f  worst %8.3f ms  (%s, %s, %llu dirty of %llu tiles, %llu regions, %.2f MPx, "
                    "%llu draws, %llu glyph runs laid directly)\n",
                    name, percentile(r.compose_ns, 0), percentile(r.compose_ns, 0.5), percentile(r.compose_ns, 0.99), percentile(r.compose_ns, 1),
                    renderer_result_name(r.last.result).data(),
                    full_raster_reason_name(r.last.full_raster_reason).data(),
                    (unsigned long long)r.last.dirty_tiles, (unsigned long long)r.last.tile_count,
                    (unsigned long long)r.last.regions, double(r.last.composed_pixels) / 1e6,
                    (unsigned long long)r.last.program_commands, (unsigned long long)r.last.glyph_runs_direct);
    };

    auto nothing = [](int) {};
    // Warm the caches (fonts, shadows, text sizes) with one frame.
    run(nothing, nothing);
    std::printf("frame: %zu commands, %lld x %lld device pixels, %u raster threads\n", frame->prepared.commands.size(),
                (long long)surface->w, (long long)surface->h, threads);

    // Invalidating before each begin keeps the renderer from reusing the last picture, even though
    // the scene is the same.
    report("full raster", run([&](int) { renderer::invalidate(ctx.get()); }, nothing));
    // Even frames are white and odd ones yellowish, so from one frame to the next only this card's
    // fill differs.
    report("one card", run([&](int i) { scene.card_tint = i % 2 ? 0xfffef3c7 : 0xffffffff; }, nothing));
    scene.card_tint = 0xffffffff;
    // Draws the white card once outside the reported cases, so the change back does not count in
    // the first scroll frame.
    run(nothing, nothing);
    // The list scrolls by 2 logical pixels a frame and says so, as a copy-scrolling view does.
    report("scroll move", run([&](int) { scene.scroll += 2; },
                              [&](int) {
                                  // Set between paint and end, in device pixels: at the defaults
                                  // the region is 0, 192 to 600, 1520.
                                  Scroll_Move& m = frame->scroll;
                                  m.active = true;
                                  m.region = {0, int64_t(list_top * scale), int64_t(list_right * scale),
                                              int64_t(list_bottom * scale)};
                                  // Negative because the rows move up as scroll grows: 2 logical
                                  // pixels are -4 device pixels at scale 2.
                                  m.dy = -int64_t(2 * scale);
                                  // The scrollbar strip is marked for redrawing because its thumb
                                  // moves down while the rows move up, so shifted pixels would be
                                  // wrong there.
                                  m.dirty[0] = {int64_t((list_right - 8) * scale), m.region.top, m.region.right,
                                                m.region.bottom};
                                  m.dirty_count = 1;
                              }));
    // The scene keeps its last scroll position, so even the first frame here matches the one
    // before it.
    report("unchanged", run(nothing, nothing));
    return 0;
}
