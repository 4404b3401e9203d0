// varnel/prefs/palette.h: the application's palettes - the two palettes of its own, the
// thirteen seed colours of every palette, and the derivation of the program-wide colour set
// from a seed. Pure functions over colours; the resolution of the user's choice and the
// theme built from the result are varnel/prefs/appearance.h.
//
// Derived colours must be bit-identical from run to run and machine to machine: this file
// computes in the float widths given here and is compiled without contracted multiply-adds.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/color.h"
#include "ui/theme.h"

namespace varnel {

// The colour family of a task status (status_tone in varnel/prefs/value_colors.h maps the
// status words onto it).
enum class Status_Tone : int64_t { Other = 0, Proposed = 1, Ready = 2, In_Progress = 3, Done = 4, Canceled = 5 };
constexpr int status_tone_count = 6;

// The thirteen seed colours of one palette, in their fixed order.
struct Aurora_Seed {
    ui::Color tint = 0;        // background tinted toward the accent; top of the backdrop
    ui::Color background = 0;  // window background; bottom of the backdrop
    ui::Color glow = 0;        // translucent accent of the radial glows
    ui::Color surface = 0;     // cards, dialogs, controls
    ui::Color text = 0;        // body text before its contrast is raised
    ui::Color text_muted = 0;  // secondary text before its contrast is raised
    ui::Color accent = 0;      // accent, also the In_Progress tone
    ui::Color shadow = 0;      // colour of soft shadows
    ui::Color well = 0;        // translucent fill of inset wells
    ui::Color tone_proposed = 0, tone_ready = 0, tone_done = 0, tone_canceled = 0;
};

// The program-wide colour set derived from a seed: 22 colours in their fixed order.
struct Aurora_Colors {
    ui::Color tint = 0, background = 0, glow = 0, surface = 0;
    ui::Color ink = 0;    // body text, contrast 7 on the surface
    ui::Color muted = 0;  // secondary text, contrast 4.5 on the surface, hover and wells
    ui::Color line = 0, hover = 0, active = 0;
    ui::Color accent = 0, accent_wash = 0, accent_text = 0;
    ui::Color shadow = 0, well = 0, well_edge = 0, scrim = 0;
    ui::Color tones[status_tone_count] = {};  // by Status_Tone

    bool operator==(const Aurora_Colors&) const = default;
};

// The six base colours a palette other than "light" and "dark" is seeded from. A surface or
// accent_alt of 0 stands for the background or text_muted.
struct Palette_Bases {
    ui::Color background = 0, surface = 0, text = 0, text_muted = 0, accent = 0, accent_alt = 0;
};

// The application's two palettes, handed to the toolkit's lookup and to the palette selects
// as the caller's list; they stand in for the built-in entries of the same keys.
std::span<const ui::Palette_Entry> app_palettes();
// The base colours of app_palettes()[index] (background, surface, text, text_muted, accent).
Palette_Bases app_palette_bases(size_t index);

// The stored seed of "light" or "dark"; none for any other key.
const Aurora_Seed* palette_stored_seed(std::string_view key);
// The base colours of a built-in palette key other than "light" and "dark"; none when the
// key has none.
const Palette_Bases* palette_bases_find(std::string_view key);
// The seed computed from six base colours.
Aurora_Seed palette_seed_from_bases(const Palette_Bases& bases);

// The colour set of a seed.
Aurora_Colors palette_derive(const Aurora_Seed& seed);

// `color` when its contrast on `background` reaches `target`; else the first of ten steps of
// 10 % toward `toward` that reaches it, the tenth (`toward` itself) when none does.
ui::Color contrast_raise(ui::Color color, ui::Color toward, ui::Color background, float target);

// The colour's raw luminance is below 0.5 (channels as stored, not linearised).
bool color_is_dark(ui::Color color);

}  // namespace varnel
