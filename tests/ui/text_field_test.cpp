// tests/ui/text_field_test.cpp: text fields over several frames on the headless fixture -
// binding and the first selection, keys and events, Escape inside an overlay, clipboard,
// clicks, drags and double clicks, the input method's pre-edit, scrolling that keeps the
// caret inside, the caret's glide and blink and the wait the frame driver reads.
#include <gtest/gtest.h>

#include <string>

#include "ui/caret_blink.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/panel.h"
#include "ui/text_field.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using renderer::Command_Kind;
using ui_test::Fixture;

constexpr Modifiers ctrl{Modifier::Control};
int64_t narrow_width = 0;

// Fields in a padded column at the window's top left: "a" at (16, 16), 180 wide; "b" below.
struct Form {
    Fixture f;
    std::string a, b;
    bool two = false;
    int64_t a_width = 0;  // 0: the field's own 180
    Text_Field* field = nullptr;
    uint64_t a_id = ui_test::id_path({"form", "a"});
    uint64_t b_id = ui_test::id_path({"form", "b"});
    explicit Form(std::string value = "") : a(std::move(value)) {}

    void build(Context* ctx) {
        Panel* p = panel_make(ctx->root, "form", false, Spacing_Size::MD, Spacing_Size::LG);
        field = text_field_make(p, "a", &a, "Search tasks");
        if (a_width > 0) {
            narrow_width = a_width;
            field->control.get_width = [](Element*) { return narrow_width; };
        }
        if (two) text_field_make(p, "b", &b, "Other");
    }
    void step(int n = 1) {
        f.steps(n, [this](Context* ctx) { build(ctx); });
    }
    Text_Session* session() { return f.ui->text_sessions.find(a_id)->get(); }
    int64_t caret() { return session()->edit.selection[0]; }
    int64_t anchor() { return session()->edit.selection[1]; }
    Text_Field* live() { return static_cast<Text_Field*>(f.element(a_id)); }
    // Typed text as the platform sends it: after a key press, which ends the suppression of
    // text that a handled shortcut leaves behind.
    void type(std::string_view t) {
        f.key(Key::Unknown);
        f.text(t);
    }
    void focus() {
        step();
        f.click(30, 30);
        step();
    }
    int events(Frame_Event_Kind kind) {
        int n = 0;
        for (const Frame_Event& e : f.ui->events)
            if (e.id == a_id && e.kind == kind) n++;
        return n;
    }
};

TEST(TextField, ANewFocusedFieldSelectsAllAndTheFirstKeyReplacesIt) {
    Form form("hello");
    form.f.ui->focused_id = form.a_id;  // focused in the frame it first appears
    form.step();
    EXPECT_EQ(form.caret(), 5);
    EXPECT_EQ(form.anchor(), 0);
    form.f.text("x");
    form.step();
    EXPECT_EQ(form.a, "x");
    EXPECT_EQ(form.events(Frame_Event_Kind::Text_Changed), 1);
    // Unfocused, a field keeps no selection: it collapses onto its caret at the frame's end.
    Form other("abc");
    other.step();
    EXPECT_EQ(other.anchor(), other.caret());
}

TEST(TextField, KeysEditAndReportChanges) {
    Form form("abc");
    form.focus();
    ASSERT_EQ(form.f.ui->focused_id, form.a_id);
    form.f.key(Key::End);
    form.type("d");
    form.f.key(Key::Left, Modifiers{Modifier::Shift});
    form.f.key(Key::Left, Modifiers{Modifier::Shift});
    form.step();
    EXPECT_EQ(form.a, "abcd");
    EXPECT_EQ(form.caret(), 2);
    EXPECT_EQ(form.anchor(), 4);
    // Enter submits without a change; a command that changes nothing reports nothing.
    form.f.key(Key::Enter);
    form.f.key(Key::Right);
    form.step();
    EXPECT_EQ(form.events(Frame_Event_Kind::Text_Submitted), 1);
    EXPECT_EQ(form.events(Frame_Event_Kind::Text_Changed), 0);
    EXPECT_EQ(form.f.ui->events.front().text, "abcd");
    // Word deletion and undo, after a pause that makes it an undo step of its own.
    form.f.advance(0.4);
    form.f.key(Key::Backspace, ctrl);
    form.step();
    EXPECT_EQ(form.a, "");
    EXPECT_EQ(form.events(Frame_Event_Kind::Text_Changed), 1);
    form.f.key(Key::Z, ctrl);
    form.step();
    EXPECT_EQ(form.a, "abcd");
    // Letters without a modifier and vertical keys are left to others.
    Text_Field* field = form.live();
    EXPECT_FALSE(field->input.key_down(field, Key::Up));
    EXPECT_FALSE(field->input.key_down(field, Key::B));
}

