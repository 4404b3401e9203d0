// tests/platform/x_input_test.cpp: keys, text, buttons, the wheel, motion, leave and focus,
// injected with xdotool (through XTEST) into a window that a peer has focused.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>

#include "platform/x11_internal.h"
#include "tests/platform/x_harness.h"

namespace {

using Kind = Native_Event_Kind;

// Fixture for a focused window with text input on, the pointer at (100, 100) and an empty record.
// Tests mostly go through inject(), which returns the events of one xdotool call and clears them,
// so that successive calls in a test do not mix.
class XInput : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X_SERVER();
        ASSERT_TRUE(h.start());
        h.in_frame([](Native_Window* w) { native_window_set_text_input(w, true, false, 0, 0, 0, 0); });
        // ButtonsAreRenumbered and the wheel test rely on this position when they check the
        // coordinates of their events.
        run_program({"xdotool", "mousemove", "--window", std::to_string(h.xid), "100", "100"});
        // The peer sets the focus itself, so no window manager is needed for the keys to reach the
        // window.
        XSetInputFocus(peer.d, h.xid, RevertToPointerRoot, CurrentTime);
        XSync(peer.d, False);
        h.wait_events([](auto& e) { return count_kind(e, Kind::Focus_Gained) > 0; }, 2000);
        // Gives late events from the pointer and focus changes time to arrive, so that the clear
        // removes them too.
        sleep_ms(100);
        h.clear();
    }
    void TearDown() override {
        if (!peer.d) return;  // skipped without an X server
        // Lock state lives in the server and would leak into the next test.
        XkbLockModifiers(peer.d, XkbUseCoreKbd, Mod2Mask | LockMask, 0);
        XSync(peer.d, False);
        h.stop();
    }

    // Injects with xdotool and waits for the last event of the sequence to arrive.
    std::vector<Recorded_Event> inject(const std::vector<std::string>& args, Kind last_kind,
                                       size_t last_count = 1) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(run_program(argv), 0);
        // A sequence that releases several keys needs a matching `last_count`: shift+a sends two
        // releases, and stopping at the first could cut off the second.
        h.wait_events([&](auto& e) { return count_kind(e, last_kind) >= last_count; }, 3000);
        // Leaves time for surplus events, so that tests counting exactly one or none of a kind can
        // notice them.
        sleep_ms(50);
        std::vector<Recorded_Event> out = h.events();
        h.clear();
        return out;
    }

    Window_Harness h;
    Peer peer;
};

// Keeps the order of arrival, whatever the order of `kinds`, so tests can check sequences while
// ignoring kinds they do not name.
std::vector<Recorded_Event> of_kinds(const std::vector<Recorded_Event>& all,
                                     std::initializer_list<Kind> kinds) {
    std::vector<Recorded_Event> out;
    for (const auto& e : all) {
        for (Kind k : kinds) {
            if (e.kind == k) out.push_back(e);
        }
    }
    return out;
}

TEST_F(XInput, LetterGivesKeyTextAndRelease) {
    // The text is expected between the press and the release, not after both.
    auto events = of_kinds(inject({"key", "a"}, Kind::Key_Up), {Kind::Key_Down, Kind::Key_Up, Kind::Text_Input});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::Key_Down);
    EXPECT_EQ(events[0].key, Native_Key::A);
    EXPECT_FALSE(events[0].repeat);
    EXPECT_EQ(events[0].modifiers, 0u);
    EXPECT_EQ(events[1].kind, Kind::Text_Input);
    EXPECT_EQ(events[1].text, "a");
    EXPECT_EQ(events[2].kind, Kind::Key_Up);
    EXPECT_EQ(events[2].key, Native_Key::A);

    auto shifted = inject({"key", "shift+a"}, Kind::Key_Up, 2);
    auto texts = of_kinds(shifted, {Kind::Text_Input});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "A");
    auto downs = of_kinds(shifted, {Kind::Key_Down});
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].key, Native_Key::Unknown);  // Shift itself has no code
    EXPECT_EQ(downs[1].key, Native_Key::A);
    EXPECT_EQ(downs[1].modifiers, Native_Modifiers::Shift);
}

