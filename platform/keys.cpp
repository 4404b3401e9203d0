// platform/keys.cpp: keysym to key code table, the keypad rule, modifiers, buttons, the wheel
// and the typed-text test.
#include "platform/keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "base/utf8.h"

namespace {

using K = Native_Key;

// One keysym and the key it stands for. Several rows may share a key: "=" and "+" both give Equal,
// so a shortcut on that key matches with or without Shift.
struct Keysym_Row {
    uint32_t keysym;
    Native_Key key;
};

// Letters are listed in lower case; upper-case keysyms are folded before the lookup.
constexpr Keysym_Row keysym_rows[] = {
    {XK_Tab, K::Tab}, {XK_ISO_Left_Tab, K::Tab}, {XK_space, K::Space},
    {XK_Return, K::Enter}, {XK_KP_Enter, K::Enter}, {XK_Escape, K::Escape},
    {XK_1, K::One}, {XK_2, K::Two}, {XK_3, K::Three}, {XK_4, K::Four}, {XK_5, K::Five},
    {XK_6, K::Six}, {XK_7, K::Seven}, {XK_8, K::Eight}, {XK_9, K::Nine}, {XK_0, K::Zero},
    {XK_Left, K::Left}, {XK_KP_Left, K::Left}, {XK_Right, K::Right}, {XK_KP_Right, K::Right},
    {XK_Up, K::Up}, {XK_KP_Up, K::Up}, {XK_Down, K::Down}, {XK_KP_Down, K::Down},
    {XK_Home, K::Home}, {XK_KP_Home, K::Home}, {XK_End, K::End}, {XK_KP_End, K::End},
    {XK_Prior, K::Page_Up}, {XK_KP_Prior, K::Page_Up},
    {XK_Next, K::Page_Down}, {XK_KP_Next, K::Page_Down},
    {XK_BackSpace, K::Backspace}, {XK_Delete, K::Delete}, {XK_KP_Delete, K::Delete},
    {XK_Insert, K::Insert}, {XK_KP_Insert, K::Insert},
    {XK_a, K::A}, {XK_b, K::B}, {XK_c, K::C}, {XK_d, K::D}, {XK_e, K::E}, {XK_f, K::F},
    {XK_g, K::G}, {XK_h, K::H}, {XK_i, K::I}, {XK_j, K::J}, {XK_k, K::K}, {XK_l, K::L},
    {XK_m, K::M}, {XK_n, K::N}, {XK_o, K::O}, {XK_p, K::P}, {XK_q, K::Q}, {XK_r, K::R},
    {XK_s, K::S}, {XK_t, K::T}, {XK_u, K::U}, {XK_v, K::V}, {XK_w, K::W}, {XK_x, K::X},
    {XK_y, K::Y}, {XK_z, K::Z},
    {XK_equal, K::Equal}, {XK_plus, K::Equal}, {XK_minus, K::Minus}, {XK_underscore, K::Minus},
    {XK_F1, K::F1}, {XK_F2, K::F2}, {XK_F3, K::F3}, {XK_F4, K::F4}, {XK_F5, K::F5},
    {XK_F6, K::F6}, {XK_F7, K::F7}, {XK_F8, K::F8}, {XK_F9, K::F9}, {XK_F10, K::F10},
    {XK_F11, K::F11}, {XK_F12, K::F12},
    {XK_comma, K::Comma}, {XK_less, K::Comma}, {XK_period, K::Period}, {XK_greater, K::Period},
    {XK_slash, K::Slash}, {XK_question, K::Slash}, {XK_semicolon, K::Semicolon},
    {XK_colon, K::Semicolon}, {XK_apostrophe, K::Apostrophe}, {XK_quotedbl, K::Apostrophe},
    {XK_backslash, K::Backslash}, {XK_bar, K::Backslash}, {XK_grave, K::Grave},
    {XK_asciitilde, K::Grave}, {XK_bracketleft, K::Left_Bracket},
    {XK_braceleft, K::Left_Bracket}, {XK_bracketright, K::Right_Bracket},
    {XK_braceright, K::Right_Bracket},
    {XK_KP_0, K::Keypad_0}, {XK_KP_1, K::Keypad_1}, {XK_KP_2, K::Keypad_2},
    {XK_KP_3, K::Keypad_3}, {XK_KP_4, K::Keypad_4}, {XK_KP_5, K::Keypad_5},
    {XK_KP_6, K::Keypad_6}, {XK_KP_7, K::Keypad_7}, {XK_KP_8, K::Keypad_8},
    {XK_KP_9, K::Keypad_9}, {XK_KP_Decimal, K::Keypad_Decimal},
    {XK_KP_Divide, K::Keypad_Divide}, {XK_KP_Multiply, K::Keypad_Multiply},
    {XK_KP_Subtract, K::Keypad_Subtract}, {XK_KP_Add, K::Keypad_Add},
    {XK_KP_Equal, K::Keypad_Equal},
    {XK_Alt_L, K::Alt}, {XK_Alt_R, K::Alt},
};

// ui.Key numbers indexed by key code: the toolkit orders its keys differently (arrows first,
// the letters A C V X Y Z before the rest).
constexpr int32_t ui_numbers[native_key_count] = {
    0,                                      // None
    1, 2, 3, 4, 63,                         // Tab Space Enter Escape F11
    41, 42, 43, 44, 45, 46, 47, 48, 49,     // One .. Nine
    5, 6, 7, 8, 11, 12, 13, 14, 9, 10,      // Left Right Up Down Home End PgUp PgDn BS Del
    15, 16, 18, 17, 20, 19, 36, 24,         // A C X V Z Y P B
    21, 25, 26,                             // D E F
    27, 28, 29, 30, 31, 32, 33, 34, 35,     // G .. O
    37, 22, 23, 38, 39, 40,                 // Q R S T U W
    50, 51, 52,                             // Zero Equal Minus
    53, 54, 55, 56, 57, 58, 59, 60, 61, 62, // F1 .. F10
    64,                                     // F12
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, // Insert .. Right_Bracket
    75, 76, 77, 78, 79, 80, 81, 82, 83, 84, // Keypad_0 .. Keypad_9
    85, 86, 87, 88, 89, 90,                 // Keypad_Decimal .. Keypad_Equal
    91,                                     // Alt
};

// ui_numbers is filled by position, so a key inserted into or moved within Native_Key would
// silently shift every later entry. These asserts pin the last key of several runs in the table:
// F11 is code 5 and reads 63, Nine is 14 and reads 49, Delete is 24 and reads 10.
static_assert(int32_t(K::F11) == 5 && int32_t(K::Nine) == 14 && int32_t(K::Delete) == 24);
static_assert(int32_t(K::W) == 50 && int32_t(K::Minus) == 53 && int32_t(K::F10) == 63);
// From F12 on, the key code and the ui number are equal, 64 to 64 up to Alt with 91 to 91.
static_assert(int32_t(K::F12) == 64 && int32_t(K::Right_Bracket) == 74);
static_assert(int32_t(K::Keypad_Equal) == 90 && int32_t(K::Alt) == 91);

// The keypad block of the X keysyms, both ends included; it holds the digits as well as the
// keypad's arrows, Home, End and operators.
constexpr bool is_keypad(uint32_t keysym) { return keysym >= 0xFF80 && keysym <= 0xFFBD; }

}  // namespace

