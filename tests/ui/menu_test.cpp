// tests/ui/menu_test.cpp: menus and their rows, context menus (first focus once, arrow keys,
// activation once, dismissal and focus return) and the window buttons.
#include <gtest/gtest.h>

#include <vector>

#include "ui/button.h"
#include "ui/context.h"
#include "ui/context_menu.h"
#include "ui/menu_item.h"
#include "ui/panel.h"
#include "ui/window_buttons.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using renderer::Command_Kind;
using ui_test::Fixture;
using ui_test::id_path;

TEST(Menu, StacksRowsAtFullWidthInsideItsPadding) {
    Fixture f;
    Menu* menu = nullptr;
    f.step([&](Context* ctx) {
        Panel* page = panel_make(ctx->root, "", false);
        menu = menu_make(page, "m", Spacing_Size::XS);
        menu_item_make(menu, "open", "Open", "Ctrl+O");
        // The flag is added after the row is made but still inside the build, so layout already
        // sees it.
        menu_item_make(menu, "hidden", "Hidden")->flags.add(Element_Flag::Hidden);
        menu_item_make(menu, "close", "Close window");
    });
    const int64_t xs = theme_padding(f.ui->theme, Spacing_Size::XS);
    const Element* open = f.element(id_path({"m", "open"}));
    const Element* close = f.element(id_path({"m", "close"}));
    EXPECT_EQ(rect_height(open->bounds), 30);
    EXPECT_EQ(open->bounds.t, menu->bounds.t + xs);
    EXPECT_EQ(close->bounds.t, open->bounds.b);  // no gap; the hidden row takes no room
    // Rows take the menu's whole inner width, so the shorter "Close window" row is as wide as the
    // one with a detail text.
    EXPECT_EQ(rect_width(close->bounds), rect_width(menu->bounds) - 2 * xs);
    // Two visible rows of 30 make the 60; the hidden row must not count here either.
    EXPECT_EQ(element_height(menu), 2 * xs + 60);
    // The natural width comes from the row that measures widest, here the one whose label and
    // detail are added together.
    EXPECT_EQ(element_width(menu), menu_item_measure(f.ui, "Open", "Ctrl+O") + 2 * xs);

    // A padding that does not fit puts the rows at the corner with no width.
    f.step([&](Context* ctx) { menu_item_make(menu_make(ctx->root, "tight", Spacing_Size::XXL), "row", "Row"); });
    // Laying the menu out by hand in a 40 x 40 box forces the case where the padding on both sides
    // exceeds the space. The row then collapses to left = right = 10 but keeps its height of 30,
    // from 10 to 40, and never gets a negative width.
    element_layout(f.element(id_path({"tight"})), {10, 50, 10, 50});
    const Element* row = f.element(id_path({"tight", "row"}));
    EXPECT_EQ(row->bounds, (Rect{10, 10, 10, 40}));
}

TEST(MenuItem, MeasuresLabelAndDetail) {
    Fixture f;
    const Theme& t = f.ui->theme;
    const int64_t md = theme_padding(t, Spacing_Size::MD), xl = theme_gap(t, Spacing_Size::XL);
    const int64_t label = text_size_styled(f.ui, Text_Style::Body, "Archive").width;
    const int64_t detail = text_size_styled(f.ui, Text_Style::Body, "Ctrl+Shift+A").width;
    // Without a detail the XL gap must be left out too, so the two expectations differ by the gap
    // plus the detail's text width.
    EXPECT_EQ(menu_item_measure(f.ui, "Archive"), label + 2 * md);
    EXPECT_EQ(menu_item_measure(f.ui, "Archive", "Ctrl+Shift+A"), label + 2 * md + xl + detail);
}

