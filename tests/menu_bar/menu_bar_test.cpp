// tests/menu_bar/menu_bar_test.cpp: the menu bar's letters, its Alt and key state machine,
// the mouse (press, drag and release; switching menus by hovering), the focus watch, the
// popup that scrolls in a short window, the check row and the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_bar/menu_bar.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/menu_item.h"
#include "ui/panel.h"
#include "ui/theme.h"
#include "ui_fixture.h"

namespace {

using menu_bar::Row;
using ui::Key;
using ui::Modifier;
using ui_test::Fixture;
using ui_test::id_path;

// The command is the number the bar's build returns once the row is chosen, so the tests recognise
// a choice by it.
Row row(std::string_view menu, std::string_view title, int32_t command, std::string_view shortcut = {},
        bool separator = false, bool check = false) {
    Row r;
    r.menu = menu;
    r.title = title;
    r.command = command;
    r.shortcut = shortcut;
    r.separator = separator;
    r.check = check;
    return r;
}

ui::Input_Event ev(ui::Input_Event_Kind kind, Key key = Key::Unknown, ui::Modifiers modifiers = {}) {
    ui::Input_Event e;
    e.kind = kind;
    e.key = key;
    e.modifiers = modifiers;
    return e;
}

// The seven menus of the application with a few rows each; "View" is long enough to need a
// scroll view in a short window and holds the check row.
std::vector<Row> test_rows() {
    // Rows of one menu stand together, and the menus number in this order from 1: "Varnel" is 1,
    // "File" 2, "Edit" 3, "View" 4, up to "Help" 7. The tests compare state.open and state.active
    // with these numbers; 0 means none.
    std::vector<Row> rows = {
        row("Varnel", "About Varnel", 0),
        row("Varnel", "Quit", 1, {}, true),
        row("File", "Open Project…", 2, "Ctrl+P"),
        row("Edit", "Copy Task", 3, "Ctrl+C"),
        row("Edit", "Find…", 4, "Ctrl+F", true),
    };
    // Commands run from 10 to 29. Rows 3, 7, 11 and 15 carry a separator; the bound of 16 keeps it
    // off row 19, since "Menu Bar" right after it brings its own. That makes five separators in
    // the menu.
    for (int i = 0; i < 20; i++)
        rows.push_back(row("View", i == 0 ? "Zoom In" : "View row", 10 + i, i == 0 ? "Ctrl+=" : "", i % 4 == 3 && i < 16));
    rows.push_back(row("View", "Menu Bar", 30, {}, true, true));
    rows.push_back(row("Go", "Tasks", 40));
    rows.push_back(row("Task", "Archive", 50));
    rows.push_back(row("Help", "Keyboard Shortcuts", 60, "?"));
    return rows;
}

// Holds what must outlive a single frame: the bar's state and the commands chosen so far. The
// function from build() captures this, so the scene has to live as long as the steps that use it.
struct Scene {
    menu_bar::State state;
    std::vector<Row> rows = test_rows();
    std::vector<int32_t> chosen;
    explicit Scene(bool hidden = false) {
        state.drawn = true;
        state.hidden = hidden;
    }
    ui_test::Build build() {
        return [this](ui::Context* ctx) {
            const int32_t command = menu_bar::build(ctx, &state, rows);
            // A negative result means that nothing was chosen in this build; 0 is a real command,
            // "About Varnel".
            if (command >= 0) chosen.push_back(command);
            ui::Panel* page = ui::panel_make(ctx->root, "page", false, ui::Spacing_Size::None, ui::Spacing_Size::LG);
            ui::button_make(page, "ok", "OK");
        };
    }
};

constexpr ui_test::Step_Options app_like{.max_rebuilds = 8};

// The index counts from 0 while state.open and state.active count from 1, so title_id(3) belongs
// to the menu that reads as open == 4.
uint64_t title_id(int index) { return id_path({"menu-bar", "title-" + std::to_string(index)}); }
// The menu counts from 1 and the row from 0. The path fits a popup that shows its rows directly;
// in a short window they sit below a scroll view and have other ids.
uint64_t popup_row_id(int64_t menu, int row) {
    return id_path({"menu-bar-menu-" + std::to_string(menu), "items", "item-" + std::to_string(row)});
}
// Must match the names of the panel and the button in Scene::build.
const uint64_t ok_id = id_path({"page", "ok"});

// Alt goes down and up before a single step, so the bar has to recognise the tap from the events
// of one frame.
void alt_tap(Fixture& f, Scene& s) {
    f.key(Key::Alt, {Modifier::Alt});
    f.key_up(Key::Alt);
    f.step(s.build(), app_like);
}

// A close the build itself decides shows in the frame it asks for.
void press(Fixture& f, Scene& s, Key key, ui::Modifiers mods = {}) {
    f.key(key, mods);
    f.step(s.build(), app_like);
    if (f.ui->frame_requested) f.step(s.build(), app_like);
}

// A scene with the OK button focused, as the place the focus returns to.
void start(Fixture& f, Scene& s) {
    // The first step creates the button, and the second runs the bar once with the focus already
    // on it, before the test sends any input.
    f.step(s.build(), app_like);
    f.ui->focused_id = ok_id;
    f.step(s.build(), app_like);
}

TEST(MenuBarLetters, EachMenuTakesTheFirstFreeLetterTheApplicationMenuLast) {
    Fixture f;
    f.step([](ui::Context*) {});
    const std::vector<Row> rows = test_rows();
    const ui::Frame_Array<menu_bar::Group> groups = menu_bar::groups_make(f.ui, rows);
    ASSERT_EQ(groups.count, 7);
    // "Varnel" stands first but picks last: by then "View" holds V, so it moves on to the letter
    // at index 1, the a.
    const Key want[] = {Key::A, Key::F, Key::E, Key::V, Key::G, Key::T, Key::H};
    const int64_t at[] = {1, 0, 0, 0, 0, 0, 0};  // "Varnel" loses V to "View" and takes its a
    for (int64_t i = 0; i < groups.count; i++) {
        EXPECT_EQ(groups[i].letter_key, want[i]) << groups[i].name;
        EXPECT_EQ(groups[i].letter, at[i]) << groups[i].name;
    }
    // Twenty rows from the loop and the "Menu Bar" row.
    EXPECT_EQ(groups[3].count, 21);

    // Every letter counts, also the ones the key order puts first (C, V, X, Y, Z) or last (W).
    const std::vector<Row> others = {row("Zed", "a", 0),    row("Yak", "b", 1), row("Wow", "c", 2),
                                     row("ZYW", "d", 3),    row("1-2", "e", 4), row("Varnel", "f", 5),
                                     row("Zest", "g", 6)};
    // "Zed" comes first here and still gets its Z ahead of "ZYW", so the first place in the list
    // is not what makes a menu pick last. "Zest" finds Z taken and falls to its e.
    const ui::Frame_Array<menu_bar::Group> g2 = menu_bar::groups_make(f.ui, others);
    EXPECT_EQ(g2[0].letter_key, Key::Z);
    EXPECT_EQ(g2[1].letter_key, Key::Y);
    EXPECT_EQ(g2[2].letter_key, Key::W);
    EXPECT_EQ(g2[3].letter, -1);  // Z, Y and W are taken
    EXPECT_EQ(g2[4].letter, -1);  // no letter at all
    EXPECT_EQ(g2[5].letter_key, Key::V);
    EXPECT_EQ(g2[6].letter_key, Key::E);
}

TEST(MenuBarKeyboard, AltTapHighlightsTheFirstTitleAndTheArrowsWrap) {
    Fixture f(900, 600);
    Scene s;
    start(f, s);
    alt_tap(f, s);
    EXPECT_EQ(s.state.active, 1);
    EXPECT_TRUE(s.state.keyboard);
    EXPECT_EQ(f.ui->focused_id, title_id(0));
    press(f, s, Key::Left);
    EXPECT_EQ(s.state.active, 7);  // from "Varnel" to "Help"
    // Two steps to the right from 7: the first wraps to 1, the second reaches 2.
    press(f, s, Key::Right);
    press(f, s, Key::Right);
    EXPECT_EQ(s.state.active, 2);
    EXPECT_EQ(f.ui->focused_id, title_id(1));
    press(f, s, Key::Down);
    EXPECT_EQ(s.state.open, 2);
    EXPECT_EQ(f.ui->focused_id, popup_row_id(2, 0));
    // With a menu open, Right opens the next one with its first row focused.
    press(f, s, Key::Right);
    EXPECT_EQ(s.state.open, 3);
    EXPECT_EQ(f.ui->focused_id, popup_row_id(3, 0));
    press(f, s, Key::Down);
    EXPECT_EQ(f.ui->focused_id, popup_row_id(3, 1));
    // One Escape closes the menu and leaves the bar too; the focus goes straight back to the
    // button, with no stop at the title.
    press(f, s, Key::Escape);
    EXPECT_EQ(s.state.open, 0);
    EXPECT_EQ(s.state.active, 0);
    EXPECT_FALSE(s.state.keyboard);
    EXPECT_EQ(f.ui->focused_id, ok_id);
    EXPECT_TRUE(s.chosen.empty());

    // A second Alt tap leaves the bar as well.
    alt_tap(f, s);
    EXPECT_EQ(s.state.active, 1);
    alt_tap(f, s);
    EXPECT_EQ(s.state.active, 0);
    EXPECT_EQ(f.ui->focused_id, ok_id);
}

TEST(MenuBarKeyboard, AltWithAnythingBetweenDoesNothing) {
    struct Case {
        const char* what;
        std::vector<ui::Input_Event> events;
    };
    using K = ui::Input_Event_Kind;
    const ui::Modifiers alt{Modifier::Alt};
    const Case cases[] = {
        {"another key between", {ev(K::Key_Down, Key::Alt, alt),
                                 ev(K::Key_Down, Key::Tab, alt),
                                 ev(K::Key_Up, Key::Alt)}},
        {"Ctrl held when Alt went down", {ev(K::Key_Down, Key::Alt, {Modifier::Alt, Modifier::Control}),
                                          ev(K::Key_Up, Key::Alt, {Modifier::Control})}},
        {"Shift pressed while Alt is held", {ev(K::Modifiers_Changed, Key::Unknown, alt),
                                             ev(K::Modifiers_Changed, Key::Unknown, {Modifier::Alt, Modifier::Shift}),
                                             ev(K::Modifiers_Changed, Key::Unknown, {})}},
        {"a press between", {ev(K::Key_Down, Key::Alt, alt),
                             [] { ui::Input_Event e = ev(K::Pointer_Down); e.position = {500, 500}; return e; }(),
                             ev(K::Key_Up, Key::Alt)}},
    };
    // Each case gets its own fixture and scene, so a highlight left by one could not show up in
    // the next.
    for (const Case& c : cases) {
        Fixture f(900, 600);
        Scene s;
        start(f, s);
        // All events of a case arrive in one frame. Alt is up again at its end, so the bar must
        // follow the events in order; the final state of the keys looks just like that of a plain
        // tap.
        for (const ui::Input_Event& e : c.events) f.queue(e);
        f.step(s.build(), app_like);
        EXPECT_EQ(s.state.active, 0) << c.what;
        EXPECT_FALSE(s.state.keyboard) << c.what;
    }
    // The modifier changes alone make a tap.
    Fixture f(900, 600);
    Scene s;
    start(f, s);
    // The same first and last events as in the Shift case, without the one between, which shows
    // that Shift alone cancels the tap there.
    f.queue(ev(ui::Input_Event_Kind::Modifiers_Changed, Key::Unknown, alt));
    f.queue(ev(ui::Input_Event_Kind::Modifiers_Changed, Key::Unknown, {}));
    f.step(s.build(), app_like);
    EXPECT_EQ(s.state.active, 1);
}

TEST(MenuBarKeyboard, AltLetterOpensAHiddenBarForOneChoice) {
    Fixture f(900, 600);
    Scene s(true);
    start(f, s);
    // A hidden bar has no element at all, yet its build still runs and sees the keys.
    EXPECT_EQ(f.element(id_path({"menu-bar"})), nullptr);
    press(f, s, Key::E, {Modifier::Alt});
    EXPECT_EQ(s.state.open, 3);
    EXPECT_TRUE(s.state.revealed);
    EXPECT_NE(f.element(id_path({"menu-bar"})), nullptr);
    EXPECT_EQ(f.ui->focused_id, popup_row_id(3, 0));
    // From "Copy Task" to "Find…", whose command is 4.
    press(f, s, Key::Down);
    press(f, s, Key::Enter);
    EXPECT_EQ(s.chosen, std::vector<int32_t>{4});  // "Find…"
    EXPECT_EQ(s.state.open, 0);
    // The choice ends the reveal, and the bar's element is gone again in the same check.
    EXPECT_FALSE(s.state.revealed);
    EXPECT_EQ(f.element(id_path({"menu-bar"})), nullptr);
    EXPECT_EQ(f.ui->focused_id, ok_id);
}

TEST(MenuBarKeyboard, FocusLossOrFocusElsewhereClosesTheBar) {
    Fixture f(900, 600);
    Scene s;
    start(f, s);
    press(f, s, Key::F, {Modifier::Alt});
    ASSERT_EQ(s.state.open, 2);
    // The first half loses the window's focus with a menu open; the second moves the focus inside
    // the window while a title is only highlighted.
    f.focus_lost();
    f.step(s.build(), app_like);
    EXPECT_EQ(s.state.open, 0);

    alt_tap(f, s);
    ASSERT_EQ(s.state.active, 1);
    f.ui->focused_id = ok_id;  // something else took the focus
    f.step(s.build(), app_like);
    EXPECT_EQ(s.state.active, 0);
    EXPECT_EQ(f.ui->focused_id, ok_id);
}

TEST(MenuBarMouse, PressDragAndReleaseOnARowChoosesIt) {
    Fixture f(900, 900);
    Scene s;
    start(f, s);
    // Index 3 is "View". The window is 900 pixels tall so that its popup fits without a scroll
    // view and popup_row_id finds the rows.
    const ui::Element* view = f.element(title_id(3));
    ASSERT_NE(view, nullptr);
    f.move(view->bounds.l + 5, 10);
    f.press(view->bounds.l + 5, 10);
    f.step(s.build(), app_like);
    // The menu opens on the press, before any release. Opened by key, it would have put the focus
    // on the first row.
    ASSERT_EQ(s.state.open, 4);
    EXPECT_EQ(f.ui->focused_id, title_id(3));  // the title keeps the focus
    const ui::Element* zoom = f.element(popup_row_id(4, 0));
    ASSERT_NE(zoom, nullptr);
    // The drag ends over "Zoom In" with no second press, so the release alone has to choose it.
    f.move(zoom->bounds.l + 10, zoom->bounds.t + 10);
    f.release(zoom->bounds.l + 10, zoom->bounds.t + 10);
    f.step(s.build(), app_like);
    EXPECT_EQ(s.chosen, std::vector<int32_t>{10});
    EXPECT_EQ(s.state.open, 0);
}

TEST(MenuBarMouse, HoveringAnotherTitleSwitchesTheOpenMenu) {
    Fixture f(900, 600);
    Scene s;
    start(f, s);
    const ui::Element* file = f.element(title_id(1));
    // A full click, press and release on the title, leaves the menu open.
    f.click(file->bounds.l + 5, 10);
    f.step(s.build(), app_like);
    ASSERT_EQ(s.state.open, 2);
    const ui::Element* help = f.element(title_id(6));
    // Only a move, with no button held: an open menu follows the pointer, from "File" (2) to
    // "Help" (7).
    f.move(help->bounds.l + 5, 10);
    f.step(s.build(), app_like);
    EXPECT_EQ(s.state.open, 7);
    EXPECT_EQ(s.state.active, 7);
    // A press outside the popup dismisses it.
    f.click(600, 400);
    f.step(s.build(), app_like);
    EXPECT_EQ(s.state.open, 0);
}

TEST(MenuBarPopup, ScrollsInAShortWindowAndShowsTheCheckRow) {
    Fixture f(900, 240);
    Scene s;
    start(f, s);
    press(f, s, Key::V, {Modifier::Alt});
    ASSERT_EQ(s.state.open, 4);
    const int64_t xs = ui::theme_padding(f.ui->theme, ui::Spacing_Size::XS);
    const ui::Element* popup = f.element(id_path({"menu-bar-menu-4"}));
    ASSERT_NE(popup, nullptr);
    const auto* overlay = static_cast<const ui::Overlay*>(popup);
    EXPECT_EQ(overlay->popup_bounds.t, 30);
    // The popup starts at the bar's lower edge, 30, and stops one XS padding above the window's
    // bottom; with all 21 rows it would be taller than the window.
    EXPECT_EQ(ui::rect_height(overlay->popup_bounds), 240 - xs - 30);
    const uint64_t scroll = id_path({"menu-bar-menu-4", "items", "scroll"});
    ASSERT_NE(f.element(scroll), nullptr);
    // Inside the scroll view the row ids derive from the scroll view's id and "rows", so
    // popup_row_id would miss them. Item 20 is the last row, "Menu Bar".
    const uint64_t check = ui::id_derive(ui::id_derive(scroll, "rows"), "item-20");
    ui::Element* row = f.element(check);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->control.inspect(row).role, "menuitemcheckbox");
    EXPECT_TRUE(row->control.inspect(row).checked);
    // A tall enough window needs no scroll view.
    Fixture tall(900, 900);
    Scene t;
    start(tall, t);
    press(tall, t, Key::V, {Modifier::Alt});
    EXPECT_EQ(tall.element(id_path({"menu-bar-menu-4", "items", "scroll"})), nullptr);
    const ui::Element* tall_popup = tall.element(id_path({"menu-bar-menu-4"}));
    // The padding above and below, 21 rows of 30 pixels, and five separators, each one pixel with
    // an XS padding on both sides: 635 + 12 * xs in all.
    EXPECT_EQ(ui::rect_height(static_cast<const ui::Overlay*>(tall_popup)->popup_bounds),
              2 * xs + 21 * 30 + 5 * (2 * xs + 1));
}

TEST(MenuBar, Picture) {
    Fixture f(900, 420);
    Scene s;
    start(f, s);
    press(f, s, Key::E, {Modifier::Alt});
    f.steps(30, s.build(), {.raster = true});
    ASSERT_TRUE(f.save_bmp("menu-bar.bmp"));
    const std::vector<std::string> texts = f.texts();
    // "Varnel" and "Help" are the titles at the two ends of the bar; the other three come from the
    // open "Edit" popup, so both parts must have been drawn.
    for (const char* t : {"Varnel", "Help", "Copy Task", "Ctrl+C", "Find…"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}

}  // namespace
