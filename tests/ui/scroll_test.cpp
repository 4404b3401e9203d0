// tests/ui/scroll_test.cpp: scroll view geometry, bars, wheel and keys, smoothing, scroll
// into view (also during a smooth scroll) and the scroll moves handed to the renderer.
#include <gtest/gtest.h>

#include "ui/box.h"
#include "ui/context.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui_fixture.h"
#include "ui_probe.h"

namespace {

using namespace ui;
using ui_test::Fixture;

Scroll_Session* session(Fixture& f, std::initializer_list<std::string_view> path) {
    return f.ui->scroll_sessions.find(ui_test::id_path(path))->get();
}

// A view filling the window over a content box of the given size.
ui_test::Build view_of(int64_t w, int64_t h, Scroll_Axes axes = {Scroll_Axis::Vertical},
                       Scroll_Bar_Policy policy = Scroll_Bar_Policy::Overlay, Scroll_View** out = nullptr) {
    return [=](Context* ctx) {
        Scroll_View* v = scroll_view_make(ctx->root, "view", axes, policy);
        box_make(v, "content", w, h);
        if (out) *out = v;
    };
}

TEST(Scroll, BarGeometry) {
    Fixture f(100, 100);
    Scroll_View* v = nullptr;
    f.step(view_of(100, 1000, {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay, &v));
    session(f, {"view"})->scroll_y = 450;
    const Scroll_Bar_Geometry g = scroll_bar_geometry(v, Scroll_Axis::Vertical);
    EXPECT_EQ(g.track, (Rect{92, 98, 2, 98}));
    EXPECT_EQ(rect_height(g.thumb), 28);  // 96 x 100 / 1000 = 9, raised to 28
    EXPECT_EQ(g.travel, 68);
    EXPECT_EQ(g.range, 900);
    EXPECT_EQ(g.thumb.t - g.track.t, 34);
    EXPECT_TRUE(rect_empty(scroll_bar_geometry(v, Scroll_Axis::Horizontal).track));
}

TEST(Scroll, ReservedBarsSettleOnBothAxes) {
    Fixture f(200, 100);
    f.step(view_of(200, 300, {Scroll_Axis::Vertical, Scroll_Axis::Horizontal}, Scroll_Bar_Policy::Reserved));
    const Scroll_Session* s = session(f, {"view"});
    EXPECT_TRUE(s->overflow_y);
    EXPECT_TRUE(s->overflow_x);  // the vertical bar narrowed the viewport under the content
    EXPECT_EQ(s->viewport, (Rect{0, 190, 0, 90}));
    EXPECT_EQ(s->content_width, 200);
    EXPECT_EQ(s->content_height, 300);
}

TEST(Scroll, TrackPressJumpsAndThumbDragKeepsTheGrab) {
    Fixture f(100, 100);
    f.ui->motion_mode = Motion_Mode::Off;
    auto build = view_of(100, 1000);
    f.step(build);
    // Press on the track below the thumb: the thumb centres under the pointer at once.
    f.move(95, 52);
    f.press(95, 52);
    f.step(build);
    Scroll_Session* s = session(f, {"view"});
    EXPECT_TRUE(s->dragging);
    EXPECT_EQ(s->drag_grab, 14);
    EXPECT_DOUBLE_EQ(s->scroll_y, 900.0 * (52 - 14 - 2) / 68);
    EXPECT_EQ(s->target_y, s->scroll_y);
    // Dragging moves with the pointer, keeping the grab.
    f.move(95, 62);
    f.step(build);
    EXPECT_DOUBLE_EQ(s->scroll_y, 900.0 * (62 - 14 - 2) / 68);
    f.release(95, 62);
    f.step(build);
    EXPECT_FALSE(s->dragging);
    EXPECT_EQ(scroll_view_get_cursor(f.element(ui_test::id_path({"view"}))), Cursor::Resize_V);
}

TEST(Scroll, WheelAtTheLimitReachesTheOuterView) {
    Fixture f(200, 200);
    f.ui->motion_mode = Motion_Mode::Off;
    auto build = [](Context* ctx) {
        Scroll_View* outer = scroll_view_make(ctx->root, "outer", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay);
        Panel* column = panel_make(outer, "", false);
        Scroll_View* inner = scroll_view_make(column, "inner", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay, 100);
        box_make(inner, "inner-content", 200, 150);
        box_make(column, "rest", 200, 500);
    };
    f.step(build);
    f.wheel(50, 50, 0, 40);
    f.step(build);
    EXPECT_EQ(session(f, {"outer", "inner"})->target_y, 40);
    EXPECT_EQ(session(f, {"outer"})->target_y, 0);
    f.advance(1);
    f.wheel(50, 50, 0, 40);  // the inner view has 10 pixels left
    f.step(build);
    f.advance(1);
    f.wheel(50, 50, 0, 40);  // now at its limit: the outer view takes it
    f.step(build);
    EXPECT_EQ(session(f, {"outer", "inner"})->target_y, 50);
    EXPECT_EQ(session(f, {"outer"})->target_y, 40);
}

TEST(Scroll, Keys) {
    Fixture f(100, 40);
    f.ui->motion_mode = Motion_Mode::Off;
    Scroll_View* v = nullptr;
    auto build = view_of(100, 400, {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay, &v);
    f.step(build);
    Scroll_Session* s = session(f, {"view"});
    struct Press {
        Key key;
        bool handled;
        double target;
    };
    const Press presses[] = {
        {Key::Up, false, 0},      // cannot move: not handled
        {Key::Page_Down, true, 1},  // max(40 - 48, 1)
        {Key::Down, true, 49},    {Key::End, true, 360}, {Key::Down, false, 360},
        {Key::Home, true, 0},     {Key::Left, false, 0}, {Key::Q, false, 0},
    };
    for (const Press& p : presses) {
        EXPECT_EQ(scroll_view_key_down(v, p.key), p.handled) << int(p.key);
        EXPECT_EQ(s->target_y, p.target) << int(p.key);
    }
}

TEST(Scroll, SmoothingSnapsAndMotionOffJumps) {
    Fixture f(100, 100);
    auto build = view_of(100, 1000);
    f.step(build);
    Scroll_Session* s = session(f, {"view"});
    s->target_y = 300;
    s->scroll_y = 299.6;
    f.step(build);
    EXPECT_EQ(s->scroll_y, 300);  // within half a pixel
    s->target_y = 600;
    f.step(build);
    EXPECT_GT(s->scroll_y, 300);
    EXPECT_LT(s->scroll_y, 600);
    EXPECT_TRUE(context_needs_frame(f.ui));
    f.ui->motion_mode = Motion_Mode::Off;
    s->overlay_t = 1;
    f.step(build);
    EXPECT_EQ(s->scroll_y, 600);
    EXPECT_EQ(s->overlay_t, 0);
}

TEST(Scroll, IntoViewDuringASmoothScrollLandsExactlyOnTheRect) {
    Fixture f(100, 100);
    auto build = view_of(100, 2000);
    f.step(build);
    Scroll_Session* s = session(f, {"view"});
    s->target_y = 800;  // a smooth scroll under way
    f.steps(3, build);
    ASSERT_GT(s->scroll_y, 100);
    ASSERT_LT(s->scroll_y, 700);
    // The row at content y 1500..1530, where it was laid out this frame.
    const int64_t top = 1500 - s->applied_y;
    scroll_into_view(static_cast<Scroll_View*>(f.element(ui_test::id_path({"view"}))), {0, 100, top, top + 30}, 0);
    EXPECT_EQ(s->target_y, 1430);
    for (int i = 0; i < 120 && s->scroll_y != s->target_y; i++) f.step(build);
    f.step(build);  // the layout that applies the arrival
    const Rect row = {0, 100, 1500 - s->applied_y, 1530 - s->applied_y};
    EXPECT_EQ(row.b, 100);  // its bottom exactly on the viewport's bottom
    // A rect already visible at the target does not move it; one above moves it up.
    scroll_into_view(static_cast<Scroll_View*>(f.element(ui_test::id_path({"view"}))), {0, 100, 40, 60}, 0);
    EXPECT_EQ(s->target_y, 1430);
    scroll_into_view(static_cast<Scroll_View*>(f.element(ui_test::id_path({"view"}))), {0, 100, -50, -20}, 8);
    EXPECT_EQ(s->target_y, 1430 - 58);
}

TEST(Scroll, CopyScrollDeclaresWholePixelMoves) {
    struct Case {
        const char* name;
        float scale;
        double dx, dy;
        bool move;
        int64_t device_dy;
    };
    const Case cases[] = {
        {"one axis at scale 2", 2.0f, 0, 7, true, -14},
        {"both axes", 1.0f, 5, 7, false, 0},
        {"half a device pixel", 1.5f, 0, 1, false, 0},
        {"three logical pixels at 1.5", 1.5f, 0, 2, true, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(200, 200, c.scale);
        f.ui->motion_mode = Motion_Mode::Off;
        auto build = [](Context* ctx) {
            Scroll_View* v = scroll_view_make(ctx->root, "view", {Scroll_Axis::Vertical, Scroll_Axis::Horizontal},
                                              Scroll_Bar_Policy::Overlay);
            v->copy_scroll = true;
            box_make(v, "content", 1000, 1000);
        };
        f.step(build);
        Scroll_Session* s = session(f, {"view"});
        s->target_x = c.dx;
        s->target_y = c.dy;
        f.step(build);  // the animation reaches the target
        f.step(build);  // this layout applies it
        EXPECT_EQ(f.frame.scroll.active, c.move);
        if (c.move) {
            EXPECT_EQ(f.frame.scroll.dy, c.device_dy);
            EXPECT_EQ(f.frame.scroll.dx, 0);
            EXPECT_EQ(f.frame.scroll.region.right, int64_t(200 * c.scale));
        }
    }
}

TEST(Scroll, CopyInsetMarksTheFringeAndBarsDirty) {
    Fixture f(200, 200);
    auto build = [](Context* ctx) {
        Scroll_View* v = scroll_view_make(ctx->root, "view", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Reserved);
        v->copy_scroll = true;
        v->copy_inset = 2;
        box_make(v, "content", 200, 1000);
    };
    f.ui->motion_mode = Motion_Mode::Off;
    f.step(build);
    session(f, {"view"})->target_y = 30;
    f.step(build);
    f.step(build);
    const renderer::Scroll_Move& m = f.frame.scroll;
    ASSERT_TRUE(m.active);
    EXPECT_EQ(m.dy, -30);
    EXPECT_EQ((std::vector<int64_t>{m.region.left, m.region.top, m.region.right, m.region.bottom}),
              (std::vector<int64_t>{2, 2, 188, 198}));
    // Four fringe strips, the bar's track, and the top and bottom fades.
    EXPECT_EQ(m.dirty_count, 7);
    EXPECT_EQ(m.dirty[0].bottom, 2);
}

}  // namespace

namespace {

using namespace ui;

TEST(Scroll, MeasureCapsTheHeight) {
    ui_test::Fixture f;
    int64_t capped = 0, preferred = 0, wide = 0, horizontal_only = 0;
    f.step([&](Context* ctx) {
        Scroll_View* a = scroll_view_make(ctx->root, "a", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay);
        box_make(a, "c", 300, 900);
        Scroll_View* b = scroll_view_make(ctx->root, "b", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay, 400);
        box_make(b, "c", 300, 900);
        b->preferred_width = 120;
        Scroll_View* h = scroll_view_make(ctx->root, "h", {Scroll_Axis::Horizontal}, Scroll_Bar_Policy::Overlay);
        box_make(h, "c", 300, 900);
        capped = scroll_view_get_height(a);
        preferred = scroll_view_get_height(b);
        wide = scroll_view_get_width(b);
        horizontal_only = scroll_view_get_height(h);
    });
    EXPECT_EQ(capped, 160);
    EXPECT_EQ(preferred, 400);
    EXPECT_EQ(wide, 120);
    EXPECT_EQ(horizontal_only, 900);
}

TEST(Scroll, RoundedEdgeFadesFollowTheCardsCorners) {
    ui_test::Fixture f(200, 200);
    Scroll_View* v = nullptr;
    auto build = [&](Context* ctx) {
        v = scroll_view_make(ctx->root, "view", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay);
        v->hide_scrollbars = true;
        box_make(v, "content", 200, 1000);
    };
    f.step(build);
    f.ui->scroll_sessions.find(v->id)->get()->scroll_y = 100;  // content above and below
    f.step(build, {.dt = 0});
    renderer::begin(f.renderer, &f.frame, f.surface);
    Painter p{f.renderer, &f.frame, &f.ui->theme, {0, 200, 0, 200}, f.ui};
    scroll_edge_fades_paint(&p, v, {0, 200, 0, 200}, 12);
    const auto& lines = f.frame.prepared.commands;
    ASSERT_EQ(lines.size(), 62u);  // 32 rows at the top and 32 at the bottom, the innermost clear
    EXPECT_EQ(lines[0].y, 0);
    EXPECT_EQ(lines[0].x, 12);  // the first row is cut by the whole corner
    EXPECT_EQ(lines[30].x, 0);  // below the corner the row runs the full width
    EXPECT_EQ(color_alpha(lines[0].primary_color), 255u);
    EXPECT_EQ(lines[31].y, 199);  // the bottom strip starts at its edge
    EXPECT_LT(color_alpha(lines[20].primary_color), color_alpha(lines[10].primary_color));
}

TEST(Scroll, DirtyListHoldsEightRectangles) {
    ui_test::Fixture f;
    renderer::begin(f.renderer, &f.frame, f.surface);
    Painter p{f.renderer, &f.frame, &f.ui->theme, {0, 800, 0, 600}, f.ui};
    paint_scroll_dirty(&p, {0, 10, 0, 10});
    EXPECT_EQ(f.frame.scroll.dirty_count, 0);  // no move declared
    f.frame.scroll.active = true;
    for (int i = 0; i < 12; i++) paint_scroll_dirty(&p, {i, i + 10, 0, 10});
    paint_scroll_dirty(&p, {790, 900, 590, 700});
    EXPECT_EQ(f.frame.scroll.dirty_count, 8);
}

}  // namespace