TEST(TextField, CopyCutAndPasteGoThroughTheClipboard) {
    Form form("one two");
    form.focus();
    form.f.clipboard.text = "elsewhere";
    form.f.key(Key::C, ctrl);  // nothing selected: the clipboard keeps its text
    form.f.key(Key::X, ctrl);
    form.step();
    EXPECT_EQ(form.f.clipboard.text, "elsewhere");
    EXPECT_EQ(form.f.clipboard.sets, 0);
    EXPECT_EQ(form.a, "one two");
    form.f.key(Key::A, ctrl);
    form.f.key(Key::C, ctrl);
    form.step();
    EXPECT_EQ(form.f.clipboard.text, "one two");
    form.f.key(Key::Home);
    form.f.key(Key::Right, Modifiers{Modifier::Shift, Modifier::Control});
    form.f.key(Key::X, ctrl);
    form.f.key(Key::End);
    form.f.key(Key::V, ctrl);
    form.step();
    EXPECT_EQ(form.f.clipboard.text, "one");
    EXPECT_EQ(form.a, " twoone");
}

TEST(TextField, EscapeCollapsesThenUnfocusesBeforeTheOverlayCloses) {
    Fixture f;
    std::string value = "query";
    bool open = true;
    int dismissed = 0;
    const uint64_t id = ui_test::id_path({"palette", "q"});
    auto build = [&](Context* ctx) {
        Dialog_Result r = dialog_make(ctx, "palette", open, Dialog_Style::Centered, {300, 120},
                                      Overlay_Options{.modal = true, .dismiss_outside = true, .dismiss_escape = true});
        if (r.dismissed) {
            dismissed++;
            open = false;
        }
        if (r.dialog) text_field_make(r.dialog, "q", &value, "Find");
    };
    f.steps(3, build);
    ASSERT_EQ(f.ui->focused_id, id) << "the dialog's first tab stop";
    Text_Session* s = f.ui->text_sessions.find(id)->get();
    ASSERT_NE(s->edit.selection[0], s->edit.selection[1]);
    f.key(Key::Escape);
    f.step(build);
    EXPECT_EQ(s->edit.selection[0], s->edit.selection[1]);
    EXPECT_EQ(f.ui->focused_id, id);
    f.key(Key::Escape);
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, 0u);
    EXPECT_EQ(dismissed, 0);
    f.key(Key::Escape);
    f.steps(2, build);
    EXPECT_EQ(dismissed, 1);
}

TEST(TextField, ClicksDragsAndDoubleClicksPlaceTheSelection) {
    Form form("alpha beta.gamma");
    form.step();
    Text_Field* field = form.live();
    const Rect b = field->bounds;
    // A click at the left edge puts the caret at 0; near the text's end, at its end.
    form.f.click(b.l + 2, b.t + 10);
    form.step();
    EXPECT_EQ(form.caret(), 0);
    EXPECT_EQ(form.anchor(), 0);
    // A drag from the start selects up to the pointer.
    form.f.press(b.l + 2, b.t + 10);
    form.f.move(b.r - 4, b.t + 10);
    form.f.release(b.r - 4, b.t + 10);
    form.step();
    EXPECT_EQ(form.anchor(), 0);
    EXPECT_GT(form.caret(), 5);
    // A double click inside "beta.gamma" takes both words and the stop (only blanks separate
    // words here); a third click takes everything.
    const int64_t x = b.r - 20;
    form.f.click(x, b.t + 10);
    form.f.press(x, b.t + 10);
    form.f.release(x, b.t + 10);
    form.step();
    EXPECT_EQ(std::min(form.caret(), form.anchor()), 6);
    EXPECT_EQ(std::max(form.caret(), form.anchor()), 16);
    form.f.press(x, b.t + 10);
    form.f.release(x, b.t + 10);
    form.step();
    EXPECT_EQ(form.caret(), 16);
    EXPECT_EQ(form.anchor(), 0);
}

