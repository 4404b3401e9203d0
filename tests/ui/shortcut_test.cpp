// tests/ui/shortcut_test.cpp: key names, chord texts, display names and labels.
#include <gtest/gtest.h>

#include "ui/shortcut.h"

namespace {

using namespace ui;

// Every row asserts the return value, and accepted rows assert the key too. The spellings show
// that case and the separators _ and - don't matter, so "page_up", "page-up" and "PAGEUP" all give
// Page_Up. A modifier name such as "alt" is refused as a key, and so are empty text, a bare "_"
// and the word "unknown".
TEST(Keys, Parse) {
    struct Case {
        const char* name;
        bool ok;
        Key key;
    };
    const Case cases[] = {
        {"esc", true, Key::Escape},        {"Esc", true, Key::Escape},       {"escape", true, Key::Escape},
        {"ESCAPE", true, Key::Escape},     {"pageup", true, Key::Page_Up},    {"PageUp", true, Key::Page_Up},
        {"page_up", true, Key::Page_Up},   {"page-up", true, Key::Page_Up},   {"PAGEUP", true, Key::Page_Up},
        {"F5", true, Key::F5},             {"f12", true, Key::F12},           {"a", true, Key::A},
        {"Z", true, Key::Z},               {"0", true, Key::Zero},            {"9", true, Key::Nine},
        {"return", true, Key::Enter},      {"plus", true, Key::Equal},        {"+", true, Key::Equal},
        {"=", true, Key::Equal},           {"-", true, Key::Minus},           {"`", true, Key::Grave},
        {"\\", true, Key::Backslash},      {"[", true, Key::Left_Bracket},    {"'", true, Key::Apostrophe},
        {"kp_plus", true, Key::Keypad_Add}, {"kp7", true, Key::Keypad_7},     {"KpEquals", true, Key::Keypad_Equal},
        {"backtick", true, Key::Grave},    {"del", true, Key::Delete},
        {"alt", false, Key::Unknown},      {"", false, Key::Unknown},         {"_", false, Key::Unknown},
        {"unknown", false, Key::Unknown},  {"ab", false, Key::Unknown},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, Key::Unknown},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a key left by the row before can't satisfy the comparison.
        Key k = Key::Unknown;
        EXPECT_EQ(key_parse(c.name, &k), c.ok) << c.name;
        // A refused name is held only to its false result; what the parser leaves in k is not
        // pinned down.
        if (c.ok) {
            EXPECT_EQ(k, c.key) << c.name;
        }
    }
    // Every named key parses back from its own name.
    for (int i = 0; i < key_count; i++) {
        // The cast walks the values from 0 to key_count - 1, so a key added within that range is
        // covered without a new row. Keys without a name have nothing to parse and are skipped.
        const Key key = Key(i);
        if (key_name(key).empty()) continue;
        Key back = Key::Unknown;
        EXPECT_TRUE(key_parse(key_name(key), &back)) << key_name(key);
        EXPECT_EQ(back, key);
    }
}

// The plus sign is both separator and key. "cmd+=" is Equal with Control, "cmd++" adds Shift
// because a plus is typed as Shift and =, and "cmd+" fails for want of a key. Exactly one key that
// is no modifier is required, so "shift" and "cmd+k+j" both fail. Repeated names for one modifier
// merge, as in "super+meta+win+k".
TEST(Keys, ChordTexts) {
    const Modifiers ctrl{Modifier::Control};
    struct Case {
        const char* text;
        bool ok;
        Key key;
        Modifiers mods;
    };
    const Case cases[] = {
        {"cmd+shift+c", true, Key::C, {Modifier::Control, Modifier::Shift}},
        {"Ctrl + Alt + Delete", true, Key::Delete, {Modifier::Control, Modifier::Alt}},
        {"cmd+=", true, Key::Equal, ctrl},
        {"cmd++", true, Key::Equal, {Modifier::Control, Modifier::Shift}},
        {"cmd+plus", true, Key::Equal, {Modifier::Control, Modifier::Shift}},
        {"super+meta+win+k", true, Key::K, {Modifier::Super}},
        {"option+left", true, Key::Left, {Modifier::Alt}},
        {"f1", true, Key::F1, {}},
        {"+", true, Key::Equal, {Modifier::Shift}},
        {"shift", false, Key::Unknown, {}},
        {"cmd+", false, Key::Unknown, {}},
        {"cmd+k+j", false, Key::Unknown, {}},
        {"hyper+k", false, Key::Unknown, {}},
        {"", false, Key::Unknown, {}},
        {"cmd++ ", true, Key::Equal, {Modifier::Control, Modifier::Shift}},
    };
    for (const Case& c : cases) {
        Key_Chord chord;
        EXPECT_EQ(chord_parse(c.text, &chord), c.ok) << c.text;
        if (c.ok) {
            // The outer parentheses are needed: the preprocessor would take the comma inside the
            // braces as a separator of macro arguments.
            EXPECT_EQ(chord, (Key_Chord{c.key, c.mods})) << c.text;
        }
    }
}

// Modifiers are listed in reverse or mixed order here on purpose: the label must come out as Ctrl,
// Super, Alt, Shift whatever order the caller used.
TEST(Keys, LabelsAndDisplayNames) {
    EXPECT_EQ(shortcut_label(Key::Keypad_Add, {Modifier::Shift, Modifier::Control}), "Ctrl+Shift+Num +");
    EXPECT_EQ(shortcut_label(Key::K, {Modifier::Shift, Modifier::Alt, Modifier::Super, Modifier::Control}),
              "Ctrl+Super+Alt+Shift+K");
    // Without a known key the whole label is empty, rather than a dangling "Ctrl+".
    EXPECT_EQ(shortcut_label(Key::Unknown, {Modifier::Control}), "");
    struct Case {
        Key key;
        const char* display;
    };
    // Key::Alt expects an empty display name, since a modifier is no key of its own in a label.
    const Case cases[] = {{Key::Escape, "Esc"}, {Key::Left, "\u2190"}, {Key::Page_Down, "PgDn"},
                          {Key::Zero, "0"},     {Key::Grave, "`"},     {Key::Keypad_Decimal, "Num ."},
                          {Key::Alt, ""},       {Key::F10, "F10"},     {Key::Backslash, "\\"}};
    for (const Case& c : cases) EXPECT_EQ(key_display_name(c.key), c.display);
}

}  // namespace
