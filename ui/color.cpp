// ui/color.cpp: colour arithmetic - blending, contrast and the published HSLuv
// maximum-chroma step.
#include "ui/color.h"

#include <cfloat>
#include <cmath>

namespace ui {

Color color_blend(Color a, Color b, float t) {
    Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a >> shift) & 0xFF);
        const float cb = float((b >> shift) & 0xFF);
        float v = ca + (cb - ca) * t;
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        out |= uint32_t(v) << shift;
    }
    return out;
}

float color_luma(Color c) {
    return (0.2126f * float(color_red(c)) + 0.7152f * float(color_green(c)) +
            0.0722f * float(color_blue(c))) / 255.0f;
}

static float linear_channel(uint32_t v) {
    const float c = float(v) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

static float luminance(Color c) {
    return 0.2126f * linear_channel(color_red(c)) + 0.7152f * linear_channel(color_green(c)) +
           0.0722f * linear_channel(color_blue(c));
}

float color_contrast(Color a, Color b) {
    const float la = luminance(a), lb = luminance(b);
    const float hi = la > lb ? la : lb, lo = la > lb ? lb : la;
    return (hi + 0.05f) / (lo + 0.05f);
}

// The XYZ to linear sRGB matrix of the published HSLuv reference.
constexpr double hsluv_m[3][3] = {
    {3.240969941904521, -1.537383177570093, -0.498610760293},
    {-0.96924363628087, 1.87596750150772, 0.041555057407175},
    {0.055630079696993, -0.20397695888897, 1.056971514242878},
};
constexpr double hsluv_kappa = 903.2962962962963;
constexpr double hsluv_epsilon = 0.0088564516790356308;

double hsluv_max_chroma(double lightness, double hue) {
    const double l = lightness;
    const double sub1 = std::pow(l + 16, 3) / 1560896;
    const double sub2 = sub1 > hsluv_epsilon ? sub1 : l / hsluv_kappa;
    const double hrad = hue / 360.0 * 2 * M_PI;
    double best = DBL_MAX;
    for (const auto& row : hsluv_m) {
        const double m1 = row[0], m2 = row[1], m3 = row[2];
        for (int t = 0; t < 2; t++) {
            const double top1 = (284517 * m1 - 94839 * m3) * sub2;
            const double top2 = (838422 * m3 + 769860 * m2 + 731718 * m1) * l * sub2 - 769860.0 * t * l;
            const double bottom = (632260 * m3 - 126452 * m2) * sub2 + 126452.0 * t;
            const double slope = top1 / bottom, intercept = top2 / bottom;
            const double length = intercept / (std::sin(hrad) - slope * std::cos(hrad));
            if (length >= 0 && length < best) best = length;
        }
    }
    return best;
}

}  // namespace ui