TEST(TextField, OffsetAtPicksTheNearestStopEarliestOnTies) {
    Form form("iiWW");
    form.step();
    Text_Field* field = form.live();
    const int64_t left = field->bounds.l + theme_padding(form.f.ui->theme, Spacing_Size::SM);
    const float size = style_size(form.f.ui->theme, Text_Style::Body);
    const renderer::Face face = style_face(form.f.ui->theme, Text_Style::Body, false);
    auto width = [&](std::string_view s) { return renderer::text_size(form.f.renderer, face, s, size).width; };
    EXPECT_EQ(text_field_offset_at(field, left - 50), 0);
    EXPECT_EQ(text_field_offset_at(field, left + width("iiWW") + 50), 4);
    for (int k = 0; k <= 4; k++) EXPECT_EQ(text_field_offset_at(field, left + width(std::string_view("iiWW").substr(0, size_t(k)))), k) << k;
    // Halfway between two stops goes to the earlier one.
    const int64_t w2 = width("ii"), w3 = width("iiW");
    if ((w2 + w3) % 2 == 0) {
        EXPECT_EQ(text_field_offset_at(field, left + (w2 + w3) / 2), 2);
    }
}

TEST(TextField, APreeditSwallowsKeysAndAClickEndsIt) {
    Form form("ab");
    form.focus();
    form.f.key(Key::End);
    form.f.composition("\u3042\u3044", 1, 1);
    form.step();
    Text_Field* field = form.live();
    Text_Visual v = text_composition_visual(field);
    EXPECT_EQ(v.text, "ab\u3042\u3044");
    EXPECT_EQ(v.start, 2);
    EXPECT_EQ(v.end, 8);
    EXPECT_EQ(v.caret, 5);
    // The pre-edit is drawn underlined inside the field.
    form.f.key(Key::Backspace);
    form.f.key(Key::Left);
    form.step();
    EXPECT_EQ(form.a, "ab");
    EXPECT_EQ(form.caret(), 2);
    EXPECT_FALSE(form.session()->composition.text.empty());
    form.f.ui->text_input_reset_requested = false;
    // A click inside the field ends the pre-edit and asks the platform to reset (a second
    // later, so that it is no double click).
    form.f.advance(1.0);
    form.f.click(form.live()->bounds.l + 4, form.live()->bounds.t + 10);
    form.step();
    EXPECT_TRUE(form.session()->composition.text.empty());
    EXPECT_TRUE(context_take_text_input_reset(form.f.ui));
    EXPECT_EQ(form.a, "ab");
    // Typed text ends a pre-edit too.
    form.f.composition("x", 1, 0);
    form.f.text("\u00e9");
    form.step();
    EXPECT_TRUE(form.session()->composition.text.empty());
    EXPECT_EQ(form.a, "\u00e9ab");
}

TEST(TextField, FocusLeavingAPreeditEndsItAndResetsTheInputMethod) {
    Form form("ab");
    form.two = true;
    form.focus();
    form.f.composition("zh", 2, 0);
    form.step();
    ASSERT_FALSE(form.session()->composition.text.empty());
    ASSERT_FALSE(context_take_text_input_reset(form.f.ui));
    form.f.key(Key::Tab);  // swallowed while composing: the input method owns the keys
    form.step();
    EXPECT_EQ(form.f.ui->focused_id, form.a_id);
    // Focus moves by a click on the other field.
    Element* b = form.f.element(form.b_id);
    form.f.click(b->bounds.l + 10, b->bounds.t + 10);
    form.step();
    EXPECT_EQ(form.f.ui->focused_id, form.b_id);
    EXPECT_TRUE(form.session()->composition.text.empty());
    EXPECT_TRUE(context_take_text_input_reset(form.f.ui));
    // Losing the window's focus ends a pre-edit as well.
    form.f.composition("zh", 2, 0);
    form.step();
    form.f.focus_lost();
    form.step();
    EXPECT_TRUE(form.f.ui->text_sessions.find(form.b_id)->get()->composition.text.empty());
    EXPECT_TRUE(context_take_text_input_reset(form.f.ui));
}

TEST(TextField, ALongValueScrollsSoThatTheCaretStaysEightPixelsInside) {
    Form form(std::string(60, 'm'));
    form.focus();
    Text_Field* field = form.live();
    const int64_t pad = theme_padding(form.f.ui->theme, Spacing_Size::SM);
    const int64_t view = rect_width(field->bounds) - 2 * pad;
    ASSERT_GT(view, 32);
    auto inside = [&] { return text_field_caret_x(form.live()) - form.session()->scroll_x; };
    form.f.key(Key::End);
    form.step();
    EXPECT_EQ(inside(), view - 8);
    for (int i = 0; i < 30; i++) form.f.key(Key::Left);
    form.step();
    EXPECT_GE(inside(), 8);
    EXPECT_LE(inside(), view - 8);
    form.f.key(Key::Home);
    form.step();
    EXPECT_EQ(form.session()->scroll_x, 0);
    // A value that fits is never scrolled.
    Form short_value("mm");
    short_value.focus();
    short_value.f.key(Key::End);
    short_value.step();
    EXPECT_EQ(short_value.session()->scroll_x, 0);
    // A view narrower than 32 pixels keeps a quarter of itself.
    Form narrow(std::string(30, 'm'));
    narrow.a_width = 2 * pad + 24;
    narrow.focus();
    narrow.f.key(Key::End);
    narrow.step();
    EXPECT_EQ(text_field_caret_x(narrow.live()) - narrow.session()->scroll_x, 24 - 6);
}

