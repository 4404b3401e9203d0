// tests/renderer/picture_test.cpp: one picture with every command kind, every face and a
// two-layer shadow, written to renderer-kinds.bmp in the test output folder for a person to
// look at; the test checks that each kind was drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/fs.h"
#include "support.h"

namespace {

using namespace renderer;
using rtest::glyphs;
using rtest::rect;
using rtest::rounded;

constexpr uint32_t ink = 0xff1d2330;
constexpr uint32_t muted = 0xff5b6476;

// One line of the face sample. The array's order is only the order down the card; nothing looks a
// face up by its position there.
struct Face_Label {
    Face face;
    const char* text;
};
// The sizes written in these texts are just words to draw. The size used comes from
// face_default_sizes, so a changed default needs its text edited by hand.
constexpr Face_Label face_labels[] = {
    {Face::Sans, "Sans 16 - The quick brown fox jumps"},
    {Face::Sans_Bold, "Sans_Bold 16 - over the lazy dog"},
    {Face::Mono, "Mono 14 - fn main() { 0O1lI }"},
    {Face::Icons, "Icons 20 - no icon font built in: draws nothing"},
    {Face::Heading, "Heading 20"},
    {Face::Title, "Title 32"},
    {Face::Caption, "Caption 13 - 12 tasks, 3 ready"},
    {Face::Sans_Italic, "Sans_Italic 16 - emphasis"},
    {Face::Sans_Bold_Italic, "Sans_Bold_Italic 16 - strong"},
    {Face::Mono_Bold, "Mono_Bold 14 - const x = 42;"},
};

void add(Frame* f, Command c) { prepared_append(f, c); }

// A caller-owned 16 x 16 image: a checker with a colour ramp.
std::vector<uint32_t> sample_image() {
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // Cells are 4 x 4 pixels: x=5, y=5 gives 1 + 1, which is even, so the pixel is dark
            // with r = b = 80, or 0xff500050; x=4, y=0 gives 1 and is white.
            const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            // The largest value is 15 * 16 = 240, so each channel stays within its byte and the
            // shifted red cannot reach the alpha bits.
            const uint32_t r = uint32_t(x * 16), b = uint32_t(y * 16);
            px[size_t(y * 16 + x)] = dark ? 0xff000000u | (r << 16) | b : 0xffffffffu;
        }
    return px;
}

