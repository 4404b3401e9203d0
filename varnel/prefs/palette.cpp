// varnel/prefs/palette.cpp: the palettes' colours and the derivation of the colour set. Every
// blend is ui::color_blend (32-bit floats, truncated), every contrast ui::color_contrast.
#include "varnel/prefs/palette.h"

#include <iterator>

namespace varnel {

namespace {

using ui::Color;
using ui::color_blend;
using ui::color_with_alpha;

// Tied by position to app_palette_colors: entry i here takes its colours from row i there, so
// reorder both together. The check below compares only the lengths.
constexpr ui::Palette_Entry app_palette_entries[] = {
    {"light", "Default Light", ui::System_Appearance::Light},
    {"dark", "Default Dark", ui::System_Appearance::Dark},
};
// Columns are background, surface, text, text_muted, accent, accent_alt. The first five repeat
// values stored in seed_light and seed_dark, and nothing checks that they agree, so a change to
// one has to be made in the other.
constexpr Palette_Bases app_palette_colors[] = {
    {0xFFE7E9EC, 0xFFFFFDFA, 0xFF22201D, 0xFF6D6760, 0xFFEC5D22, 0},
    {0xFF101215, 0xFF1F1C19, 0xFFF1ECE6, 0xFFA59D93, 0xFFFF7A3D, 0},
};
static_assert(std::size(app_palette_entries) == std::size(app_palette_colors));

// Colours are ARGB with alpha in the top byte: the glow's 0x61 is 97 of 255, about 38 % opaque.
constexpr Aurora_Seed seed_light{
    .tint = 0xFFF4ECE4,
    .background = 0xFFE7E9EC,
    .glow = 0x61FF965F,
    .surface = 0xFFFFFDFA,
    .text = 0xFF22201D,
    .text_muted = 0xFF6D6760,
    .accent = 0xFFEC5D22,
    .shadow = 0x29503220,
    .well = 0x5CFFFDFA,
    .tone_proposed = 0xFFB0A99F,
    .tone_ready = 0xFF7192A8,
    .tone_done = 0xFF3B3733,
    .tone_canceled = 0xFFD4CEC6,
};
constexpr Aurora_Seed seed_dark{
    .tint = 0xFF1C1612,
    .background = 0xFF101215,
    .glow = 0x52BE501E,
    .surface = 0xFF1F1C19,
    .text = 0xFFF1ECE6,
    .text_muted = 0xFFA59D93,
    .accent = 0xFFFF7A3D,
    .shadow = 0x8C000000,
    .well = 0x04FFFFFF,
    .tone_proposed = 0xFFB0A99F,
    .tone_ready = 0xFF7192A8,
    .tone_done = 0xFFE6E0D8,
    .tone_canceled = 0xFF4A453F,
};

struct Named_Bases {
    std::string_view key;
    Palette_Bases bases;
};
// Searched by exact key from the top, so a duplicate key would hide the later row. Adding or
// removing a row means changing the count in the check below it.
constexpr Named_Bases palette_base_table[] = {
    {"solarized-light", {0xFFFDF6E3, 0xFFFFF9E9, 0xFF073642, 0xFF4C5F65, 0xFF217AB9, 0xFF1E6CA4}},
    {"solarized-dark", {0xFF002B36, 0xFF0A3E49, 0xFFB9C6C4, 0xFFA5B1B1, 0xFF3794D6, 0xFF5EA9DE}},
    {"catppuccin-latte", {0xFFEFF1F5, 0xFFF5F6FA, 0xFF4C4F69, 0xFF595C73, 0xFF8839EF, 0xFF127379}},
    {"catppuccin-mocha", {0xFF1E1E2E, 0xFF242436, 0xFFCDD6F4, 0xFFA6ADC8, 0xFFCBA6F7, 0xFF94E2D5}},
    {"one-dark", {0xFF282C34, 0xFF2C313C, 0xFFABB2BF, 0xFFABB2BF, 0xFF61AFEF, 0xFF56B6C2}},
    {"dracula", {0xFF282A36, 0xFF303341, 0xFFF8F8F2, 0xFFA8B2D1, 0xFFBD93F9, 0xFF8BE9FD}},
    {"monokai", {0xFF272822, 0xFF30312A, 0xFFF8F8F2, 0xFFB5B6A9, 0xFFA6E22E, 0xFF66D9EF}},
    {"gruvbox-light", {0xFFFBF1C7, 0xFFF9F5D7, 0xFF3C3836, 0xFF60564F, 0xFF427B58, 0xFF076678}},
    {"gruvbox-dark", {0xFF282828, 0xFF32302F, 0xFFEBDBB2, 0xFFBDAE93, 0xFF8EC07C, 0xFFFABD2F}},
    {"naysayer", {0xFF052329, 0xFF0B3039, 0xFFD0C0A0, 0xFFB1A489, 0xFFD8B488, 0xFF40B0A0}},
    {"pelda-light", {0xFFF7F4EE, 0xFFFFFCF7, 0xFF272522, 0xFF5C554A, 0xFFAC4D24, 0xFF3D917E}},
    {"pelda-dark", {0xFF18191C, 0xFF27292E, 0xFFE2E0DB, 0xFFAAA8A4, 0xFFBE8B45, 0xFF3D917E}},
    {"ostrel-light", {0xFFF7F4EE, 0xFFFFFDF8, 0xFF25212B, 0xFF625C67, 0xFF6544C7, 0xFF5331B4}},
    {"ostrel-dark", {0xFF10131F, 0xFF202638, 0xFFF3F6FF, 0xFFAEB8CE, 0xFF7C5CFF, 0xFF947BFF}},
};
// Every built-in palette but "light" and "dark" has its bases.
static_assert(std::size(palette_base_table) == 14);

// The red, green and blue of `c` scaled by `k` and truncated, with the alpha given.
Color color_scaled(Color c, float k, uint32_t alpha) {
    // `k` has to stay within 0 to 1 for a channel to fit its byte. A red of 16 at 0.4 is 6.4 and
    // becomes 6.
    return ui::color_argb(alpha, uint32_t(float(ui::color_red(c)) * k), uint32_t(float(ui::color_green(c)) * k),
                          uint32_t(float(ui::color_blue(c)) * k));
}

// A translucent `top` laid over an opaque-ish `base`: the colour channels move toward `top`
// by top's alpha, the alpha toward 255 by the same amount.
Color color_over(Color base, Color top) {
    float a = float(ui::color_alpha(top)) / 255.0f;
    if (a < 0) a = 0;
    if (a > 1) a = 1;
    // Works in float because `to` may be smaller than `from`, which would wrap in unsigned
    // arithmetic. With 236 under 255 at alpha 92, `a` is about 0.361, the sum 242.9 and the result
    // 242.
    auto mix = [a](uint32_t from, uint32_t to) {
        return uint32_t(float(from) + (float(to) - float(from)) * a);
    };
    return ui::color_argb(mix(ui::color_alpha(base), 255), mix(ui::color_red(base), ui::color_red(top)),
                          mix(ui::color_green(base), ui::color_green(top)),
                          mix(ui::color_blue(base), ui::color_blue(top)));
}

}  // namespace

std::span<const ui::Palette_Entry> app_palettes() { return app_palette_entries; }

Palette_Bases app_palette_bases(size_t index) {
    // An index past the end answers all-zero bases instead of reading outside the table.
    return index < std::size(app_palette_colors) ? app_palette_colors[index] : Palette_Bases{};
}

const Aurora_Seed* palette_stored_seed(std::string_view key) {
    if (key == "light") return &seed_light;
    if (key == "dark") return &seed_dark;
    return nullptr;
}

const Palette_Bases* palette_bases_find(std::string_view key) {
    for (const Named_Bases& entry : palette_base_table)
        if (entry.key == key) return &entry.bases;
    return nullptr;
}

bool color_is_dark(Color color) { return ui::color_luma(color) < 0.5f; }

Aurora_Seed palette_seed_from_bases(const Palette_Bases& b) {
    // Zero means the whole ARGB value, so opaque black (0xFF000000) still counts as a given
    // colour.
    const Color surface = b.surface != 0 ? b.surface : b.background;
    const Color alt = b.accent_alt != 0 ? b.accent_alt : b.text_muted;
    // Darkness is judged by the background here but by the surface in palette_derive; bases whose
    // two colours fall on different sides of 0.5 would mix both treatments.
    const bool dark = color_is_dark(b.background);
    Aurora_Seed s;
    s.tint = color_blend(b.background, b.accent, dark ? 0.08f : 0.06f);
    s.background = b.background;
    s.glow = color_with_alpha(b.accent, dark ? 0x3F : 0x4C);
    s.surface = surface;
    s.text = b.text;
    s.text_muted = b.text_muted;
    s.accent = b.accent;
    s.shadow = dark ? 0x8C000000 : color_with_alpha(color_blend(b.text, b.background, 0.3f), 0x28);
    s.well = color_with_alpha(surface, 0x5B);
    s.tone_proposed = color_blend(surface, b.text, 0.35f);
    // Without an accent_alt, `alt` is text_muted itself, so the blend has two equal ends and the
    // ready tone is plain muted text.
    s.tone_ready = color_blend(b.text_muted, alt, 0.5f);
    s.tone_done = b.text;
    s.tone_canceled = color_blend(surface, b.text, 0.2f);
    return s;
}

Color contrast_raise(Color color, Color toward, Color background, float target) {
    if (ui::color_contrast(color, background) >= target) return color;
    Color r = color;
    for (int i = 1; i <= 10; i++) {
        // Each step blends from the original `color`, not from the last `r`, so the steps stay
        // even instead of compounding: step 3 is exactly 30 % of the way.
        r = color_blend(color, toward, float(i) / 10.0f);
        if (ui::color_contrast(r, background) >= target) break;
    }
    return r;
}

Aurora_Colors palette_derive(const Aurora_Seed& s) {
    const bool dark = color_is_dark(s.surface);
    // Ink comes first because the hover fill and the later contrast raises are built from it. It
    // moves toward white on a dark surface and toward black on a light one.
    const Color ink = contrast_raise(s.text, dark ? 0xFFFFFFFF : 0xFF000000, s.surface, 7);
    const Color m1 = contrast_raise(s.text_muted, ink, s.surface, 4.5f);
    const Color hover_bg = color_blend(s.surface, ink, 0.075f);
    // Each raise starts from the previous result, so muted text moves only toward ink through the
    // surface, hover and well checks. Starting again from text_muted would drop what an earlier
    // check had gained.
    const Color m2 = contrast_raise(m1, ink, hover_bg, 4.5f);
    // Muted text also stands on the wells, which lie over the backdrop's middle.
    const Color well_bg = color_over(color_blend(s.tint, s.background, 0.6f), s.well);
    const Color muted = contrast_raise(m2, ink, well_bg, 4.5f);
    const Color a1 = contrast_raise(s.accent, ink, s.surface, 4.5f);

    Aurora_Colors c;
    c.tint = s.tint;
    c.background = s.background;
    c.glow = s.glow;
    c.surface = s.surface;
    c.ink = ink;
    c.muted = muted;
    c.line = color_blend(s.surface, ink, 0.08f);
    c.hover = color_blend(s.surface, ink, 0.045f);
    c.active = hover_bg;
    // The accent stays as seeded for fills, while accent_text is the variant raised for reading,
    // first on the surface and then on the hover fill.
    c.accent = s.accent;
    c.accent_wash = color_with_alpha(s.accent, 0x28);
    c.accent_text = contrast_raise(a1, ink, hover_bg, 4.5f);
    c.shadow = s.shadow;
    c.well = s.well;
    c.well_edge = color_with_alpha(s.surface, 0xB2);
    // The scrim is a darkened background: a light background red of 231 becomes 57 at alpha 76,
    // about 30 % opaque, while dark palettes keep 40 % of each channel at alpha 140, about 55 %.
    c.scrim = dark ? color_scaled(s.background, 0.4f, 140) : color_scaled(s.background, 0.25f, 76);
    // The seed has no tone for Other, which shares the canceled one, nor for In_Progress, which
    // takes the accent.
    c.tones[int(Status_Tone::Other)] = s.tone_canceled;
    c.tones[int(Status_Tone::Proposed)] = s.tone_proposed;
    c.tones[int(Status_Tone::Ready)] = s.tone_ready;
    c.tones[int(Status_Tone::In_Progress)] = s.accent;
    c.tones[int(Status_Tone::Done)] = s.tone_done;
    c.tones[int(Status_Tone::Canceled)] = s.tone_canceled;
    return c;
}

}  // namespace varnel
