// tests/ui/context_test.cpp: the frame model - persistent state and its reaping, frame
// events across builds, zoom conversions, the frame-needed test and the input-method reset.
#include <gtest/gtest.h>

#include "ui/context.h"
#include "ui/id.h"
#include "ui/scroll.h"
#include "ui_fixture.h"
#include "ui_probe.h"

namespace {

using namespace ui;
using ui_test::Fixture;

// One press makes the same element hovered, focused and active, so the zero checks two frames
// later start from ids that were really set.
TEST(Context, StateLivesUntilTwoFramesWithoutItsElement) {
    Fixture f;
    ui_test::Probe_Log log;
    const uint64_t id = ui_test::id_path({"a"});
    auto with = [&](Context* ctx) { ui_test::probe_make(ui_test::canvas_make(ctx->root), "a", &log, {10, 50, 10, 50}); };
    f.move(20, 20);
    f.press(20, 20);
    f.step(with);
    ASSERT_EQ(f.ui->hovered_id, id);
    ASSERT_EQ(f.ui->focused_id, id);
    ASSERT_EQ(f.ui->active_id, id);
    // The flag marks this state object. A fresh state has it false, so the last check can tell a
    // new state from the old one coming back.
    f.ui->states.find(id)->get()->checked = true;
    // Frame N+1 without the element: its state is still there during the build.
    f.step([&](Context* ctx) { EXPECT_TRUE(ctx->states.find(id)->get()->checked); });
    // Frame N+2: dropped at the frame start, and the interaction ids with it.
    f.step([&](Context* ctx) {
        EXPECT_EQ(ctx->states.find(id), nullptr);
        EXPECT_EQ(ctx->hovered_id, 0u);
        EXPECT_EQ(ctx->focused_id, 0u);
        EXPECT_EQ(ctx->active_id, 0u);
    });
    // It comes back with fresh state.
    f.step(with);
    EXPECT_FALSE(f.ui->states.find(id)->get()->checked);
}

TEST(Context, DroppedStateTakesItsScrollSession) {
    Fixture f;
    const uint64_t id = ui_test::id_path({"view"});
    f.step([](Context* ctx) { scroll_view_make(ctx->root, "view", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Overlay); });
    // The session is found under the view's own id and goes when the state of that id is reaped.
    // That takes two empty frames: the first still keeps the state, the second drops it at its
    // start.
    context_scroll_session(f.ui, id)->target_y = 40;
    f.step(nullptr);
    f.step(nullptr);
    EXPECT_EQ(f.ui->scroll_sessions.find(id), nullptr);
}

TEST(Context, ZeroTimeStepKeepsTheClockAndTheTracks) {
    Fixture f;
    f.step([](Context* ctx) { motion_value(ctx, 7, 1, 0.2f, Motion_Curve::Linear); });
    const double t = f.ui->time_seconds;
    // The frames are begun and ended by hand here to choose the time step. A step of 0 leaves the
    // clock at t, and the step of -1 below also counts as 0. Neither build asks for track 7 again,
    // so it survives because no time passes.
    context_begin_frame(f.ui, {0, 800, 0, 600}, {}, 0);
    EXPECT_EQ(f.ui->time_seconds, t);
    EXPECT_EQ(f.ui->delta_seconds, 0.0f);
    context_end_build(f.ui);
    context_begin_frame(f.ui, {0, 800, 0, 600}, {}, -1);
    EXPECT_EQ(f.ui->delta_seconds, 0.0f);
    EXPECT_NE(f.ui->motion_tracks.find(7), nullptr);  // untouched, but not reaped without time
    context_end_build(f.ui);
}

// Rects are left, right, top, bottom. At zoom 1.5 the viewport rounds to the nearest pixel: 1000 /
// 1.5 = 666.7 gives 667 and 700 / 1.5 = 466.7 gives 467. Points round down: 4 / 1.5 = 2.7 gives 2.
// The wheel distance is divided without rounding, 60 / 1.5 = 40.
TEST(Context, ZoomConvertsTheViewportAndPointerEvents) {
    Fixture f;
    f.ui->zoom = 1.5f;
    std::vector<Input_Event> input(3);
    input[0].position = {3, 4};
    // A position outside the window must stay outside. -1 / 1.5 is -0.67, and cutting that toward
    // zero would give 0, which is a pixel of the window.
    input[1].position = {-1, -1};
    input[2].kind = Input_Event_Kind::Wheel;
    input[2].delta_y = 60;
    context_begin_frame(f.ui, {0, 1000, 0, 700}, input, 1.0f / 60);
    EXPECT_EQ(f.ui->viewport, (Rect{0, 667, 0, 467}));
    EXPECT_EQ(f.ui->input[0].position, (Point{2, 2}));
    EXPECT_EQ(f.ui->input[1].position, (Point{-1, -1}));
    EXPECT_FLOAT_EQ(f.ui->input[2].delta_y, 40);
    context_end_build(f.ui);
    EXPECT_EQ(context_unzoom_point(f.ui, 7, 7), (Point{4, 4}));
    f.ui->zoom = 1;
    EXPECT_EQ(context_unzoom_point(f.ui, 7, -3), (Point{7, -3}));
}

TEST(Context, FrameEventsReachTheNextBuildOnly) {
    Fixture f;
    context_emit(f.ui, Frame_Event{});  // id 0 is dropped
    EXPECT_TRUE(f.ui->events.empty());
    const uint64_t id = ui_test::id_path({"b"});
    // Both steps run the same build and count into this variable. The click is queued before the
    // first step, but its dispatch comes after that step's build, so the count is still 0 there
    // and reaches 1 in the second.
    int seen = 0;
    auto build = [&](Context* ctx) {
        Element* b = element_make(ctx, ctx->root, "b");
        b->input.mouse_down = input_accept_left;
        b->input.clicked = input_emit_activated;
        if (context_event_take(ctx, id, Frame_Event_Kind::Activated)) seen++;
        EXPECT_EQ(context_event_take(ctx, id, Frame_Event_Kind::Activated), nullptr);  // consumed
    };
    f.click(10, 10);
    f.step(build);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(f.ui->events.size(), 1u);  // emitted by the dispatch, waiting
    EXPECT_TRUE(context_needs_frame(f.ui));
    f.step(build);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(f.ui->events.empty());  // cleared when that build ended
}

TEST(Context, IdleWindowNeedsNoFrameOnceHoverSettles) {
    for (Motion_Mode mode : {Motion_Mode::Off, Motion_Mode::Normal}) {
        SCOPED_TRACE(int(mode));
        Fixture f;
        f.ui->motion_mode = mode;
        ui_test::Probe_Log log;
        auto build = [&](Context* ctx) { ui_test::probe_make(ui_test::canvas_make(ctx->root), "p", &log, {0, 50, 0, 50}); };
        f.move(10, 10);
        f.step(build);
        int frames = 1;
        // The limit of 100 turns a hover that does not settle into a failed count instead of an
        // endless loop. With motion off, hover_t reaches 1 in the first frame; otherwise it takes
        // 60 / 12 = 5 frames, counting the first build.
        while (context_needs_frame(f.ui) && frames < 100) {
            f.step(build);
            frames++;
        }
        EXPECT_EQ(frames, mode == Motion_Mode::Off ? 1 : 5);  // 1/12 s at 60 frames a second
        EXPECT_FLOAT_EQ(f.ui->states.find(ui_test::id_path({"p"}))->get()->hover_t, 1.0f);
    }
}

TEST(Context, ArenaIsZeroedAndRewoundEachFrame) {
    Fixture f;
    f.step([](Context* ctx) {
        // A thousand elements fill the arena with non-zero bytes, so that the next frame has
        // something to clear.
        for (int i = 0; i < 1000; i++) element_make(ctx, ctx->root, frame_format(ctx, "e-%d", i));
    });
    const size_t used = f.ui->element_arena->used();
    f.step([&](Context* ctx) {
        EXPECT_GE(ctx->element_arena_peak, int64_t(used));
        // This build makes no elements before the call, so after a rewind the block comes from
        // memory the last frame wrote to. Leftover bytes would show up in the count, and code that
        // relies on zeroed elements would read stale fields.
        auto* bytes = static_cast<unsigned char*>(ctx->element_arena->alloc(4096, 1));
        int nonzero = 0;
        for (int i = 0; i < 4096; i++) nonzero += bytes[i] != 0;
        EXPECT_EQ(nonzero, 0);
    });
}

TEST(Context, FrameTextsOfEveryLength) {
    Fixture f;
    const std::string long_name(1000, 'x');
    f.step([&](Context* ctx) {
        EXPECT_EQ(frame_format(ctx, "row-%d", 42), "row-42");
        EXPECT_EQ(frame_format(ctx, "%s", ""), "");
        const std::string_view long_key = frame_format(ctx, "%s-%d", long_name.c_str(), 7);
        EXPECT_EQ(long_key, long_name + "-7");
        // This reads one character past the view, which is valid because a frame text is stored
        // with a closing zero. Callers can therefore hand its data to C functions that expect one.
        EXPECT_EQ(long_key.data()[long_key.size()], '\0');
        EXPECT_EQ(frame_copy(ctx, "copied"), "copied");
    });
}

TEST(Context, InputMethodResetSurvivesRebuildsUntilTaken) {
    Fixture f;
    auto session = std::make_unique<Text_Session>();
    session->composition.text = "かな";
    // Dropping the pre-edit also collapses the selection: the other end, selection[1], has to
    // follow to 2.
    session->edit.selection[0] = 2;
    // The map owns the session from here and the local pointer is empty, so the checks below look
    // it up again by its id.
    f.ui->text_sessions.get_or_insert(99) = std::move(session);
    f.step(nullptr);  // the unfocused session drops its pre-edit and asks for a reset
    const Text_Session* s = f.ui->text_sessions.find(99)->get();
    EXPECT_TRUE(s->composition.text.empty());
    EXPECT_EQ(s->edit.selection[1], 2);
    // The application's rebuilds in the same frame start new UI frames ...
    for (int i = 0; i < 3; i++) {
        // These frames have a zero time step and nobody takes the request between them. If a frame
        // start cleared it, the input method would keep its old composition.
        context_begin_frame(f.ui, {0, 800, 0, 600}, {}, 0);
        context_end_build(f.ui);
    }
    // ... and the request is still there for the shell, once.
    EXPECT_TRUE(context_take_text_input_reset(f.ui));
    EXPECT_FALSE(context_take_text_input_reset(f.ui));
}

TEST(Context, TextInputTargetInWindowPixels) {
    Fixture f;
    ui_test::Probe_Log log;
    log.text_target = true;
    f.ui->zoom = 1.5f;
    // Scaled by 1.5, the edges 11, 101, 21 and 51 become 16.5, 151.5, 31.5 and 76.5, and so 17,
    // 152, 32 and 77 in window pixels.
    auto build = [&](Context* ctx) { ui_test::probe_make(ui_test::canvas_make(ctx->root), "field", &log, {11, 101, 21, 51}); };
    f.step(build);
    EXPECT_FALSE(context_text_input_target(f.ui).active);  // nothing focused
    // The focus is set by hand, and the target becomes active after another step with the field in
    // the tree.
    f.ui->focused_id = ui_test::id_path({"field"});
    f.step(build);
    const Text_Input_Target t = context_text_input_target(f.ui);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.rect, (Rect{17, 152, 32, 77}));  // 16.5 and 31.5 round away from zero
    EXPECT_EQ(t.caret_offset, 4);                // 4.5 truncated
}

