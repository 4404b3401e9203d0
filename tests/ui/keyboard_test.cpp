// tests/ui/keyboard_test.cpp: the routing order of key presses - the focused text field,
// element and context shortcuts, zoom keys, Escape, context-menu keys, Tab - and typed
// text behind a handled key.
#include <gtest/gtest.h>

#include <string>

#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/scroll.h"
#include "ui_fixture.h"
#include "ui_probe.h"

namespace {

using namespace ui;
using ui_test::Fixture;
using ui_test::Probe_Log;

// Records which binding ran; answers `handled`.
struct Trace {
    // One "key;" entry per binding that ran, in order, so "panel;context;" means the panel was
    // asked first and the context after it.
    std::string order;
    bool handled = true;
};
bool note_element(Context*, Element* e, void* user) {
    auto* t = static_cast<Trace*>(user);
    t->order += std::string(e->key) + ";";
    // The answer tells the routing whether to stop here; false lets it try the next binding.
    return t->handled;
}
bool note_context(Context*, Element* e, void* user) {
    auto* t = static_cast<Trace*>(user);
    // A binding on the context is expected to come without an element; if one is passed, the odd
    // entry breaks the comparison in the test.
    t->order += e ? "element?;" : "context;";
    return t->handled;
}

constexpr Modifiers ctrl{Modifier::Control};
constexpr Modifiers shift{Modifier::Shift};

// A panel with a field inside, each with its own log, and one trace shared by their shortcuts. The
// build function captures this object by pointer, so it has to stay in place while the fixture
// steps.
struct Field_Tree {
    Probe_Log field, panel;
    Trace trace;
    ui_test::Build build() {
        return [this](Context* ctx) {
            Element* c = ui_test::canvas_make(ctx->root);
            ui_test::Probe* p = ui_test::probe_make(c, "panel", &panel, {0, 400, 0, 400});
            ui_test::Probe* f = ui_test::probe_make(p, "field", &field, {10, 200, 10, 40});
            // Plain A is bound on the field as well, so the tests can tell a key that the field
            // took first from one that had no binding.
            element_bind_shortcut(f, Key::A, {}, note_element, &trace);
            element_bind_shortcut(f, Key::A, shift, note_element, &trace);
            element_bind_shortcut(p, Key::S, ctrl, note_element, &trace);
        };
    }
};

TEST(Keyboard, TextFieldFirstThenShortcutsThenTheFocusedElement) {
    Fixture f;
    Field_Tree t;
    t.field.text_target = true;
    // The same keys as the panel's shortcut, so the trace shows which of the two wins.
    context_bind_shortcut(f.ui, {Key::S, ctrl}, note_context, &t.trace);
    f.step(t.build());
    // Set after a first step, so the field already exists when the next step routes the queued
    // keys.
    f.ui->focused_id = ui_test::id_path({"panel", "field"});

    // A plain key reaches the text field before any shortcut.
    f.key(Key::A);
    f.text("a");
    f.step(t.build());
    EXPECT_EQ(t.field.keys, std::vector<Key>{Key::A});
    EXPECT_EQ(t.trace.order, "");
    EXPECT_EQ(t.field.text, "");  // handled, so the character that follows is dropped
    EXPECT_TRUE(f.ui->shortcut_handled);

    // Shift alone tries the shortcuts first.
    f.key(Key::A, shift);
    f.step(t.build());
    EXPECT_EQ(t.trace.order, "field;");
    // Still the one key from before: the shortcut took Shift+A, and the field did not see it.
    EXPECT_EQ(t.field.keys.size(), 1u);

    // Element shortcuts walk outward from the focused element before the context's.
    t.trace.order.clear();
    t.field.accept_keys = false;
    f.key(Key::S, ctrl);
    f.step(t.build());
    // The context is bound to the same keys, but the panel's action answered true and ended the
    // search before it.
    EXPECT_EQ(t.trace.order, "panel;");

    // Control+Shift+S matches no binding: exact modifier sets.
    t.trace.order.clear();
    f.key(Key::S, Modifiers{Modifier::Control, Modifier::Shift});
    f.step(t.build());
    EXPECT_EQ(t.trace.order, "");
}

TEST(Keyboard, RepeatsSkipShortcutsAndReachTheFocusedElement) {
    Fixture f;
    Field_Tree t;
    context_bind_shortcut(f.ui, {Key::Z, ctrl}, note_context, &t.trace);
    f.step(t.build());
    f.ui->focused_id = ui_test::id_path({"panel", "field"});
    f.key(Key::Z, ctrl);
    // The last argument marks the press as a repeat.
    f.key(Key::Z, ctrl, true);
    f.key(Key::Z, ctrl, true);
    f.step(t.build());
    EXPECT_EQ(t.trace.order, "context;");
    // Two entries for three presses: the first went to the shortcut, the two repeats came here.
    EXPECT_EQ(t.field.keys, (std::vector<Key>{Key::Z, Key::Z}));
}

TEST(Keyboard, ActionsAnsweringFalseLetTheSearchGoOn) {
    Fixture f;
    Field_Tree t;
    t.trace.handled = false;
    context_bind_shortcut(f.ui, {Key::S, ctrl}, note_context, &t.trace);
    f.step(t.build());
    f.ui->focused_id = ui_test::id_path({"panel", "field"});
    f.key(Key::S, ctrl);
    f.step(t.build());
    // Both actions ran, the inner one first, since each answered false.
    EXPECT_EQ(t.trace.order, "panel;context;");
    EXPECT_FALSE(f.ui->shortcut_handled);
    EXPECT_EQ(t.field.keys, std::vector<Key>{Key::S});  // step 7 still gets it
}

TEST(Keyboard, OpenOverlayLimitsElementShortcuts) {
    Fixture f;
    Field_Tree t;
    Trace dialog_trace;
    context_bind_shortcut(f.ui, {Key::S, ctrl}, note_context, &t.trace);
    auto build = [&](Context* ctx) {
        // Calls the returned build function at once, which puts the usual panel and field behind
        // the dialog.
        t.build()(ctx);
        Dialog_Result d = dialog_make(ctx, "dlg", true, Dialog_Style::Centered, {100, 100}, {});
        element_bind_shortcut(d.dialog, Key::D, ctrl, note_element, &dialog_trace);
        element_make(ctx, d.dialog, "content");
    };
    f.step(build);
    f.ui->focused_id = ui_test::id_path({"panel", "field"});  // focus left behind the dialog
    f.key(Key::S, ctrl);
    f.key(Key::D, ctrl);
    // Q has no binding anywhere, so this checks plain delivery to the focused field behind the
    // dialog.
    f.key(Key::Q);
    f.step(build);
    EXPECT_EQ(t.trace.order, "context;");  // the panel's Control+S did not run
    EXPECT_EQ(dialog_trace.order, "dlg;");
    EXPECT_TRUE(t.field.keys.empty());  // behind the modal dialog nothing gets keys
}

TEST(Keyboard, ZoomKeys) {
    struct Case {
        const char* name;
        float from;
        Key key;
        Modifiers mods;
        float to;
    };
    const Modifiers ctrl_shift{Modifier::Control, Modifier::Shift};
    const Modifiers ctrl_alt{Modifier::Control, Modifier::Alt};
    // Zoom moves in tenths between 0.7 and 2.0. A value between two steps goes to the grid first:
    // 0.75 counts as 0.8 and one step in makes 0.9.
    const Case cases[] = {
        {"in from 1", 1.0f, Key::Equal, ctrl, 1.1f},
        {"out from 1", 1.0f, Key::Minus, ctrl, 0.9f},
        {"reset", 1.7f, Key::Zero, ctrl, 1.0f},
        {"keypad in", 1.0f, Key::Keypad_Add, ctrl, 1.1f},
        {"keypad out", 1.2f, Key::Keypad_Subtract, ctrl, 1.1f},
        {"keypad reset", 0.8f, Key::Keypad_0, ctrl, 1.0f},
        {"upper limit", 2.0f, Key::Equal, ctrl, 2.0f},
        {"lower limit", 0.7f, Key::Minus, ctrl, 0.7f},
        {"off the grid snaps", 0.75f, Key::Equal, ctrl, 0.9f},
        {"shift does not matter", 1.0f, Key::Equal, ctrl_shift, 1.1f},
        {"alt stops it", 1.0f, Key::Equal, ctrl_alt, 1.0f},
        {"many steps stay on the grid", 1.9f, Key::Equal, ctrl, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no zoom or flag carries over from the one before.
        Fixture f;
        f.ui->zoom = c.from;
        f.key(c.key, c.mods);
        // The character goes in after the key in all cases, whichever key it is, to see whether a
        // handled key swallows it.
        f.text("=");
        Probe_Log log;
        f.step([&](Context* ctx) {
            ui::Element* field = ui_test::probe_make(ui_test::canvas_make(ctx->root), "f", &log, {0, 10, 0, 10});
            // This is the fixture's first step, so the focus is given here, as soon as the field
            // has its id.
            ctx->focused_id = field->id;
        });
        // The floats are compared exactly, so a step must land on the same value as the literal
        // and may not gather rounding errors.
        EXPECT_EQ(f.ui->zoom, c.to);
        const bool zoom_key = !c.mods.has(Modifier::Alt);
        EXPECT_EQ(f.ui->shortcut_handled, zoom_key);  // handled even at a limit
        EXPECT_EQ(log.text, zoom_key ? "" : "=");
        // At a limit the key counts as handled although the zoom has not changed.
        EXPECT_EQ(f.ui->zoom_changed, c.to != c.from);
    }
    // Repeated presses walk the grid.
    Fixture f;
    // These are marked as repeats and still act, unlike repeats of a shortcut. Presses beyond the
    // upper limit leave the zoom at 2.0.
    for (int i = 0; i < 12; i++) f.key(Key::Equal, ctrl, true);
    f.step(nullptr);
    EXPECT_EQ(f.ui->zoom, 2.0f);
    // Four steps down from 2.0 give 1.6.
    for (int i = 0; i < 4; i++) f.key(Key::Minus, ctrl);
    f.step(nullptr);
    EXPECT_EQ(f.ui->zoom, 1.6f);
}

TEST(Keyboard, EscapeClosesOnlyTheTopDismissibleLayer) {
    Fixture f;
    int dismissed_low = 0, dismissed_top = 0;
    bool low_open = true, top_open = true;
    auto build = [&](Context* ctx) {
        Overlay_Options o{false, false, true};
        Popover_Result low = popover_make(ctx, "low", {{0, 10, 0, 10}, 50, 50, Popover_Side::Below, 0}, low_open, o);
        Popover_Result top = popover_make(ctx, "top", {{100, 110, 0, 10}, 50, 50, Popover_Side::Below, 0}, top_open, o);
        // The popover only reports the dismissal; the test owns the open flag and has to clear it,
        // or the next Escape would meet the same layer again.
        if (low.dismissed) dismissed_low++, low_open = false;
        if (top.dismissed) dismissed_top++, top_open = false;
    };
    f.step(build);
    f.key(Key::Escape);
    f.step(build);
    // A further step without a key, so a dismissal reported twice would show in the count.
    f.step(build);
    EXPECT_EQ(dismissed_top, 1);
    EXPECT_EQ(dismissed_low, 0);
    EXPECT_FALSE(f.ui->shortcut_handled);
    // The top popover is closed by now, which leaves the low one as the layer that Escape closes.
    f.key(Key::Escape);
    f.step(build);
    f.step(build);
    EXPECT_EQ(dismissed_low, 1);
}

TEST(Keyboard, EscapeWithoutADismissibleLayerReachesTheFocusedElement) {
    Fixture f;
    Probe_Log log;
    auto build = [&](Context* ctx) {
        ui_test::probe_make(ui_test::canvas_make(ctx->root), "p", &log, {0, 10, 0, 10});
        // With the default options the popover neither closes on Escape nor keeps keys from the
        // element behind it.
        popover_make(ctx, "stay", {{0, 10, 0, 10}, 50, 50, Popover_Side::Below, 0}, true, {});
    };
    f.step(build);
    f.ui->focused_id = ui_test::id_path({"p"});
    f.key(Key::Escape);
    f.key(Key::Down);
    f.step(build);
    EXPECT_EQ(log.keys, (std::vector<Key>{Key::Escape, Key::Down}));
}

TEST(Keyboard, TabCyclesAndShiftTabGoesBack) {
    Fixture f;
    Probe_Log log;
    auto build = [&](Context* ctx) {
        Element* c = ui_test::canvas_make(ctx->root);
        // All three share one rectangle, so the Tab order can only come from the order in which
        // they are built.
        for (const char* k : {"one", "two", "three"}) ui_test::probe_make(c, k, &log, {0, 10, 0, 10});
    };
    using ui_test::id_path;
    struct Move {
        Modifiers mods;
        const char* expect;
    };
    f.step(build);
    // The list starts with nothing focused, so the first Tab takes "one". The fourth wraps from
    // "three" to "one", and the first Shift+Tab wraps the other way.
    const Move moves[] = {{{}, "one"}, {{}, "two"}, {{}, "three"}, {{}, "one"}, {shift, "three"}, {shift, "two"}};
    for (const Move& m : moves) {
        f.key(Key::Tab, m.mods);
        f.step(build);
        EXPECT_EQ(f.ui->focused_id, id_path({m.expect})) << m.expect;
    }
    f.ui->focused_id = 0;
    f.key(Key::Tab, shift);  // nothing focused: Shift+Tab takes the last
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, id_path({"three"}));
    // Tab was used up by the focus moves, so no probe received it as a key.
    EXPECT_TRUE(log.keys.empty());
}

TEST(Keyboard, TabStaysInsideAModalDialog) {
    Fixture f;
    Probe_Log log;
    auto build = [&](Context* ctx) {
        Element* c = ui_test::canvas_make(ctx->root);
        // Built first and able to take the focus, so a Tab that left the dialog would end up here.
        ui_test::probe_make(c, "behind", &log, {0, 10, 0, 10});
        Dialog_Result d = dialog_make(ctx, "dlg", true, Dialog_Style::Centered, {200, 100}, {});
        Element* content = ui_test::canvas_make(d.dialog, "content");
        ui_test::probe_make(content, "ok", &log, {0, 10, 0, 10});
        ui_test::probe_make(content, "cancel", &log, {0, 10, 0, 10});
    };
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"dlg", "content", "ok"}));  // initial focus
    // There are two stops, so the focus goes back and forth; the second press checks the wrap from
    // "cancel" to "ok".
    for (const char* want : {"cancel", "ok", "cancel"}) {
        f.key(Key::Tab);
        f.step(build);
        EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"dlg", "content", want}));
    }
}