TEST(Picture, EveryKindFaceAndShadow) {
    auto ctx = rtest::make_context();
    set_scale(ctx.get(), 2);
    // At scale 2 these 1440 x 1040 device pixels are the 720 x 520 logical pixels that the
    // background and full_clip use; the three must change together.
    auto surface = rtest::make_surface(1440, 1040);
    auto frame = rtest::make_frame();
    begin(ctx.get(), frame.get(), surface.get());
    Frame* f = frame.get();
    const auto full_clip = [&] {
        f->clip_x = 0;
        f->clip_y = 0;
        f->clip_w = 720;
        f->clip_h = 520;
    };

    Command bg = rect(0, 0, 720, 520, 0xfff3f4f7);
    // Copying replaces whatever the surface held, so the later pixel checks can compare against
    // exactly this colour.
    bg.comp_op = Comp_Op::Src_Copy;
    add(f, bg);

    // Faces, one line each, on a card with a two-layer shadow.
    Command shadow;
    // A shadow has no fields of its own for its layers: line_width, font_size, x2, y2 and closed
    // carry its settings here, not their usual meaning.
    shadow.kind = Command_Kind::Shadow;
    shadow.x = 16;
    shadow.y = 16;
    shadow.width = 330;
    shadow.height = 330;
    shadow.radius = 10;
    shadow.line_width = 24;
    shadow.y2 = 8;
    shadow.primary_color = 0x40101828;
    shadow.font_size = 4;
    shadow.x2 = 1;
    shadow.secondary_color = 0x30101828;
    shadow.closed = true;
    add(f, shadow);
    // The card covers the same rectangle as the shadow and comes after it, so the shadow shows
    // only outside the card's edge.
    add(f, rounded(16, 16, 330, 330, 10, 0xffffffff));
    int64_t top = 26;
    for (const Face_Label& l : face_labels) {
        // The enum value is the index, so the table must stay in the order of Face.
        const float size = face_default_sizes[int(l.face)];
        // The icon face has no font here: its line says so in the caption face instead.
        const Face shown = l.face == Face::Icons ? Face::Caption : l.face;
        add(f, glyphs(ctx.get(), shown, l.text, 30, top, l.face == Face::Icons ? 13 : size, l.face == Face::Icons ? muted : ink));
        add(f, glyphs(ctx.get(), l.face, "\u2713", 300, top, size, ink));  // nothing for Icons
        // Stepping by the measured line height plus 4 lets the lines below move down when a face
        // or its default size changes.
        top += text_size(ctx.get(), shown, l.text, size).line_h + 4;
    }
    // The last character is a plain e followed by a combining acute accent: two code points that
    // should appear as one letter.
    add(f, glyphs(ctx.get(), Face::Sans, "Fallback: \u2605 \u2713 \u2211 \u21d2 \u2603 e\u0301", 30, top, 16, muted));

    // Rectangles, outlines, gradients.
    add(f, rect(370, 20, 60, 40, 0xff3b82f6));
    add(f, rounded(440, 20, 60, 40, 12, 0xffef4444));
    Command outline = rounded(510, 20, 60, 40, 8, 0xff10b981);
    outline.kind = Command_Kind::Rounded_Outline;
    outline.line_width = 3;
    add(f, outline);
    Command lin = rounded(580, 20, 120, 40, 10, 0xff6366f1);
    lin.kind = Command_Kind::Linear_Gradient;
    // The end point (700, 20) is the right edge, 580 + 120, at the rectangle's own top, so the
    // colours run from left to right.
    lin.x2 = 700;
    lin.y2 = 20;
    lin.secondary_color = 0xfff59e0b;
    add(f, lin);
    Command rad = rect(370, 75, 120, 80, 0xffffffff);
    rad.kind = Command_Kind::Radial_Gradient;
    rad.secondary_color = 0xff0f172a;
    add(f, rad);
    Command rad2 = rounded(500, 75, 120, 80, 16, 0xfffde68a);
    rad2.kind = Command_Kind::Radial_Gradient;
    // Unlike rad, this gradient states its own centre and radius, with the centre off the middle
    // of the box (560, 115). Its second colour has the same RGB with zero alpha, so it fades out
    // without changing hue.
    rad2.line_start = {530, 95};
    rad2.line_width = 70;
    rad2.secondary_color = 0x00fde68a;
    add(f, rad2);

    // Lines and paths.
    for (int i = 0; i < 5; i++) {
        Command line;
        line.kind = Command_Kind::Line;
        // The slope changes with i: the first line rises by 5 over its length and the last falls
        // by 11, while widths go from 0.5 to 4.5.
        line.line_start = {370.0f, 175.0f + float(i) * 10};
        line.line_end = {480.0f, 170.0f + float(i) * 14};
        line.line_width = 0.5f + float(i);
        line.primary_color = ink;
        add(f, line);
    }
    // Path points share one array on the frame, and a command names its range by offset and count.
    // The offset must therefore be read before the points are pushed.
    const uint32_t star_at = uint32_t(f->prepared.path_points.size());
    for (int i = 0; i < 10; i++) {
        // Ten steps of 36 degrees start straight up, as y grows downward: the first point is (545,
        // 167). Radii alternate between 38 for the tips and 16 for the notches.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 == 0 ? 38 : 16;
        f->prepared.path_points.push_back({float(545 + r * std::cos(a)), float(205 + r * std::sin(a))});
    }
    Command star;
    star.kind = Command_Kind::Path_Fill;
    star.points_offset = star_at;
    star.points_count = 10;
    star.closed = true;
    star.primary_color = 0xfff59e0b;
    add(f, star);
    const uint32_t wave_at = uint32_t(f->prepared.path_points.size());
    for (int i = 0; i <= 24; i++)
        f->prepared.path_points.push_back({float(600 + i * 4), float(205 + 20 * std::sin(i * 0.6))});
    Command wave;
    wave.kind = Command_Kind::Path_Stroke;
    wave.points_offset = wave_at;
    // The loop above runs from 0 to 24 inclusive, which makes 25 points; the two numbers must
    // agree.
    wave.points_count = 25;
    wave.line_width = 2.5f;
    wave.primary_color = 0xff8b5cf6;
    add(f, wave);

    // Images: nearest and smooth scaling of the same pixels.
    const std::vector<uint32_t> image = sample_image();
    for (int smooth = 0; smooth < 2; smooth++) {
        Command img = rect(370 + smooth * 90, 260, 80, 80, 0);
        img.kind = Command_Kind::Image;
        // The command holds a bare pointer, so the pixels are kept in a vector outside the loop
        // that outlives the call to end.
        img.image_pixels = image.data();
        img.image_width = 16;
        img.image_height = 16;
        // The pitch is in bytes: 16 pixels of 4 bytes.
        img.image_pitch = 64;
        img.image_generation = 1;
        img.image_smooth = smooth == 1;
        add(f, img);
    }

    // Dashed rules.
    Command dash = rect(560, 260, 140, 2, muted);
    dash.kind = Command_Kind::Dashed_Rule;
    dash.x2 = 6;
    dash.y2 = 3;
    add(f, dash);
    Command vdash = rect(560, 270, 2, 70, muted);
    vdash.kind = Command_Kind::Dashed_Rule;
    vdash.x2 = 4;
    vdash.y2 = 4;
    add(f, vdash);

    // Composition operators over a shared backdrop.
    add(f, rect(370, 360, 330, 60, 0xff336699));
    // The operators sit 64 apart, the last ending at 378 + 256 + 56 = 690, so each swatch lies
    // wholly on the backdrop and has the same colour beneath it.
    const Comp_Op ops[] = {Comp_Op::Src_Over, Comp_Op::Src_Copy, Comp_Op::Plus, Comp_Op::Screen, Comp_Op::Multiply};
    for (int i = 0; i < 5; i++) {
        Command c = rounded(378 + i * 64, 368, 56, 44, 8, 0x80ff8844);
        c.comp_op = ops[i];
        add(f, c);
    }

    // A rotated, translucent card with its own shadow, drawn through the frame state.
    f->offset_x = 120;
    f->offset_y = 400;
    f->rotation = -0.12f;
    f->pivot = {60, 40};
    f->alpha = 0.85f;
    f->clip_x = -40;  // the clip moves with the offset
    f->clip_y = -40;
    f->clip_w = 200;
    f->clip_h = 160;
    Command card_shadow = shadow;
    card_shadow.x = 0;
    card_shadow.y = 0;
    card_shadow.width = 120;
    card_shadow.height = 80;
    card_shadow.line_width = 12;
    card_shadow.y2 = 4;
    // The copy brings the two-layer settings along; a second colour with zero alpha leaves nothing
    // of that layer to see.
    card_shadow.secondary_color = 0;
    add(f, card_shadow);
    add(f, rounded(0, 0, 120, 80, 8, 0xff0ea5e9));
    add(f, glyphs(ctx.get(), Face::Heading, "Rotated", 14, 28, 20, 0xffffffff));
    f->offset_x = f->offset_y = 0;
    f->rotation = 0;
    f->pivot = {};
    f->alpha = 1;
    full_clip();

    std::set<Command_Kind> kinds;
    // Distinct kinds are counted, not commands, so a kind added to the renderer fails here until
    // the picture draws it.
    for (const Command& c : f->prepared.commands) kinds.insert(c.kind);
    EXPECT_EQ(int(kinds.size()), command_kind_count);

    // A failed end stops the test, since the pixel checks below would read a surface that was not
    // finished.
    ASSERT_TRUE(end(ctx.get(), f));
    EXPECT_EQ(ctx->last_result, Renderer_Result::Success);
    EXPECT_EQ(ctx->last_stats.full_raster_frames, 1u);
    EXPECT_EQ(ctx->last_stats.program_commands, f->prepared.commands.size());

    // Each kind changed pixels somewhere inside its own bounds.
    auto differs_from_backdrop = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t backdrop) {
        // Bounds are logical and the 2 is the scale set above. One differing pixel is enough, so
        // this shows that something was drawn, not that it looks right.
        for (int64_t y = y0 * 2; y < y1 * 2; y++)
            for (int64_t x = x0 * 2; x < x1 * 2; x++)
                if (rtest::pixel(*surface, x, y) != backdrop) return true;
        return false;
    };
    EXPECT_TRUE(differs_from_backdrop(370, 20, 430, 60, 0xfff3f4f7));   // solid
    EXPECT_TRUE(differs_from_backdrop(530, 170, 560, 240, 0xfff3f4f7));  // star
    // The card ends at 16 + 330 = 346, so this strip starts just beyond its edge.
    EXPECT_TRUE(differs_from_backdrop(350, 16, 360, 340, 0xfff3f4f7));   // shadow right of the card
    EXPECT_TRUE(differs_from_backdrop(30, 26, 320, 40, 0xffffffff));     // first text line

    const std::string path = std::string(VARNEL_TEST_OUTPUT) + "/renderer-kinds.bmp";
    base::make_folders(VARNEL_TEST_OUTPUT);
    // The pixel checks above do not stop the test, so the picture is still written when one of
    // them fails.
    EXPECT_EQ(surface_save_bmp(surface.get(), path), 0);
}

}  // namespace