// A button that opens a context menu of three rows; the application's own state.
struct Menu_Scene {
    // Passed to the menu in each build and cleared by the build itself on a dismissal or an
    // activation. The menu only reports; a test that sets this flag opens or closes it with the
    // next step.
    bool open = false;
    int dismissals = 0;
    std::vector<std::string> activated;
    Point at{100, 100};
    ui_test::Build build() {
        // The returned build captures the scene by pointer, so the scene must outlive each step
        // that runs it.
        return [this](Context* ctx) {
            Panel* page = panel_make(ctx->root, "", false, Spacing_Size::None, Spacing_Size::LG);
            button_make(page, "more", "More");
            // The height is three rows of 30 plus 8, which makes 98; the placement test below
            // relies on this and on the width of 220.
            Context_Menu_Result r = context_menu_make(ctx, "item-menu", at.x, at.y, open, {220, 3 * 30 + 8});
            // The dismissal is handled before the check for a menu, because a result without a
            // menu returns early and its dismissal would otherwise go uncounted.
            if (r.dismissed) {
                dismissals++;
                open = false;
            }
            if (!r.menu) return;
            const char* rows[][2] = {{"copy", "Copy"}, {"archive", "Archive"}, {"reveal", "Reveal in folder"}};
            // An item call returns true in the build that reports its activation. The loop goes on
            // after a hit, so the remaining rows are still built in that frame and a double report
            // would show up in the list.
            for (auto& row : rows)
                if (context_menu_item(r.menu, row[0], row[1])) {
                    activated.push_back(row[0]);
                    open = false;
                }
        };
    }
    // Rows sit under an "items" element inside the menu, so that step belongs in the path.
    static uint64_t row(const char* key) { return id_path({"item-menu", "items", key}); }
};

// Motion off, the scene built, the focus on "more" and the menu opened from it; the button's
// id, to which the focus returns.
uint64_t open_from_more(Fixture& f, Menu_Scene& s) {
    // Set before the first build, so that no opening or closing animation stretches over the
    // frames the tests count.
    f.ui->motion_mode = Motion_Mode::Off;
    f.step(s.build());
    const uint64_t more = id_path({"more"});
    // The focus must be on the button before the step that opens the menu, because the menu then
    // moves it to its first row and later returns it to where it was.
    f.ui->focused_id = more;
    s.open = true;
    f.step(s.build());
    return more;
}

TEST(ContextMenu, FocusesTheFirstRowOnceAndTheArrowsWrap) {
    Fixture f;
    Menu_Scene s;
    const uint64_t more = open_from_more(f, s);
    EXPECT_EQ(f.ui->focused_id, Menu_Scene::row("copy"));
    f.key(Key::Down);
    f.step(s.build());
    f.step(s.build());  // rebuilding the open menu does not take the focus back
    EXPECT_EQ(f.ui->focused_id, Menu_Scene::row("archive"));
    // The steps form a chain that starts at "archive", so their order matters. The second Down
    // wraps from the last row to the first, and the Up after it wraps back from the first to the
    // last.
    for (auto [key, want] : {std::pair{Key::Down, "reveal"}, {Key::Down, "copy"}, {Key::Up, "reveal"},
                             {Key::Home, "copy"}, {Key::End, "reveal"}}) {
        f.key(key);
        f.step(s.build());
        EXPECT_EQ(f.ui->focused_id, Menu_Scene::row(want)) << want;
    }
    // Closing gives the focus back to the button.
    s.open = false;
    f.step(s.build());
    EXPECT_EQ(f.ui->focused_id, more);
}

TEST(ContextMenu, ActivationIsReportedOnceAndClosesWithTheFocusBack) {
    struct Case {
        const char* name;
        bool by_key;
    };
    for (const Case c : {Case{"click", false}, Case{"enter", true}}) {
        Fixture f;
        Menu_Scene s;
        const uint64_t more = open_from_more(f, s);
        if (c.by_key) {
            // The menu opens with the focus on "copy", so one Down reaches "archive", the same row
            // that the click case aims at.
            f.key(Key::Down);
            f.key(Key::Enter);
        } else {
            const Element* row = f.element(Menu_Scene::row("archive"));
            f.click((row->bounds.l + row->bounds.r) / 2, (row->bounds.t + row->bounds.b) / 2);
        }
        f.step(s.build());
        // The extra builds would expose an activation reported twice or an overlay left behind
        // after closing.
        f.steps(3, s.build());
        EXPECT_EQ(s.activated, (std::vector<std::string>{"archive"})) << c.name;
        EXPECT_FALSE(s.open) << c.name;
        EXPECT_TRUE(f.ui->overlays.empty()) << c.name;
        EXPECT_EQ(f.ui->focused_id, more) << c.name;
        // Closing through an activation must not count as a dismissal as well, or an application
        // would handle the same closing twice.
        EXPECT_EQ(s.dismissals, 0) << c.name;
    }
}

