// tests/ui/pointer_test.cpp: pointer dispatch from scripted events - clicks, drags, double
// clicks on the monotonic clock, releases elsewhere, focus by press, the wheel latch,
// leaving the window and the order of tab stops.
#include <gtest/gtest.h>

#include "ui/context.h"
#include "ui/dialog.h"
#include "ui_fixture.h"
#include "ui_probe.h"

namespace {

using namespace ui;
using ui_test::Fixture;
using ui_test::Probe_Log;

// Two probes with a gap between them, x 0..100 and 200..300, so 10 is over a and 250 over b. The
// logs live here and keep counting over frames, while the elements are rebuilt by each step. The
// returned build function captures this, so the object must outlive the steps that use it.
struct Two {
    Probe_Log a, b;
    ui_test::Build build() {
        return [this](Context* ctx) {
            Element* c = ui_test::canvas_make(ctx->root);
            ui_test::probe_make(c, "a", &a, {0, 100, 0, 100});
            ui_test::probe_make(c, "b", &b, {200, 300, 0, 100});
        };
    }
};

TEST(Pointer, ClickAndDragThreshold) {
    struct Case {
        const char* name;
        int64_t moved;
        bool dragged;
    };
    // The two distances sit on either side of the threshold: from x 10, a move to 14 is still a
    // click and one to 15 sets press_dragged.
    for (const Case& c : {Case{"4 pixels is a click", 4, false}, Case{"5 pixels is a drag", 5, true}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Two t;
        f.move(10, 10);
        f.press(10, 10);
        f.move(10 + c.moved, 10);
        f.release(10 + c.moved, 10);
        // The whole gesture is scripted before this step builds the elements, so one step has to
        // take move, press, move and release in order and deliver them to what it has just built.
        f.step(t.build());
        EXPECT_EQ(f.ui->press_dragged, c.dragged);
        EXPECT_EQ(t.a.clicks, 1);  // a drag that ends over the element still clicks
        EXPECT_EQ(t.a.ups, 1);
        EXPECT_EQ(t.a.last_move, (Point{10 + c.moved, 10}));
        EXPECT_EQ(f.ui->active_id, 0u);
    }
}

TEST(Pointer, DoubleClicksFollowTheMonotonicClock) {
    struct Case {
        const char* name;
        double gap;      // seconds on the clock between presses
        int clicks, doubles;
    };
    // A release counts either as a click or as a double click, so the two columns add up to the
    // three releases: 1 + 2 or 3 + 0. The cases place the time limit above 0.3 s and no higher
    // than 0.5 s.
    const Case cases[] = {
        {"0.3 s apart", 0.3, 1, 2},  // the second and the third release double-click
        {"0.5 s apart", 0.5, 3, 0},
        {"1 s apart with one frame between", 1.0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Two t;
        f.step(t.build());
        for (int i = 0; i < 3; i++) {
            f.advance(c.gap - f.dt);  // the frame itself moves the clock by dt
            f.click(10, 10);
            f.step(t.build());
        }
        EXPECT_EQ(t.a.clicks, c.clicks);
        EXPECT_EQ(t.a.doubles, c.doubles);
        // The series goes on past two, reaching 3 when the presses are close together, and starts
        // again at 1 after a gap that is too long.
        EXPECT_EQ(f.ui->click_count, c.doubles ? 3 : 1);
    }
}

TEST(Pointer, GesturesWithinOneFrameCountAsTheirClicks) {
    struct Case {
        const char* name;
        void (*gesture)(Fixture& f);
        int clicks, doubles;
    };
    // No frame passes within a gesture, so the clock cannot separate the presses. The first case
    // must pair them even so. In the second the drag has to end the series, and both releases over
    // a count as plain clicks.
    const Case cases[] = {
        {"two clicks double-click", [](Fixture& f) {
             f.click(10, 10);
             f.click(10, 10);
         }, 1, 1},
        {"a drag breaks the click series", [](Fixture& f) {
             f.press(10, 10);
             f.move(30, 10);
             f.release(30, 10);
             f.press(30, 10);
             f.release(30, 10);
         }, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Two t;
        f.step(t.build());
        c.gesture(f);
        f.step(t.build());
        EXPECT_EQ(t.a.clicks, c.clicks);
        EXPECT_EQ(t.a.doubles, c.doubles);
    }
}

TEST(Pointer, ReleaseOverAnotherElementDoesNotClick) {
    Fixture f;
    Two t;
    f.press(10, 10);
    f.move(250, 10);
    f.release(250, 10);
    f.step(t.build());
    // The element that took the press hears the release wherever it happens, so that it can end
    // its pressed state. The click also needs the pointer to be over it, and b gets neither
    // because it had no press.
    EXPECT_EQ(t.a.ups, 1);
    EXPECT_EQ(t.a.clicks + t.b.clicks, 0);
    EXPECT_EQ(t.b.ups, 0);
    EXPECT_EQ(f.ui->hovered_id, ui_test::id_path({"b"}));
}

TEST(Pointer, PressFocusesTheNearestTabStop) {
    Fixture f;
    Probe_Log panel, child, other;
    // Both probes refuse the press, so it passes from the child to the panel and nothing becomes
    // active. Focus is decided separately: it goes to the panel although the panel did not accept
    // the press.
    panel.accept_down = child.accept_down = false;
    auto build = [&](Context* ctx) {
        Element* c = ui_test::canvas_make(ctx->root);
        ui_test::Probe* p = ui_test::probe_make(c, "panel", &panel, {0, 100, 0, 100});
        ui_test::probe_make(p, "child", &child, {10, 50, 10, 50}, {});  // not focusable
        ui_test::probe_make(c, "other", &other, {200, 300, 0, 100});
    };
    f.click(20, 20);
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"panel"}));
    EXPECT_EQ(child.downs, 1);
    EXPECT_EQ(panel.downs, 1);  // bubbled: the child did not accept
    EXPECT_EQ(f.ui->active_id, 0u);
    // A press over no tab stop clears the focus instead of leaving it on the panel.
    f.click(500, 500);  // nothing there
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, 0u);
}

