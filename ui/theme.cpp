// ui/theme.cpp: the default dark theme, the built-in palette table and its lookup, and the
// selection colour rule.
#include "ui/theme.h"

#include "ui/panic.h"

namespace ui {

// The cast lets one test reject both negative and too large values, so a number forced into the
// enum panics here instead of indexing outside the theme's arrays.
int spacing_index(Spacing_Size size) {
    const int i = int(size);
    if (i < 0 || i >= spacing_size_count) panic("spacing size %d is outside the table", i);
    return i;
}

int text_style_index(Text_Style style) {
    const int i = int(style);
    if (i < 0 || i >= text_style_count) panic("text style %d is outside the table", i);
    return i;
}

Theme theme_default() {
    Theme t;
    t.bg_app = 0xFF10131F;
    t.bg_subtle = 0xFF171C2B;
    t.bg_ui = 0xFF202638;
    t.bg_hover = 0xFF2A3248;
    t.bg_active = 0xFF343D57;
    t.border_subtle = 0xFF293149;
    t.border_ui = 0xFF36405A;
    t.border_hover = 0xFF536080;
    t.text_low = 0xFFAEB8CE;
    t.text_hi = 0xFFF3F6FF;
    t.accent_solid = 0xFF7C5CFF;
    t.accent_hover = 0xFF947BFF;
    t.accent_text = 0xFFFFFFFF;
    t.selection_bg = 0xFF2E2854;
    t.selection_text = 0xFFC9BEFF;
    t.focus_ring = 0xFFA997FF;
    t.overlay_shadow = {0xFF000000, 8, 4, 0.075f};
    t.surface_paint = nullptr;
    t.scrim = 0;
    t.quake_top = 0;
    t.danger_solid = 0xFFCD5C65;
    t.danger_hover = 0xFFE6737A;
    t.danger_text = 0xFFFFFFFF;
    // Copied by position below, so the order must follow the syntax roles and there must be at
    // least syntax_role_count colours.
    constexpr Color syntax[] = {0xFF8E94A4, 0xFFBEA5E8, 0xFF8BCA9E, 0xFFE2AA73,
                                0xFF7BBEDC, 0xFF77C2C2, 0xFFDFB877};
    // These four tables share one index, the spacing size: index 2 gives font size 14, padding 8,
    // gap 6 and radius 5. The copy loop reads spacing_size_count entries from each, so a new size
    // needs a value in all four.
    constexpr float font_size[] = {11, 13, 14, 16, 20, 24, 32};
    constexpr int64_t padding[] = {0, 4, 8, 12, 16, 24, 32};
    constexpr int64_t gap[] = {0, 2, 6, 10, 14, 20, 28};
    constexpr int64_t radius[] = {0, 3, 5, 7, 9, 12, 16};
    for (int i = 0; i < syntax_role_count; i++) t.syntax[i] = syntax[i];
    for (int i = 0; i < spacing_size_count; i++) {
        t.font_size[i] = font_size[i];
        t.padding[i] = padding[i];
        t.gap[i] = gap[i];
        t.radius[i] = radius[i];
    }
    t.animation_speed = 12.0f;
    t.caret_motion_disabled = false;
    return t;
}

using enum System_Appearance;
// The first two rows must stay the light and the dark default, in that order: palette_find falls
// back to them by position.
constexpr Palette_Entry builtin_palette_table[] = {
    {"light", "Default Light", Light},
    {"dark", "Default Dark", Dark},
    {"solarized-light", "Solarized Light", Light},
    {"solarized-dark", "Solarized Dark", Dark},
    {"catppuccin-latte", "Catppuccin Latte", Light},
    {"catppuccin-mocha", "Catppuccin Mocha", Dark},
    {"one-dark", "One Dark", Dark},
    {"dracula", "Dracula", Dark},
    {"monokai", "Monokai", Dark},
    {"gruvbox-light", "Gruvbox Light", Light},
    {"gruvbox-dark", "Gruvbox Dark", Dark},
    {"naysayer", "Naysayer", Dark},
    {"pelda-light", "Pelda Light", Light},
    {"pelda-dark", "Pelda Dark", Dark},
    {"ostrel-light", "Ostrel Light", Light},
    {"ostrel-dark", "Ostrel Dark", Dark},
};
static_assert(std::size(builtin_palette_table) == 16);

std::span<const Palette_Entry> builtin_palettes() { return builtin_palette_table; }

// Key and appearance must both match. The caller's items come first, so they can override a
// built-in palette, and only they yield an index; a built-in match has -1. "dracula" asked for as
// Light matches no built-in row and, unless items has one, ends as Default Light with false and
// -1.
Palette_Match palette_find(std::string_view key, System_Appearance appearance,
                           std::span<const Palette_Entry> items) {
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].key == key && items[i].appearance == appearance)
            return {items[i], true, int64_t(i)};
    for (const Palette_Entry& e : builtin_palette_table)
        if (e.key == key && e.appearance == appearance) return {e, true, -1};
    return {appearance == Dark ? builtin_palette_table[1] : builtin_palette_table[0], false, -1};
}

Selection_Colors theme_selection_colors(const Theme& theme) {
    constexpr float background_contrast = 1.3f, text_contrast = 4.5f;
    Color background = theme.selection_bg;
    if (color_contrast(background, theme.bg_ui) < background_contrast) {
        // Each step blends afresh from the theme's own selection colour, so the weights don't add
        // up. The first to reach 1.3 is kept; if none does, the 0.60 blend stays.
        for (float t : {0.15f, 0.30f, 0.45f, 0.60f}) {
            background = color_blend(theme.selection_bg, theme.accent_solid, t);
            if (color_contrast(background, theme.bg_ui) >= background_contrast) break;
        }
    }
    // In order of preference: the first to reach 4.5 against the final background wins, even if a
    // later one contrasts more.
    const Color candidates[] = {theme.selection_text, theme.text_hi, theme.accent_text,
                                0xFF000000, 0xFFFFFFFF};
    Color best = 0;
    // Below any contrast, so the first candidate that isn't fully transparent becomes the fallback
    // until a stronger one replaces it.
    float best_contrast = -1;
    for (Color c : candidates) {
        if (color_alpha(c) == 0) continue;
        const float contrast = color_contrast(c, background);
        if (contrast >= text_contrast) return {background, c};
        if (contrast > best_contrast) {
            best = c;
            best_contrast = contrast;
        }
    }
    return {background, best};
}

}  // namespace ui