TEST_F(XInput, ControlKeysGiveNoText) {
    // `ups` is the number of key releases that the sequence ends with: ctrl+c has two, the single
    // keys one.
    struct Case { const char* keys; Native_Key key; uint32_t modifiers; size_t ups; };
    const Case cases[] = {
        {"ctrl+c", Native_Key::C, Native_Modifiers::Control, 2},
        {"Return", Native_Key::Enter, 0, 1},
        {"Tab", Native_Key::Tab, 0, 1},
        {"BackSpace", Native_Key::Backspace, 0, 1},
        {"Delete", Native_Key::Delete, 0, 1},  // its text is DEL (0x7F)
        {"Escape", Native_Key::Escape, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto events = inject({"key", c.keys}, Kind::Key_Up, c.ups);
        EXPECT_EQ(count_kind(events, Kind::Text_Input), 0u);
        auto downs = of_kinds(events, {Kind::Key_Down});
        ASSERT_FALSE(downs.empty());
        // The last press is the one of interest, because for ctrl+c the first is Control itself.
        EXPECT_EQ(downs.back().key, c.key);
        EXPECT_EQ(downs.back().modifiers, c.modifiers);
    }
}

TEST_F(XInput, TextInputOffGivesKeysOnly) {
    h.in_frame([](Native_Window* w) { native_window_set_text_input(w, false, false, 0, 0, 0, 0); });
    auto events = inject({"key", "b"}, Kind::Key_Up);
    EXPECT_EQ(count_kind(events, Kind::Key_Down), 1u);
    EXPECT_EQ(count_kind(events, Kind::Text_Input), 0u);
}

TEST_F(XInput, NonAsciiKeysymTypesUtf8) {
    Bound_Keysyms bound(peer.d, {"eacute"});
    ASSERT_TRUE(bound.ok);
    inject({"key", "q"}, Kind::Key_Up);  // the window has read the new mapping
    auto events = inject({"key", "eacute"}, Kind::Key_Up);
    auto texts = of_kinds(events, {Kind::Text_Input});
    ASSERT_EQ(texts.size(), 1u);
    // U+00E9 is the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(texts[0].text, "\xc3\xa9");
    EXPECT_EQ(of_kinds(events, {Kind::Key_Down})[0].key, Native_Key::Unknown);
}

TEST_F(XInput, AltCarriesItsOwnBit) {
    auto events = of_kinds(inject({"key", "alt"}, Kind::Key_Up), {Kind::Key_Down, Kind::Key_Up});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].key, Native_Key::Alt);
    // X reports the modifier state from just before an event, which for Alt alone would be empty
    // on the press and set on the release. The window is expected to report the state after it:
    // set here, clear on the release.
    EXPECT_EQ(events[0].modifiers, Native_Modifiers::Alt);
    EXPECT_EQ(events[1].key, Native_Key::Alt);
    EXPECT_EQ(events[1].modifiers, 0u);
}

TEST_F(XInput, KeypadFollowsNumLock) {
    // The same key name is injected twice, so only the Num Lock state can make the difference
    // between Home and 7.
    auto off = of_kinds(inject({"key", "KP_Home"}, Kind::Key_Up), {Kind::Key_Down});
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].key, Native_Key::Home);

    // The first mask picks the modifiers to change and the second gives their new lock state.
    // TearDown passes 0 as the second to unlock them.
    XkbLockModifiers(peer.d, XkbUseCoreKbd, Mod2Mask, Mod2Mask);
    XSync(peer.d, False);
    auto on = of_kinds(inject({"key", "KP_Home"}, Kind::Key_Up), {Kind::Key_Down, Kind::Text_Input});
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].key, Native_Key::Keypad_7);
    EXPECT_EQ(on[1].text, "7");
}

