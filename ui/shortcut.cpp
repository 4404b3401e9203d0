// ui/shortcut.cpp: shortcut bindings, key names and their aliases, chord parsing and the
// display texts of keys and chords.
#include "ui/shortcut.h"

#include "base/text.h"
#include "ui/context.h"
#include "ui/panic.h"

namespace ui {

// Maps ui::Key to text and back and stores shortcut bindings. A compile-time table indexed by the
// key's integer value gives both the parse name and the display text; smaller tables add aliases,
// punctuation and modifier words. chord_parse splits a text at its plus signs, turns the leading
// parts into modifiers and hands the last one to key_parse, while shortcut_label goes from a chord
// back to text. The two bind functions append: element bindings go to memory from element_alloc,
// context bindings to a list on the context.
struct Key_Text {
    Key key;
    std::string_view name;     // "" for keys without a name
    std::string_view display;  // "" for keys shown as nothing
};

// One row per ui::Key, in the enumeration's order.
constexpr Key_Text key_texts[] = {
    {Key::Unknown, "", ""},
    {Key::Tab, "tab", "Tab"},
    {Key::Space, "space", "Space"},
    {Key::Enter, "enter", "Enter"},
    {Key::Escape, "escape", "Esc"},
    {Key::Left, "left", "\u2190"},
    {Key::Right, "right", "\u2192"},
    {Key::Up, "up", "\u2191"},
    {Key::Down, "down", "\u2193"},
    {Key::Backspace, "backspace", "Backspace"},
    {Key::Delete, "delete", "Del"},
    {Key::Home, "home", "Home"},
    {Key::End, "end", "End"},
    {Key::Page_Up, "pageup", "PgUp"},
    {Key::Page_Down, "pagedown", "PgDn"},
    {Key::A, "a", "A"}, {Key::C, "c", "C"}, {Key::V, "v", "V"}, {Key::X, "x", "X"},
    {Key::Y, "y", "Y"}, {Key::Z, "z", "Z"}, {Key::D, "d", "D"}, {Key::R, "r", "R"},
    {Key::S, "s", "S"}, {Key::B, "b", "B"}, {Key::E, "e", "E"}, {Key::F, "f", "F"},
    {Key::G, "g", "G"}, {Key::H, "h", "H"}, {Key::I, "i", "I"}, {Key::J, "j", "J"},
    {Key::K, "k", "K"}, {Key::L, "l", "L"}, {Key::M, "m", "M"}, {Key::N, "n", "N"},
    {Key::O, "o", "O"}, {Key::P, "p", "P"}, {Key::Q, "q", "Q"}, {Key::T, "t", "T"},
    {Key::U, "u", "U"}, {Key::W, "w", "W"},
    {Key::One, "1", "1"}, {Key::Two, "2", "2"}, {Key::Three, "3", "3"}, {Key::Four, "4", "4"},
    {Key::Five, "5", "5"}, {Key::Six, "6", "6"}, {Key::Seven, "7", "7"}, {Key::Eight, "8", "8"},
    {Key::Nine, "9", "9"}, {Key::Zero, "0", "0"},
    {Key::Equal, "equals", "="},
    {Key::Minus, "minus", "-"},
    {Key::F1, "f1", "F1"}, {Key::F2, "f2", "F2"}, {Key::F3, "f3", "F3"}, {Key::F4, "f4", "F4"},
    {Key::F5, "f5", "F5"}, {Key::F6, "f6", "F6"}, {Key::F7, "f7", "F7"}, {Key::F8, "f8", "F8"},
    {Key::F9, "f9", "F9"}, {Key::F10, "f10", "F10"}, {Key::F11, "f11", "F11"},
    {Key::F12, "f12", "F12"},
    {Key::Insert, "insert", "Ins"},
    {Key::Comma, "comma", ","},
    {Key::Period, "period", "."},
    {Key::Slash, "slash", "/"},
    {Key::Semicolon, "semicolon", ";"},
    {Key::Apostrophe, "apostrophe", "'"},
    {Key::Backslash, "backslash", "\\"},
    {Key::Grave, "grave", "`"},
    {Key::Left_Bracket, "leftbracket", "["},
    {Key::Right_Bracket, "rightbracket", "]"},
    {Key::Keypad_0, "kp0", "Num 0"}, {Key::Keypad_1, "kp1", "Num 1"},
    {Key::Keypad_2, "kp2", "Num 2"}, {Key::Keypad_3, "kp3", "Num 3"},
    {Key::Keypad_4, "kp4", "Num 4"}, {Key::Keypad_5, "kp5", "Num 5"},
    {Key::Keypad_6, "kp6", "Num 6"}, {Key::Keypad_7, "kp7", "Num 7"},
    {Key::Keypad_8, "kp8", "Num 8"}, {Key::Keypad_9, "kp9", "Num 9"},
    {Key::Keypad_Decimal, "kpdecimal", "Num ."},
    {Key::Keypad_Divide, "kpdivide", "Num /"},
    {Key::Keypad_Multiply, "kpmultiply", "Num *"},
    {Key::Keypad_Subtract, "kpsubtract", "Num -"},
    {Key::Keypad_Add, "kpadd", "Num +"},
    {Key::Keypad_Equal, "kpequals", "Num ="},
    {Key::Alt, "", ""},
};
// key_text indexes by the key's value, so with a row missing the last keys would read past the
// table.
static_assert(std::size(key_texts) == key_count);

// The size check alone would let two swapped rows through, giving each key the other's texts;
// comparing every row with its index stops the build instead.
constexpr bool key_texts_in_order() {
    for (int i = 0; i < key_count; i++)
        if (int(key_texts[i].key) != i) return false;
    return true;
}
static_assert(key_texts_in_order(), "key_texts must follow ui::Key");

struct Key_Alias {
    std::string_view name;
    Key key;
};

// Compared with the folded name after the main table has found nothing, so an entry is reachable
// only in lower case and without "_" or "-". "plus" gives Equal, and chord_parse adds the Shift
// that goes with it.
constexpr Key_Alias key_aliases[] = {
    {"esc", Key::Escape},          {"return", Key::Enter},          {"del", Key::Delete},
    {"ins", Key::Insert},          {"equal", Key::Equal},           {"plus", Key::Equal},
    {"quote", Key::Apostrophe},    {"backquote", Key::Grave},       {"backtick", Key::Grave},
    {"bracketleft", Key::Left_Bracket}, {"bracketright", Key::Right_Bracket},
    {"kpperiod", Key::Keypad_Decimal}, {"kpminus", Key::Keypad_Subtract},
    {"kpplus", Key::Keypad_Add},   {"kpequal", Key::Keypad_Equal},
};

// Matched against one-character names before any folding. "+" and "=" both give Equal, so the key
// alone no longer tells which was written.
constexpr Key_Alias key_punctuation[] = {
    {"'", Key::Apostrophe}, {"+", Key::Equal},  {"=", Key::Equal},       {",", Key::Comma},
    {"-", Key::Minus},      {".", Key::Period}, {"/", Key::Slash},       {";", Key::Semicolon},
    {"[", Key::Left_Bracket}, {"\\", Key::Backslash}, {"]", Key::Right_Bracket}, {"`", Key::Grave},
};

struct Modifier_Word {
    std::string_view word;
    Modifier modifier;
};

// Compared after lower-casing only; unlike in key names, separators are not dropped. The command
// words map to Control, so "cmd+c" and "ctrl+c" parse to equal chords, and Super is reached
// through "super", "meta" or "win".
constexpr Modifier_Word modifier_words[] = {
    {"cmd", Modifier::Control},  {"command", Modifier::Control}, {"primary", Modifier::Control},
    {"mod", Modifier::Control},  {"ctrl", Modifier::Control},    {"control", Modifier::Control},
    {"alt", Modifier::Alt},      {"option", Modifier::Alt},      {"opt", Modifier::Alt},
    {"shift", Modifier::Shift},  {"super", Modifier::Super},     {"meta", Modifier::Super},
    {"win", Modifier::Super},
};

// Has to stay at least as long as the longest name in the tables, such as "rightbracket" with 12
// characters.
constexpr size_t key_name_limit = 32;

static char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The static_asserts above make the direct index valid. A number outside the enumeration, as from
// a bad cast, stops the program rather than reading beyond the table.
static const Key_Text& key_text(Key key) {
    const int i = int(key);
    if (i < 0 || i >= key_count) panic("key %d is outside ui::Key", i);
    return key_texts[i];
}

std::string_view key_name(Key key) { return key_text(key).name; }
std::string_view key_display_name(Key key) { return key_text(key).display; }

bool key_parse(std::string_view name, Key* key) {
    if (name.empty()) return false;
    if (name.size() == 1) {
        for (const Key_Alias& p : key_punctuation)
            if (p.name == name) {
                *key = p.key;
                return true;
            }
    }
    std::string folded;
    for (char c : name) {
        // Separators are dropped, so "Page_Up" and "page-up" both become "pageup". The size test
        // keeps a one-character name whole.
        if ((c == '_' || c == '-') && name.size() > 1) continue;
        folded.push_back(ascii_lower(c));
        // Checked while folding, so a very long text is given up at its 33rd kept character
        // instead of being copied whole.
        if (folded.size() > key_name_limit) return false;
    }
    // A name made only of separators, such as "--", has nothing left to look up.
    if (folded.empty()) return false;
    // Unknown and Alt have empty names and are passed over, so neither can come out of parsing.
    for (const Key_Text& t : key_texts)
        if (!t.name.empty() && t.name == folded) {
            *key = t.key;
            return true;
        }
    for (const Key_Alias& a : key_aliases)
        if (a.name == folded) {
            *key = a.key;
            return true;
        }
    return false;
}

static bool modifier_word(std::string_view part, Modifier* modifier) {
    if (part.size() > key_name_limit) return false;
    std::string folded;
    for (char c : part) folded.push_back(ascii_lower(c));
    for (const Modifier_Word& w : modifier_words)
        if (w.word == folded) {
            *modifier = w.modifier;
            return true;
        }
    return false;
}

// Tells a key written as a plus from one written as "=" or "equal". key_parse gives Equal for all
// of them, and only the plus needs Shift.
static bool is_plus_word(std::string_view part) {
    if (part == "+") return true;
    if (part.size() != 4) return false;
    std::string folded;
    for (char c : part) folded.push_back(ascii_lower(c));
    return folded == "plus";
}

// Collects into a local and writes *chord only on success, so a failed parse leaves the caller's
// chord as it was. "cmd+shift+c" has parts at 0, 4 and 10: two modifiers, then the key.
bool chord_parse(std::string_view text, Key_Chord* chord) {
    Key_Chord out;
    for (size_t at = 0;;) {
        // A part ends at the next "+" searched from its second character, so that a part
        // starting with "+" keeps it ("cmd++" is "cmd" and "+").
        const size_t plus = at < text.size() ? text.find('+', at + 1) : std::string_view::npos;
        const size_t end = plus == std::string_view::npos ? text.size() : plus;
        const std::string_view part = base::trim_ascii(text.substr(at, end - at));
        // Rejects an empty text, one of blanks only, and a blank part between two plus signs as in
        // "cmd+ +c".
        if (part.empty()) return false;
        if (end == text.size()) {
            // The last part is the key; a part after it cannot exist.
            Key key;
            if (!key_parse(part, &key)) return false;
            out.key = key;
            // chord_matches wants equal modifier sets, so the Shift held to type a plus must be
            // part of the chord: "cmd++" becomes Control and Shift with Equal.
            if (is_plus_word(part)) out.modifiers.add(Modifier::Shift);
            *chord = out;
            return true;
        }
        // Every earlier part is a modifier word.
        Modifier modifier;
        if (!modifier_word(part, &modifier)) return false;
        out.modifiers.add(modifier);
        at = end + 1;
        if (at == text.size()) return false;  // a "+" at the very end
    }
}

// The order is fixed here, not taken from the chord's text: "shift+ctrl+c" is labelled
// "Ctrl+Shift+C". "ctrl++" comes back as "Ctrl+Shift+=", since Equal is shown by its unshifted
// sign.
std::string shortcut_label(Key key, Modifiers modifiers) {
    if (key == Key::Unknown) return {};
    std::string out;
    if (modifiers.has(Modifier::Control)) out += "Ctrl+";
    if (modifiers.has(Modifier::Super)) out += "Super+";
    if (modifiers.has(Modifier::Alt)) out += "Alt+";
    if (modifiers.has(Modifier::Shift)) out += "Shift+";
    out += key_display_name(key);
    return out;
}

void element_bind_shortcut(Element* e, Key key, Modifiers modifiers, Shortcut_Action action,
                           void* user_data) {
    if (!e || !action || key == Key::Unknown) return;
    Shortcut_List& list = e->shortcuts;
    if (list.count == list.capacity) {
        // The capacity goes 0, 1, 8, 16: an element with a single binding pays for one slot, and
        // the second binding jumps to eight.
        const int32_t capacity = list.capacity == 0 ? 1 : std::max(list.capacity * 2, 8);
        auto* items = static_cast<Shortcut_Binding*>(
            element_alloc(e->ctx, sizeof(Shortcut_Binding) * size_t(capacity), alignof(Shortcut_Binding), e->key));
        // Copying in order keeps the list in the order of binding. The earlier array is not freed
        // here; it stays with the element allocator.
        for (int32_t i = 0; i < list.count; i++) items[i] = list.items[i];
        list.items = items;
        list.capacity = capacity;
    }
    list.items[list.count++] = Shortcut_Binding{{key, modifiers}, action, user_data};
}

// Nothing is replaced: binding the same chord twice keeps both entries, in the order they were
// added.
void context_bind_shortcut(Context* ctx, Key_Chord chord, Shortcut_Action action, void* user_data) {
    if (!ctx || chord.key == Key::Unknown) return;
    ctx->shortcuts.push_back({chord, action, user_data});
}

}  // namespace ui
