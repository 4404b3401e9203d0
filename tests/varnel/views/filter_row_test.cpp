// tests/varnel/views/filter_row_test.cpp: the views' changes of a project's sort and filter, with
// the selection and the animation they move, and the goal shown and narrowed as the selection
// moves in and out of it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/filter_tree.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/filter.h"
#include "varnel/views/board.h"
#include "varnel/views/filter_row.h"
#include "varnel/views/view.h"

namespace {

using filter_tree::goals;
using filter_tree::project;

TEST(Filter, SettingTheSortAndTheFilter) {
    store_tree::Tree tree;
    project(tree);
    varnel::App_State app;
    app_load::load(app, tree.root());
    app.views.view_mode = varnel::View_Mode::List;
    app_load::select(app, "p", 3);
    auto* entry = varnel::project_selection(app, "p");

    varnel::task_sort_set(app, 2, true);
    EXPECT_EQ(entry->sort, "hardness");
    EXPECT_TRUE(entry->sort_descending);
    EXPECT_TRUE(app.views.reveal_selection);
    varnel::task_sort_set(app, 0, true);  // Board order is always ascending
    EXPECT_EQ(entry->sort, "board");
    EXPECT_FALSE(entry->sort_descending);
    app.shell.rebuild = false;
    app.views.moves.paints = 1;
    varnel::task_sort_set(app, 0, false);  // the same choice changes nothing
    EXPECT_FALSE(app.shell.rebuild);
    EXPECT_FALSE(app.views.moves.armed);
    varnel::task_sort_set(app, 6, false);  // not a sort
    EXPECT_EQ(entry->sort, "board");

    // A filter that hides the selected task moves the selection to the first row.
    app.store.selection = {0, 1};
    varnel::task_filter_set(app, {.area = "ui"});
    EXPECT_EQ(entry->filter.area, "ui");
    EXPECT_TRUE(app.views.moves.armed);
    EXPECT_TRUE(app.store.selection.empty());
    const int64_t p = app.store.selected_project;
    EXPECT_EQ(app.store.selected_task, varnel::list_order(app.store.snapshot.projects[size_t(p)], false, varnel::task_view(app, p))[0]);
    const int64_t kept = app.store.selected_task;
    app.store.selection = {0, 1};
    varnel::task_filter_set(app, {.area = "ui", .tag = ""});  // equal: nothing happens
    EXPECT_EQ(app.store.selection.size(), 2u);
    varnel::task_filter_set(app, {.area = "nothing"});
    EXPECT_EQ(app.store.selected_task, -1);
    EXPECT_NE(kept, -1);
}

TEST(Goals, ShowAndNarrow) {
    store_tree::Tree tree;
    goals(tree);
    varnel::App_State app;
    app_load::load(app, tree.root());
    EXPECT_FALSE(varnel::goal_show(app));  // nothing narrowed

    // Selecting a task inside a goal narrows the list to it; outside, widens it again.
    app_load::select(app, "g", 21);
    EXPECT_EQ(varnel::project_goal(app, app.store.selected_project), 20);
    app_load::select(app, "g", 1);
    EXPECT_EQ(varnel::project_goal(app, app.store.selected_project), 0);

    app_load::select(app, "g", 22);
    app.store.selection = {1, 2};
    EXPECT_TRUE(varnel::goal_show(app));
    EXPECT_EQ(varnel::project_goal(app, app.store.selected_project), 0);
    EXPECT_EQ(app.store.snapshot.projects[size_t(app.store.selected_project)].tasks[size_t(app.store.selected_task)].fields.id, 20);
    EXPECT_TRUE(app.store.selection.empty());
    EXPECT_TRUE(app.views.scene_pending);
}

// The filter row shows the values filter_values gives (store/filter.h) through status_name.
TEST(Filter, ChoiceLabels) {
    std::vector<std::string> labels;
    for (const char* v : {"easy", "medium", "hard", "xl"}) labels.push_back(varnel::status_name(v));
    EXPECT_EQ(labels, (std::vector<std::string>{"Easy", "Medium", "Hard", "Xl"}));
    EXPECT_EQ(varnel::status_name("in-progress"), "In progress");
    EXPECT_EQ(varnel::status_name("DONE"), "Done");
}

}  // namespace
