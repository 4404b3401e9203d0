// ui/shortcut.h: key chords and shortcut bindings on elements (one frame) and on the
// context (the whole run), key names for parsing shortcut tables, and the display texts of
// keys and chords for menus and the shortcut sheet.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/keys.h"

namespace ui {

struct Context;
struct Element;

struct Key_Chord {
    Key key = Key::Unknown;
    Modifiers modifiers;
    bool operator==(const Key_Chord&) const = default;
};

// Runs a shortcut; true when it handled the key. Element actions get their element,
// context actions none.
using Shortcut_Action = bool (*)(Context* ctx, Element* element, void* user_data);

struct Shortcut_Binding {
    Key_Chord chord;
    Shortcut_Action action = nullptr;
    void* user_data = nullptr;
};

// A binding matches when the key is equal and the modifier sets are equal exactly.
inline bool chord_matches(const Key_Chord& chord, Key key, Modifiers modifiers) {
    return chord.key == key && chord.modifiers == modifiers;
}

// Appends a binding to the element for this frame; ignored without an element or action
// or for Unknown.
void element_bind_shortcut(Element* e, Key key, Modifiers modifiers, Shortcut_Action action,
                           void* user_data);
// Appends a binding to the context for the run; ignored for Unknown.
void context_bind_shortcut(Context* ctx, Key_Chord chord, Shortcut_Action action, void* user_data);

// A key name ("pageup", "Page_Up", "esc", "f5", "/", ...) as a key; false when unknown.
bool key_parse(std::string_view name, Key* key);
// A chord text such as "cmd+shift+c": modifier words, then exactly one key name.
bool chord_parse(std::string_view text, Key_Chord* chord);

// The lower-case table name of a key ("pageup"); empty for Unknown and Alt.
std::string_view key_name(Key key);
// "A", "Esc", "PgUp", "←", "Num +" ...; empty for Unknown and Alt.
std::string_view key_display_name(Key key);
// "Ctrl+", "Super+", "Alt+", "Shift+" for the modifiers held, in that order, then the
// key's display name; empty for Unknown.
std::string shortcut_label(Key key, Modifiers modifiers);

}  // namespace ui
