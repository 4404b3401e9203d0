// tests/varnel/prefs/value_colors_test.cpp: value colours (the same bits everywhere, readable on
// their surface, pulled toward the palette's hue), the value painters in their three modes,
// status tones and the status dot.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/box.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/value_colors.h"

namespace {

using namespace varnel;
using renderer::Command;
using renderer::Command_Kind;

// Checks value colours at two levels: the colour functions are called directly with texts and
// hues, while the painters run inside a real UI frame and are judged by the draw commands they
// emit. Both levels depend on global state, the pull hue and the colouring mode, which a guard
// object puts back after a test. In the painting tests a test stores a paint callback, asks for a
// frame in a given mode, and gets back the commands recorded from the canvas onward. The colours
// are written as 0xAARRGGBB.
constexpr ui::Color light_surface = 0xFFFFFDFA, dark_surface = 0xFF1F1C19;

// The destructor also runs when an ASSERT leaves a test early, so changed globals don't leak into
// the next test. It writes fixed defaults and doesn't save earlier values; the constructor sets
// nothing, which is why tests set value_hue themselves.
struct Hue_Reset {
    ~Hue_Reset() {
        value_hue = -1;
        value_colors_mode = Value_Colors::Off;
    }
};

// The expected colours come from a separate double-precision implementation of the same
// steps (hash, hue, HSLuv chroma bound, LCh to sRGB, contrast raise).
TEST(Value_Color, GoldensOnBothSurfaces) {
    Hue_Reset reset;
    value_hue = -1;
    struct Case {
        std::string_view text;
        ui::Color surface, expected;
    };
    const Case cases[] = {
        {"ui", light_surface, 0xFF2F5DC5},         {"ui", dark_surface, 0xFFABB9F5},
        {"backend", light_surface, 0xFFB6276F},    {"backend", dark_surface, 0xFFF6A3C2},
        {"", light_surface, 0xFFB2287F},           {"feature/login", dark_surface, 0xFF9ABDF5},
    };
    for (const Case& c : cases) {
        const ui::Color color = value_color(c.text, c.surface);
        // std::hex stays in force on the stream, so the surface and the actual colour both print
        // in hex.
        EXPECT_EQ(color, c.expected) << c.text << " on " << std::hex << c.surface << ": " << color;
        EXPECT_EQ(ui::color_alpha(color), 0xFFu);
        EXPECT_GE(ui::color_contrast(color, c.surface), 4.5f) << c.text;
    }
}

TEST(Value_Color, ReadableAndSpreadOverTheHues) {
    Hue_Reset reset;
    value_hue = -1;
    int distinct = 0;
    for (int i = 0; i < 200; i++) {
        const std::string text = "tag-" + std::to_string(i);
        // The third surface is a mid-tone of luminance about 0.27. By the usual WCAG ratio even
        // white reaches only about 3.3 on it, so the colour has to go darker to pass.
        for (ui::Color surface : {light_surface, dark_surface, ui::Color(0xFF7192A8), ui::Color(0xFF000000)})
            EXPECT_GE(ui::color_contrast(value_color(text, surface), surface), 4.5f) << text << " " << surface;
        // Compares each text with its successor only, giving 200 pairs. At least 191 must differ,
        // so a few neighbours may share a colour.
        if (value_color(text, light_surface) != value_color("tag-" + std::to_string(i + 1), light_surface))
            distinct++;
    }
    EXPECT_GT(distinct, 190) << "texts one byte apart usually differ";
}

TEST(Value_Color, HuePull) {
    struct Case {
        const char* name;
        double hue, toward, expected;
    };
    // A negative target means no pull. Otherwise the hue moves half of the shorter arc, at most 60
    // degrees, and wraps into 0 to 360: from 350 toward 30 the arc is 40, half is 20, and 370
    // becomes 10. From 20 toward 300 the arc is -80, half is -40, and -20 becomes 340.
    const Case cases[] = {
        {"no pull", 10, -1, 10},
        {"halfway", 100, 140, 120},
        {"at most 60 degrees", 0, 170, 60},
        {"180 apart pulls upward", 0, 180, 60},
        {"the short way across 0", 350, 30, 10},
        {"the short way back across 0", 20, 300, 340},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(value_hue_pull(c.hue, c.toward), c.expected) << c.name;
    // The pull changes the colour of a value.
    Hue_Reset reset;
    value_hue = -1;
    // Text and surface are the same in both calls, so only value_hue can cause the difference.
    const ui::Color unpulled = value_color("area", light_surface);
    value_hue = 200;
    EXPECT_NE(value_color("area", light_surface), unpulled);
}

TEST(Value_Color, SurfaceAtTheDarkLimitCountsAsLight) {
    Hue_Reset reset;
    // A grey whose linear luminance is just above and just below 0.18.
    ui::Color above = 0, below = 0;
    // Going upward, below keeps the last grey under the limit and above the first one at or over
    // it, so they are neighbours: 117 and 118 with the standard sRGB curve. Zero can mean "not
    // found yet" because these greys are opaque and so never zero.
    for (uint32_t v = 0; v < 256; v++) {
        const ui::Color grey = ui::color_argb(0xFF, v, v, v);
        if (ui::color_luminance(grey) < 0.18f) below = grey;
        else if (!above) above = grey;
    }
    // On the light side colours are darker than the surface, on the dark side lighter.
    EXPECT_LT(ui::color_luminance(value_color("x", above)), ui::color_luminance(above));
    EXPECT_GT(ui::color_luminance(value_color("x", below)), ui::color_luminance(below));
}

TEST(Status_Tone, Words) {
    struct Case {
        std::string_view word;
        Status_Tone tone;
    };
    // Matching is exact and case-sensitive: "Done" falls to Other, as does an unknown word.
    const Case cases[] = {
        {"proposed", Status_Tone::Proposed}, {"ready", Status_Tone::Ready},
        {"in-progress", Status_Tone::In_Progress}, {"done", Status_Tone::Done},
        {"canceled", Status_Tone::Canceled}, {"blocked", Status_Tone::Other},
        {"Done", Status_Tone::Other}, {"", Status_Tone::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(status_tone(c.word), c.tone) << c.word;
}

// Tests must set paint before calling frame(), since calling an empty std::function throws. Their
// lambdas capture locals by reference, so changing a local is enough to alter the next frame.
struct Value_Painting : ::testing::Test {
    ui_test::Fixture fixture{400, 100};
    App_State app;
    Hue_Reset reset;
    std::function<void(ui::Painter*)> paint;
    size_t first = 0;

    // Notes how many commands exist before the test paints, so that frame() can cut off what was
    // drawn earlier.
    static void canvas_paint(ui::Box* box, ui::Painter* painter) {
        auto* self = static_cast<Value_Painting*>(box->user);
        self->first = painter->frame->prepared.commands.size();
        self->paint(painter);
    }
    std::vector<Command> frame(Value_Colors mode) {
        // The painters take no mode argument; the mode reaches them through the settings and
        // appearance_apply, which therefore runs before the canvas is made.
        app.settings.value_colors = mode;
        fixture.step([this](ui::Context* ctx) {
            appearance_apply(ctx, app);
            ui::box_make(ctx->root, "canvas", 400, 100, {}, canvas_paint, this);
        });
        const auto& all = fixture.commands();
        // Copies everything from first to the end, so anything drawn after the canvas would be
        // counted too.
        return {all.begin() + long(first), all.end()};
    }
    // Uses the same face and size the tests pass to the painters; change them together or the
    // expected positions drift.
    int64_t width(std::string_view text) {
        return renderer::text_size(fixture.renderer, renderer::Face::Sans, text,
                                   ui::theme_font_size(fixture.ui->theme, ui::Spacing_Size::SM))
            .width;
    }
};

TEST_F(Value_Painting, OneValueInEachMode) {
    int64_t advance = -1;
    std::string_view text = "backend";
    int64_t x_end = 400;
    paint = [&](ui::Painter* painter) {
        advance = value_paint(painter, fixture.ui, renderer::Face::Sans, ui::Spacing_Size::SM, text, 20, x_end, 50,
                              0xFF111111, light_surface);
    };
    std::vector<Command> list = frame(Value_Colors::Off);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].primary_color, 0xFF111111u);
    EXPECT_EQ(advance, width(text));

    list = frame(Value_Colors::Text);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].primary_color, value_color(text, light_surface));

