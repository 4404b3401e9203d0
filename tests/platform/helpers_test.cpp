// tests/platform/helpers_test.cpp: the pure helpers of the X11 back end, headless: window
// placement, WM_CLASS, the key table and keypad rule, modifiers, buttons and the wheel, typed
// text, the uri-list parser, pre-edit edits and the chooser arguments.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/chooser.h"
#include "platform/keys.h"
#include "platform/placement.h"
#include "platform/preedit.h"
#include "platform/uri_list.h"

namespace {

// With a position, the size goes into the restore fields only and width and height stay 1280x760,
// so a wanted size that follows `w` and `h` must have come from the restore fields. Without a
// position both pairs hold the same size.
Native_Window_Info info_of(int w, int h, bool has_position, int x = 0, int y = 0) {
    Native_Window_Info info = {};
    info.width = 1280;
    info.height = 760;
    info.has_position = has_position;
    info.restore_width = w;
    info.restore_height = h;
    if (!has_position) {
        info.width = w;
        info.height = h;
    }
    info.x = x;
    info.y = y;
    return info;
}

TEST(Placement, SizeAndPosition) {
    struct Case {
        const char* name;
        Native_Window_Info info;
        int screen_w, screen_h;
        Window_Placement want;
    };
    // The position is held between 0 and screen less window: 1800,900 for a 1280x760 window on
    // 1920x1080 becomes 1920-1280=640 and 1080-760=320. When the window is wider than the screen
    // that upper bound is negative (1920-2500=-580), and 0 wins. The size is raised to at least
    // 760x520 and cut to 32767, but not cut to the screen.
    const Case cases[] = {
        {"default at 40,40", info_of(1280, 760, false), 1920, 1080, {40, 40, 1280, 760}},
        {"saved size below the minimum", info_of(600, 400, true, 100, 100), 1920, 1080,
         {100, 100, 760, 520}},
        {"saved position off the bottom right", info_of(1280, 760, true, 1800, 900), 1920, 1080,
         {640, 320, 1280, 760}},
        {"wider than the screen", info_of(2500, 760, true, 300, 10), 1920, 1080, {0, 10, 2500, 760}},
        {"negative saved position", info_of(800, 600, true, -50, -20), 1920, 1080, {0, 0, 800, 600}},
        {"restore size ignored without a position", info_of(900, 700, false), 1920, 1080,
         {40, 40, 900, 700}},
        // A settings file can hold any number: X makes no window past 16-bit coordinates.
        {"size beyond X's coordinates", info_of(65536, 100000, true, 10, 10), 1920, 1080,
         {0, 0, 32767, 32767}},
        {"position at the 32-bit limit", info_of(1280, 760, true, INT32_MAX, INT32_MAX), 1920, 1080,
         {640, 320, 1280, 760}},
        {"position at the 32-bit floor", info_of(1280, 760, true, INT32_MIN, INT32_MIN), 1920, 1080,
         {0, 0, 1280, 760}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen size is passed in as plain numbers, which lets these cases run with no X
        // connection.
        Window_Placement p = native_window_placement(c.info, c.screen_w, c.screen_h);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
    }
}

TEST(Placement, WmClassFromExecutable) {
    struct Case { const char* path; bool ok; const char* instance; const char* class_name; };
    // The instance is the part after the last slash, unchanged; the class is the same with its
    // first letter in upper case, so "1app" stays as it is. A path that ends in a slash has no
    // name and is refused.
    const Case cases[] = {
        {"/usr/bin/varnel", true, "varnel", "Varnel"},
        {"/opt/x/1app", true, "1app", "1app"},
        {"Varnel", true, "Varnel", "Varnel"},
        {"/dir/", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Wm_Class w;
        ASSERT_EQ(native_wm_class_from_exe(c.path, &w), c.ok);
        // After a refusal the fields are not compared, so the test sets no rule for what they
        // hold.
        if (!c.ok) continue;
        EXPECT_EQ(w.instance, c.instance);
        EXPECT_EQ(w.class_name, c.class_name);
    }
    Wm_Class long_name;
    // The two names have different limits: the instance keeps all 300 bytes, while the class is
    // cut to 255, one upper-case X and 254 more.
    ASSERT_TRUE(native_wm_class_from_exe("/b/" + std::string(300, 'x'), &long_name));
    EXPECT_EQ(long_name.instance.size(), 300u);
    EXPECT_EQ(long_name.class_name, "X" + std::string(254, 'x'));
}

TEST(Keys, KeysymTable) {
    struct Case { uint32_t keysym; Native_Key key; };
    // Keysyms that share a key give one code whatever the shift state: XK_a and XK_A are both A,
    // and XK_plus is Equal. The keypad is split by meaning, so XK_KP_Home is the plain Home key
    // but XK_KP_7 is Keypad_7.
    const Case cases[] = {
        {XK_Tab, Native_Key::Tab}, {XK_ISO_Left_Tab, Native_Key::Tab},
        {XK_KP_Enter, Native_Key::Enter}, {XK_Return, Native_Key::Enter},
        {XK_a, Native_Key::A}, {XK_A, Native_Key::A}, {XK_Z, Native_Key::Z}, {XK_w, Native_Key::W},
        {XK_1, Native_Key::One}, {XK_9, Native_Key::Nine}, {XK_0, Native_Key::Zero},
        {XK_plus, Native_Key::Equal}, {XK_underscore, Native_Key::Minus},
        {XK_F1, Native_Key::F1}, {XK_F10, Native_Key::F10}, {XK_F11, Native_Key::F11},
        {XK_F12, Native_Key::F12}, {XK_KP_Home, Native_Key::Home}, {XK_KP_Prior, Native_Key::Page_Up},
        {XK_KP_Delete, Native_Key::Delete}, {XK_KP_Insert, Native_Key::Insert},
        {XK_question, Native_Key::Slash}, {XK_asciitilde, Native_Key::Grave},
        {XK_braceright, Native_Key::Right_Bracket}, {XK_KP_7, Native_Key::Keypad_7},
        {XK_KP_Equal, Native_Key::Keypad_Equal}, {XK_Alt_R, Native_Key::Alt},
        // No code: modifiers, F13, keypad Begin, non-ASCII letters, media keys.
        {XK_Shift_L, Native_Key::Unknown}, {XK_Control_R, Native_Key::Unknown},
        {XK_Super_L, Native_Key::Unknown}, {XK_Caps_Lock, Native_Key::Unknown},
        {XK_F13, Native_Key::Unknown}, {XK_KP_Begin, Native_Key::Unknown},
        {XK_eacute, Native_Key::Unknown}, {0x1008FF11, Native_Key::Unknown}, {0, Native_Key::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(native_key_from_keysym(c.keysym), c.key);
    }
}

TEST(Keys, UiNumbers) {
    struct Case { Native_Key key; int32_t ui; };
    // The toolkit numbers follow their own order, not that of the key codes, so these pairs pin
    // the mapping by value. The last two rows lie just outside the valid codes, at 92 and -1, and
    // must give 0 like Unknown rather than read past a table.
    const Case cases[] = {
        {Native_Key::Unknown, 0}, {Native_Key::Tab, 1}, {Native_Key::F11, 63},
        {Native_Key::One, 41}, {Native_Key::Nine, 49}, {Native_Key::Left, 5},
        {Native_Key::Home, 11}, {Native_Key::Backspace, 9}, {Native_Key::Delete, 10},
        {Native_Key::A, 15}, {Native_Key::C, 16}, {Native_Key::X, 18}, {Native_Key::V, 17},
        {Native_Key::Z, 20}, {Native_Key::Y, 19}, {Native_Key::P, 36}, {Native_Key::B, 24},
        {Native_Key::D, 21}, {Native_Key::E, 25}, {Native_Key::G, 27}, {Native_Key::O, 35},
        {Native_Key::Q, 37}, {Native_Key::R, 22}, {Native_Key::S, 23}, {Native_Key::W, 40},
        {Native_Key::Zero, 50}, {Native_Key::F1, 53}, {Native_Key::F12, 64},
        {Native_Key::Keypad_0, 75}, {Native_Key::Alt, 91},
        {Native_Key(92), 0}, {Native_Key(-1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(native_key_ui_number(c.key), c.ui);
    }
    // Every code 1..91 names a distinct toolkit key.
    std::vector<bool> seen(92);
    for (int32_t code = 1; code < native_key_count; code++) {
        int32_t ui = native_key_ui_number(Native_Key(code));
        // These two must be ASSERTs: `seen` has indices 0 to 91, and a number out of range has to
        // end the test before it is used as an index below.
        ASSERT_GT(ui, 0);
        ASSERT_LT(ui, 92);
        EXPECT_FALSE(seen[ui]) << code;
        seen[ui] = true;
    }
}

TEST(Keys, KeypadNumLockRule) {
    struct Case { const char* name; uint32_t level0, level1, state, want; };
    // Mod2Mask is the NumLock bit here. Level 1 is chosen only when that bit is set and level 1 is
    // itself a keypad keysym; in every other case level 0 stands. That is why NumLock leaves XK_a
    // alone instead of turning it into XK_A.
    const Case cases[] = {
        {"KP_Home with NumLock", XK_KP_Home, XK_KP_7, Mod2Mask, XK_KP_7},
        {"KP_Home without NumLock", XK_KP_Home, XK_KP_7, 0, XK_KP_Home},
        {"NumLock on a letter", XK_a, XK_A, Mod2Mask, XK_a},
        {"keypad key whose level 1 is not keypad", XK_KP_Enter, XK_a, Mod2Mask, XK_KP_Enter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(native_keypad_keysym(c.level0, c.level1, c.state), c.want);
    }
    // Runs the two steps in the order a key press needs: the level is chosen first, then the
    // keysym is looked up. Looking up XK_KP_Home directly would give Home even with NumLock on.
    EXPECT_EQ(native_key_from_keysym(native_keypad_keysym(XK_KP_Home, XK_KP_7, Mod2Mask)),
              Native_Key::Keypad_7);
}

TEST(Keys, ModifiersButtonsWheel) {
    // Four held modifiers fill the four low bits, 1+2+4+8=15.
    EXPECT_EQ(native_modifiers_from_x_state(ShiftMask | ControlMask | Mod1Mask | Mod4Mask), 15u);
    // Caps Lock, NumLock and held mouse buttons share the X state word with the modifiers. They
    // must add nothing, or a shortcut compared by exact modifiers would stop matching while a lock
    // is on.
    EXPECT_EQ(native_modifiers_from_x_state(LockMask | Mod2Mask | Mod3Mask | Mod5Mask | Button1Mask), 0u);
    EXPECT_EQ(native_modifiers_from_x_state(Mod4Mask), Native_Modifiers::Super);

    struct Button { uint32_t x; int32_t native; };
    // X uses buttons 4 to 7 for the wheel, so they give 0, meaning no button. The side buttons 8
    // and 9 move down to 4 and 5, and from 10 on the number is kept.
    const Button buttons[] = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 0}, {8, 4}, {9, 5}, {10, 10}, {12, 12}};
    for (const auto& b : buttons) EXPECT_EQ(native_button_from_x(b.x), b.native) << b.x;

    struct Wheel { uint32_t x; bool wheel; double dx, dy; };
    // One click of the wheel is 40 units. Buttons 4 and 5 move vertically and 6 and 7
    // horizontally, with the lower number of each pair negative. The neighbours 3 and 8 check both
    // ends of the range.
    const Wheel wheels[] = {{4, true, 0, -40}, {5, true, 0, 40}, {6, true, -40, 0},
                            {7, true, 40, 0}, {3, false, 0, 0}, {8, false, 0, 0}};
    for (const auto& w : wheels) {
        Wheel_Step s = native_wheel_from_x(w.x);
        EXPECT_EQ(s.is_wheel, w.wheel) << w.x;
        EXPECT_EQ(s.dx, w.dx) << w.x;
        EXPECT_EQ(s.dy, w.dy) << w.x;
    }
}

TEST(Keys, TypedText) {
    struct Case { const char* name; const char* text; bool on; uint32_t state; bool typed; };
    // Text counts as typed when text input is on, Control is not held and the text is not a
    // control character. Alt does not block it. The C1 row is U+0085, whose UTF-8 bytes c2 85 are
    // both above 0x7f, so a test for bytes below 0x20 would miss it.
    const Case cases[] = {
        {"letter", "a", true, 0, true},
        {"shifted letter", "A", true, ShiftMask, true},
        {"text input off", "a", false, 0, false},
        {"control held", "c", true, ControlMask, false},
        {"empty", "", true, 0, false},
        {"tab", "\t", true, 0, false},
        {"enter", "\r", true, 0, false},
        {"escape", "\x1b", true, 0, false},
        {"delete", "\x7f", true, 0, false},
        {"C1 control", "\xc2\x85", true, 0, false},
        {"space", " ", true, 0, true},
        {"accented", "\xc3\xa9", true, 0, true},
        {"alt held", "a", true, Mod1Mask, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(native_key_text_is_typed(c.text, c.on, c.state), c.typed);
    }
    // Each Latin-1 byte from 0x80 up becomes two UTF-8 bytes: e9 gives c3 a9 and a3 gives c2 a3.
    // ASCII passes through unchanged.
    EXPECT_EQ(native_latin1_to_utf8("caf\xe9 \xa3"), "caf\xc3\xa9 \xc2\xa3");
    EXPECT_EQ(native_latin1_to_utf8("abc"), "abc");
}

TEST(UriList, Paths) {
    struct Case { const char* name; const char* text; std::vector<std::string> paths; };
    // Only file addresses with no host or with localhost give a path; other lines are dropped
    // without an error. An escape needs two hex digits, so "%zz" and a final "%2" stay as written.
    // "%00" cuts the path at that point, because a path handed on as a C string could not hold
    // what follows.
    const Case cases[] = {
        {"percent-encoded space", "file:///home/a/My%20Folder", {"/home/a/My Folder"}},
        {"localhost", "file://localhost/tmp/x", {"/tmp/x"}},
        {"other host", "file://otherhost/x", {}},
        {"web address", "https://example.com/x", {}},
        {"bad escape kept", "file:///a%zzb", {"/a%zzb"}},
        {"escape cut at the end", "file:///a%2", {"/a%2"}},
        {"decoded NUL ends the path", "file:///a%00b", {"/a"}},
        {"lower and upper hex", "file:///%c3%A9", {"/\xc3\xa9"}},
        {"comments and CRLF", "# from a file manager\r\nfile:///one\r\n\r\nfile:///two\n",
         {"/one", "/two"}},
        {"three in order", "file:///a\nfile:///b\nfile:///c", {"/a", "/b", "/c"}},
        {"empty", "", {}},
        {"scheme only", "file://", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(native_uri_list_paths(c.text), c.paths);
    }
}

// Lets a row's wanted text be a U"" literal, since the pre-edit holds its characters in a vector.
std::u32string text_of(const Preedit& p) { return std::u32string(p.text.begin(), p.text.end()); }

TEST(Preedit, DrawAndCaretClamp) {
    // `caret` is counted in characters, not bytes, and is the value asked for; `want_caret` is
    // what remains after clamping to the text. For a caret move, `start`, `length` and `insert`
    // are not used.
    struct Step {
        const char* name;
        bool draw;  // else a caret move
        int32_t caret, start, length;
        std::u32string insert;
        std::u32string want;
        int32_t want_caret;
    };
    // One composition, step by step: each row starts from the previous row's text.
    const Step steps[] = {
        {"insert into empty", true, 2, 0, 0, U"ni", U"ni", 2},
        {"append", true, 3, 2, 0, U"h", U"nih", 3},
        {"replace all with a longer text", true, 2, 0, 3, U"\u4f60\u597d", U"\u4f60\u597d", 2},
        {"start past the end is clamped", true, 9, 50, 4, U"!", U"\u4f60\u597d!", 3},
        {"length past the end is clamped", true, 1, 1, 99, U"", U"\u4f60", 1},
        {"negative start and length", true, -4, -3, -1, U"a", U"a\u4f60", 0},
        {"caret beyond the text", false, 7, 0, 0, U"", U"a\u4f60", 2},
        {"negative caret", false, -1, 0, 0, U"", U"a\u4f60", 0},
    };
    // Declared outside the loop because the rows depend on their order. In the fourth row start 50
    // is clamped to 2, the text's length, which leaves nothing to remove, so "!" is appended and
    // caret 9 becomes 3. In the fifth, length 99 from start 1 removes the last two characters. In
    // the sixth, both negatives count as 0, so "a" goes in front.
    Preedit p;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.draw)
            native_preedit_draw(&p, s.caret, s.start, s.length,
                                std::vector<char32_t>(s.insert.begin(), s.insert.end()));
        else
            native_preedit_set_caret(&p, s.caret);
        EXPECT_EQ(text_of(p), s.want);
        EXPECT_EQ(p.caret, s.want_caret);
    }
    std::string utf8;
    // U+4F60 takes the three bytes e4 bd a0, after the one byte of "a".
    ASSERT_TRUE(native_preedit_utf8(p, &utf8));
    EXPECT_EQ(utf8, "a\xe4\xbd\xa0");
    // 0xD800 is a surrogate, which has no valid UTF-8 form, so the whole conversion reports
    // failure.
    p.text.push_back(0xD800);
    EXPECT_FALSE(native_preedit_utf8(p, &utf8));
}

TEST(Chooser, FolderArguments) {
    using V = std::vector<std::string>;
    // The slash added to the folder makes zenity open inside it; without one, the last part would
    // be taken as a name to select in the parent.
    EXPECT_EQ(native_folder_chooser_args("Choose a project folder", "/home/a"),
              (V{"zenity", "--file-selection", "--directory", "--title=Choose a project folder",
                 "--filename=/home/a/"}));
    // A folder that already ends in a slash does not get a second one, and an empty title or
    // folder leaves its option out altogether.
    EXPECT_EQ(native_folder_chooser_args("", "/home/a/"),
              (V{"zenity", "--file-selection", "--directory", "--filename=/home/a/"}));
    EXPECT_EQ(native_folder_chooser_args("T", ""),
              (V{"zenity", "--file-selection", "--directory", "--title=T"}));
    V cut = native_folder_chooser_args(std::string(2000, 't'), std::string(5000, 'p'));
    // The limits cover the whole argument, prefix included: "--title=" takes 8 of the 1023 bytes,
    // which leaves 1015 for the title.
    EXPECT_EQ(cut[3].size(), 1023u);
    EXPECT_EQ(cut[4].size(), 4095u);
}

TEST(Chooser, FileArguments) {
    using V = std::vector<std::string>;
    EXPECT_EQ(native_file_chooser_args(false, "", ""), (V{"zenity", "--file-selection"}));
    // Commas and spaces both separate extensions, a leading dot is optional and empty entries are
    // skipped, so ", .md txt,,.json" yields three patterns.
    EXPECT_EQ(native_file_chooser_args(true, "notes.md", ", .md txt,,.json"),
              (V{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                 "--filename=notes.md", "--file-filter=Documents | *.md *.txt *.json"}));
    // A dot with nothing after it is no extension; with no pattern left, the filter option is
    // dropped rather than sent empty.
    EXPECT_EQ(native_file_chooser_args(false, "", " , ."), (V{"zenity", "--file-selection"}));
    // A filter that would reach 1024 bytes is left out whole.
    std::string many;
    // The limit applies to the filter as built, not to the list given: the list is 200*4=800
    // bytes, but each entry grows to "*.ext" and a space, about 1200 bytes in all.
    for (int i = 0; i < 200; i++) many += "ext,";
    EXPECT_EQ(native_file_chooser_args(false, "", many), (V{"zenity", "--file-selection"}));
}

TEST(Chooser, RevealFolder) {
    struct Case { const char* path; bool folder; const char* want; };
    // The caller says whether the path is a folder, so none of these paths has to exist. A file
    // directly under the root keeps "/" instead of becoming empty, and a bare name gives ".".
    const Case cases[] = {
        {"/home/a/notes.md", false, "/home/a"},
        {"/notes.md", false, "/"},
        {"notes.md", false, "."},
        {"docs/notes.md", false, "docs"},
        {"/home/a", true, "/home/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(native_reveal_folder(c.path, c.folder), c.want) << c.path;
}

}  // namespace
