// varnel/prefs/value_colors.cpp: value colours, the value painters and the status tones.
// Compiled without contracted multiply-adds, so that a value's colour is the same on every
// machine.
#include "varnel/prefs/value_colors.h"

#include <cmath>
#include <string>

#include "base/arena.h"
#include "base/fnv.h"
#include "ui/context.h"
#include "ui/panic.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"

namespace varnel {

namespace {

// Halved by integer division above and below the centre line, so it must stay even: 17 would give
// 8 + 8 and draw a pill 16 high.
constexpr int64_t pill_height = 16;
constexpr double pull_max_degrees = 60;

// The first four steps of the MurmurHash3 64-bit finaliser (its last xor-shift is left out).
uint64_t value_hash(std::string_view text) {
    // The shifts and multiplications spread each byte's effect into the high bits, which are the
    // ones value_color takes its hue from.
    uint64_t h = base::fnv1a(text);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h;
}

}  // namespace

// Expects a hue in [0, 360). Hue 350 toward 20 gives d = -330, wrapped to 30; half of it is added
// for 365, which becomes 5.
double value_hue_pull(double hue, double toward) {
    if (toward < 0) return hue;
    double d = toward - hue;
    while (d > 180) d -= 360;
    while (d <= -180) d += 360;
    // The limit takes hold once the hues lie more than 120 degrees apart: hue 10 toward 190 moves
    // by 60 to 70, not by 90.
    hue += std::clamp(d / 2, -pull_max_degrees, pull_max_degrees);
    // One correction is enough, as the step is at most 60. This test comes first because a tiny
    // negative hue plus 360 can round to exactly 360, which the next line turns into 0.
    if (hue < 0) hue += 360;
    if (hue >= 360) hue -= 360;
    return hue;
}

ui::Color value_color(std::string_view text, ui::Color surface) {
    // The top 24 bits of the hash, scaled by 2^-24, give a fraction below 1, so the hue stays
    // below 360 before the pull.
    const double hue = value_hue_pull(double(value_hash(text) >> 40) * 0x1p-24 * 360.0, value_hue);
    const bool dark = ui::color_luminance(surface) < 0.18f;
    const double lightness = dark ? 76 : 42;
    const double chroma = 0.85 * ui::hsluv_max_chroma(lightness, hue);
    const ui::Color color = ui::color_from_lch(lightness, chroma, hue);
    // The colour moves away from the surface: toward white on a dark one, toward black on a light
    // one.
    return contrast_raise(color, dark ? 0xFFFFFFFF : 0xFF000000, surface, 4.5f);
}

int64_t value_paint(ui::Painter* painter, ui::Context* ctx, renderer::Face face, ui::Spacing_Size size,
                    std::string_view text, int64_t x, int64_t x_end, int64_t y_mid, ui::Color color,
                    ui::Color surface) {
    if (text.empty() || x >= x_end) return 0;
    switch (value_colors_mode) {
        case Value_Colors::Off:
        case Value_Colors::Text: {
            const std::string_view fitted = fit_text(ctx, face, size, text, x_end - x);
            // Hashes the whole text, not the fitted one, so a value cut short keeps its colour.
            const ui::Color ink = value_colors_mode == Value_Colors::Off ? color : value_color(text, surface);
            return ui::paint_text_line(painter, ctx, face, size, fitted, x, y_mid, ink);
        }
        case Value_Colors::Pills: {
            // The padding comes off first so that the whole pill stays within x_end: 100 pixels of
            // room leave 88 for the text.
            const std::string_view fitted = fit_text(ctx, face, size, text, x_end - x - value_pill_padding);
            // Without this a value with no room for its text would still leave an empty pill 12
            // wide.
            if (fitted.empty()) return 0;
            const int64_t w = renderer::text_size(ctx->renderer, face, fitted, ui::theme_font_size(ctx->theme, size)).width;
            const ui::Rect pill{x, x + w + value_pill_padding, y_mid - pill_height / 2, y_mid + pill_height / 2};
            const ui::Color fill = value_color(text, surface);
            // The radius is half the shorter side: 8 for a usual pill, 7 for one 14 wide.
            ui::paint_rect(painter, pill, fill, std::min(w + value_pill_padding, pill_height) / 2);
            ui::paint_text_line(painter, ctx, face, size, fitted, x + value_pill_padding / 2, y_mid, surface);
            return w + value_pill_padding;
        }
    }
    return 0;
}

int64_t values_paint(ui::Painter* painter, ui::Context* ctx, renderer::Face face, ui::Spacing_Size size,
                     std::span<const std::string_view> values, std::string_view separator, int64_t x, int64_t x_end,
                     int64_t y_mid, ui::Color color, ui::Color surface) {
    // Joined first and fitted as one text, so a list too long for its room is cut once, at its
    // end.
    if (value_colors_mode == Value_Colors::Off) {
        std::string joined;
        for (std::string_view value : values) {
            if (value.empty()) continue;
            if (!joined.empty()) joined += separator;
            joined += value;
        }
        if (joined.empty() || x >= x_end) return 0;
        // The glyph run refers to the text until the frame has ended.
        const std::string_view kept = base::temp_arena().copy(joined);
        return ui::paint_text_line(painter, ctx, face, size, fit_text(ctx, face, size, kept, x_end - x), x, y_mid,
                                   color);
    }
    const int64_t start = x;
    // Kept apart from x so that a pill gap with no pill after it is not counted: pills of 30 and
    // 40 return 74, but 30 when the second finds no room.
    int64_t end = x;  // past the last value painted
    for (std::string_view value : values) {
        if (value.empty()) continue;
        // x moves only once something has been painted, so no separator or gap comes before the
        // first visible value.
        if (x > start) {
            if (value_colors_mode == Value_Colors::Pills) {
                x += value_pill_gap;
            } else {
                x += ui::paint_text_line(painter, ctx, face, size, fit_text(ctx, face, size, separator, x_end - x), x,
                                         y_mid, color);
                // A painted separator counts toward the advance even when the value after it finds
                // no room.
                end = x;
            }
        }
        if (x >= x_end) break;
        const int64_t advance = value_paint(painter, ctx, face, size, value, x, x_end, y_mid, color, surface);
        x += advance;
        if (advance > 0) end = x;
    }
    return end - start;
}

Status_Tone status_tone(std::string_view status) {
    struct Word {
        std::string_view word;
        Status_Tone tone;
    };
    constexpr Word words[] = {{"proposed", Status_Tone::Proposed},
                              {"ready", Status_Tone::Ready},
                              {"in-progress", Status_Tone::In_Progress},
                              {"done", Status_Tone::Done},
                              {"canceled", Status_Tone::Canceled}};
    // The comparison is exact, so "Done" or "done " gives Other.
    for (const Word& w : words)
        if (w.word == status) return w.tone;
    return Status_Tone::Other;
}

void status_dot_paint(ui::Painter* painter, int64_t x, int64_t y, Status_Tone tone) {
    const int i = int(tone);
    // The tone indexes the colour table directly, so a value cast from a bad number must stop
    // here, before the read.
    if (i < 0 || i >= status_tone_count) ui::panic("status tone %d is outside the table", i);
    ui::paint_rect(painter, {x, x + 9, y - 4, y + 5}, aurora.tones[i], 4);
}

}  // namespace varnel
