// tests/varnel/overview/home_x_test.cpp: Home in the real program on the X server over the demo
// projects, driven with xdotool: the program starts on the dashboard, a click on a ready task
// opens it selected in the List view of its project, and from the title bar's Home button the
// arrow keys walk the dashboard's groups (each seen as a changed picture of the window) and
// Enter opens the focused task - each opened task seen in the settings the program writes. A headless twin over the same projects says where things are.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/format.h"
#include "tests/varnel/overview/home_find.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "ui/context.h"
#include "ui/id.h"
#include "varnel/shell/app_build.h"
#include "varnel/store/dates.h"
#include "varnel/store/store_state.h"
#include "varnel/views/view.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

namespace {

using XHome = shell_test::Window_Test;
using namespace varnel;

// The settings' text for the task remembered in a project: its label as a JSON string.
std::string remembered(const Task& task) { return "\"task\": \"" + task.label + "\""; }

TEST_F(XHome, AClickAndTheArrowKeysOpenReadyTasksInTheList) {
    const std::string today = date_today();
    ASSERT_TRUE(store_tree::demo_projects(tree, "home", today));
    tree.file("config/varnel/settings.json", "{\"view_mode\": \"home\", \"update_check_disabled\": true}");
    ASSERT_TRUE(open_window());

    // The twin: the same projects built headless at the window's size, on Home.
    shell_test::Shell twin(false);
    ASSERT_TRUE(store_tree::demo_projects(twin.tree, "projects", today));
    twin.discover();
    twin.app.views.view_mode = View_Mode::Home;
    twin.app.shell.menu_bar.drawn = true;  // as the program draws it
    const ui::Rect window{0, attrs.width, 0, attrs.height};
    ui::Context* ctx = &twin.runner->ui;
    const auto settle = [&] {
        for (int i = 0; i < 30; i++) app_build(ctx, twin.app, window, {});
    };
    settle();
    const auto& projects = twin.app.store.snapshot.projects;

    // The first ready group: its project and first two rows.
    ui::Element* ready = home_test::home_at(ctx, {"ready"});
    ASSERT_NE(ready, nullptr);
    ui::Element* rows = nullptr;
    for (ui::Element* c = ready->children.head; c && !rows; c = c->node.next)
        if (c->struct_name == "Panel" && c->children.head && c->children.head->struct_name == "Task_Row") rows = c;
    ASSERT_NE(rows, nullptr);
    const ui::Rect first_row = rows->children.head->bounds;
    ASSERT_LT(first_row.b, attrs.height) << "the first ready row is on screen";

    // Which tasks those are: the twin's own click and keys say.
    const auto twin_click = [&](ui::Rect r) {
        std::vector<ui::Input_Event> events;
        for (ui::Input_Event_Kind kind :
             {ui::Input_Event_Kind::Pointer_Move, ui::Input_Event_Kind::Pointer_Down, ui::Input_Event_Kind::Pointer_Up}) {
            ui::Input_Event e;
            e.kind = kind;
            e.position = {(r.l + r.r) / 2, (r.t + r.b) / 2};
            events.push_back(e);
        }
        app_build(ctx, twin.app, window, events);
        settle();
    };
    twin_click(first_row);
    ASSERT_EQ(twin.app.views.view_mode, View_Mode::List);
    const Task clicked = *selected_task_of(twin.app.store);
    const std::string project = projects[size_t(twin.app.store.selected_project)].name;
    const ui::Rect home_button =
        ui::context_element(ctx, ui::id_derive(ui::id_derive(ui::id_derive(ui::id_derive(0, "shell"), "window-title"),
                                                             "title-left"),
                                               "title-home"))
            ->bounds;
    twin_click(home_button);
    ASSERT_EQ(twin.app.views.view_mode, View_Mode::Home);
    for (ui::Key k : {ui::Key::Right, ui::Key::Down, ui::Key::Enter}) {
        ui::Input_Event e;
        e.kind = ui::Input_Event_Kind::Key_Down;
        e.key = k;
        app_build(ctx, twin.app, window, {e});
        settle();
    }
    ASSERT_EQ(twin.app.views.view_mode, View_Mode::List);
    const Task keyed = *selected_task_of(twin.app.store);
    const std::string keyed_project = projects[size_t(twin.app.store.selected_project)].name;
    ASSERT_NE(keyed.path, clicked.path);

    focus();

    // A click on the first ready task: the List view of its project, the task selected.
    ASSERT_EQ(click(first_row), 0);
    EXPECT_TRUE(
        settings_have({"\"view_mode\": \"list\"", "\"selected_project\": \"" + project + "\"", remembered(clicked)}, 15000))
        << settings();

    // Home again from the title bar: the first item has the focus; Right, Down and Enter.
    ASSERT_EQ(click(home_button), 0);
    EXPECT_TRUE(settings_have({"\"view_mode\": \"home\""}, 15000)) << settings();
    // One key a frame: keys that reach one frame together are read against the same focus.
    // A key has been handled once the window shows its focus ring somewhere else.
    std::vector<uint32_t> before;
    for (const char* key : {"Right", "Down"}) {
        ASSERT_TRUE(shell_test::x_window_settle(d, w, &before));
        ASSERT_EQ(xdotool({"key", key}), 0);
        EXPECT_TRUE(shell_test::wait_until([&] { return shell_test::x_window_pixels(d, w) != before; }, 10000)) << key;
    }
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &before));
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    EXPECT_TRUE(
        settings_have({"\"view_mode\": \"list\"", "\"selected_project\": \"" + keyed_project + "\"", remembered(keyed)}, 15000))
        << settings();

    close_window();
}

}  // namespace
