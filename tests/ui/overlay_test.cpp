// tests/ui/overlay_test.cpp: popover placement, dismissal and focus return, the modal gate,
// dialog animation and hit area, and tooltip timing.
#include <gtest/gtest.h>

#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/tooltip.h"
#include "ui_fixture.h"
#include "ui_probe.h"

namespace {

using namespace ui;
using ui_test::Fixture;
using ui_test::Probe_Log;

TEST(Popover, Placement) {
    const Rect vp{0, 800, 0, 600};
    struct Case {
        const char* name;
        Popover_Placement p;
        Rect want;
    };
    const Case cases[] = {
        {"below", {{100, 200, 100, 130}, 150, 80, Popover_Side::Below, 4}, {100, 250, 134, 214}},
        {"below flips above near the bottom", {{100, 200, 550, 580}, 150, 80, Popover_Side::Below, 4}, {100, 250, 466, 546}},
        {"above flips below near the top", {{100, 200, 20, 40}, 150, 80, Popover_Side::Above, 4}, {100, 250, 44, 124}},
        {"right flips left", {{700, 760, 100, 120}, 100, 50, Popover_Side::Right, 2}, {598, 698, 100, 150}},
        {"left flips right", {{10, 60, 100, 120}, 100, 50, Popover_Side::Left, 2}, {62, 162, 100, 150}},
        {"wider than the window", {{300, 310, 10, 20}, 1000, 50, Popover_Side::Below, 0}, {0, 800, 20, 70}},
        {"pushed back inside", {{780, 790, 10, 20}, 100, 50, Popover_Side::Below, 0}, {700, 800, 20, 70}},
    };
    for (const Case& c : cases) EXPECT_EQ(popover_place(c.p, vp), c.want) << c.name;
}

struct Popover_Scene {
    Probe_Log under, inside;
    bool open = true;
    int dismissals = 0;
    Overlay* overlay = nullptr;
    ui_test::Build build() {
        return [this](Context* ctx) {
            ui_test::probe_make(ui_test::canvas_make(ctx->root), "under", &under, {0, 800, 0, 600});
            Popover_Result r = popover_make(ctx, "pop", {{100, 200, 100, 120}, 200, 100, Popover_Side::Below, 0}, open,
                                            {false, true, true});
            overlay = r.overlay;
            if (r.dismissed) dismissals++;
            if (r.overlay) ui_test::probe_make(r.overlay, "row", &inside, {0, 200, 0, 30});
        };
    }
};

TEST(Popover, PressOutsideDismissesAndReachesNothing) {
    Fixture f;
    Popover_Scene s;
    s.open = false;
    f.click(10, 10);  // focus "under" before the popover opens
    f.step(s.build());
    ASSERT_EQ(f.ui->focused_id, ui_test::id_path({"under"}));
    s.open = true;
    f.step(s.build());
    // A press inside is dispatched normally.
    f.click(150, 130);
    f.step(s.build());
    EXPECT_EQ(s.inside.clicks, 1);
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"pop", "row"}));
    // A press outside dismisses it, goes no further and returns the focus.
    f.click(500, 400);
    f.step(s.build());
    EXPECT_EQ(s.under.downs, 1);  // only the first click
    EXPECT_EQ(s.dismissals, 0);
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"under"}));
    f.step(s.build());  // open still true: the next make reports the dismissal and fades
    EXPECT_EQ(s.dismissals, 1);
    ASSERT_NE(s.overlay, nullptr);
    EXPECT_TRUE(s.overlay->flags.has(Element_Flag::Disabled));
    EXPECT_TRUE(f.ui->overlays.empty());
    s.open = false;
    for (int i = 0; i < 20 && s.overlay; i++) f.step(s.build());
    EXPECT_EQ(s.overlay, nullptr);  // gone once the fade finished
}

TEST(Dialog, ClosingReturnsFocusToWhereItWas) {
    Fixture f;
    Probe_Log main, ok;
    bool open = false;
    auto build = [&](Context* ctx) {
        ui_test::probe_make(ui_test::canvas_make(ctx->root), "main", &main, {0, 100, 0, 100});
        Dialog_Result d = dialog_make(ctx, "dlg", open, Dialog_Style::Centered, {300, 200}, {false, false, true});
        if (d.dialog) ui_test::probe_make(ui_test::canvas_make(d.dialog, "content"), "ok", &ok, {0, 60, 0, 30});
    };
    f.click(10, 10);
    f.step(build);
    ASSERT_EQ(f.ui->focused_id, ui_test::id_path({"main"}));
    open = true;
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"dlg", "content", "ok"}));
    f.click(10, 10);  // outside the card: swallowed by the modal layer
    f.move(10, 10);
    f.step(build);
    EXPECT_EQ(main.downs, 1);  // the first click only
    EXPECT_EQ(f.ui->hovered_id, 0u);
    open = false;
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"main"}));
}

