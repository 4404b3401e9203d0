// tests/ui/demo_test.cpp: the demonstration tree rasterised through the real renderer and
// written to target/test-output/ui-core.bmp for a person to look at.
#include <gtest/gtest.h>

#include "demo_tree.h"
#include "ui/id.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

TEST(Demo, PaintsTheTreeAsBuilt) {
    ui_test::Fixture f(720, 480);
    f.ui->motion_mode = Motion_Mode::Off;
    auto build = [](Context* ctx) { ui_test::build_demo(ctx); };
    f.step(build);
    f.move(60, 400);  // hover a row behind the dialog: the gate keeps it unhovered
    f.step(build);
    f.step(build, {.raster = true});
    ASSERT_TRUE(f.save_bmp("ui-core.bmp"));

    // The dialog took the focus on its first button and sits centred over a scrim.
    EXPECT_EQ(f.ui->focused_id, ui_test::id_path({"confirm", "card", "body", "actions", "archive"}));
    EXPECT_EQ(f.ui->hovered_id, 0u);
    const auto* card = f.element(ui_test::id_path({"confirm", "card"}));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->bounds.l, (720 - rect_width(card->bounds)) / 2);
    const auto texts = f.texts();
    for (const char* t : {"Toolkit core", "Task 0001", "Archive 3 closed tasks?", "Cancel", "Primary"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    // Rows far below the viewport are clipped away, not painted.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Task 0040"), texts.end());

    // Pixels: the scrim darkens the window, the card is the theme's surface.
    const uint32_t corner = f.pixel(2, 470);
    const uint32_t bg = f.ui->theme.bg_app;
    EXPECT_LT(corner & 0xFF, bg & 0xFF);
    const uint32_t inside = f.pixel(card->bounds.l + 6, card->bounds.b - 6);
    EXPECT_EQ(inside & 0x00FFFFFF, f.ui->theme.bg_ui & 0x00FFFFFF);
}

TEST(Demo, WithoutTheDialogRowsTakeHoverAndTheListScrolls) {
    ui_test::Fixture f(720, 480);
    f.ui->motion_mode = Motion_Mode::Off;
    ui_test::Demo_Options options;
    options.dialog = false;
    auto build = [&](Context* ctx) { ui_test::build_demo(ctx, options); };
    f.step(build);
    f.move(300, 300);
    f.wheel(300, 300, 0, 200);
    f.step(build);
    f.step(build, {.raster = true});
    ASSERT_TRUE(f.save_bmp("ui-core-list.bmp"));
    EXPECT_NE(f.ui->hovered_id, 0u);
    const Scroll_Session* s = f.ui->scroll_sessions.find(ui_test::id_path({"page", "list"}))->get();
    EXPECT_EQ(s->scroll_y, 200);
    const auto texts = f.texts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Task 0001"), texts.end());  // scrolled out
}

}  // namespace
