// ui/color.h: colours as 0xAARRGGBB with straight alpha, the per-channel blend every widget
// uses, WCAG contrast and the HSLuv chroma limit that palettes are derived and checked with.
#pragma once
#include <cstdint>

namespace ui {

using Color = uint32_t;

constexpr uint32_t color_alpha(Color c) { return c >> 24; }
constexpr uint32_t color_red(Color c) { return (c >> 16) & 0xFF; }
constexpr uint32_t color_green(Color c) { return (c >> 8) & 0xFF; }
constexpr uint32_t color_blue(Color c) { return c & 0xFF; }
constexpr Color color_argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}
constexpr Color color_with_alpha(Color c, uint32_t alpha) { return (c & 0x00FFFFFF) | (alpha & 0xFF) << 24; }

// Every channel, alpha included: a + (b - a) x t, truncated toward zero.
Color color_blend(Color a, Color b, float t);

// Relative luminance of the sRGB channels without linearising: (0.2126 R + 0.7152 G +
// 0.0722 B) / 255, as the dialog card contrast check uses it.
float color_luma(Color c);

// WCAG 2 relative luminance (0 .. 1) of the linearised sRGB channels, in 32-bit floats.
float color_luminance(Color c);

// WCAG 2 contrast ratio (1 .. 21), alpha ignored.
float color_contrast(Color a, Color b);

// The largest HSLuv chroma inside sRGB for a lightness (0..100) and a hue in degrees; the
// largest double when no bounding line is crossed.
double hsluv_max_chroma(double lightness, double hue);

// A colour in CIE LCh(uv) as HSLuv reads it: lightness 0..100, chroma, hue in degrees
// [0, 360) (0 when the chroma is below 1e-8).
struct Lch {
    double lightness = 0, chroma = 0, hue = 0;
};
// The sRGB channels of `c` (alpha ignored), linearised, through CIE XYZ (D65) and CIE LUV.
Lch color_to_lch(Color c);
// The opaque sRGB colour of an LCh(uv) colour: each channel companded, clamped to 0..1 and
// rounded to 8 bits, halves away from zero.
Color color_from_lch(double lightness, double chroma, double hue);
// HSLuv saturation (0..100) of an LCh(uv) colour: its chroma against the largest chroma for
// its lightness and hue; 0 at the white and black ends.
double hsluv_saturation(const Lch& lch);

}  // namespace ui
