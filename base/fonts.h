// base/fonts.h: the table of built-in fonts, the six IBM Plex faces embedded in the binary.
// Slots 3 (icons) and 7 (fallback) are empty: the program has no icon font and reads its
// fallback font from the system at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace base {

enum class Font_Slot : int {
    Sans_Regular = 0,
    Sans_Bold = 1,
    Mono_Regular = 2,
    Icons = 3,
    Sans_Italic = 4,
    Sans_Bold_Italic = 5,
    Mono_Bold = 6,
    Fallback = 7,
};
constexpr int font_slot_count = 8;

struct Builtin_Font {
    std::string_view name;             // the face's file name, "" for an empty slot
    std::span<const uint8_t> data;     // the TrueType data, empty for an empty slot
};

// The eight-slot table, indexed by Font_Slot.
std::span<const Builtin_Font, font_slot_count> builtin_fonts();
const Builtin_Font& builtin_font(Font_Slot slot);

// The SIL Open Font License text the faces come with (for the About dialog).
std::string_view builtin_fonts_license();

}  // namespace base
