// tests/varnel/views/move_scene_test.cpp: the move scene on the board, in real builds and paints
// with the fixture's fake clock: a card whose status an agent changed flies to its new column
// and is tinted while the card below it slides up; motion Off puts everything at its end in the
// same frame; a card moving into a folded column leaves through a ghost that flies to the
// strip; nothing starts while the window is hidden; a rename carries the card's place over. On
// Home, a finished ready task leaves its group: the row below slides up, the section shrinks,
// the side column below it moves as a whole and the new event row fades in. In the List, the
// rows a filter hides leave as ghosts under their own tasks' paths, in another project and after
// a rename too, and the window is not drawn again outside the list for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/format.h"
#include "renderer/damage.h"
#include "renderer/renderer.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "varnel/shell/reload.h"
#include "varnel/store/dates.h"
#include "varnel/store/reload.h"
#include "varnel/views/board.h"
#include "varnel/views/filter_row.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/moves.h"
#include "varnel/views/select.h"

namespace {

using namespace varnel;

struct Board_Scene : ::testing::Test {
    shell_test::Shell s;
    std::string third;

    void SetUp() override {
        s.tree.file("projects/api/docs/tasks/0003-third.md", shell_test::task_text(3, "Third", "ready"));
        third = s.tree.path("projects/api/docs/tasks/0003-third.md");
        s.discover();
        s.app.views.view_mode = View_Mode::Board;
        frames(5);
    }
    void frames(int n, bool viewable = true) {
        for (int i = 0; i < n; i++) s.frame(1280, 760, viewable);
    }
    // An agent rewrites the first task's status, and the program reloads.
    void first_becomes(std::string_view status) {
        s.tree.file("projects/api/docs/tasks/0001-first.md", shell_test::task_text(1, "First", status));
        reload_projects(s.app);
    }
    Moves& moves() { return s.app.views.moves; }
    const Move* active(const std::string& path) {
        const auto found = moves().active.find(moves_key(path));
        return found == moves().active.end() ? nullptr : &found->second;
    }
    ui::Rect place(const std::string& path) { return moves().places.at(moves_key(path)).rect; }
};

TEST_F(Board_Scene, AChangedCardFliesToItsColumnIsTintedAndTheCardBelowSlidesUp) {
    const std::string first = s.task_path(0);
    const ui::Rect was = place(first), third_was = place(third);
    first_becomes("done");
    frames(1);
    const Move* flight = active(first);
    ASSERT_NE(flight, nullptr);
    EXPECT_TRUE(flight->flying);
    EXPECT_EQ(flight->from, was);
    EXPECT_FLOAT_EQ(flight->seconds, flight_seconds);
    EXPECT_TRUE(moves().tinted.contains(moves_key(first))) << "an outside change is tinted";
    const Move* slide = active(third);
    ASSERT_NE(slide, nullptr) << "Third takes First's place in its column";
    EXPECT_FALSE(slide->flying);
    EXPECT_FLOAT_EQ(slide->seconds, move_seconds);
    EXPECT_EQ(slide->from, third_was);

    // Mid-flight the card is drawn between its old and new place, above the columns.
    frames(8);
    const ui::Rect mid = place(first);
    frames(20);
    const ui::Rect end = place(first);
    EXPECT_TRUE(moves().active.empty()) << "both moves end within 0.3 s";
    EXPECT_GT(mid.l, was.l);
    EXPECT_LT(mid.l, end.l);
    EXPECT_EQ(place(third).t, was.t) << "Third ends where First was";
    EXPECT_TRUE(moves().tinted.contains(moves_key(first))) << "the tint lasts 2 s";
    frames(130);
    EXPECT_TRUE(moves().tinted.empty());
}

TEST_F(Board_Scene, MotionOffPutsEveryCardAtItsEndInTheSameFrame) {
    s.app.settings.motion_mode = ui::Motion_Mode::Off;
    s.runner->ui.motion_mode = ui::Motion_Mode::Off;
    frames(2);
    first_becomes("in-progress");
    frames(1);
    EXPECT_TRUE(moves().active.empty());
    EXPECT_TRUE(moves().tinted.empty()) << "the tint ends at 0 at once";
    const ui::Rect settled = place(s.task_path(0));
    frames(1);
    EXPECT_EQ(place(s.task_path(0)), settled);
}

TEST_F(Board_Scene, ACardMovingIntoAFoldedColumnLeavesAsAGhostFlyingToTheStrip) {
    board_column_fold(s.app, "done", true);
    frames(20);
    first_becomes("done");
    EXPECT_TRUE(moves_on_its_way(s.app, s.task_path(0))) << "the strip does not count it yet";
    frames(1);
    const Move* ghost = active(s.task_path(0));
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->ghost && ghost->flying);
    ASSERT_NE(moves().ghosts, nullptr);
    EXPECT_TRUE(moves().strips.contains(moves_key("done")));
    EXPECT_TRUE(moves_on_its_way(s.app, s.task_path(0)));
    frames(25);
    EXPECT_TRUE(moves().active.empty());
    EXPECT_FALSE(moves_on_its_way(s.app, s.task_path(0))) << "landed: the strip counts it";
    frames(1);
    EXPECT_EQ(moves().ghosts, nullptr) << "no ghost is built once it landed";
}