TEST(Pointer, WheelLatchHoldsForAGesture) {
    Fixture f;
    Two t;
    f.step(t.build());
    f.wheel(10, 10, 0, 40);
    f.step(t.build());
    f.advance(0.2);
    f.wheel(250, 10, 0, 40);  // over b, but the gesture goes on
    f.step(t.build());
    EXPECT_EQ(t.a.wheels, 2);
    EXPECT_EQ(t.b.wheels, 0);
    // The pause is longer than the latch lasts, so the next wheel event goes to the element under
    // the pointer. The earlier 0.2 s was too short for that, which puts the limit between the two.
    f.advance(0.36);
    f.wheel(250, 10, 0, 40);
    f.step(t.build());
    EXPECT_EQ(t.b.wheels, 1);
    // A press ends the latch at once.
    f.press(250, 10);
    f.release(250, 10);
    // Hardly any time has passed since b took the wheel, so without the press in between this
    // event would still go to b.
    f.wheel(10, 10, 0, 40);
    f.step(t.build());
    EXPECT_EQ(t.a.wheels, 3);
}

TEST(Pointer, LeavingTheWindowClearsHoverUntilTheNextMove) {
    Fixture f;
    Two t;
    f.move(10, 10);
    f.step(t.build());
    EXPECT_NE(f.ui->hovered_id, 0u);
    f.leave();
    // The last known position, 10,10, is still over a. Several frames without events check that
    // rebuilding does not bring the hover back from that old position.
    f.steps(3, t.build());
    EXPECT_EQ(f.ui->hovered_id, 0u);
    f.move(250, 10);
    f.step(t.build());
    EXPECT_EQ(f.ui->hovered_id, ui_test::id_path({"b"}));
    // Losing the window's focus has the same effect on hover as leaving it, and mouse_inside is
    // cleared as well.
    f.focus_lost();
    f.step(t.build());
    EXPECT_EQ(f.ui->hovered_id, 0u);
    EXPECT_FALSE(f.ui->mouse_inside);
}

TEST(Pointer, NothingBehindAModalDialogHearsTheRelease) {
    Fixture f;
    Two t;
    bool open = false;
    auto build = [&](Context* ctx) {
        t.build()(ctx);
        if (open) {
            Dialog_Result d = dialog_make(ctx, "modal", true, Dialog_Style::Centered, {100, 100}, {});
            element_make(ctx, d.dialog, "content");
        }
    };
    f.press(10, 10);
    f.step(build);
    ASSERT_EQ(f.ui->active_id, ui_test::id_path({"a"}));
    open = true;
    // The dialog has to be built once while a still holds the press, so that the release arrives
    // with the modal already in place.
    f.step(build);
    f.move(12, 10);
    f.release(12, 10);
    f.step(build);
    EXPECT_EQ(t.a.ups, 0);
    EXPECT_EQ(t.a.clicks, 0);
    EXPECT_EQ(t.a.moves, 0);
    // The press is given up even though a never hears its release. An active_id left behind would
    // keep a as the holder of a button that is already up.
    EXPECT_EQ(f.ui->active_id, 0u);
    // Nor hover, press or wheel.
    f.move(250, 10);
    f.press(250, 10);
    f.release(250, 10);
    f.wheel(250, 10, 0, 40);
    f.step(build);
    EXPECT_EQ(t.b.moves + t.b.downs + t.b.ups + t.b.wheels, 0);
    EXPECT_EQ(f.ui->hovered_id, 0u);
}

TEST(TabStops, TreeOrderWithoutDisabledOrHiddenSubtrees) {
    Fixture f;
    Probe_Log log;
    std::vector<uint64_t> stops;
    f.step([&](Context* ctx) {
        Element* c = ui_test::canvas_make(ctx->root);
        ui_test::Probe* first = ui_test::probe_make(c, "first", &log, {0, 10, 0, 10});
        ui_test::probe_make(first, "first-child", &log, {0, 10, 0, 10});
        // Flags passed here replace the probe's focusable default, so "off" would not be a stop in
        // any case. Its child has the default flags and is what shows that the whole subtree is
        // skipped; "hidden" and its child work the same way.
        ui_test::Probe* off = ui_test::probe_make(c, "off", &log, {0, 10, 0, 10}, {Element_Flag::Disabled});
        ui_test::probe_make(off, "in-off", &log, {0, 10, 0, 10});
        ui_test::Probe* hidden = ui_test::probe_make(c, "hidden", &log, {0, 10, 0, 10}, {Element_Flag::Hidden});
        ui_test::probe_make(hidden, "in-hidden", &log, {0, 10, 0, 10});
        // An element that is no stop itself must not hide the stops below it.
        Element* plain = element_make(ctx, c, "plain");
        ui_test::probe_make(plain, "nested", &log, {0, 10, 0, 10});
        ui_test::probe_make(c, "", &log, {0, 10, 0, 10});  // no id: never a stop
        ui_test::probe_make(c, "last", &log, {0, 10, 0, 10});
        // Collected inside the build function, as soon as the tree is complete.
        collect_tab_stops(ctx->root, &stops);
    });
    using ui_test::id_path;
    // A parent comes before its children and siblings follow in the order they were made.
    const std::vector<uint64_t> want = {id_path({"first"}), id_path({"first", "first-child"}),
                                        id_path({"plain", "nested"}), id_path({"last"})};
    EXPECT_EQ(stops, want);
}

}  // namespace