// Holding a key: one press, repeats without releases between them, one release. Told apart
// both with the server's detectable auto-repeat and, without it, from the release and press
// pair that the server sends with one time stamp.
void hold_key(Window_Harness& h, Peer& peer) {
    // A quick auto-repeat, so that a short hold gives several repeats.
    XkbSetAutoRepeatRate(peer.d, XkbUseCoreKbd, 200, 30);
    XSync(peer.d, False);
    EXPECT_EQ(run_program({"xdotool", "keydown", "x"}), 0);
    // With a 200 ms delay and 30 ms between repeats, 700 ms leaves room for about (700 - 200) / 30
    // = 16 repeats, well above the two needed below.
    sleep_ms(700);
    EXPECT_EQ(run_program({"xdotool", "keyup", "x"}), 0);
    h.wait_events([](auto& e) { return count_kind(e, Kind::Key_Up) >= 1; }, 3000);
    // The rate belongs to the server and would outlast this test. It is set back before the first
    // ASSERT, which would leave the function early on failure.
    XkbSetAutoRepeatRate(peer.d, XkbUseCoreKbd, 660, 40);
    XSync(peer.d, False);

    auto keys = of_kinds(h.events(), {Kind::Key_Down, Kind::Key_Up});
    // Four is one press, at least two repeats and one release.
    ASSERT_GE(keys.size(), 4u) << "expected a press, repeats and a release";
    EXPECT_EQ(keys.front().kind, Kind::Key_Down);
    EXPECT_FALSE(keys.front().repeat);
    // Covers only what lies between the first press and the final release; any release in there
    // means that a repeat was taken for a real key-up.
    for (size_t i = 1; i + 1 < keys.size(); i++) {
        EXPECT_EQ(keys[i].kind, Kind::Key_Down) << i;
        EXPECT_TRUE(keys[i].repeat) << i;
        EXPECT_EQ(keys[i].key, Native_Key::X);
    }
    EXPECT_EQ(keys.back().kind, Kind::Key_Up);
    EXPECT_FALSE(keys.back().repeat);
    // Every press, repeats included, types its text.
    EXPECT_EQ(count_kind(h.events(), Kind::Text_Input), keys.size() - 1);
}

TEST_F(XInput, HeldKeyRepeatsWithoutReleases) {
    bool detectable = false;
    h.in_frame([&](Native_Window* w) { detectable = w->detectable_repeat; });
    EXPECT_TRUE(detectable);
    hold_key(h, peer);
}

TEST_F(XInput, HeldKeyRepeatsWithoutDetectableRepeat) {
    // The setting is per connection, so it has to be changed on the window's display and not on
    // the peer's. The window's own flag changes in the same job, so no events are handled with the
    // two out of step.
    h.in_frame([](Native_Window* w) {
        XkbSetDetectableAutoRepeat(w->display, False, nullptr);
        w->detectable_repeat = false;
    });
    hold_key(h, peer);
}

TEST_F(XInput, ButtonsAreRenumbered) {
    struct Case { const char* x_button; int32_t button; };
    // X uses buttons 4 to 7 for the wheel, so the side buttons 8 and 9 move down to 4 and 5.
    const Case cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"8", 4}, {"9", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x_button);
        auto events = of_kinds(inject({"click", c.x_button}, Kind::Pointer_Up),
                               {Kind::Pointer_Down, Kind::Pointer_Up});
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].kind, Kind::Pointer_Down);
        EXPECT_EQ(events[0].button, c.button);
        EXPECT_EQ(events[0].x, 100);
        EXPECT_EQ(events[0].y, 100);
        EXPECT_EQ(events[1].button, c.button);
    }
    // Shift is held and released within one xdotool call, so its Key_Up is the last event to wait
    // for.
    auto shifted = of_kinds(inject({"keydown", "shift", "click", "1", "keyup", "shift"}, Kind::Key_Up),
                            {Kind::Pointer_Down});
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_EQ(shifted[0].modifiers, Native_Modifiers::Shift);
}

TEST_F(XInput, WheelButtonsAreWheelSteps) {
    struct Case { const char* x_button; double dx, dy; };
    // Each click counts 40 units; up and left are negative, down and right positive.
    const Case cases[] = {{"4", 0, -40}, {"5", 0, 40}, {"6", -40, 0}, {"7", 40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x_button);
        auto events = inject({"click", c.x_button}, Kind::Wheel);
        EXPECT_EQ(count_kind(events, Kind::Pointer_Down) + count_kind(events, Kind::Pointer_Up), 0u);
        auto wheels = of_kinds(events, {Kind::Wheel});
        // X sends a press and a release for a wheel click, so exactly one Wheel event shows that
        // the release does not add a second step.
        ASSERT_EQ(wheels.size(), 1u);
        EXPECT_EQ(wheels[0].wheel_dx, c.dx);
        EXPECT_EQ(wheels[0].wheel_dy, c.dy);
        EXPECT_EQ(wheels[0].button, 0);
        EXPECT_EQ(wheels[0].x, 100);
    }
}

