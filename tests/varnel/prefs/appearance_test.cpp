// tests/varnel/prefs/appearance_test.cpp: the palettes and their derivation (stored seeds kept,
// contrast reached or else pure white or black, the same bits in every build), the
// resolution of the user's choice, the value hue and the theme the toolkit receives.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/color.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/palette.h"

namespace {

using namespace varnel;
using ui::Color;
using ui::System_Appearance;

// Every colour of the set, in its order.
std::vector<Color> colors_of(const Aurora_Colors& c) {
    // This order is fixed by the expected strings in DerivedColoursAreTheSameBitsInEveryBuild:
    // sixteen named colours, then the tones in index order. Moving a name here shifts the printed
    // values and fails that test although no colour changed.
    std::vector<Color> out = {c.tint,   c.background,  c.glow,        c.surface, c.ink,  c.muted,
                              c.line,   c.hover,       c.active,      c.accent,  c.accent_wash,
                              c.accent_text, c.shadow, c.well,        c.well_edge, c.scrim};
    for (Color t : c.tones) out.push_back(t);
    return out;
}

// Prints colours as text so that a failed comparison shows which value differs, not just that two
// lists are unequal.
std::string hex(const std::vector<Color>& colors) {
    std::string out;
    // Eight hex digits, a space and the terminator take 10 bytes, so nothing is cut off.
    char buffer[16];
    for (Color c : colors) {
        // The zero padding keeps a low alpha visible, as in 04FFFFFF. The space also follows the
        // last colour, which is why the expected strings end in one.
        std::snprintf(buffer, sizeof buffer, "%08X ", c);
        out += buffer;
    }
    return out;
}

// Contrast-raised colours reach their target, or else stand at the colour they were raised
// toward.
void expect_raised(Color c, Color toward, Color background, float target, const char* what, std::string_view key) {
    // The second half of the condition allows for a background on which no step toward `toward`
    // reaches the target. A colour that stopped anywhere between the two fails.
    EXPECT_TRUE(ui::color_contrast(c, background) >= target || c == toward)
        << what << " of " << key << ": " << std::hex << c << " on " << background;
}

// Follows the two stored palettes through both steps: the lookup must hand out the stored seed as
// it is, and the derivation must pass the seed's own colours through without raising or blending
// them.
TEST(Palette, StoredSeedsAreUsedUnchanged) {
    for (std::string_view key : {"light", "dark"}) {
        const System_Appearance appearance = key == "dark" ? System_Appearance::Dark : System_Appearance::Light;
        const Aurora_Seed seed = palette_seed(key, appearance);
        const Aurora_Seed* stored = palette_stored_seed(key);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(seed.tint, stored->tint) << key;
        EXPECT_EQ(seed.well, stored->well) << key;
        EXPECT_EQ(seed.tone_canceled, stored->tone_canceled) << key;
        const Aurora_Colors c = palette_derive(seed);
        EXPECT_EQ(c.tint, seed.tint);
        EXPECT_EQ(c.glow, seed.glow);
        EXPECT_EQ(c.shadow, seed.shadow);
        EXPECT_EQ(c.tones[int(Status_Tone::In_Progress)], seed.accent);
        EXPECT_EQ(c.tones[int(Status_Tone::Other)], seed.tone_canceled);
    }
    // The stored seed differs from what the base formula would give for the same colours.
    const Palette_Bases light = app_palette_bases(0);
    // If the two tints were equal, the checks above would also pass for a lookup that ignored the
    // stored seed and used the formula.
    EXPECT_NE(palette_seed_from_bases(light).tint, palette_stored_seed("light")->tint);
}

// Runs over the built-in palettes, so a palette added to that list is checked without a change
// here. The raised colours may end at their limit, but the theme's text pairs below have to reach
// their numbers outright.
TEST(Palette, EveryPaletteReachesItsContrasts) {
    for (const ui::Palette_Entry& entry : ui::builtin_palettes()) {
        const Aurora_Seed s = palette_seed(entry.key, entry.appearance);
        const Aurora_Colors c = palette_derive(s);
        // Light or dark is judged from the surface itself, not from the entry's appearance,
        // because the surface is what the ink must stand out from.
        const bool dark = color_is_dark(s.surface);
        expect_raised(c.ink, dark ? 0xFFFFFFFF : 0xFF000000, s.surface, 7, "ink", entry.key);
        // Muted text is measured on the surface with 7.5 % ink mixed in, not on the plain surface.
        // That mix is the active background, as the check on c.active below confirms, and it lies
        // closer to the text.
        expect_raised(c.muted, c.ink, ui::color_blend(s.surface, c.ink, 0.075f), 4.5f, "muted", entry.key);
        expect_raised(c.accent_text, c.ink, c.active, 4.5f, "accent_text", entry.key);
        EXPECT_EQ(c.active, ui::color_blend(s.surface, c.ink, 0.075f)) << entry.key;
        // The theme's text colours read on the backgrounds they are drawn on.
        const ui::Theme t = theme_from_aurora(c);
        EXPECT_GE(ui::color_contrast(t.text_hi, t.bg_ui), 7.0f) << entry.key;
        EXPECT_GE(ui::color_contrast(t.text_low, t.bg_hover), 4.5f) << entry.key;
        EXPECT_GE(ui::color_contrast(t.accent_text, t.accent_solid), 7.0f) << entry.key;
    }
}

// The third case also pins the step size. 0xFF777777 on white has a contrast of about 4.48, just
// short of 4.5. One step of a tenth toward black turns 119 into about 107 a channel, which gives
// about 5.3. A step of 0.05 would already reach about 4.9 and stop at a lighter grey.
TEST(Palette, ContrastRaiseEnds) {
    struct Case {
        const char* name;
        Color color, toward, background;
        float target;
        Color expected;
    };
    const Case cases[] = {
        {"already reaching stays", 0xFF000000, 0xFFFF0000, 0xFFFFFFFF, 7, 0xFF000000},
        {"never reaching ends at the colour raised toward", 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF, 7, 0xFFFFFFFF},
        {"the first step that reaches", 0xFF777777, 0xFF000000, 0xFFFFFFFF, 4.5f,
         ui::color_blend(0xFF777777, 0xFF000000, 0.1f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contrast_raise(c.color, c.toward, c.background, c.target), c.expected) << c.name;
    // A text that already reaches 7 on its surface is kept as ink; one that can never reach
    // it ends at pure white on a dark surface and pure black on a light one.
    Aurora_Seed seed = *palette_stored_seed("dark");
    // Not quite white on purpose: a derivation that pushed the ink on to the end although 7 was
    // reached would give 0xFFFFFFFF.
    seed.text = 0xFFFFFFF0;
    EXPECT_EQ(palette_derive(seed).ink, 0xFFFFFFF0u);
    // On mid greys not even white (contrast 4.5) or black (5.9) reaches 7.
    seed.surface = seed.text = 0xFF777777;
    // Text and surface are equal, so the contrast starts at 1 and the raise runs to its end. The
    // end shows the direction chosen: 0xFF777777 is treated as a dark surface here and 0xFF888888
    // below as a light one.
    EXPECT_EQ(palette_derive(seed).ink, 0xFFFFFFFFu);
    seed.surface = seed.text = 0xFF888888;
    EXPECT_EQ(palette_derive(seed).ink, 0xFF000000u);
}

// The derived sets of the two default palettes and one seeded from its bases, bit for bit:
// any change of float width, rounding or contraction shows here.
TEST(Palette, DerivedColoursAreTheSameBitsInEveryBuild) {
    // The values stand in the order of colors_of, alpha first. In the light set the tenth,
    // FFEC5D22, is the accent, and the eleventh, 28EC5D22, is its wash: the same colour at alpha
    // 0x28.
    const std::string light = hex(colors_of(palette_derive(palette_seed("light", System_Appearance::Light))));
    const std::string dark = hex(colors_of(palette_derive(palette_seed("dark", System_Appearance::Dark))));
    const std::string dracula = hex(colors_of(palette_derive(palette_seed("dracula", System_Appearance::Dark))));
    EXPECT_EQ(light, "FFF4ECE4 FFE7E9EC 61FF965F FFFFFDFA FF22201D FF6D6760 FFEDEBE8 FFF5F3F0 FFEEECE9 FFEC5D22 "
                     "28EC5D22 FFB24B20 29503220 5CFFFDFA B2FFFDFA 4C393A3B FFD4CEC6 FFB0A99F FF7192A8 FFEC5D22 "
                     "FF3B3733 FFD4CEC6 ");
    EXPECT_EQ(dark, "FF1C1612 FF101215 52BE501E FF1F1C19 FFF1ECE6 FFA59D93 FF2F2C29 FF282522 FF2E2B28 FFFF7A3D "
                    "28FF7A3D FFFF7A3D 8C000000 04FFFFFF B21F1C19 8C060708 FF4A453F FFB0A99F FF7192A8 FFFF7A3D "
                    "FFE6E0D8 FF4A453F ");
    EXPECT_EQ(dracula, "FF333245 FF282A36 3FBD93F9 FF303341 FFF8F8F2 FFA8B2D1 FF40424F FF393B48 FF3F414E FFBD93F9 "
                       "28BD93F9 FFC29DF8 8C000000 5B303341 B2303341 8C101015 FF585A64 FF76777E FF99CDE7 FFBD93F9 "
                       "FFF8F8F2 FF585A64 ");
    // Two derivations from the same seed must agree, so nothing may carry over from one call to
    // the next.
    EXPECT_EQ(palette_derive(palette_seed("dark", System_Appearance::Dark)),
              palette_derive(palette_seed("dark", System_Appearance::Dark)));
}

// Checks the formula on a light palette first and on a dark one after it, because the two use
// different strengths: tint 0.06 against 0.08, glow alpha 0x4C against 0x3F, and a shadow mixed
// from the text against plain black at alpha 0x8C.
TEST(Palette, SeedFromBases) {
    const Palette_Bases* b = palette_bases_find("gruvbox-light");
    ASSERT_NE(b, nullptr);
    const Aurora_Seed s = palette_seed_from_bases(*b);
    EXPECT_EQ(s.tint, ui::color_blend(b->background, b->accent, 0.06f));
    EXPECT_EQ(s.glow, ui::color_with_alpha(b->accent, 0x4C));
    EXPECT_EQ(s.shadow, ui::color_with_alpha(ui::color_blend(b->text, b->background, 0.3f), 0x28));
    EXPECT_EQ(s.tone_ready, ui::color_blend(b->text_muted, b->accent_alt, 0.5f));
    // A surface and an alternate accent of 0 stand for the background and the muted text.
    Palette_Bases bare{0xFF202020, 0, 0xFFEEEEEE, 0xFF999999, 0xFF3366FF, 0};
    // With the alternate accent replaced by the muted text, the half-and-half blend for tone_ready
    // mixes 0xFF999999 with itself and gives exactly the muted text.
    const Aurora_Seed d = palette_seed_from_bases(bare);
    EXPECT_EQ(d.surface, bare.background);
    EXPECT_EQ(d.tone_ready, bare.text_muted);
    EXPECT_EQ(d.shadow, 0x8C000000u);
    EXPECT_EQ(d.glow, ui::color_with_alpha(bare.accent, 0x3F));
    // For red the blend goes 8 % of the way from 32 to 51, to about 33.5; for blue from 32 to 255,
    // to about 49.8.
    EXPECT_EQ(d.tint, ui::color_blend(bare.background, bare.accent, 0.08f));
}

// The settings and the toolkit fixture are new for each test, but aurora, value_hue and
// value_colors_mode are not members of it. A test has to call apply() before it reads them, or it
// sees what an earlier test left there.
struct Apply : ::testing::Test {
    ui_test::Fixture fixture;
    App_State app;
    void apply() { appearance_apply(fixture.ui, app); }
};

TEST_F(Apply, ResolutionOfModeAndPalette) {
    struct Case {
        const char* name;
        bool follow;
        System_Appearance manual, system;
        std::string_view light, dark;
        Aurora_Seed expected;
    };
    // The first two are stored seeds, the next two come from the base formula, so the cases cover
    // both sources of a seed.
    const Aurora_Seed light = *palette_stored_seed("light"), dark = *palette_stored_seed("dark");
    const Aurora_Seed dracula = palette_seed_from_bases(*palette_bases_find("dracula"));
    const Aurora_Seed latte = palette_seed_from_bases(*palette_bases_find("catppuccin-latte"));
    using enum System_Appearance;
    const Case cases[] = {
        {"following an Unknown system is Light", true, Dark, Unknown, "catppuccin-latte", "dracula", latte},
        {"following a Dark system", true, Light, Dark, "light", "dracula", dracula},
        {"manual Dark", false, Dark, Light, "light", "dracula", dracula},
        {"manual Unknown is Light", false, Unknown, Dark, "light", "dracula", light},
        {"a dark key stored as the light palette", false, Light, Unknown, "dracula", "dark", light},
        {"an unknown key", false, Dark, Unknown, "light", "no-such-palette", dark},
        {"a light key stored as the dark palette", false, Dark, Unknown, "light", "gruvbox-light", dark},
    };
    // The cases share one App_State, so each sets all five inputs. A field left out would keep the
    // value of the case before it.
    for (const Case& c : cases) {
        app.settings.appearance.follow_system = c.follow;
        app.settings.appearance.manual_appearance = c.manual;
        app.shell.system_appearance = c.system;
        app.settings.appearance.light_palette = c.light;
        app.settings.appearance.dark_palette = c.dark;
        apply();
        // A key that is unknown, or belongs to the other appearance, falls back to the default
        // palette of the appearance that was resolved. "dracula" in the light slot therefore gives
        // "light", not a dark window.
        EXPECT_EQ(aurora, palette_derive(c.expected)) << c.name;
        EXPECT_EQ(fixture.ui->theme.bg_app, c.expected.background) << c.name;
    }
}

// A hue of -1 stands for "do not follow the palette". It comes from the setting being off or, as
// the table at the end shows, from a palette without enough colour to have a hue.
TEST_F(Apply, ValueHueAndMode) {
    app.settings.appearance.light_palette = "solarized-light";
    app.settings.value_colors = Value_Colors::Pills;
    app.settings.value_colors_match = false;
    apply();
    EXPECT_EQ(value_hue, -1);
    EXPECT_EQ(value_colors_mode, Value_Colors::Pills);
    app.settings.value_colors_match = true;
    apply();
    EXPECT_EQ(value_hue, value_hue_of(aurora));
    EXPECT_GE(value_hue, 0);
    EXPECT_LT(value_hue, 360);
    // Solarized Light's tint leans toward yellow: an HSLuv hue of about 80 degrees.
    EXPECT_NEAR(value_hue, 80, 15);
    app.settings.value_colors = Value_Colors::Text;
    apply();
    EXPECT_EQ(value_colors_mode, Value_Colors::Text);

    struct Case {
        const char* name;
        Color tint, background;
        bool none;
    };
    const Case cases[] = {
        {"grey", 0xFF808080, 0xFF8A8A8A, true},
        {"white", 0xFFFFFFFF, 0xFFFFFFFF, true},
        {"black", 0xFF000000, 0xFF000000, true},
        {"nearly grey", 0xFFE7E9EC, 0xFFE9E7E4, true},
        {"orange", 0xFFFF8040, 0xFFFF8040, false},
    };
    // Just the sign is compared, since any negative hue means none. In the "nearly grey" case the
    // channels of both colours lie no more than 5 apart (231, 233, 236 and 233, 231, 228), which
    // is too little; the orange spans 64 to 255.
    for (const Case& c : cases) {
        Aurora_Colors colors;
        colors.tint = c.tint;
        colors.background = c.background;
        EXPECT_EQ(value_hue_of(colors) < 0, c.none) << c.name;
    }
}

TEST_F(Apply, ThemeFields) {
    app.settings.appearance.follow_system = false;
    app.settings.appearance.manual_appearance = System_Appearance::Dark;
    apply();
    // Copied, not referenced, because the later apply() calls overwrite the theme in the fixture.
    const ui::Theme dark = fixture.ui->theme;
    EXPECT_EQ(dark.surface_paint, app_surface_paint);
    // The toolkit's solid accent is the ink with the surface as its text, not the palette's accent
    // colour. This is the pair EveryPaletteReachesItsContrasts holds to a contrast of 7.
    EXPECT_EQ(dark.accent_solid, aurora.ink);
    EXPECT_EQ(dark.accent_text, aurora.surface);
    EXPECT_EQ(dark.border_ui, ui::color_blend(aurora.surface, aurora.ink, 0.25f));
    EXPECT_EQ(dark.overlay_shadow.color, 0xFF000000u);
    EXPECT_EQ(dark.overlay_shadow.spread, 12);
    EXPECT_EQ(dark.overlay_shadow.offset_y, 30);
    EXPECT_EQ(dark.scrim, aurora.scrim);
    EXPECT_EQ(dark.quake_top, 42);
    EXPECT_EQ(dark.syntax[int(ui::Syntax_Role::Keyword)], 0xFFBEA5E8u);
    EXPECT_EQ(ui::theme_font_size(dark, ui::Spacing_Size::XXL), 25);
    EXPECT_EQ(ui::theme_radius(dark, ui::Spacing_Size::SM), 12);
    EXPECT_EQ(ui::theme_padding(dark, ui::Spacing_Size::LG), 14);

    app.settings.appearance.manual_appearance = System_Appearance::Light;
    apply();
    const ui::Theme light = fixture.ui->theme;
    // Syntax colours depend on the appearance: the keyword is a deep violet here and the paler
    // 0xFFBEA5E8 on the dark theme. The comment colour is instead mixed from the palette, 15 % of
    // the way from muted to background.
    EXPECT_EQ(light.syntax[int(ui::Syntax_Role::Keyword)], 0xFF6B4A9Eu);
    EXPECT_EQ(light.syntax[int(ui::Syntax_Role::Comment)],
              ui::color_blend(aurora.muted, aurora.background, 0.15f));

    // Each run writes the whole theme, also when nothing changed since the last one.
    fixture.ui->theme = ui::theme_default();
    apply();
    EXPECT_EQ(fixture.ui->theme.bg_app, light.bg_app);
    EXPECT_EQ(fixture.ui->theme.surface_paint, app_surface_paint);

    // A palette whose surface is fully transparent black still gets a readable danger text.
    Aurora_Colors clear = aurora;
    // A copy of the light set applied above with nothing but the surface changed, so the global
    // set stays as it is.
    clear.surface = 0;
    EXPECT_EQ(theme_from_aurora(clear).danger_text, 0xFFFFFFFFu);
}

}  // namespace