TEST_F(Board_Scene, NothingStartsOrIsRecordedWhileHiddenAndTheChangePlaysWhenShown) {
    const std::string first = s.task_path(0);
    const ui::Rect was = place(first);
    frames(1, false);
    const uint64_t paints = moves().paints;
    first_becomes("in-progress");
    frames(3, false);
    EXPECT_EQ(moves().paints, paints);
    EXPECT_TRUE(moves().active.empty());
    EXPECT_EQ(place(first), was);
    frames(1);
    const Move* flight = active(first);
    ASSERT_NE(flight, nullptr) << "the held change plays once the window shows";
    EXPECT_TRUE(flight->flying);
    EXPECT_EQ(flight->from, was);
}

TEST_F(Board_Scene, ARenamedTaskMovesFromWhereItStoodUnderItsOldName) {
    const std::string first = s.task_path(0);
    const ui::Rect was = place(first);
    s.tree.remove("projects/api/docs/tasks/0001-first.md");
    s.tree.file("projects/api/docs/tasks/0001-first-renamed.md", shell_test::task_text(1, "First", "in-progress"));
    reload_projects(s.app);
    const std::string renamed = s.tree.path("projects/api/docs/tasks/0001-first-renamed.md");
    EXPECT_EQ(place(renamed), was) << "the old place is carried over";
    frames(1);
    const Move* flight = active(renamed);
    ASSERT_NE(flight, nullptr);
    EXPECT_TRUE(flight->flying);
    EXPECT_EQ(flight->from, was);
}

struct Home_Scene : ::testing::Test {
    shell_test::Shell s;
    std::string third;

    void SetUp() override {
        s.tree.file("projects/api/docs/tasks/0003-third.md", shell_test::task_text(3, "Third", "ready"));
        third = s.tree.path("projects/api/docs/tasks/0003-third.md");
        s.discover();
        s.app.views.view_mode = View_Mode::Home;
        for (int i = 0; i < 20; i++) s.frame();
    }
    Moves& moves() { return s.app.views.moves; }
    const Move* active(std::string_view key) {
        const auto found = moves().active.find(moves_key(key));
        return found == moves().active.end() ? nullptr : &found->second;
    }
    ui::Rect place(std::string_view key) { return moves().places.at(moves_key(key)).rect; }
};