TEST(Dialog, MotionOffShowsAndHidesAtOnce) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    bool open = true;
    Dialog* dialog = nullptr;
    auto build = [&](Context* ctx) {
        dialog = dialog_make(ctx, "dlg", open, Dialog_Style::Centered, {300, 200}, {}).dialog;
        if (dialog) element_make(ctx, dialog, "content");
    };
    f.step(build);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->progress, 1.0f);
    // The scrim: black at 0.48 over the window, then the card.
    const auto rects = f.commands_of(renderer::Command_Kind::Solid_Rect);
    ASSERT_GE(rects.size(), 2u);
    EXPECT_EQ(rects[1].primary_color, 0x7A000000u);
    EXPECT_EQ(rects[1].width, 800);
    // In the frame it closes nothing of it shows; the next frame it is not made at all.
    open = false;
    f.step(build);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->progress, 0.0f);
    for (size_t i = size_t(dialog->command_start); i < f.commands().size(); i++) EXPECT_EQ(f.commands()[i].alpha, 0.0f);
    EXPECT_EQ(f.commands_of(renderer::Command_Kind::Solid_Rect).size(), 1u);  // the window, no scrim
    f.step(build);
    EXPECT_EQ(dialog, nullptr);
}

TEST(Dialog, QuakeRevealsAndHitsOnlyItsShownPart) {
    Fixture f;
    Probe_Log card;
    Dialog* dialog = nullptr;
    auto build = [&](Context* ctx) {
        dialog = dialog_make(ctx, "q", true, Dialog_Style::Quake, {400, 200}, {}).dialog;
        ui_test::probe_make(ui_test::canvas_make(dialog, "content"), "card", &card, {0, 400, 0, 200});
    };
    f.step(build);
    f.ui->overlay_sessions.find(dialog->id)->progress = 0.5f;
    f.step(build, {.dt = 0});  // no time: the progress stays
    ASSERT_EQ(dialog->progress, 0.5f);
    const Rect c = dialog->popup_bounds;
    EXPECT_EQ(c.t, 4);  // the XS padding below a window without a top bar
    auto hits_card = [&](int64_t y) { return element_within(element_find_by_point(f.ui->root, c.l + 10, y), dialog); };
    EXPECT_TRUE(hits_card(c.t + 90));
    EXPECT_FALSE(hits_card(c.t + 110));
    // Every card command is clipped to the revealed band: (4 + 8 + 200) x 0.5 = 106.
    for (size_t i = size_t(dialog->command_start); i < f.commands().size(); i++)
        EXPECT_LE(f.commands()[i].clip_y + f.commands()[i].clip_height, c.t + 106);
}

TEST(ModalGate, PopoverOverADialogLeavesTheWindowBehindShut) {
    Fixture f;
    Probe_Log main, in_dialog, in_popover;
    auto build = [&](Context* ctx) {
        ui_test::probe_make(ui_test::canvas_make(ctx->root), "main", &main, {0, 800, 0, 600});
        Dialog_Result d = dialog_make(ctx, "dlg", true, Dialog_Style::Centered, {400, 300}, {});
        ui_test::probe_make(ui_test::canvas_make(d.dialog, "content"), "field", &in_dialog, {0, 400, 0, 300});
        Popover_Result p = popover_make(ctx, "menu", {{200, 300, 160, 180}, 100, 60, Popover_Side::Below, 0}, true, {});
        ui_test::probe_make(p.overlay, "item", &in_popover, {0, 100, 0, 60});
    };
    f.step(build);
    f.step(build);
    f.click(250, 200);  // the popover
    f.click(500, 400);  // the dialog's card
    f.click(20, 20);    // the window behind the dialog
    f.wheel(20, 20, 0, 40);
    f.step(build);
    EXPECT_EQ(in_popover.clicks, 1);
    EXPECT_EQ(in_dialog.clicks, 1);
    EXPECT_EQ(main.downs + main.clicks + main.wheels, 0);
}

