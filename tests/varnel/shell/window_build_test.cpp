// tests/varnel/shell/window_build_test.cpp: the main window's tree headless, through the real
// frame driver: which regions exist for which state, the toolbar buttons that Home disables,
// the command center's width and the view switch's icon form by window width, and what the
// command center says.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui_fixture.h"
#include "varnel/shell/title_bar.h"

namespace {

using shell_test::Shell;
using varnel::View_Mode;

const ui::Element* find(Shell& s, std::initializer_list<std::string_view> keys) {
    return ui::context_element(&s.runner->ui, ui_test::id_path(keys));
}

const std::initializer_list<std::string_view> welcome = {"shell", "welcome"};
const std::initializer_list<std::string_view> mode_switch = {"shell", "window-title", "title-center", "mode-switch"};
const std::initializer_list<std::string_view> timeline_toolbar = {"shell", "timeline-toolbar"};
const std::initializer_list<std::string_view> search = {"shell", "window-title", "search"};
const std::initializer_list<std::string_view> settings = {"shell", "window-title", "settings"};

TEST(WindowBuild, TheRegionsFollowWhatTheSnapshotHolds) {
    struct Row {
        const char* name;
        bool project;          // the fixture's project with two tasks
        bool empty_folder;     // a project whose tasks folder is there but empty
        View_Mode mode;
        bool welcome, views, overview_row;
    };
    const Row rows[] = {
        {"no project: the welcome screen, no view switch", false, false, View_Mode::List, true, false, false},
        {"an empty tasks folder counts as content", false, true, View_Mode::List, false, true, false},
        {"List: the view switch, no row under the title", true, false, View_Mode::List, false, true, false},
        {"Home: the Home and Timeline row", true, false, View_Mode::Home, false, true, true},
        {"Timeline: the Home and Timeline row", true, false, View_Mode::Timeline, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shell s(row.project);
        if (row.empty_folder) s.tree.folder("projects/web/docs/tasks");
        s.discover();
        s.app.views.view_mode = row.mode;
        s.frame();
        EXPECT_EQ(find(s, welcome) != nullptr, row.welcome);
        EXPECT_EQ(find(s, mode_switch) != nullptr, row.views);
        EXPECT_EQ(find(s, search) != nullptr, row.views);
        EXPECT_EQ(find(s, timeline_toolbar) != nullptr, row.overview_row);
        EXPECT_NE(find(s, settings), nullptr);  // always there
    }
}

TEST(WindowBuild, HomeDisablesFilterGroupAndPick) {
    Shell s;
    s.discover();
    for (View_Mode mode : {View_Mode::Home, View_Mode::List}) {
        s.app.views.view_mode = mode;
        s.frame();
        s.frame();
        for (const char* key : {"filter", "group", "pick"}) {
            const ui::Element* e = find(s, {"shell", "window-title", key});
            ASSERT_NE(e, nullptr) << key;
            // In List the pick button is enabled by a startable task other than the selected one.
            EXPECT_EQ(e->flags.has(ui::Element_Flag::Disabled), mode == View_Mode::Home) << key;
        }
        EXPECT_FALSE(find(s, search)->flags.has(ui::Element_Flag::Disabled));
    }
}

TEST(WindowBuild, TheCommandCenterAndTheViewSwitchFollowTheWidth) {
    struct Row {
        int32_t width;
        int64_t center;
        bool icons;
    };
    const Row rows[] = {{690, 80, true}, {700, 90, true}, {858, 248, true}, {909, 248, true}, {910, 248, false}};
    Shell s;
    s.discover();
    s.app.views.view_mode = View_Mode::List;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(varnel::command_center_width(row.width), row.center);
        s.frame(row.width, 700);
        const ui::Element* center = find(s, {"shell", "window-title", "title-center", "command-center"});
        ASSERT_NE(center, nullptr);
        EXPECT_EQ(ui::rect_width(center->bounds), row.center);
        for (const char* key : {"mode-list", "mode-board", "mode-plan"}) {
            const ui::Element* button = find(s, {"shell", "window-title", "title-center", "mode-switch", key});
            ASSERT_NE(button, nullptr) << key;
            EXPECT_EQ(ui::rect_width(button->bounds) == 30, row.icons) << key;
        }
    }
}

TEST(WindowBuild, TheCommandCenterSaysTheStatusTheNameOrTheCounts) {
    Shell s;
    s.discover();
    s.app.views.view_mode = View_Mode::List;
    EXPECT_EQ(varnel::title_text(s.app).text, "2 open \xC2\xB7 0 done \xC2\xB7 0 canceled");
    s.app.views.view_mode = View_Mode::Home;
    varnel::Title_Text home = varnel::title_text(s.app);
    EXPECT_EQ(home.text, "api");
    EXPECT_TRUE(home.is_project_name);
    s.app.shell.status_message = "Copied start command \xC2\xB7 for api";
    EXPECT_EQ(varnel::title_text(s.app).text, s.app.shell.status_message);
    EXPECT_FALSE(varnel::title_text(s.app).is_project_name);
    s.app.shell.status_message.clear();
    s.app.store.selected_project = -1;
    EXPECT_EQ(varnel::title_text(s.app).text, "No project");
}

// The default window shows the welcome screen whole: nothing scrolls, and no step is cut by the
// card's edge (the window draws its menu bar above the title bar).
TEST(WindowBuild, TheWelcomeScreenFitsTheDefaultWindow) {
    struct Row {
        const char* name;
        bool rooted;        // a discovery root: "Replace…" and the "No tasks in" line
        const char* error;  // the snapshot's error line under the buttons
    };
    const Row rows[] = {
        {"a first run", false, ""},
        {"a root without tasks", true, ""},
        {"a root that could not be read", true, "Could not read /home/someone/Developer: Permission_Denied"},
    };
    const std::initializer_list<std::string_view> scroll = {"shell", "welcome", "welcome-pane", "welcome-scroll"};
    for (const Row& row : rows) {
        Shell s(false);
        if (!row.rooted) s.app.store.discovery_roots.clear();
        s.discover();
        s.app.store.snapshot.error = row.error;
        s.app.shell.menu_bar.drawn = true;
        s.frame(1280, 760);
        s.frame(1280, 760);
        const ui::Element* view = find(s, scroll);
        ASSERT_TRUE(view) << row.name;
        const ui::Element* content = view->children.head;
        ASSERT_TRUE(content) << row.name;
        EXPECT_LE(ui::rect_height(content->bounds), ui::rect_height(view->bounds)) << row.name;
    }
}

}  // namespace