// The caret: 1 pixel wide, 2 at zoom 1.5 and above; gliding unless motion is Off.
TEST(TextField, CaretWidthFollowsTheZoomAndItGlidesOrJumps) {
    for (float zoom : {1.0f, 1.49f, 1.5f}) {
        Form form("abc");
        form.f.ui->zoom = zoom;
        form.focus();
        form.f.key(Key::End);
        form.step();
        int64_t caret_width = 0;
        for (const renderer::Command& c : form.f.commands_of(Command_Kind::Solid_Rect))
            if (c.height > 5 && c.width <= 2) caret_width = c.width;
        EXPECT_EQ(caret_width, zoom >= 1.5f ? 2 : 1) << zoom;
    }
    Form glide("abcdefghij");
    glide.focus();
    glide.f.key(Key::End);
    glide.step();
    const Caret_Motion& c = glide.session()->caret;
    EXPECT_LT(c.x, c.target_x) << "moving, not there yet";
    EXPECT_TRUE(context_needs_frame(glide.f.ui));
    glide.step(60);
    EXPECT_EQ(c.x, c.target_x);
    Form jump("abcdefghij");
    jump.f.ui->motion_mode = Motion_Mode::Off;
    jump.focus();
    jump.f.key(Key::End);
    jump.step();
    EXPECT_EQ(jump.session()->caret.x, jump.session()->caret.target_x);
}

TEST(TextField, BlinkOpacityAndTheWaitUntilItChanges) {
    struct Row {
        Motion_Mode mode;
        double phase;
        float opacity;
        int64_t wait;
    };
    const Row rows[] = {
        {Motion_Mode::Off, 0.10, 1, 430},  {Motion_Mode::Off, 0.60, 0, 460},
        {Motion_Mode::Normal, 0.10, 1, 330}, {Motion_Mode::Normal, 0.505, 0.5f, 16},
        {Motion_Mode::Normal, 0.70, 0, 210}, {Motion_Mode::Normal, 0.985, 0.5f, 16},
        {Motion_Mode::Slow, 0.42, 1, 10},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(caret_blink_opacity(r.mode, r.phase), r.opacity, 0.01) << r.phase;
        Form form("abc");
        form.f.ui->motion_mode = r.mode;
        form.focus();  // the click restarted the blink
        form.f.advance(r.phase - caret_blink_phase(form.f.ui, form.session()->caret.blink_start));
        ASSERT_NEAR(caret_blink_phase(form.f.ui, form.session()->caret.blink_start), r.phase, 1e-6);
        EXPECT_NEAR(double(caret_blink_wait_ms(form.f.ui)), double(r.wait), 1.0) << r.phase;
    }
    // Without a focused field there is nothing to wake for.
    Form idle("abc");
    idle.step();
    EXPECT_EQ(caret_blink_wait_ms(idle.f.ui), -1);
}

TEST(TextField, ASessionLeavesWithItsFieldAndRebindsToANewValue) {
    Form form("abc");
    form.focus();
    EXPECT_TRUE(form.f.ui->text_sessions.contains(form.a_id));
    form.f.steps(2, [](Context*) {});
    EXPECT_FALSE(form.f.ui->text_sessions.contains(form.a_id));
    // A value the caller shortened is clamped to whole characters.
    Form shrink("abcde");
    shrink.focus();
    shrink.f.key(Key::End);
    shrink.f.key(Key::Left);
    shrink.step();
    ASSERT_EQ(shrink.caret(), 4);
    shrink.a = "abc\u20ac";
    shrink.step();
    EXPECT_EQ(shrink.caret(), 3);
    // Another builder: the whole new value is selected again.
    std::string other = "xyz";
    Fixture& f = shrink.f;
    f.step([&](Context* ctx) {
        Panel* p = panel_make(ctx->root, "form", false, Spacing_Size::MD, Spacing_Size::LG);
        text_field_make(p, "a", &other, "");
    });
    Text_Session* s = f.ui->text_sessions.find(shrink.a_id)->get();
    EXPECT_EQ(s->edit.builder, &other);
    EXPECT_EQ(s->edit.selection[0], 3);
    EXPECT_EQ(s->edit.selection[1], 0);
}

}  // namespace