    // The pill comes before its text, so the text lies on top. A height of 16 centred on 50 starts
    // at 42, and 6 of padding on each side puts the text at 26 and adds 12 to the width and the
    // advance. The text takes the surface colour.
    list = frame(Value_Colors::Pills);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, Command_Kind::Rounded_Rect);
    EXPECT_EQ(list[0].x, 20);
    EXPECT_EQ(list[0].y, 42);
    EXPECT_EQ(list[0].height, 16);
    EXPECT_EQ(list[0].width, width(text) + 12);
    EXPECT_EQ(list[0].radius, 8);
    EXPECT_EQ(list[0].primary_color, value_color(text, light_surface));
    EXPECT_EQ(list[1].x, 26);
    EXPECT_EQ(list[1].primary_color, light_surface);
    EXPECT_EQ(advance, width(text) + 12);

    // Too long for the space: an ellipsis inside the pill, still in the whole value's colour.
    text = "a-rather-long-branch-name";
    // Leaves room for the pill's padding plus the width of "a-rather", so the whole name cannot
    // fit.
    x_end = 20 + width("a-rather") + 12;
    list = frame(Value_Colors::Pills);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1].text.ends_with("\u2026")) << list[1].text;
    EXPECT_EQ(list[0].primary_color, value_color(text, light_surface));
    EXPECT_LE(list[0].x + list[0].width, x_end);

    // Nothing at all: an empty text, or no room.
    text = "";
    EXPECT_TRUE(frame(Value_Colors::Pills).empty());
    EXPECT_EQ(advance, 0);
    text = "ui";
    // The end equals the start at 20, leaving zero width.
    x_end = 20;
    EXPECT_TRUE(frame(Value_Colors::Text).empty());
    EXPECT_EQ(advance, 0);
}