TEST(Context, RootLaysOutTheTopBarOverlaysAndTheRest) {
    Fixture f(400, 300);
    Rect bar, body, overlay;
    f.step([&](Context* ctx) {
        Element* b = element_make(ctx, ctx->root, "bar");
        // The root learns of its bar through these two context fields, set during the build. It
        // gives the bar the top 30 pixels and starts the body at 30, while the overlay is laid out
        // over the whole window, bar included.
        ctx->top_bar = b;
        ctx->top_bar_height = 30;
        element_make(ctx, ctx->root, "body");
        popover_make(ctx, "pop", {{10, 20, 10, 20}, 50, 50, Popover_Side::Below, 0}, true, {});
    });
    bar = f.element(ui_test::id_path({"bar"}))->bounds;
    body = f.element(ui_test::id_path({"body"}))->bounds;
    overlay = f.element(ui_test::id_path({"pop"}))->bounds;
    EXPECT_EQ(bar, (Rect{0, 400, 0, 30}));
    EXPECT_EQ(body, (Rect{0, 400, 30, 300}));
    EXPECT_EQ(overlay, (Rect{0, 400, 0, 300}));
    // The root paints the window background first.
    ASSERT_FALSE(f.commands().empty());
    EXPECT_EQ(f.commands()[0].kind, renderer::Command_Kind::Solid_Rect);
    EXPECT_EQ(f.commands()[0].primary_color, f.ui->theme.bg_app);
}

}  // namespace

