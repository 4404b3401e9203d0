// varnel/prefs/appearance.cpp: resolving the appearance and the palette, the program-wide
// colour values, and the theme the toolkit paints with.
#include "varnel/prefs/appearance.h"

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"

namespace varnel {

// Turns the appearance settings into the colours the program paints with. appearance_apply settles
// light or dark, finds the palette's key, then derives the colours, the value hue and the theme,
// in that order, and stores them in `kept`. While the key, the appearance and the match setting
// stay the same it skips the derivation and only copies the stored results out. One call sets both
// `aurora` and the context's theme, so code reading either one sees the same palette.
Aurora_Colors aurora;
// -1 means no hue: matching is turned off, or value_hue_of found the palette too grey, too light
// or too dark.
double value_hue = -1;
Value_Colors value_colors_mode = Value_Colors::Off;

namespace {

using ui::Color;
using ui::System_Appearance;

// What the derivation of the last run was computed from, and its results.
struct Appearance_Kept {
    // False until the first derivation, so the first call derives whatever the other fields hold.
    bool valid = false;
    std::string_view key;  // a key of the palette tables, which live for the run
    System_Appearance appearance = System_Appearance::Unknown;
    bool match = false;
    Aurora_Colors colors;
    double hue = -1;
    ui::Theme theme;
};
Appearance_Kept kept;

// Entry 0 belongs to syntax role 1, so role 0 gets no colour from these arrays and they are one
// shorter than the role count.
constexpr Color syntax_dark[] = {0xFFBEA5E8, 0xFF8BCA9E, 0xFFE2AA73, 0xFF7BBEDC, 0xFF77C2C2, 0xFFDFB877};
constexpr Color syntax_light[] = {0xFF6B4A9E, 0xFF246C42, 0xFF914B1B, 0xFF1A6D8B, 0xFF186970, 0xFF805017};
static_assert(std::size(syntax_dark) == ui::syntax_role_count - 1 && std::size(syntax_light) == std::size(syntax_dark));

// One entry per ui::Spacing_Size, in its order. The spacings fill both padding and gap, so
// changing one moves both.
constexpr float font_sizes[] = {11, 12, 13, 15, 17, 20, 25};
constexpr int64_t spacings[] = {0, 2, 6, 10, 14, 20, 28};
constexpr int64_t radii[] = {0, 7, 12, 18, 22, 26, 28};
static_assert(std::size(font_sizes) == ui::spacing_size_count && std::size(spacings) == ui::spacing_size_count &&
              std::size(radii) == ui::spacing_size_count);

// On HSLuv's scale of 0 to 100; a colour below this is too near grey for its hue to be useful.
constexpr double saturation_min = 8;

}  // namespace

ui::Appearance_Preferences appearance_start() {
    return {.follow_system = true,
            .manual_appearance = System_Appearance::Light,
            .light_palette = "light",
            .dark_palette = "dark"};
}

System_Appearance appearance_resolve(const ui::Appearance_Preferences& a, System_Appearance system) {
    // An Unknown system appearance resolves to Light, so callers get only Dark or Light back.
    if (a.follow_system) return system == System_Appearance::Dark ? System_Appearance::Dark : System_Appearance::Light;
    return a.manual_appearance == System_Appearance::Dark ? System_Appearance::Dark : System_Appearance::Light;
}

// Tries the sources in turn: a stored seed, the bases of an application palette, the bases of a
// built-in one, then the default.
Aurora_Seed palette_seed(std::string_view key, System_Appearance appearance) {
    const ui::Palette_Match match = ui::palette_find(key, appearance, app_palettes());
    if (const Aurora_Seed* stored = palette_stored_seed(match.entry.key)) return *stored;
    // The index found in app_palettes() is used for app_palette_bases too, so the two must keep
    // the same order.
    if (match.item_index >= 0) return palette_seed_from_bases(app_palette_bases(size_t(match.item_index)));
    if (const Palette_Bases* bases = palette_bases_find(match.entry.key)) return palette_seed_from_bases(*bases);
    // A built-in palette without bases would be a hole in the tables; it looks like the default.
    return *palette_stored_seed(appearance == System_Appearance::Dark ? "dark" : "light");
}

double value_hue_of(const Aurora_Colors& colors) {
    // Half tint and half background is the colour midway down the window backdrop's gradient.
    const ui::Lch lch = ui::color_to_lch(ui::color_blend(colors.tint, colors.background, 0.5f));
    // Close to white or black there is no usable hue, so these are turned away before the
    // saturation is computed.
    if (lch.lightness > 99.9999999 || lch.lightness < 1e-8) return -1;
    if (ui::hsluv_saturation(lch) < saturation_min) return -1;
    return lch.hue;
}

ui::Theme theme_from_aurora(const Aurora_Colors& a) {
    // Judged from the background itself, not the chosen appearance, so the syntax colours suit
    // what they are drawn on.
    const bool dark = color_is_dark(a.background);
    ui::Theme t;
    t.bg_app = a.background;
    t.bg_subtle = a.surface;
    t.bg_ui = a.surface;
    t.bg_hover = a.hover;
    t.bg_active = a.active;
    t.border_subtle = a.line;
    t.border_ui = ui::color_blend(a.surface, a.ink, 0.25f);
    t.border_hover = a.ink;
    t.text_low = a.muted;
    t.text_hi = a.ink;
    t.accent_solid = a.ink;
    t.accent_hover = ui::color_blend(a.ink, a.surface, 0.15f);
    t.accent_text = a.surface;
    t.selection_bg = a.active;
    t.selection_text = a.ink;
    t.focus_ring = a.ink;
    t.overlay_shadow = {ui::color_with_alpha(a.shadow, 0xFF), 12, 30, 0};
    // app_surface_paint reads `aurora` and not this theme's colours, so the two have to be set
    // together, as appearance_apply does.
    t.surface_paint = app_surface_paint;
    t.scrim = a.scrim;
    t.quake_top = 42;
    t.danger_solid = a.ink;
    t.danger_hover = 0xFF982B38;
    // A surface of 0 is fully transparent and would leave the text invisible, so white replaces
    // it.
    t.danger_text = a.surface != 0 ? a.surface : 0xFFFFFFFF;
    t.syntax[int(ui::Syntax_Role::Comment)] = ui::color_blend(a.muted, a.background, 0.15f);
    const Color* syntax = dark ? syntax_dark : syntax_light;
    for (int i = 1; i < ui::syntax_role_count; i++) t.syntax[i] = syntax[i - 1];
    for (int i = 0; i < ui::spacing_size_count; i++) {
        t.font_size[i] = font_sizes[i];
        t.padding[i] = spacings[i];
        t.gap[i] = spacings[i];
        t.radius[i] = radii[i];
    }
    t.animation_speed = 12.0f;
    t.caret_motion_disabled = false;
    return t;
}

void appearance_apply(ui::Context* ctx, const App_State& app) {
    const ui::Appearance_Preferences& preferences = app.settings.appearance;
    const System_Appearance appearance = appearance_resolve(preferences, app.shell.system_appearance);
    const std::string_view wanted =
        appearance == System_Appearance::Dark ? preferences.dark_palette : preferences.light_palette;
    // Comparing the key found, not the name in the settings, avoids a new derivation when two
    // names lead to the same palette. It also lets `kept` hold a view that outlives changes to the
    // settings.
    const std::string_view key = ui::palette_find(wanted, appearance, app_palettes()).entry.key;
    const bool match = app.settings.value_colors_match;
    if (!kept.valid || kept.key != key || kept.appearance != appearance || kept.match != match) {
        kept.colors = palette_derive(palette_seed(key, appearance));
        kept.hue = match ? value_hue_of(kept.colors) : -1;
        kept.theme = theme_from_aurora(kept.colors);
        kept.key = key;
        kept.appearance = appearance;
        kept.match = match;
        kept.valid = true;
    }
    aurora = kept.colors;
    value_hue = kept.hue;
    // Copied on each call and left out of the test above, because nothing derived depends on it.
    value_colors_mode = app.settings.value_colors;
    ctx->theme = kept.theme;
}

}  // namespace varnel
