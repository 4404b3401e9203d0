// tests/varnel/shell/shell_input_test.cpp: platform events into toolkit input: the translation of
// every kind, buttons, keys, texts, positions and modifiers, and the four events handled on
// the spot (drops, the close request, native menu commands, modifier changes).
#include <gtest/gtest.h>

#include "varnel/shell/app_input.h"
#include "varnel/app_state.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/shell/native_runner.h"

namespace {

using namespace varnel;
using K = Native_Event_Kind;
using U = ui::Input_Event_Kind;

// Sends hand-built platform events through app_input and checks what they leave behind in the
// runner and the application state. The fixture joins a fresh state to a runner, and event()
// supplies a zeroed event, so a test sets just the fields it is about. Translated events collect
// in runner.input in the order sent, while drops go to runner.drops, menu commands to
// shell.menu_pending, and a close request clears runner.running. Nothing here empties these
// between sends, so a test can send several events and then compare the queue by index.
struct Input_Fixture {
    App_State app;
    Native_Runner runner;
    Input_Fixture() { runner.state = &app; }
    void send(Native_Event e) { app_input(&runner, &e); }
};

Native_Event event(K kind) {
    Native_Event e = {};
    e.kind = kind;
    return e;
}

struct Kind_Case {
    K native;
    U toolkit;
};

TEST(Input, EveryKindOfInputIsQueuedInOrder) {
    const Kind_Case cases[] = {
        {K::Pointer_Move, U::Pointer_Move}, {K::Pointer_Down, U::Pointer_Down}, {K::Pointer_Up, U::Pointer_Up},
        {K::Wheel, U::Wheel},               {K::Key_Down, U::Key_Down},         {K::Key_Up, U::Key_Up},
        {K::Focus_Lost, U::Focus_Lost},     {K::Focus_Gained, U::Focus_Gained}, {K::Pointer_Leave, U::Pointer_Leave},
        {K::Text_Input, U::Text_Input},     {K::Composition, U::Composition},
    };
    Input_Fixture f;
    for (const auto& c : cases) {
        Native_Event e = event(c.native);
        // Button and key are set for every kind because a press or release with button 0 or an
        // unknown key is not queued, and a single missing entry would shift all later indices.
        e.button = 1;
        e.key = Native_Key::A;
        e.modifiers = Native_Modifiers::Shift;
        f.send(e);
    }
    // The size is asserted, not just expected, so that the indexing below cannot run past a
    // shorter queue.
    ASSERT_EQ(f.runner.input.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(f.runner.input[i].kind, cases[i].toolkit) << i;
        EXPECT_TRUE(f.runner.input[i].modifiers.has(ui::Modifier::Shift)) << i;
    }
}

TEST(Input, PointerEventsCarryPositionButtonAndDeltas) {
    Input_Fixture f;
    Native_Event move = event(K::Pointer_Move);
    move.x = 10.9;
    move.y = 20.2;
    move.modifiers = Native_Modifiers::Shift | Native_Modifiers::Super | 0x30;  // high bits dropped
    f.send(move);
    Native_Event wheel = event(K::Wheel);
    wheel.x = -3.7;
    wheel.y = 4;
    wheel.wheel_dy = 40;
    wheel.wheel_dx = -40;
    f.send(wheel);
    ASSERT_EQ(f.runner.input.size(), 2u);
    const ui::Input_Event& m = f.runner.input[0];
    EXPECT_EQ(m.position.x, 10);
    EXPECT_EQ(m.position.y, 20);
    // Comparing the whole set, rather than asking for single modifiers, is what shows that the
    // bits of 0x30 added nothing.
    EXPECT_EQ(m.modifiers, (ui::Modifiers{ui::Modifier::Shift, ui::Modifier::Super}));
    const ui::Input_Event& w = f.runner.input[1];
    // Positions are cut toward zero: 10.9 gave 10 above, where rounding would give 11, and -3.7
    // gives -3, where a floor would give -4.
    EXPECT_EQ(w.position.x, -3);
    EXPECT_EQ(w.delta_y, 40.0f);
    EXPECT_EQ(w.delta_x, -40.0f);
}

TEST(Input, ButtonsTheToolkitNamesAndNoOthers) {
    struct Case {
        int32_t native;
        bool queued;
        ui::Mouse_Button button;
    };
    // Numbers 1 to 5 have a toolkit button. The rest probe both edges of that range (0 and 6), a
    // number further out and a negative one.
    const Case cases[] = {
        {1, true, ui::Mouse_Button::Left},    {2, true, ui::Mouse_Button::Middle},
        {3, true, ui::Mouse_Button::Right},   {4, true, ui::Mouse_Button::Back},
        {5, true, ui::Mouse_Button::Forward}, {0, false, {}},
        {6, false, {}},                       {10, false, {}},
        {-1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.native);
        // A fresh fixture for each case keeps the queue to this case's own press and release, so
        // its size is either 2 or 0.
        Input_Fixture f;
        for (K kind : {K::Pointer_Down, K::Pointer_Up}) {
            Native_Event e = event(kind);
            e.button = c.native;
            e.x = 5;
            f.send(e);
        }
        ASSERT_EQ(f.runner.input.size(), c.queued ? 2u : 0u);
        // For a refused button the queue is empty and this loop does not run, so the placeholder
        // button in those rows is never compared.
        for (const auto& e : f.runner.input) {
            EXPECT_EQ(e.button, c.button);
            EXPECT_EQ(e.position.x, 5);
        }
    }
}

TEST(Input, KeysWithoutAToolkitKeyAreDroppedButTheirTextIsNot) {
    Input_Fixture f;
    Native_Event media = event(K::Key_Down);
    media.key = Native_Key::Unknown;
    f.send(media);
    Native_Event beyond = event(K::Key_Up);
    beyond.key = Native_Key(200);
    f.send(beyond);
    // Text arrives as an event of its own, not as part of the key press, so dropping a key leaves
    // the typed character intact.
    Native_Event text = event(K::Text_Input);
    text.text = "é";
    f.send(text);
    ASSERT_EQ(f.runner.input.size(), 1u);
    EXPECT_EQ(f.runner.input[0].kind, U::Text_Input);
    EXPECT_EQ(f.runner.input[0].text, "é");
}

TEST(Input, KeysKeepTheirNameAndRepeatOnlyOnPresses) {
    Input_Fixture f;
    const Native_Key keys[] = {Native_Key::Tab, Native_Key::A, Native_Key::Z, Native_Key::Zero, Native_Key::F12,
                               Native_Key::Keypad_Equal, Native_Key::Alt, Native_Key::Slash};
    const ui::Key expected[] = {ui::Key::Tab, ui::Key::A, ui::Key::Z, ui::Key::Zero, ui::Key::F12,
                                ui::Key::Keypad_Equal, ui::Key::Alt, ui::Key::Slash};
    for (Native_Key key : keys) {
        Native_Event down = event(K::Key_Down);
        down.key = key;
        down.repeat = true;
        f.send(down);
        Native_Event up = event(K::Key_Up);
        up.key = key;
        // The release claims to be a repeat as well, which shows that the translation clears the
        // flag instead of copying it.
        up.repeat = true;
        f.send(up);
    }
    ASSERT_EQ(f.runner.input.size(), 2 * std::size(keys));
    // Each key put two entries in the queue, the press at 2 * i and the release at 2 * i + 1:
    // Zero, at index 3, has entries 6 and 7.
    for (size_t i = 0; i < std::size(keys); i++) {
        EXPECT_EQ(f.runner.input[2 * i].key, expected[i]) << i;
        EXPECT_TRUE(f.runner.input[2 * i].repeat);
        EXPECT_EQ(f.runner.input[2 * i + 1].key, expected[i]) << i;
        EXPECT_FALSE(f.runner.input[2 * i + 1].repeat);
    }
    // Every platform key code has the toolkit key of the same number or none.
    for (int32_t code = 0; code < native_key_count + 5; code++) {
        ui::Key k = native_key_to_ui_key(Native_Key(code));
        // Comparing two truth values checks both directions: code 0 and the five codes from
        // native_key_count on must give Unknown, and the codes between must not.
        EXPECT_EQ(k == ui::Key::Unknown, code == 0 || code >= native_key_count) << code;
    }
}

TEST(Input, TextsAreCopiedAndCompositionKeepsItsCaret) {
    Input_Fixture f;
    std::string typed = "ab";
    Native_Event text = event(K::Text_Input);
    text.text = typed.c_str();
    f.send(text);
    typed = "zz";  // the platform's text is gone after the call
    f.send(event(K::Text_Input));
    Native_Event composing = event(K::Composition);
    composing.text = "にほ";
    // The text is six bytes of UTF-8, three for each character, so a caret of 3 read as a byte
    // offset lies between the two. It comes out as start, with a length of 0.
    composing.caret = 3;
    f.send(composing);
    // A composition without text is still queued, as an event with an empty string, and so is the
    // empty text input above.
    f.send(event(K::Composition));
    ASSERT_EQ(f.runner.input.size(), 4u);
    EXPECT_EQ(f.runner.input[0].text, "ab");
    EXPECT_EQ(f.runner.input[1].text, "");
    EXPECT_EQ(f.runner.input[2].text, "にほ");
    EXPECT_EQ(f.runner.input[2].start, 3);
    EXPECT_EQ(f.runner.input[2].length, 0);
    EXPECT_EQ(f.runner.input[3].text, "");
}

TEST(Input, ModifierChangesOnlyWhileTheMenuBarIsDrawn) {
    Input_Fixture f;
    Native_Event e = event(K::Modifiers_Changed);
    e.modifiers = Native_Modifiers::Alt;
    f.send(e);
    EXPECT_TRUE(f.runner.input.empty());
    f.app.shell.menu_bar.drawn = true;
    // The same event is sent again after only the drawn flag has changed, so the single queued
    // entry is due to that flag.
    f.send(e);
    ASSERT_EQ(f.runner.input.size(), 1u);
    EXPECT_TRUE(f.runner.input[0].modifiers.has(ui::Modifier::Alt));
}

TEST(Input, DropsCloseRequestsAndMenuCommandsAreHandledOnTheSpot) {
    Input_Fixture f;
    Native_Event drop = event(K::File_Drop);
    drop.text = "/tmp/a";
    f.send(drop);
    drop.text = "/tmp/b";
    f.send(drop);
    f.send(event(K::File_Drop));  // no path
    // Menu numbers travel in the key field and count from 1: 1 is the first row of the table and
    // 49 the last, while 0, 50 and -3 fall outside and add nothing.
    for (int32_t number : {0, 1, 49, 50, -3}) {
        Native_Event menu = event(K::Menu_Command);
        menu.key = Native_Key(number);
        f.send(menu);
    }
    for (int32_t kind : {6, 13, 99, 102, 104}) f.send(event(K(kind)));
    // Checked before the close request, so that the later false can come from that request alone
    // and not from the unhandled kinds just sent.
    EXPECT_TRUE(f.runner.running);
    f.send(event(K::Close_Requested));
    EXPECT_FALSE(f.runner.running);

    EXPECT_TRUE(f.runner.input.empty());
    EXPECT_EQ(f.runner.drops, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
    ASSERT_EQ(f.app.shell.menu_pending.size(), 2u);
    EXPECT_EQ(f.app.shell.menu_pending[0], menu_table().front().command);
    EXPECT_EQ(f.app.shell.menu_pending[1], menu_table().back().command);
    // Naming the two commands also pins the table's order, since front() and back() alone would
    // still match after the rows were rearranged.
    EXPECT_EQ(f.app.shell.menu_pending[0], Menu_Command::About);
    EXPECT_EQ(f.app.shell.menu_pending[1], Menu_Command::Shortcut_Sheet);
}

TEST(Input, EveryMenuCommandHasOneRow) {
    std::vector<int> seen(menu_command_count, 0);
    // Counts rows by command value, so a 0 below means a command without a row and a 2 one listed
    // twice. The index relies on command values staying below menu_command_count.
    for (const auto& row : menu_table()) seen[size_t(row.command)]++;
    for (int i = 0; i < menu_command_count; i++) EXPECT_EQ(seen[size_t(i)], 1) << i;
}

}  // namespace