namespace {

using namespace ui;

TEST(Context, NamesChildrenAndKeepsVirtualRowsAlive) {
    ui_test::Fixture f;
    ui_test::Probe_Log log;
    // This points at the element of the latest build. Elements live in the frame's arena, so the
    // pointer is good until the next frame begins and each build sets it anew.
    Element* named = nullptr;
    auto build = [&](Context* ctx) {
        Element* panel = element_make(ctx, ctx->root, "panel");
        named = element_make(ctx, panel, "save");
        element_name_child(panel, "save", "Save the task");
        // No child of the panel has this key. The call must pass without effect, as a builder may
        // name a child it did not make this time.
        element_name_child(panel, "missing", "nothing");
        auto* list = element_make_in_scope<Virtual_List>(ctx, ctx->root, "list", {},
                                                         Element_Type{"Virtual_List", false, {.layout = virtual_list_layout}, {}});
        list->row_height = 20;
        // The list places its children from this index: row 3 at 20 pixels a row starts at 3 * 20
        // = 60.
        list->first_row = 3;
        Element* row = element_make(ctx, list, "row-3");
        ui_test::probe_make(row, "cell", &log, {0, 10, 0, 10});
    };
    f.step(build);
    EXPECT_EQ(named->inspect_name, "Save the task");
    EXPECT_EQ(f.element(ui_test::id_path({"list", "row-3"}))->bounds.t, 60);
    // The focus is on the cell, one level below the row. The keepalive entry must name the list
    // and the row that holds the focus, not the cell, so that the row is built even when it is
    // scrolled out.
    f.ui->focused_id = ui_test::id_path({"list", "row-3", "cell"});
    f.step(build);
    EXPECT_EQ(f.ui->virtual_keepalive[1].list_id, ui_test::id_path({"list"}));
    EXPECT_EQ(f.ui->virtual_keepalive[1].row_id, ui_test::id_path({"list", "row-3"}));
    EXPECT_EQ(f.ui->virtual_keepalive[0].list_id, 0u);
    // The focused element by its parent and key, for builders that skip children out of view.
    EXPECT_TRUE(virtual_kept(f.ui, ui_test::id_path({"list", "row-3"}), "cell"));
    // The question is about a direct parent and the key below it. The row is not its own child,
    // and the list is the cell's grandparent, so both answers are no.
    EXPECT_FALSE(virtual_kept(f.ui, ui_test::id_path({"list", "row-3"}), "row-3"));
    EXPECT_FALSE(virtual_kept(f.ui, ui_test::id_path({"list"}), "cell"));
}

}  // namespace