TEST(Keyboard, ContextMenuKeysWrap) {
    Fixture f;
    Probe_Log log;
    auto build = [&](Context* ctx) {
        Popover_Result menu = popover_make(ctx, "menu", {{10, 20, 10, 20}, 100, 100, Popover_Side::Below, 0}, true,
                                           {false, true, true});
        // Marks the overlay as a context menu in each build, which is what the arrow, Home and End
        // keys are tested against here.
        menu.overlay->context_menu = true;
        Element* rows = ui_test::canvas_make(menu.overlay, "rows");
        for (const char* k : {"r0", "r1", "r2"}) ui_test::probe_make(rows, k, &log, {0, 10, 0, 10});
    };
    using ui_test::id_path;
    f.step(build);
    struct Press {
        Key key;
        const char* expect;
    };
    // Each press starts where the last one ended: Down wraps from r2 to r0, End jumps to r2, Home
    // on r0 stays there, and Up wraps from r0 to r2.
    const Press presses[] = {{Key::Up, "r2"}, {Key::Down, "r0"}, {Key::End, "r2"},
                             {Key::Down, "r0"}, {Key::Home, "r0"}, {Key::Up, "r2"}};
    for (const Press& p : presses) {
        f.key(p.key);
        f.step(build);
        EXPECT_EQ(f.ui->focused_id, id_path({"menu", "rows", p.expect})) << p.expect;
    }
    EXPECT_TRUE(log.keys.empty());
}

