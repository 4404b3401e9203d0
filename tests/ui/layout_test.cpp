// tests/ui/layout_test.cpp: element layout, clipping and the hit test.
#include <gtest/gtest.h>

#include "ui/context.h"
#include "ui/panel.h"
#include "ui_fixture.h"
#include "ui_probe.h"

namespace {

using namespace ui;
using ui_test::Probe;
using ui_test::Probe_Log;

// Rects are written left, right, top, bottom, and a probe's rect counts from its parent's corner.
// So inner, at 40..140 inside outer at 10, lands on 50..150 and its clip ends at outer's right
// edge, 110.
TEST(Layout, ClipIsBoundsCutByTheParentsClip) {
    ui_test::Fixture f(200, 200);
    Probe_Log log;
    Probe *outer = nullptr, *inner = nullptr, *away = nullptr;
    f.step([&](Context* ctx) {
        Element* c = ui_test::canvas_make(ctx->root);
        outer = ui_test::probe_make(c, "outer", &log, {10, 110, 10, 110});
        inner = ui_test::probe_make(outer, "inner", &log, {40, 140, 50, 60});
        away = ui_test::probe_make(outer, "away", &log, {110, 120, 0, 10});
    });
    EXPECT_EQ(inner->clip, (Rect{50, 110, 60, 70}));
    // Shifted by outer's corner, away spans 120..130 across, wholly past outer's edge at 110. An
    // empty cut must give the zero rect, not one whose right lies left of its left.
    EXPECT_EQ(away->clip, (Rect{}));
    // Edges: left and top hit, right and bottom do not.
    EXPECT_EQ(element_find_by_point(f.ui->root, 50, 60), inner);
    EXPECT_EQ(element_find_by_point(f.ui->root, 109, 69), inner);
    // x = 110 is the first column outside outer as well as outside inner's clip, so the hit falls
    // through to the canvas, the root's first child.
    EXPECT_EQ(element_find_by_point(f.ui->root, 110, 65), f.ui->root->children.head);
    EXPECT_EQ(element_find_by_point(f.ui->root, 10, 10), outer);
    EXPECT_EQ(element_find_by_point(f.ui->root, 125, 15), f.ui->root->children.head);  // never hits `away`
}

TEST(Layout, DisabledAndHiddenSubtreesAreNotHit) {
    ui_test::Fixture f(200, 200);
    Probe_Log log;
    // Only the container carries the flag. The point (15, 15) lies in both the box and its
    // unflagged child, so a hit test that skipped the box but still went into its children would
    // return the child instead of the canvas.
    for (Element_Flag flag : {Element_Flag::Disabled, Element_Flag::Hidden}) {
        Probe* container = nullptr;
        f.step([&](Context* ctx) {
            Element* c = ui_test::canvas_make(ctx->root);
            container = ui_test::probe_make(c, "box", &log, {0, 100, 0, 100}, {flag});
            ui_test::probe_make(container, "child", &log, {10, 20, 10, 20});
        });
        EXPECT_EQ(element_find_by_point(f.ui->root, 15, 15), f.ui->root->children.head);
    }
}

TEST(Layout, LaterSiblingsAreHitFirst) {
    ui_test::Fixture f(200, 200);
    Probe_Log log;
    Probe* top = nullptr;
    f.step([&](Context* ctx) {
        Element* c = ui_test::canvas_make(ctx->root);
        ui_test::probe_make(c, "under", &log, {0, 100, 0, 100});
        top = ui_test::probe_make(c, "over", &log, {50, 150, 50, 150});
    });
    // The two probes overlap from 50 to 100 on both axes, and (60, 60) lies in that overlap, so
    // the order of making decides the hit.
    EXPECT_EQ(element_find_by_point(f.ui->root, 60, 60), top);
}

TEST(Layout, RowPanelSharesFreeWidthAmongFillChildren) {
    ui_test::Fixture f(100, 50);
    Element* kids[3] = {};
    f.step([&](Context* ctx) {
        // The gap is fixed here, before the row is made, so that the expected positions do not
        // depend on the theme's own value.
        ctx->theme.gap[int(Spacing_Size::MD)] = 8;
        Panel* row = panel_make(ctx->root, "row", true, Spacing_Size::MD, Spacing_Size::None);
        using Width = int64_t (*)(Element*);
        const Width widths[3] = {[](Element*) -> int64_t { return 30; }, [](Element*) -> int64_t { return 20; },
                                 [](Element*) -> int64_t { return 10; }};
        for (int i = 0; i < 3; i++) {
            // The middle child gets no fill flag and must keep its own width of 20, while the
            // outer two grow.
            const Element_Flags flags = i == 1 ? Element_Flags{} : Element_Flags{Element_Flag::H_Fill};
            kids[i] = element_make(ctx, row, frame_format(ctx, "k%d", i), flags);
            kids[i]->control.get_width = widths[i];
        }
    });
    EXPECT_EQ(kids[0]->bounds.l, 0);
    // Free width is 100 - (30 + 20 + 10) - 2 x 8 = 24, split evenly as 12 for each fill child: 30
    // + 12 = 42 and 10 + 12 = 22. The lefts follow as 42 + 8 = 50 and 50 + 20 + 8 = 78.
    EXPECT_EQ(rect_width(kids[0]->bounds), 42);
    EXPECT_EQ(kids[1]->bounds.l, 50);
    EXPECT_EQ(rect_width(kids[1]->bounds), 20);
    EXPECT_EQ(kids[2]->bounds.l, 78);
    EXPECT_EQ(rect_width(kids[2]->bounds), 22);
}

}  // namespace
