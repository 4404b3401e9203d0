// ui/keys.h: the toolkit's key, modifier and mouse-button values. The order of ui::Key is
// fixed (tables index by it): the editing letters A, C, V, X, Y, Z come before the others.
#pragma once
#include <cstdint>

#include "ui/flags.h"

namespace ui {

enum class Key : uint8_t {
    Unknown, Tab, Space, Enter, Escape, Left, Right, Up, Down, Backspace, Delete, Home, End,
    Page_Up, Page_Down,
    A, C, V, X, Y, Z, D, R, S, B, E, F, G, H, I, J, K, L, M, N, O, P, Q, T, U, W,
    One, Two, Three, Four, Five, Six, Seven, Eight, Nine, Zero,
    Equal, Minus,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Insert, Comma, Period, Slash, Semicolon, Apostrophe, Backslash, Grave, Left_Bracket,
    Right_Bracket,
    Keypad_0, Keypad_1, Keypad_2, Keypad_3, Keypad_4, Keypad_5, Keypad_6, Keypad_7, Keypad_8,
    Keypad_9, Keypad_Decimal, Keypad_Divide, Keypad_Multiply, Keypad_Subtract, Keypad_Add,
    Keypad_Equal,
    Alt,
};
constexpr int key_count = 92;
static_assert(int(Key::Alt) == key_count - 1);
static_assert(int(Key::W) == 40 && int(Key::F1) == 53 && int(Key::Keypad_0) == 75);

enum class Modifier : uint8_t { Shift = 0, Control = 1, Alt = 2, Super = 3 };
using Modifiers = Set<Modifier>;

enum class Mouse_Button : uint8_t { Left = 0, Middle = 1, Right = 2, Back = 3, Forward = 4 };

}  // namespace ui
