// platform/keys.h: the pure tables behind X11 input: key codes from keysyms, the NumLock rule
// of the keypad, modifier bits, button numbers, wheel steps and which key text is typed text.
// Nothing here talks to the X server, so all of it is tested headless.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The key code of one keysym (letters in either case); Unknown for every keysym not in the table.
Native_Key native_key_from_keysym(uint32_t keysym);

// The keysym that names the key: `level0` unless it is a keypad keysym, NumLock (Mod2) is held
// and `level1` is a keypad keysym too (KP_Home becomes KP_7 with NumLock on).
uint32_t native_keypad_keysym(uint32_t level0, uint32_t level1, uint32_t x_state);

// Shift, Control, Mod1 (Alt) and Mod4 (Super) of an X state; Lock and the rest are dropped.
uint32_t native_modifiers_from_x_state(uint32_t x_state);

// The toolkit key number (ui.Key) of a key code: the key of the same name for 1..91, else 0.
int32_t native_key_ui_number(Native_Key key);

// The interface's button for an X button: 1-3 unchanged, 8 back (4), 9 forward (5), 10 and
// above unchanged; 0 for the wheel buttons 4-7.
int32_t native_button_from_x(uint32_t x_button);

struct Wheel_Step {
    bool is_wheel;
    double dx, dy;
};
// X buttons 4-7 are wheel steps of 40 pixels: up, down, left, right.
Wheel_Step native_wheel_from_x(uint32_t x_button);

// Whether a key press with this text gives a Text_Input: text input is on, the text is not
// empty, Control is not held and the first character is not a control character.
bool native_key_text_is_typed(std::string_view utf8, bool text_input_on, uint32_t x_state);

// Latin-1 bytes as UTF-8 (the plain key lookup gives Latin-1).
std::string native_latin1_to_utf8(std::string_view latin1);
