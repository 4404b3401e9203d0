// tests/platform/test_pattern.h: the test pattern the window tool presents and its test
// expects: 32-pixel tiles with colour ramps, the same at every window size.
#pragma once
#include <cstdint>

inline uint32_t test_pattern_pixel(int x, int y) {
    bool dark = ((x / 32) + (y / 32)) % 2 == 0;
    uint32_t r = uint32_t(x * 255 / 1919) & 0xff, g = uint32_t(y * 255 / 1199) & 0xff;
    uint32_t b = dark ? 0x30 : 0xd0;
    return r << 16 | g << 8 | b;
}