TEST(ContextMenu, EscapeOrAPressOutsideDismissesIt) {
    for (bool escape : {true, false}) {
        Fixture f;
        Menu_Scene s;
        const uint64_t more = open_from_more(f, s);
        if (escape) f.key(Key::Escape);
        else f.click(700, 20);
        // Several builds leave room for the dismissal to be reported in a later frame than the
        // input, and they also prove that it is reported once and not repeated.
        f.steps(3, s.build());
        EXPECT_EQ(s.dismissals, 1) << escape;
        EXPECT_FALSE(s.open);
        EXPECT_TRUE(s.activated.empty());
        if (escape) {
            EXPECT_EQ(f.ui->focused_id, more);
        }
    }
}

TEST(ContextMenu, OpensAtThePointAndStaysInsideTheWindow) {
    struct Case {
        const char* name;
        Point at;
        Rect want;
    };
    // The wanted rects are 220 x 98. Below a point the top sits one pixel lower, so y = 100 gives
    // 101..199. At y = 560 the bottom would be 659, past the window's 600, so the menu ends at the
    // point instead: 462..560. At x = 750 the right edge would be 970, so it moves back to
    // 580..800.
    const Case cases[] = {
        {"below the point", {100, 100}, {100, 320, 101, 199}},
        {"flipped above near the bottom", {100, 560}, {100, 320, 462, 560}},
        {"pushed left at the right edge", {750, 100}, {580, 800, 101, 199}},
    };
    for (const Case& c : cases) {
        Fixture f;
        Menu_Scene s;
        s.at = c.at;
        s.open = true;
        f.step(s.build());
        // A hard assertion, because the next line indexes the first overlay.
        ASSERT_EQ(f.ui->overlays.size(), 1u);
        const auto* o = static_cast<const Overlay*>(f.element(f.ui->overlays[0].id));
        EXPECT_EQ(o->popup_bounds, c.want) << c.name;
        EXPECT_TRUE(o->context_menu);
    }
}

// Reached through the chrome's untyped user pointer, so it must stay alive as long as the command
// callback can run.
struct Chrome_Log {
    std::vector<Window_Button_Kind> kinds;
};

// Kept at namespace scope because the layout callback that reads it captures nothing; a test
// changes it between frames to resize the group.
Rect group_rect;  // where the holder below places the window buttons

TEST(WindowButtons, OnlyWithTheChromeSwitchedOnAndOncePerFrame) {
    Fixture f;
    Window_Buttons* first = nullptr;
    Window_Buttons* second = nullptr;
    auto build = [&](Context* ctx) {
        Panel* bar = panel_make(ctx->root, "bar", true);
        first = window_buttons_make(bar, 30);
        // A second call within the same build must return null, while the next frame's first call
        // succeeds again.
        second = window_buttons_make(bar, 30);
    };
    f.step(build);
    EXPECT_EQ(first, nullptr);
    // With the switch off no line may be painted either, so the check covers the drawn output and
    // not just the returned pointer.
    EXPECT_TRUE(f.commands_of(Command_Kind::Line).empty());
    f.ui->window_chrome.buttons = true;
    f.step(build);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(element_child_count(first), 3);
}

