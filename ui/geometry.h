// ui/geometry.h: the toolkit's integer geometry in logical pixels - rectangles with
// exclusive right and bottom edges, points and sizes - and the small operations on them.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/number.h"

namespace ui {

struct Point {
    int64_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int64_t w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

// r and b are exclusive. The field order l, r, t, b is the toolkit's own.
struct Rect {
    int64_t l = 0, r = 0, t = 0, b = 0;
    bool operator==(const Rect&) const = default;
};

struct Float2 {
    float x = 0, y = 0;
};

constexpr int64_t rect_width(const Rect& a) { return a.r - a.l; }
constexpr int64_t rect_height(const Rect& a) { return a.b - a.t; }
constexpr bool rect_empty(const Rect& a) { return a.l >= a.r || a.t >= a.b; }

// The overlap of two rectangles; the zero rectangle when they do not overlap.
constexpr Rect rect_intersect(const Rect& a, const Rect& b) {
    Rect c{std::max(a.l, b.l), std::min(a.r, b.r), std::max(a.t, b.t), std::min(a.b, b.b)};
    return rect_empty(c) ? Rect{} : c;
}

// Left and top inclusive, right and bottom exclusive.
constexpr bool rect_contains(const Rect& a, int64_t x, int64_t y) {
    return x >= a.l && x < a.r && y >= a.t && y < a.b;
}

// Shrinks by `d` on every side (grows for negative d); may give an empty rectangle.
constexpr Rect rect_inset(const Rect& a, int64_t d) { return {a.l + d, a.r - d, a.t + d, a.b - d}; }

constexpr Rect rect_xywh(int64_t x, int64_t y, int64_t w, int64_t h) { return {x, x + w, y, y + h}; }

// Rounds to the nearest whole pixel, halves away from zero (0 for NaN and out of range).
using base::round_half_away;

}  // namespace ui
