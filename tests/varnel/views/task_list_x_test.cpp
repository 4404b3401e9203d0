// tests/varnel/views/task_list_x_test.cpp: the List view in the real program on the X server,
// driven with xdotool: a click selects a row and puts its label on the clipboard (read back with
// xclip), Down moves the selection, the closed group folds, the area select narrows the list,
// and a drag of the split handle widens the list - each seen in the settings the program
// writes, which still hold it after the window is closed. After a switch from Home the list
// takes the keys, and pick for me works before the dice button was ever pressed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "ui/context.h"
#include "ui/id.h"
#include "varnel/shell/app_build.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

namespace {

using XList = shell_test::Window_Test;
using namespace varnel;
using store_tree::task_text;


// The project's files under `folder` (the program's home, or the headless twin's projects).
void project_files(store_tree::Tree& tree, const std::string& folder) {
    const std::string t = folder + "/game/docs/tasks/";
    tree.file(t + "0003-ready-one.md", task_text(3, "Ready one", "ready", ", \"area\": \"ui\""));
    tree.file(t + "0004-ready-two.md", task_text(4, "Ready two", "ready", ", \"area\": \"core\""));
    tree.file(t + "0005-proposed.md", task_text(5, "Proposed one", "proposed"));
    tree.file(t + "0009-done.md", task_text(9, "Done one", "done", ", \"finished\": \"2025-01-02\""));
}

constexpr std::string_view settings_start =
    "{\"selected_project\": \"game\", \"view_mode\": \"list\", \"filter_open\": true, \"update_check_disabled\": true}";

TEST_F(XList, ClicksKeysTheFoldTheFilterAndTheSplitReachTheSettings) {
    project_files(tree, "home");
    tree.file("config/varnel/settings.json", settings_start);
    ASSERT_TRUE(open_window());

    // Where things are: the same project built headless at the window's size.
    shell_test::Shell twin(false);
    project_files(twin.tree, "projects");
    twin.discover();
    twin.app.views.view_mode = View_Mode::List;
    twin.app.views.filter_row.open = true;
    twin.app.shell.menu_bar.drawn = true;  // as the program draws it
    const ui::Rect window{0, attrs.width, 0, attrs.height};
    for (int i = 0; i < 30; i++) app_build(&twin.runner->ui, twin.app, window, {});
    ui::Context* ctx = &twin.runner->ui;
    const uint64_t shell = ui::id_derive(0, "shell"), split = ui::id_derive(shell, "tasks-split");
    const uint64_t list = ui::id_derive(ui::id_derive(ui::id_derive(split, "tasks-pane"), "tasks"), "list");
    const auto bounds = [&](uint64_t id) {
        const ui::Element* e = ui::context_element(ctx, id);
        EXPECT_NE(e, nullptr);
        return e ? e->bounds : ui::Rect{};
    };
    const auto row = [&](std::string_view name) {
        return bounds(ui::id_derive(list, "task-" + twin.tree.path("projects/game/docs/tasks/" + std::string(name))));
    };
    const ui::Rect ready_one = row("0003-ready-one.md"), fold = bounds(ui::id_derive(list, "closed-header"));
    const ui::Rect handle = bounds(ui::id_derive(split, "handle"));
    const ui::Rect area = bounds(ui::id_derive(ui::id_derive(ui::id_derive(shell, "filter-row"), "filters"), "area"));

    focus();

    // A click selects "Ready one" and copies its label.
    ASSERT_EQ(click(ready_one), 0);
    EXPECT_TRUE(settings_have({"\"task\": \"0003 \u2014 Ready one\""})) << settings();
    EXPECT_EQ(clipboard_wait("0003 \u2014 Ready one"), "0003 \u2014 Ready one");

    // The click gave the reader the keyboard; Left hands it back to the list, where Down moves
    // the selection to the next row.
    ASSERT_TRUE(keys({"Left", "Down"}));
    EXPECT_TRUE(settings_have({"\"task\": \"0004 \u2014 Ready two\""})) << settings();

    // The closed group folds.
    ASSERT_EQ(click(fold), 0);
    EXPECT_TRUE(settings_have({"\"closed_folded\": true"})) << settings();

    // The area select: its list opens, Down and Enter pick "core", the first area.
    ASSERT_EQ(click(area), 0);
    usleep(200000);
    ASSERT_TRUE(keys({"Down", "Return"}));
    EXPECT_TRUE(settings_have({"\"area\": \"core\""})) << settings();

    // A drag of the handle 100 pixels to the right widens the list from 420 to 520.
    const std::string hx = std::to_string((handle.l + handle.r) / 2), hy = std::to_string((handle.t + handle.b) / 2);
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(w), hx, hy, "mousedown", "1"}), 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(w), std::to_string((handle.l + handle.r) / 2 + 50), hy}), 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(w), std::to_string((handle.l + handle.r) / 2 + 100), hy,
                       "mouseup", "1"}),
              0);
    EXPECT_TRUE(settings_have({"\"task_pane_width\": 520"})) << settings();

    // Closing the window keeps every choice.
    close_window();
    const std::string saved = settings();
    for (std::string_view text : {"\"task_pane_width\": 520", "\"area\": \"core\"", "\"closed_folded\": true"})
        EXPECT_NE(saved.find(text), std::string::npos) << text << " in " << saved;
}

