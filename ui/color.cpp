// ui/color.cpp: colour arithmetic - blending, contrast, and the published HSLuv maximum-chroma
// step with the conversions between sRGB and CIE LCh(uv) it is defined on.
#include "ui/color.h"

#include <cfloat>
#include <cmath>

namespace ui {

// Blends packed colours, measures luminance and contrast, and converts between sRGB and LCh(uv).
// color_to_lch goes through linear RGB, XYZ and LUV, and color_from_lch walks the same path back,
// so hsluv_m and hsluv_m_inv must stay inverses. hsluv_saturation sets a chroma against the limit
// from hsluv_max_chroma. color_blend does not clamp t; it clamps each channel's result instead,
// then truncates: 0 to 255 at 0.5 gives 127.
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
    // The sRGB curve is a straight line near black: 10 / 255 = 0.039 takes the division, 11 / 255
    // = 0.043 the power.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float color_luminance(Color c) {
    return 0.2126f * linear_channel(color_red(c)) + 0.7152f * linear_channel(color_green(c)) +
           0.0722f * linear_channel(color_blue(c));
}

float color_contrast(Color a, Color b) {
    const float la = color_luminance(a), lb = color_luminance(b);
    // Sorted so that the lighter colour is the numerator and the order of the arguments does not
    // matter.
    const float hi = la > lb ? la : lb, lo = la > lb ? lb : la;
    // The 0.05 terms keep the divisor above 0: white against black is 1.05 / 0.05 = 21.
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
    // This is the Y of the lightness. 1560896 is 116 cubed, so sub1 is ((l + 16) / 116)^3, and
    // dark colours use the linear part instead.
    const double sub2 = sub1 > hsluv_epsilon ? sub1 : l / hsluv_kappa;
    const double hrad = hue / 360.0 * 2 * M_PI;
    double best = DBL_MAX;
    for (const auto& row : hsluv_m) {
        const double m1 = row[0], m2 = row[1], m3 = row[2];
        // Each matrix row bounds one channel, with t = 0 for the line where it is 0 and t = 1 for
        // the line where it is 1, six lines in all.
        for (int t = 0; t < 2; t++) {
            const double top1 = (284517 * m1 - 94839 * m3) * sub2;
            const double top2 = (838422 * m3 + 769860 * m2 + 731718 * m1) * l * sub2 - 769860.0 * t * l;
            const double bottom = (632260 * m3 - 126452 * m2) * sub2 + 126452.0 * t;
            const double slope = top1 / bottom, intercept = top2 / bottom;
            // The distance from the origin along the hue's ray to the line v = slope x u +
            // intercept. A negative length lies behind the origin and is passed over below.
            const double length = intercept / (std::sin(hrad) - slope * std::cos(hrad));
            if (length >= 0 && length < best) best = length;
        }
    }
    return best;
}

// The linear sRGB to XYZ matrix and the D65 white's u', v' of the published HSLuv reference.
constexpr double hsluv_m_inv[3][3] = {
    {0.41239079926595948, 0.35758433938387796, 0.18048078840183429},
    {0.21263900587151036, 0.71516867876775593, 0.072192315360733715},
    {0.019330818715591851, 0.11919477979462599, 0.95053215224966058},
};
constexpr double hsluv_ref_u = 0.19783000664283681;
constexpr double hsluv_ref_v = 0.468319994938791;

static double to_linear(double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
static double from_linear(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

Lch color_to_lch(Color c) {
    const double rgb[3] = {to_linear(double(color_red(c)) / 255.0), to_linear(double(color_green(c)) / 255.0),
                           to_linear(double(color_blue(c)) / 255.0)};
    double xyz[3];
    for (int i = 0; i < 3; i++)
        xyz[i] = hsluv_m_inv[i][0] * rgb[0] + hsluv_m_inv[i][1] * rgb[1] + hsluv_m_inv[i][2] * rgb[2];
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    // Y = 1 gives 116 - 16 = 100, the top of the lightness scale.
    const double l = y <= hsluv_epsilon ? y * hsluv_kappa : 116 * std::cbrt(y) - 16;
    Lch out;
    out.lightness = l;
    const double divider = x + 15 * y + 3 * z;
    // Black leaves here with chroma and hue 0, before the divisions by `divider`.
    if (l == 0 || divider == 0) return out;
    const double u = 13 * l * (4 * x / divider - hsluv_ref_u);
    const double v = 13 * l * (9 * y / divider - hsluv_ref_v);
    out.chroma = std::sqrt(u * u + v * v);
    // Near grey, u and v are rounding noise and their angle means nothing, so the hue stays 0.
    if (out.chroma >= 1e-8) {
        out.hue = std::atan2(v, u) * 180.0 / M_PI;
        if (out.hue < 0) out.hue += 360;
    }
    return out;
}

Color color_from_lch(double lightness, double chroma, double hue) {
    const double l = lightness;
    // Also keeps the divisions by 13 x l below away from zero.
    if (l <= 0) return 0xFF000000;
    const double hrad = hue / 180.0 * M_PI;
    const double u = chroma * std::cos(hrad), v = chroma * std::sin(hrad);
    const double y = l > 8 ? std::pow((l + 16) / 116, 3) : l / hsluv_kappa;
    const double var_u = u / (13 * l) + hsluv_ref_u;
    const double var_v = v / (13 * l) + hsluv_ref_v;
    // The divisor reduces to -4 x var_v, so x is 9 y var_u / (4 var_v).
    const double x = 0 - 9 * y * var_u / ((var_u - 4) * var_v - var_u * var_v);
    const double z = (9 * y - 15 * var_v * y - var_v * x) / (3 * var_v);
    uint32_t channel[3];
    for (int i = 0; i < 3; i++) {
        double c = from_linear(hsluv_m[i][0] * x + hsluv_m[i][1] * y + hsluv_m[i][2] * z);
        // The negated test sends NaN to 0 too, before the integer cast.
        if (!(c > 0)) c = 0;
        if (c > 1) c = 1;
        channel[i] = uint32_t(std::round(c * 255));
    }
    return color_argb(0xFF, channel[0], channel[1], channel[2]);
}

double hsluv_saturation(const Lch& lch) {
    // The chroma limit shrinks towards 0 at both ends, so the division is skipped there.
    if (lch.lightness > 99.9999999 || lch.lightness < 1e-8) return 0;
    return lch.chroma / hsluv_max_chroma(lch.lightness, lch.hue) * 100;
}

}  // namespace ui
