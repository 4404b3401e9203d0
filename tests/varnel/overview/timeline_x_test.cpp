// tests/varnel/overview/timeline_x_test.cpp: the Timeline in the real program on the X server over
// the demo projects, driven with xdotool: Control+5 switches from Home to the Timeline and "-"
// zooms out to three months (both seen in the settings the program writes), Earlier changes the
// shown range on screen and Later brings the same range back, and a click on a bar opens its
// task selected in the List view of its project. A headless twin over the same projects says
// where things are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/varnel/overview/home_find.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "ui/context.h"
#include "varnel/overview/timeline_chart.h"
#include "varnel/shell/app_build.h"
#include "varnel/store/dates.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

namespace {

using XTimeline = shell_test::Window_Test;
using namespace varnel;
using home_test::child;
using home_test::descendant;

constexpr std::string_view settings_start = "{\"view_mode\": \"home\", \"update_check_disabled\": true}";

TEST_F(XTimeline, KeysSwitchAndZoomToolsMoveTheRangeAndABarOpensItsTask) {
    const std::string today = date_today();
    ASSERT_TRUE(store_tree::demo_projects(tree, "home", today));
    tree.file("config/varnel/settings.json", settings_start);
    ASSERT_TRUE(open_window());
    focus();


    // One key a frame, each waited on: Control+5 shows the Timeline, "-" zooms out a step.
    std::vector<uint32_t> before;
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &before));
    ASSERT_EQ(xdotool({"key", "ctrl+5"}), 0);
    ASSERT_TRUE(settings_have({"\"view_mode\": \"timeline\""}, 15000)) << settings();
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &before));
    ASSERT_EQ(xdotool({"key", "minus"}), 0);
    ASSERT_TRUE(settings_have({"\"timeline_zoom\": \"quarter\""}, 15000)) << settings();
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &before));

    // The twin: the same projects built headless at the window's size, three months shown.
    shell_test::Shell twin(false);
    ASSERT_TRUE(store_tree::demo_projects(twin.tree, "projects", today));
    twin.discover();
    twin.app.views.view_mode = View_Mode::Timeline;
    twin.app.overview.timeline.zoom = Timeline_Zoom::Quarter;
    twin.app.shell.menu_bar.drawn = true;  // as the program draws it
    const ui::Rect window{0, attrs.width, 0, attrs.height};
    for (int i = 0; i < 30; i++) app_build(&twin.runner->ui, twin.app, window, {});
    ui::Element* root = twin.runner->ui.root;
    ui::Element *earlier = descendant(root, "earlier"), *later = descendant(root, "later");
    ui::Element* range = child(descendant(root, "range"), "range");  // the label in the tool group of its key
    auto* chart = static_cast<Timeline_Chart*>(descendant(root, "chart"));
    ASSERT_TRUE(earlier && later && range && chart);
    Timeline_Bar bar;
    ui::Rect bar_rect;
    bool found = false;
    const ui::Rect cb = chart->bounds;
    for (int64_t y = cb.t + 40; y < std::min<int64_t>(cb.b, attrs.height) && !found; y++)
        for (int64_t x = cb.l + 110; x < cb.r && !found; x += 2)
            found = timeline_bar_at(*chart->timeline, chart->lane, cb, x, y, &bar, &bar_rect);
    ASSERT_TRUE(found) << "the demo projects have a bar on screen in the first lane";
    const Project& project = twin.app.store.snapshot.projects[size_t(bar.ref.project)];
    const Task& task = project.tasks[size_t(bar.ref.task)];
    const ui::Rect label_rect = range->bounds, earlier_rect = earlier->bounds, later_rect = later->bounds;

    // The shown range changes with Earlier and comes back with Later.
    const std::vector<uint32_t> at_today = pixels_in(label_rect);
    ASSERT_FALSE(at_today.empty());
    ASSERT_EQ(click(earlier_rect), 0);
    EXPECT_TRUE(shell_test::wait_until([&] { return pixels_in(label_rect) != at_today; }, 10000))
        << "Earlier moved the range";
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &before));
    ASSERT_EQ(click(later_rect), 0);
    EXPECT_TRUE(shell_test::wait_until([&] { return pixels_in(label_rect) == at_today; }, 10000))
        << "Later brought it back";
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &before));

    // A click on the bar opens its task, selected, in the List view of its project.
    ASSERT_EQ(click(bar_rect), 0);
    EXPECT_TRUE(settings_have({"\"view_mode\": \"list\"", "\"selected_project\": \"" + project.name + "\"",
                               "\"task\": \"" + task.label + "\""}, 15000))
        << project.name << " " << task.label.view() << " in " << settings();

    close_window();
}

}  // namespace