TEST(Keyboard, TextAndPreEditGoToTheFocusedElementOnly) {
    Fixture f;
    Probe_Log a, b;
    auto build = [&](Context* ctx) {
        Element* c = ui_test::canvas_make(ctx->root);
        ui_test::probe_make(c, "a", &a, {0, 10, 0, 10});
        ui_test::probe_make(c, "b", &b, {20, 30, 0, 10});
    };
    f.step(build);
    f.ui->focused_id = ui_test::id_path({"b"});
    // The second letter takes two bytes in UTF-8 and has to arrive whole.
    f.text("hé");
    f.composition("か", 0, 1);
    f.step(build);
    EXPECT_EQ(b.text, "hé");
    // The composition is counted apart from the typed text, which still holds just the two
    // letters.
    EXPECT_EQ(b.compositions, 1);
    EXPECT_EQ(a.text, "");
}

TEST(Keyboard, TabBringsTheFocusedElementIntoView) {
    Fixture f(300, 300);
    Probe_Log log;
    auto build = [&](Context* ctx) {
        Scroll_View* v = scroll_view_make(ctx->root, "list", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay);
        // Without this the scroll view would be a stop too, and the second Tab would not reach
        // "far".
        v->flags.remove(Element_Flag::Tab_Stop);
        Element* content = ui_test::canvas_make(v, "content");
        // Taller than the 300 high view, so "far" at 700 to 720 starts out of sight.
        content->control.get_height = [](Element*) -> int64_t { return 1000; };
        ui_test::probe_make(content, "top", &log, {0, 100, 0, 20});
        ui_test::probe_make(content, "far", &log, {0, 100, 700, 720});
    };
    f.ui->motion_mode = Motion_Mode::Off;
    f.step(build);
    f.key(Key::Tab);
    f.key(Key::Tab);
    f.step(build);
    const Scroll_Session* s = f.ui->scroll_sessions.find(ui_test::id_path({"list"}))->get();
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"list", "content", "far"}));
    // 720 - 300 = 420, the smallest scroll that shows the whole row.
    EXPECT_EQ(s->target_y, 420);  // the row's bottom meets the viewport's bottom
}

}  // namespace