TEST_F(Home_Scene, AFinishedReadyTaskLeavesItsGroupTheRowsAndSectionsBelowFollowAndItsEventFadesIn) {
    const std::string first = s.task_path(0);
    ASSERT_TRUE(moves().places.contains(moves_key(first))) << "the ready row is tracked under its path";
    const ui::Rect first_was = place(first), third_was = place(third);
    const ui::Rect ready_was = place("home-ready"), projects_was = place("home-projects");
    s.tree.file("projects/api/docs/tasks/0001-first.md",
                shell_test::task_text(1, "First", "done", ", \"finished\": \"" + date_today() + "\""));
    reload_projects(s.app);
    s.frame();

    const Move* slide = active(third);
    ASSERT_NE(slide, nullptr) << "Third takes First's row";
    EXPECT_FALSE(slide->flying || slide->entering);
    EXPECT_EQ(slide->from, third_was);
    const Move* section = active("home-ready");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->surface) << "the section resizes";
    EXPECT_EQ(section->from, ready_was);
    const Move* side = active("home-projects");
    ASSERT_NE(side, nullptr) << "the projects below the ready section move up";
    EXPECT_EQ(side->from, projects_was);
    const Move* event = active("event-Finished-" + first);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->entering);
    const Move* ghost = active(first);
    ASSERT_NE(ghost, nullptr) << "the row that left fades where it stood";
    EXPECT_TRUE(ghost->ghost);

    // Mid-move the projects section is drawn between its places through its subtree's offset.
    for (int i = 0; i < 4; i++) s.frame();
    const ui::Rect mid = place("home-projects");
    EXPECT_LT(mid.t, projects_was.t);
    for (int i = 0; i < 30; i++) s.frame();
    EXPECT_TRUE(moves().active.empty());
    EXPECT_LT(place("home-projects").t, mid.t);
    EXPECT_EQ(place(third).t, first_was.t) << "Third ends where First was";
}

// Two projects of four tasks each, the odd ones in the area "ui", in the List.
struct List_Scene : ::testing::Test {
    shell_test::Shell s{false};

    void SetUp() override {
        for (const char* project : {"alpha", "beta"})
            for (int i = 1; i <= 4; i++)
                s.tree.file(base::format("projects/%s/docs/tasks/%04d-t.md", project, i),
                            shell_test::task_text(i, base::format("Task %d", i), "ready", i % 2 ? ", \"area\": \"ui\"" : ""));
        s.discover();
        s.app.views.view_mode = View_Mode::List;
        show("alpha");
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) s.frame();
    }
    void show(std::string_view name) {
        const auto& projects = s.app.store.snapshot.projects;
        for (size_t p = 0; p < projects.size(); p++)
            if (projects[p].name == name) select_project(s.app, int64_t(p));
        frames(30);
    }
    std::string path(std::string_view project, std::string_view file) {
        return s.tree.path(base::format("projects/%.*s/docs/tasks/%.*s", int(project.size()), project.data(),
                                        int(file.size()), file.data()));
    }
    // The keys of the ghosts the frame after the area filter "ui" started; the filter is then
    // taken off again and the view settles. `corner_drawn`: that frame drew the window's bottom
    // right tile again (under the preview, which the filter leaves alone).
    bool corner_drawn = false;
    std::set<uint64_t> ghosts_of_the_filter() {
        task_filter_set(s.app, {.area = "ui"});
        s.frame();
        const renderer::Damage& damage = s.runner->renderer->damage;
        const int64_t corner = damage.columns * damage.rows - 1;
        corner_drawn = std::find(damage.dirty.begin(), damage.dirty.begin() + damage.dirty_count, corner) !=
                       damage.dirty.begin() + damage.dirty_count;
        std::set<uint64_t> keys;
        for (const auto& [key, move] : s.app.views.moves.active)
            if (move.ghost) keys.insert(key);
        task_filter_set(s.app, {});
        frames(30);
        return keys;
    }
};

TEST_F(List_Scene, TheRowsAFilterHidesLeaveAsGhostsOfTheirOwnTasks) {
    EXPECT_EQ(ghosts_of_the_filter(), (std::set{moves_key(path("alpha", "0002-t.md")), moves_key(path("alpha", "0004-t.md"))}));
    EXPECT_FALSE(corner_drawn) << "the ghosts' hidden container puts no backdrop under the whole view";
    show("beta");
    EXPECT_EQ(ghosts_of_the_filter(), (std::set{moves_key(path("beta", "0002-t.md")), moves_key(path("beta", "0004-t.md"))}))
        << "another project of as many tasks";
    // A rename keeps the number of tasks; the new snapshot's paths are the keys.
    s.tree.remove("projects/beta/docs/tasks/0002-t.md");
    s.tree.file("projects/beta/docs/tasks/0002-renamed.md", shell_test::task_text(2, "Task 2", "ready"));
    reload_projects(s.app);
    frames(30);
    EXPECT_EQ(ghosts_of_the_filter(),
              (std::set{moves_key(path("beta", "0002-renamed.md")), moves_key(path("beta", "0004-t.md"))}))
        << "after the rename";
}

}  // namespace