TEST_F(XInput, MotionLeaveAndFocus) {
    auto moves = of_kinds(inject({"mousemove", "--window", std::to_string(h.xid), "250", "175"},
                                 Kind::Pointer_Move),
                          {Kind::Pointer_Move});
    ASSERT_FALSE(moves.empty());
    // Only the last move is checked, as the pointer may report other positions on the way.
    EXPECT_EQ(moves.back().x, 250);
    EXPECT_EQ(moves.back().y, 175);

    // Without --window these are screen coordinates, and they have to lie outside the window for a
    // leave event to come.
    auto left = inject({"mousemove", "1500", "1100"}, Kind::Pointer_Leave);
    EXPECT_EQ(count_kind(left, Kind::Pointer_Leave), 1u);

    XSetInputFocus(peer.d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(peer.d, False);
    // inject() has cleared the record, so this finds only a focus loss that came after it, not one
    // from the set-up.
    ASSERT_TRUE(h.wait_events([](auto& e) { return count_kind(e, Kind::Focus_Lost) > 0; }));
    XSetInputFocus(peer.d, h.xid, RevertToPointerRoot, CurrentTime);
    XSync(peer.d, False);
    ASSERT_TRUE(h.wait_events([](auto& e) { return count_kind(e, Kind::Focus_Gained) > 0; }));
}

// Without an input method the plain key lookup's Latin-1 text still arrives as UTF-8.
TEST(XInputNoMethod, Latin1TextArrivesAsUtf8) {
    REQUIRE_X_SERVER();
    // Xlib takes the input method's name from this variable, so it is set before the window is
    // created and removed once start() has returned.
    setenv("XMODIFIERS", "@im=no-such-input-method", 1);
    Window_Harness h;
    ASSERT_TRUE(h.start());
    unsetenv("XMODIFIERS");
    bool has_im = true;
    h.in_frame([&](Native_Window* w) {
        has_im = w->im != nullptr;
        native_window_set_text_input(w, true, false, 0, 0, 0, 0);
    });
    // The test means something only on the path without an input method, so it skips itself if one
    // was opened all the same.
    if (has_im) GTEST_SKIP() << "Xlib opened an input method anyway";
    Peer peer;
    // Declared after the peer, so it is destroyed first and can still restore the keymap over the
    // open connection.
    Bound_Keysyms bound(peer.d, {"eacute", "sterling"});
    ASSERT_TRUE(bound.ok);
    run_program({"xdotool", "mousemove", "--window", std::to_string(h.xid), "100", "100"});
    XSetInputFocus(peer.d, h.xid, RevertToPointerRoot, CurrentTime);
    XSync(peer.d, False);
    sleep_ms(100);
    // A plain key first: once its release is in, the window has read the new mapping.
    EXPECT_EQ(run_program({"xdotool", "key", "q"}), 0);
    h.wait_events([](auto& e) { return count_kind(e, Kind::Key_Up) >= 1; });
    h.clear();
    EXPECT_EQ(run_program({"xdotool", "key", "eacute", "sterling", "q"}), 0);
    // Three keys are typed, so the third release marks the end of the sequence.
    h.wait_events([](auto& e) { return count_kind(e, Kind::Key_Up) >= 3; });
    std::string typed;
    for (const auto& e : h.events()) {
        if (e.kind == Kind::Text_Input) typed += e.text;
    }
    // The Latin-1 bytes E9 and A3 each become two bytes, C3 A9 and C2 A3, while q stays one: five
    // bytes in all. Passing the lookup's bytes through unchanged would give three.
    EXPECT_EQ(typed, "\xc3\xa9\xc2\xa3q");
}

}  // namespace