struct Tip_Scene {
    Probe_Log log;
    bool dialog = false;
    Overlay* tip() const { return tip_; }
    Overlay* tip_ = nullptr;
    ui_test::Build build() {
        return [this](Context* ctx) {
            ui_test::Probe* p = ui_test::probe_make(ui_test::canvas_make(ctx->root), "btn", &log, {100, 200, 300, 330});
            tooltip_overlay(p, "Archive the task");
            if (dialog) element_make(ctx, dialog_make(ctx, "dlg", true, Dialog_Style::Centered, {100, 100}, {}).dialog, "c");
            tip_ = nullptr;
            for (Overlay* o : ctx->overlay_draw)
                if (o->tooltip) tip_ = o;
        };
    }
    bool shown() const { return tip_ && !tip_->flags.has(Element_Flag::Hidden) && !tip_->flags.has(Element_Flag::Disabled); }
};

TEST(Tooltip, ShowsAfterTheHoverDelayAndThenLetsTheWindowSleep) {
    Fixture f;
    Tip_Scene s;
    f.move(150, 310);
    int frames = 0;
    do {
        f.step(s.build());
        frames++;
    } while (!s.shown() && frames < 60);
    // 0.35 s at 60 frames a second, counted from the first build that saw the hover.
    EXPECT_GE(frames, 22);
    EXPECT_LE(frames, 24);
    const Rect box = s.tip()->popup_bounds;
    EXPECT_LE(box.b, 300);  // above the element
    for (int i = 0; i < 30 && context_needs_frame(f.ui); i++) f.step(s.build());
    EXPECT_FALSE(context_needs_frame(f.ui));  // shown and settled: no more frames
    EXPECT_TRUE(s.shown());
    EXPECT_EQ(f.texts().back(), "Archive the task");
}

TEST(Tooltip, PressSilencesItUntilThePointerLeaves) {
    Fixture f;
    Tip_Scene s;
    f.move(150, 310);
    f.press(150, 310);
    f.steps(40, s.build());
    EXPECT_FALSE(s.shown());
    EXPECT_FALSE(context_needs_frame(f.ui));  // silenced: no frames asked for
    f.release(150, 310);
    f.steps(40, s.build());
    EXPECT_FALSE(s.shown());
    f.move(500, 500);
    f.step(s.build());
    f.move(150, 310);
    f.steps(40, s.build());
    EXPECT_TRUE(s.shown());
}

TEST(Tooltip, KeyboardFocusShowsItAtOnceAndDialogsHideIt) {
    Fixture f;
    Tip_Scene s;
    f.step(s.build());
    f.key(Key::Tab);
    f.step(s.build());
    f.step(s.build());
    EXPECT_TRUE(s.shown());
    s.dialog = true;
    f.step(s.build());
    ASSERT_NE(s.tip(), nullptr);
    EXPECT_TRUE(s.tip()->flags.has(Element_Flag::Hidden));
}

}  // namespace

namespace {

using namespace ui;

TEST(Dialog, CardIsClampedToTheWindow) {
    ui_test::Fixture f(500, 400);
    Dialog* d = nullptr;
    f.step([&](Context* ctx) {
        d = dialog_make(ctx, "big", true, Dialog_Style::Centered, {2000, 2000}, {}).dialog;
        element_make(ctx, d, "content");
    });
    // 0.8 of the width, 0.88 of the height, each within an SM margin.
    EXPECT_EQ(d->popup_bounds, (Rect{50, 450, 24, 376}));
    EXPECT_EQ(dialog_inspect(d).role, "dialog");
}

TEST(Popover, FadesInWhileRising) {
    ui_test::Fixture f;
    Overlay* o = nullptr;
    auto build = [&](Context* ctx) {
        o = popover_make(ctx, "pop", {{10, 20, 10, 20}, 100, 50, Popover_Side::Below, 0}, true, {}).overlay;
    };
    f.step(build);
    f.ui->overlay_sessions.find(o->id)->progress = 0.5f;
    f.step(build, {.dt = 0});
    ASSERT_FALSE(f.commands().empty());
    const renderer::Command& card = f.commands().back();  // the outline, the last of its own paint
    EXPECT_FLOAT_EQ(card.alpha, 0.5f);
    EXPECT_FLOAT_EQ(card.offset_y, 3.0f);
    EXPECT_FLOAT_EQ(f.commands().front().alpha, 1.0f);  // the window behind is untouched
}

}  // namespace