TEST_F(Value_Painting, ListsOfValues) {
    // The empty middle value must vanish together with its separator, so "ui" and "db" become
    // direct neighbours.
    std::vector<std::string_view> values = {"ui", "", "db"};
    paint = [&](ui::Painter* painter) {
        values_paint(painter, fixture.ui, renderer::Face::Sans, ui::Spacing_Size::SM, values, ", ", 10, 400, 50,
                     0xFF111111, light_surface);
    };
    std::vector<Command> list = frame(Value_Colors::Off);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "ui, db");

    // Two commands per value, a pill and its text, and no separator; index 2 is therefore the
    // second pill.
    list = frame(Value_Colors::Pills);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].x, list[0].x + list[0].width + 4) << "consecutive pills are 4 apart";

    // The separator is a command of its own in the plain colour, and its width counts toward the
    // second value's position.
    list = frame(Value_Colors::Text);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].text, ", ");
    EXPECT_EQ(list[1].primary_color, 0xFF111111u);
    EXPECT_EQ(list[2].x, 10 + width("ui") + width(", "));

    values = {"", ""};
    for (Value_Colors mode : {Value_Colors::Off, Value_Colors::Text, Value_Colors::Pills})
        EXPECT_TRUE(frame(mode).empty());
}

// The dot's x is its left edge and y its centre: with a height of 9, 50 - 9 / 2 in integers gives
// a top of 46.
TEST_F(Value_Painting, StatusDot) {
    Status_Tone tone = Status_Tone::Ready;
    paint = [&](ui::Painter* painter) { status_dot_paint(painter, 30, 50, tone); };
    std::vector<Command> list = frame(Value_Colors::Off);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].x, 30);
    EXPECT_EQ(list[0].y, 46);
    EXPECT_EQ(list[0].width, 9);
    EXPECT_EQ(list[0].height, 9);
    EXPECT_EQ(list[0].radius, 4);
    EXPECT_EQ(list[0].primary_color, aurora.tones[int(Status_Tone::Ready)]);
    // In_Progress is expected in the accent colour, whereas Ready is looked up in the tones table.
    tone = Status_Tone::In_Progress;
    list = frame(Value_Colors::Off);
    EXPECT_EQ(list[0].primary_color, aurora.accent);
}

}  // namespace