TEST(WindowButtons, LayOutFromTheRightAndHandTheKindToTheHost) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    Chrome_Log log;
    Window_Chrome& chrome = f.ui->window_chrome;
    chrome.buttons = true;
    chrome.user_data = &log;
    // The callback captures nothing and finds its log through the user pointer set above.
    chrome.command = [](void* user, Window_Button_Kind kind) { static_cast<Chrome_Log*>(user)->kinds.push_back(kind); };
    group_rect = {0, 300, 0, 50};
    auto build = [&](Context* ctx) {
        Element* holder = element_make(ctx, ctx->root, "");
        holder->control.layout = [](Element* e) { element_layout(e->children.head, group_rect); };
        window_buttons_make(holder, 30);
    };
    f.step(build);
    // Each button is 46 wide and they fill the group from its right edge at 300: 300 - 3 x 46 =
    // 162, so the first spans 162..208 and the last 254..300. Their height is the 30 passed to the
    // make call, not the group's 50.
    EXPECT_EQ(chrome.bounds[0], (Rect{162, 208, 0, 30}));
    EXPECT_EQ(chrome.bounds[2], (Rect{254, 300, 0, 30}));
    // A press between two buttons, inside the group, is not taken.
    EXPECT_EQ(element_find_by_point(f.element(id_path({"window-buttons"})), 100, 10), nullptr);
    f.click(277, 15);  // close
    f.click(185, 15);  // minimise
    f.step(build);
    // Both clicks are sent before a single step, and the host must receive both, in the order they
    // were made.
    EXPECT_EQ(log.kinds, (std::vector<Window_Button_Kind>{Window_Button_Kind::Close, Window_Button_Kind::Minimize}));
    // Narrower than the three buttons: they start at its left edge.
    group_rect = {0, 100, 0, 50};
    f.step(build);
    EXPECT_EQ(chrome.bounds[0].l, 0);
    // The buttons keep their width instead of shrinking: 3 x 46 = 138, which runs past the group's
    // right edge at 100.
    EXPECT_EQ(chrome.bounds[2].r, 138);
}

TEST(WindowButtons, CloseFadesInRedAndRestoreShowsTwoSquares) {
    Fixture f;
    Window_Chrome& chrome = f.ui->window_chrome;
    chrome.buttons = true;
    auto build = [&](Context* ctx) { window_buttons_make(panel_make(ctx->root, "bar", true), 30); };
    f.step(build);
    // Copied before the pointer moves, so that all later input aims at the same spot.
    const Rect close = chrome.bounds[2];
    // Matches on the low 24 bits alone, since the alpha above them is what changes during the
    // fade. The result is -1 when no rect in that colour was painted, which differs from one
    // painted at alpha 0.
    auto red_alpha = [&]() -> int64_t {
        for (const auto& c : f.commands_of(Command_Kind::Solid_Rect))
            if ((c.primary_color & 0xFFFFFF) == (f.ui->theme.danger_solid & 0xFFFFFF)) return color_alpha(c.primary_color);
        return -1;
    };
    EXPECT_EQ(red_alpha(), -1);
    f.move((close.l + close.r) / 2, 15);
    f.step(build);
    // Read after one frame of hovering, when the fade must have started but not finished; the ten
    // further frames let it reach 255.
    const int64_t partly = red_alpha();
    f.steps(10, build);
    EXPECT_GT(partly, 0);
    EXPECT_LT(partly, 255);
    EXPECT_EQ(red_alpha(), 255);
    f.press((close.l + close.r) / 2, 15);
    f.steps(10, build);
    // 255 x 0.8 = 204.
    EXPECT_EQ(red_alpha(), 204);  // 20 % more transparent while pressed
    f.release((close.l + close.r) / 2, 15);

    // Counts stroked paths only, so the maximise glyph can be checked by number: one square
    // normally, two when the window is maximised.
    auto glyph_paths = [&] { return f.commands_of(Command_Kind::Path_Stroke).size(); };
    EXPECT_EQ(glyph_paths(), 1u);  // the maximise square
    chrome.maximized = true;
    f.step(build);
    EXPECT_EQ(glyph_paths(), 2u);
    Element* maximize = f.element(id_path({"bar", "window-buttons", "maximize"}));
    // The key stays "maximize" in both states, so the element keeps its id, and only the name it
    // reports changes.
    EXPECT_EQ(maximize->control.inspect(maximize).name, "Restore");
}

}  // namespace