// Opened on Home, whose selection asked the preview for the keys: Ctrl+2 gives them to the
// list, where Down moves the selection and Shift+F10 opens the row's item menu, whose first
// row copies the task. Ctrl+R picks the task that can start, though the dice button was
// never pressed.
TEST_F(XList, AfterHomeTheListTakesTheKeysAndPickForMeWorksAtOnce) {
    project_files(tree, "home");
    tree.file("config/varnel/settings.json",
              "{\"selected_project\": \"game\", \"view_mode\": \"home\", \"selected_task\": \"0003 \u2014 Ready one\", "
              "\"update_check_disabled\": true}");
    ASSERT_TRUE(open_window());
    focus();

    ASSERT_TRUE(keys({"ctrl+2", "Down"}));
    EXPECT_TRUE(settings_have({"\"task\": \"0004 \u2014 Ready two\""})) << settings();
    ASSERT_TRUE(keys({"shift+F10", "Return"}));
    EXPECT_EQ(clipboard_wait("0004 \u2014 Ready two"), "0004 \u2014 Ready two");

    // Pick for me from Home: "Ready one" is the one other task that can start.
    ASSERT_TRUE(keys({"ctrl+1", "ctrl+r"}));
    EXPECT_EQ(clipboard_wait("0003 \u2014 Ready one"), "0003 \u2014 Ready one");
    EXPECT_TRUE(settings_have({"\"task\": \"0003 \u2014 Ready one\""})) << settings();

    close_window();
}

// Enter on a goal's row narrows the list to the goal; Escape gives the keys from the preview
// back to the list, and Escape again leaves the goal with its row selected and the keys still
// in the list: Down selects the row after it.
TEST_F(XList, LeavingAGoalWithEscapeKeepsTheKeysInTheList) {
    project_files(tree, "home");
    const std::string t = "home/game/docs/tasks/";
    tree.file(t + "0001-launch.md", task_text(1, "Launch", "ready"));
    tree.file(t + "0001-launch/0002-step.md", task_text(2, "First step", "ready"));
    tree.file("config/varnel/settings.json",
              "{\"selected_project\": \"game\", \"view_mode\": \"list\", \"selected_task\": \"0001 \u2014 Launch\", "
              "\"update_check_disabled\": true}");
    ASSERT_TRUE(open_window());
    focus();

    ASSERT_TRUE(keys({"ctrl+2", "Return"}));
    ASSERT_TRUE(settings_have({"\"goal\": 1"})) << settings();
    ASSERT_TRUE(keys({"Escape", "Escape"}));
    ASSERT_TRUE(shell_test::wait_until([&] {
        const std::string now = settings();
        return now.find("\"goal\": 1") == std::string::npos && now.find("\"task\": \"0001 \u2014 Launch\"") != std::string::npos;
    })) << settings();
    ASSERT_TRUE(keys({"Down"}));
    EXPECT_TRUE(settings_have({"\"task\": \"0003 \u2014 Ready one\""})) << settings();
    close_window();
}

}  // namespace
