// varnel/prefs/appearance.h: light, dark or follow-the-system, the palette chosen for each, and
// applying them at the start of every build: the program-wide colour set `aurora` that the
// application's painters read, the hue value colours lean toward, and every field of the
// window's theme, so that the toolkit's own widgets share the look and metrics.
#pragma once
#include <string_view>

#include "ui/theme.h"
#include "varnel/prefs/palette.h"
#include "varnel/prefs/settings_values.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// The values of the latest appearance_apply, read by paint procedures on the main thread.
// `aurora` is all zero (nothing drawn) until the first run; `value_hue` is -1 (no pull)
// until then and whenever "Match palette" is off or the palette's tint is too grey.
extern Aurora_Colors aurora;
extern double value_hue;
extern Value_Colors value_colors_mode;

// The start values: follow the system, manual Light, the palettes "light" and "dark".
ui::Appearance_Preferences appearance_start();

// The appearance in effect: the system's when following it (Unknown reads Light), else Dark
// for a manual Dark and Light for anything else.
ui::System_Appearance appearance_resolve(const ui::Appearance_Preferences& preferences,
                                         ui::System_Appearance system);

// The seed of a palette key in an appearance: a key of the other appearance, or one no
// palette has, gives the appearance's default palette; "light" and "dark" use their stored
// seeds unchanged, any other palette is seeded from its base colours.
Aurora_Seed palette_seed(std::string_view key, ui::System_Appearance appearance);

// The hue (degrees) value colours are pulled toward: that of the colour halfway between
// the tint and the background, or -1 when that colour is white, black or greyer than HSLuv
// saturation 8.
double value_hue_of(const Aurora_Colors& colors);

// Every field of the toolkit theme for a colour set.
ui::Theme theme_from_aurora(const Aurora_Colors& colors);

// Resolves the palette, then writes `aurora`, `value_hue`, `value_colors_mode` and the
// context's whole theme. The derivation is kept for the last palette, so a run whose
// inputs did not change only copies the kept results. No failure: unknown keys resolve to
// the default palette of the appearance.
void appearance_apply(ui::Context* ctx, const App_State& app);

}  // namespace varnel
