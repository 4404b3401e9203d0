// tests/ui/theme_test.cpp: the default theme, palette lookup, WCAG contrast, the selection
// colours and the HSLuv chroma limit checked against a round trip to sRGB.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/color.h"
#include "ui/theme.h"

namespace {

using namespace ui;

// Samples literal values from each part of the theme, so a deliberate change to the default theme
// has to change these numbers too. Colours are written 0xAARRGGBB, with FF as the opaque alpha.
TEST(Theme, DefaultDarkTheme) {
    const Theme t = theme_default();
    EXPECT_EQ(t.bg_app, 0xFF10131Fu);
    EXPECT_EQ(t.bg_ui, 0xFF202638u);
    EXPECT_EQ(t.focus_ring, 0xFFA997FFu);
    EXPECT_EQ(t.syntax[int(Syntax_Role::Exported)], 0xFFDFB877u);
    EXPECT_EQ(t.overlay_shadow.spread, 8);
    EXPECT_FLOAT_EQ(t.overlay_shadow.opacity, 0.075f);
    EXPECT_EQ(theme_font_size(t, Spacing_Size::XXL), 32);
    EXPECT_EQ(theme_padding(t, Spacing_Size::XL), 24);
    EXPECT_EQ(theme_gap(t, Spacing_Size::SM), 6);
    EXPECT_EQ(theme_radius(t, Spacing_Size::LG), 9);
    EXPECT_EQ(theme_text_font(t, Text_Style::Code).face, renderer::Face::Mono);
    EXPECT_EQ(theme_text_font(t, Text_Style::Title).size, Spacing_Size::XXL);
    EXPECT_EQ(t.animation_speed, 12.0f);
}

// Each case asks for a key and an appearance together. A key that exists under the other
// appearance counts as not found, and the result is then the default entry for the requested
// appearance. An unknown appearance falls back to the light default.
TEST(Theme, PaletteLookup) {
    struct Case {
        const char* name;
        std::string_view key;
        System_Appearance appearance;
        std::string_view found_name;
        bool found;
    };
    const Case cases[] = {
        {"built in", "pelda-dark", System_Appearance::Dark, "Pelda Dark", true},
        {"wrong appearance", "pelda-dark", System_Appearance::Light, "Default Light", false},
        {"dracula as light", "dracula", System_Appearance::Light, "Default Light", false},
        {"unknown dark", "nope", System_Appearance::Dark, "Default Dark", false},
        {"unknown appearance", "nope", System_Appearance::Unknown, "Default Light", false},
        {"the caller's list first", "monokai", System_Appearance::Dark, "My Monokai", true},
    };
    // The display name is unique to this list, so getting "My Monokai" back shows that the entry
    // came from here.
    const Palette_Entry mine[] = {{"monokai", "My Monokai", System_Appearance::Dark}};
    for (const Case& c : cases) {
        const Palette_Match m = palette_find(c.key, c.appearance, mine);
        EXPECT_EQ(m.entry.name, c.found_name) << c.name;
        EXPECT_EQ(m.found, c.found) << c.name;
    }
    // The size and the two indices pin the order of the table as well as its content: adding or
    // moving a palette means updating them.
    EXPECT_EQ(builtin_palettes().size(), 16u);
    EXPECT_EQ(builtin_palettes()[15].key, "ostrel-dark");
    EXPECT_EQ(builtin_palettes()[4].appearance, System_Appearance::Light);
}

// Contrast and blending, over the default theme's own colours where it has them.
TEST(Color, ContrastAndBlend) {
    const Theme t = theme_default();
    // The WCAG ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white on
    // black gives 1.05 / 0.05 = 21, the largest possible value.
    EXPECT_FLOAT_EQ(color_contrast(0xFF000000, 0xFFFFFFFF), 21.0f);
    EXPECT_FLOAT_EQ(color_contrast(t.accent_solid, t.accent_solid), 1.0f);
    EXPECT_FLOAT_EQ(color_contrast(0x00000000, 0x80FFFFFF), 21.0f);  // alpha ignored
    EXPECT_NEAR(color_contrast(t.selection_bg, t.bg_ui), 1.11f, 0.01f);
    EXPECT_EQ(color_blend(t.selection_bg, t.accent_solid, 0.15f), 0xFF392F6Du);
    // Half of 255 is 127.5, which becomes 0x7F in all four channels; rounding would have given
    // 0x80.
    EXPECT_EQ(color_blend(0x00000000, 0xFFFFFFFF, 0.5f), 0x7F7F7F7Fu);  // truncated, alpha too
}

// The steps share one theme and change it as they go, so their order matters: the selection text
// made transparent halfway is still transparent in the grey case at the end.
TEST(Color, SelectionColors) {
    Theme t = theme_default();
    Selection_Colors s = theme_selection_colors(t);
    EXPECT_EQ(s.background, 0xFF453787u);  // the 0.15 blend (about 1.29) was not enough
    EXPECT_NEAR(color_contrast(color_blend(t.selection_bg, t.accent_solid, 0.15f), t.bg_ui), 1.29f, 0.01f);
    EXPECT_NEAR(color_contrast(s.background, t.bg_ui), 1.54f, 0.01f);
    EXPECT_EQ(s.text, 0xFFC9BEFFu);
    EXPECT_NEAR(color_contrast(s.text, s.background), 5.7f, 0.1f);
    // A text colour with alpha 0 is never chosen.
    t.selection_text = 0x00FFFFFF;
    EXPECT_EQ(theme_selection_colors(t).text, t.text_hi);
    // A selection text too close to the background gives way to the first that reads.
    t.bg_ui = 0xFF808080;
    t.selection_bg = 0xFF808080;
    t.accent_solid = 0xFF808080;
    t.text_hi = t.accent_text = 0xFF909090;
    // With all three inputs the same grey, no blend weight can raise the contrast above 1. The two
    // 0x909090 text colours reach only about 1.2 on it.
    const Selection_Colors grey = theme_selection_colors(t);
    EXPECT_EQ(grey.background, 0xFF808080u);  // the 0.60 blend, used unchecked
    EXPECT_EQ(grey.text, 0xFF000000u);  // black: about 5.3 on this grey
}

// HSLuv's LCh(uv) -> linear sRGB, written out from the published reference.
void lch_to_linear_rgb(double l, double c, double h, double rgb[3]) {
    // Lightness must be above 0 because it is a divisor below. The two formulas for y meet at l =
    // 8, where both give about 0.008856.
    const double ref_u = 0.19783000664283681, ref_v = 0.468319994938791, kappa = 903.2962962962963;
    const double hr = h / 360 * 2 * M_PI;
    const double u = c * std::cos(hr), v = c * std::sin(hr);
    const double y = l <= 8 ? l / kappa : std::pow((l + 16) / 116, 3);
    const double var_u = u / (13 * l) + ref_u, var_v = v / (13 * l) + ref_v;
    const double x = 9 * y * var_u / (4 * var_v);
    const double z = (9 * y - 15 * var_v * y - var_v * x) / (3 * var_v);
    // XYZ to sRGB, left linear: the sRGB transfer curve keeps 0 and 1 in place, so the gamut edges
    // are the same without it.
    const double m[3][3] = {{3.240969941904521, -1.537383177570093, -0.498610760293},
                            {-0.96924363628087, 1.87596750150772, 0.041555057407175},
                            {0.055630079696993, -0.20397695888897, 1.056971514242878}};
    for (int i = 0; i < 3; i++) rgb[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
}

TEST(Color, HsluvMaxChromaTouchesTheSrgbGamut) {
    // Lightness runs from 5 to 95, which avoids the division by zero at 0 and still covers the
    // linear branch below 8.
    for (double l = 5; l < 100; l += 7.5) {
        for (double h = 0; h < 360; h += 17) {
            const double c = hsluv_max_chroma(l, h);
            double rgb[3];
            lch_to_linear_rgb(l, c, h, rgb);
            // Too much chroma would push a channel outside 0 to 1, and too little would leave
            // every channel short of both ends. Checking the range and the touch together pins the
            // limit from both sides.
            bool on_edge = false;
            for (double channel : rgb) {
                EXPECT_GE(channel, -1e-9) << l << " " << h;
                EXPECT_LE(channel, 1 + 1e-9) << l << " " << h;
                on_edge |= std::fabs(channel) < 1e-9 || std::fabs(channel - 1) < 1e-9;
            }
            EXPECT_TRUE(on_edge) << l << " " << h;
        }
    }
    EXPECT_GT(hsluv_max_chroma(50, 12.177), 100);  // sRGB red's hue reaches far
}

}  // namespace