// Only A to Z are folded, by the fixed distance between the two cases. Other shifted symbols need
// a row of their own: "?" has one and gives Slash, while "!" has none and gives Unknown.
Native_Key native_key_from_keysym(uint32_t keysym) {
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    for (const auto& row : keysym_rows) {
        if (row.keysym == keysym) return row.key;
    }
    return K::Unknown;
}

// A keypad key carries its navigation keysym on level 0 and its digit on level 1, and Num Lock
// (Mod2) picks between them: KP_Home with KP_7 gives Keypad_7 while it is on and Home while it is
// off. Shift is not looked at. Both levels must be keypad keysyms, so a key with nothing on level
// 1 keeps level 0.
uint32_t native_keypad_keysym(uint32_t level0, uint32_t level1, uint32_t x_state) {
    if (is_keypad(level0) && (x_state & Mod2Mask) && is_keypad(level1)) return level1;
    return level0;
}

// Caps Lock and Num Lock have no entry in the table and drop out, so they cannot keep a shortcut
// from matching. A state of 0x15 (Shift, Control and Mod2) gives Shift and Control.
uint32_t native_modifiers_from_x_state(uint32_t x_state) {
    struct Bit { uint32_t x, native; };
    constexpr Bit bits[] = {
        {ShiftMask, Native_Modifiers::Shift}, {ControlMask, Native_Modifiers::Control},
        {Mod1Mask, Native_Modifiers::Alt}, {Mod4Mask, Native_Modifiers::Super},
    };
    uint32_t out = 0;
    for (const auto& b : bits) {
        if (x_state & b.x) out |= b.native;
    }
    return out;
}

int32_t native_key_ui_number(Native_Key key) {
    int32_t code = int32_t(key);
    // The range test guards the table index; code 0 and codes outside the table all give 0.
    return code > 0 && code < native_key_count ? ui_numbers[code] : 0;
}

// X reports wheel turns as presses of buttons 4 to 7, so these give 0 here and native_wheel_from_x
// handles them. Numbers other than 4 to 9 pass through unchanged.
int32_t native_button_from_x(uint32_t x_button) {
    if (x_button >= 4 && x_button <= 7) return 0;
    if (x_button == 8) return Native_Buttons::Back;
    if (x_button == 9) return Native_Buttons::Forward;
    return int32_t(x_button);
}

Wheel_Step native_wheel_from_x(uint32_t x_button) {
    // The order follows X buttons 4 to 7: up, down, left, right. Button 5 reads steps[1], a
    // vertical step of 40; up and left are negative.
    constexpr Wheel_Step steps[] = {
        {true, 0, -40}, {true, 0, 40}, {true, -40, 0}, {true, 40, 0},
    };
    if (x_button >= 4 && x_button <= 7) return steps[x_button - 4];
    return {false, 0, 0};
}

// Decides whether the text of a key press goes in as typing. Control rules it out, but Alt is not
// tested here. Emptiness is checked first because the decode below reads at offset 0.
bool native_key_text_is_typed(std::string_view utf8, bool text_input_on, uint32_t x_state) {
    if (!text_input_on || utf8.empty() || (x_state & ControlMask)) return false;
    char32_t first = base::utf8_decode(utf8, 0).code;
    // Keys such as Enter, Backspace and Escape come with control characters as their text (0x0D,
    // 0x08, 0x1B), which must not be inserted. The second range covers 0x7F and the controls 0x80
    // to 0x9F. Only the first character is examined.
    bool control = first < 0x20 || (first >= 0x7F && first <= 0x9F);
    return !control;
}

std::string native_latin1_to_utf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    // Latin-1 byte values equal their Unicode code points, so each byte is appended as one
    // character: 0xE9 becomes the two bytes C3 A9. The loop variable must be unsigned, since a
    // signed char would turn bytes from 0x80 up into negative values.
    for (unsigned char c : latin1) base::utf8_append(&out, c);
    return out;
}
