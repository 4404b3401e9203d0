// varnel/prefs/value_colors.h: how task header values (area, tags, branch and the like) are
// drawn - plain, in a colour of their own, or as coloured pills - and the status tones with
// their dot. A value's colour comes from its text alone, so the same tag has the same colour
// everywhere and in every run, readable on the surface it is drawn on.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "renderer/renderer.h"
#include "ui/color.h"
#include "ui/paint.h"
#include "ui/theme.h"
#include "varnel/prefs/palette.h"

namespace ui {
struct Context;
}

namespace varnel {

// Space a pill adds around its text, and between two pills.
constexpr int64_t value_pill_padding = 12;
constexpr int64_t value_pill_gap = 4;

// The opaque colour of a value text on a surface: a hue hashed from the bytes (pulled
// halfway, at most 60 degrees, toward value_hue when that is set), at HSLuv lightness 76 on
// dark surfaces or 42 on light ones and 85 % of the chroma sRGB allows, raised to contrast
// 4.5 against the surface.
ui::Color value_color(std::string_view text, ui::Color surface);

// A hashed hue pulled halfway, at most 60 degrees, toward `toward` the short way round (a
// difference of exactly 180 counts as +180), in [0, 360); unchanged when `toward` is below 0.
double value_hue_pull(double hue, double toward);

// Paints one value from x, vertically centred on y_mid, within x_end, as value_colors_mode
// says: Off in `color`, Text in its value colour, Pills as a pill in its value colour with
// the text in `surface`. Returns the horizontal advance; 0 when nothing was painted.
int64_t value_paint(ui::Painter* painter, ui::Context* ctx, renderer::Face face, ui::Spacing_Size size,
                    std::string_view text, int64_t x, int64_t x_end, int64_t y_mid, ui::Color color,
                    ui::Color surface);

// Paints the non-empty values from left to right within x_end: joined by the separator in
// `color` when value colours are Off, else one by one with the separator (Text) or a gap of
// 4 (Pills) between them. Returns the horizontal advance; 0 when nothing was painted.
int64_t values_paint(ui::Painter* painter, ui::Context* ctx, renderer::Face face, ui::Spacing_Size size,
                  std::span<const std::string_view> values, std::string_view separator, int64_t x, int64_t x_end,
                  int64_t y_mid, ui::Color color, ui::Color surface);

// "proposed", "ready", "in-progress", "done" and "canceled" (exactly); Other for any other word.
Status_Tone status_tone(std::string_view status);

// The 9 x 9 dot of a tone from x, centred on y (y - 4 to y + 5), in the tone's colour.
void status_dot_paint(ui::Painter* painter, int64_t x, int64_t y, Status_Tone tone);

}  // namespace varnel
