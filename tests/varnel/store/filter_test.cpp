// tests/varnel/store/filter_test.cpp: what a project's views show and in which order: the goal in
// view, the filter, the sort keys and directions, the list's rows, the board's columns, and
// the operations that change the filter, the sort and the goal.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/varnel/store/store_app.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/filter.h"
#include "varnel/store/goals.h"
#include "varnel/views/board.h"
#include "varnel/views/view.h"

namespace {

using store_tree::task;
using Ids = std::vector<int64_t>;

void project(store_tree::Tree& tree) {
    const std::string t = "p/docs/tasks/";
    tree.file(t + "0001-a.md", task(R"("id": 1, "status": "ready", "hardness": "easy", "area": "ui", "tags": ["x"])"));
    tree.file(t + "0002-b.md", task(R"("id": 2, "status": "ready", "hardness": "hard", "area": "ui", "blocked_by": [3])"));
    tree.file(t + "0003-c.md", task(R"("id": 3, "status": "in-progress", "hardness": "medium", "area": "core")"));
    tree.file(t + "0004-d.md", task(R"("id": 4, "status": "ready", "hardness": "xl", "area": "ui", "running": "now")"));
    tree.file(t + "0005-e.md", task(R"("id": 5, "status": "proposed", "tags": ["x", "y"])"));
    tree.file(t + "0006-f.md", task(R"("id": 6, "status": "done", "finished": "2025-01-02")"));
    tree.file(t + "0007-g.md", task(R"("id": 7, "status": "done", "finished": "2025-03-01")"));
    tree.file(t + "0008-h.md", task(R"("id": 8, "status": "canceled", "finished": "2025-03-01")"));
    tree.file(t + "0009-i.md", task(R"("id": 9, "status": "ready", "hardness": "medium", "area": "ui")"));
    tree.file(t + "0010-j.md", task(R"("id": 10, "status": "review")"));
}

void goals(store_tree::Tree& tree) {
    const std::string t = "g/docs/tasks/";
    tree.file(t + "0001-outside.md", task(R"("id": 1, "status": "ready")"));
    tree.file(t + "20-goal.md", task(R"("id": 20, "status": "in-progress")"));
    tree.file(t + "20-goal/0021-in.md", task(R"("id": 21, "status": "ready")"));
    tree.file(t + "20-goal/0022-in.md", task(R"("id": 22, "status": "ready")"));
}

// The ids of the project's tasks in view, in task order.
Ids in_view(const varnel::App_State& app, int64_t p) {
    const varnel::Task_View view = varnel::task_view(app, p);
    Ids out;
    const auto& tasks = app.store.snapshot.projects[size_t(p)].tasks;
    for (size_t t = 0; t < tasks.size(); t++)
        if (varnel::task_in_view(view, int64_t(t))) out.push_back(tasks[t].fields.id);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Filter, InView) {
    store_tree::Tree tree;
    project(tree);
    goals(tree);
    varnel::App_State app;
    store_app::load(app, tree.root());
    const int64_t p = store_app::project_index(app, "p"), g = store_app::project_index(app, "g");

    EXPECT_TRUE(varnel::task_view(app, p).visible.empty());  // no goals, no filter
    EXPECT_TRUE(varnel::task_view(app, 99).visible.empty());
    EXPECT_EQ(in_view(app, g), (Ids{1, 20}));  // the goal itself and what lies outside goals
    varnel::project_selection(app, "g")->goal = 20;
    EXPECT_EQ(in_view(app, g), (Ids{21, 22}));
    varnel::project_selection(app, "g")->goal = 99;  // a goal that is gone reads as none
    EXPECT_EQ(in_view(app, g), (Ids{1, 20}));

    const struct {
        const char* name;
        varnel::Task_Filter filter;
        Ids ids;
    } cases[] = {
        {"area", {.area = "ui"}, {1, 2, 4, 9}},
        {"tag", {.tag = "y"}, {5}},
        {"hardness", {.hardness = "medium"}, {3, 9}},
        {"can start in ui", {.area = "ui", .state = "can-start"}, {1, 9}},
        {"running", {.state = "running"}, {4}},
        {"a stored state the row does not offer", {.state = "blocked"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"bytes, not case", {.area = "UI"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varnel::project_selection(app, "p")->filter = c.filter;
        EXPECT_EQ(in_view(app, p), c.ids);
    }
}

TEST(Filter, SortOrder) {
    std::vector<varnel::Task> tasks(6);
    const struct {
        int64_t id, order;
        const char* hardness;
        const char* created;
    } rows[] = {{1, 0, "hard", "2025-02-01"}, {2, 0, "xl", ""},           {3, 0, "easy", "2025-01-01"},
                {4, 5, "medium", ""},         {5, 1, "medium", "2025-02-01"}, {6, 0, "", "2025-03-01"}};
    for (size_t i = 0; i < tasks.size(); i++) {
        tasks[i].fields.id = rows[i].id;
        tasks[i].fields.order = rows[i].order;
        tasks[i].fields.hardness = rows[i].hardness;
        tasks[i].fields.created = rows[i].created;
    }
    const auto sorted = [&](varnel::Task_Sort sort, bool descending) {
        std::vector<varnel::Task> copy = tasks;
        std::stable_sort(copy.begin(), copy.end(), [&](const varnel::Task& a, const varnel::Task& b) {
            return varnel::task_sort_less(a, b, sort, descending);
        });
        Ids out;
        for (const auto& t : copy) out.push_back(t.fields.id);
        return out;
    };
    using varnel::Task_Sort;
    // Unknown hardness last in both directions, ties by order then id.
    EXPECT_EQ(sorted(Task_Sort::Hardness, false), (Ids{3, 5, 4, 1, 2, 6}));
    EXPECT_EQ(sorted(Task_Sort::Hardness, true), (Ids{1, 5, 4, 3, 2, 6}));
    EXPECT_EQ(sorted(Task_Sort::Created, true), (Ids{6, 1, 5, 3, 2, 4}));  // undated last
    EXPECT_EQ(sorted(Task_Sort::ID, true), (Ids{6, 5, 4, 3, 2, 1}));

    EXPECT_TRUE(varnel::hardness_less("hard", "xl"));
    EXPECT_TRUE(varnel::hardness_less("medium", "hard"));
    EXPECT_TRUE(varnel::hardness_less("x", "xl"));
    EXPECT_FALSE(varnel::hardness_less("xl", "hard"));
    EXPECT_EQ(varnel::sort_refusal_text(Task_Sort::Hardness), "Sorted by hardness: choose Board order to reorder");
    EXPECT_EQ(varnel::sort_refusal_text(Task_Sort::ID), "Sorted by id: choose Board order to reorder");
    EXPECT_EQ(varnel::sort_refusal_text(Task_Sort::Board_Order), "");
    for (const auto& n : varnel::task_sort_names) EXPECT_EQ(varnel::task_sort_parse(n.stored), n.sort);
    EXPECT_EQ(varnel::task_sort_parse("banana"), Task_Sort::Board_Order);
}

TEST(Filter, ListRowsAndFilterChoices) {
    store_tree::Tree tree;
    project(tree);
    for (int i = 11; i <= 22; i++)
        tree.file("p/docs/tasks/00" + std::to_string(i) + "-old.md",
                  task("\"id\": " + std::to_string(i) + R"(, "status": "done", "finished": "2024-01-01")"));
    varnel::App_State app;
    store_app::load(app, tree.root());
    const int64_t p = store_app::project_index(app, "p");
    const varnel::Project& project = app.store.snapshot.projects[size_t(p)];
    varnel::project_selection(app, "p")->sort = "hardness";
    const varnel::Task_View view = varnel::task_view(app, p);
    // Open tasks keep their status groups; inside each the sort; then the ten newest closed.
    EXPECT_EQ(store_app::ids(app, p, varnel::list_open(project, view)), (Ids{5, 1, 9, 2, 4, 3, 10}));
    EXPECT_EQ(store_app::ids(app, p, varnel::recent_closed(project, view)), (Ids{8, 7, 6, 22, 21, 20, 19, 18, 17, 16}));
    EXPECT_EQ(varnel::list_order(project, true, view).size(), 7u);
    EXPECT_EQ(varnel::list_order(project, false, view).size(), 17u);

    const auto values = varnel::filter_values(project, varnel::Filter_Field::Hardness, "");
    EXPECT_EQ(values, (std::vector<std::string>{"easy", "medium", "hard", "xl"}));
    std::vector<std::string> labels;
    for (const auto& v : values) labels.push_back(varnel::status_name(v));
    EXPECT_EQ(labels, (std::vector<std::string>{"Easy", "Medium", "Hard", "Xl"}));
    EXPECT_EQ(varnel::filter_values(project, varnel::Filter_Field::Area, "gone"),
              (std::vector<std::string>{"core", "gone", "ui"}));
    EXPECT_EQ(varnel::filter_values(project, varnel::Filter_Field::Tag, ""), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(varnel::status_name("in-progress"), "In progress");
    EXPECT_EQ(varnel::status_name("DONE"), "Done");
}

TEST(Filter, SettingTheSortAndTheFilter) {
    store_tree::Tree tree;
    project(tree);
    varnel::App_State app;
    store_app::load(app, tree.root());
    app.views.view_mode = varnel::View_Mode::List;
    store_app::select(app, "p", 3);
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

TEST(Board, ColumnsAndReadiness) {
    store_tree::Tree tree;
    project(tree);
    varnel::App_State app;
    store_app::load(app, tree.root());
    app.views.view_mode = varnel::View_Mode::Board;
    const int64_t p = store_app::project_index(app, "p");
    const auto keys = [](const std::vector<varnel::Board_Column>& columns) {
        std::vector<std::string> out;
        for (const auto& c : columns) out.emplace_back(c.key);
        return out;
    };
    using Keys = std::vector<std::string>;
    auto columns = varnel::board_readiness_columns(app, p);
    EXPECT_EQ(keys(columns), (Keys{"proposed", "ready", "in-progress", "done", "canceled", "review"}));
    EXPECT_EQ(store_app::ids(app, p, columns[3].tasks), (Ids{7, 6}));  // newest first

    varnel::project_selection(app, "p")->collapsed = {"readiness-blocked", "ready"};
    app.views.board.group = varnel::Board_Group::Readiness;
    columns = varnel::board_readiness_columns(app, p);
    EXPECT_EQ(keys(columns), (Keys{"readiness-running", "readiness-can-start", "readiness-decide", "readiness-blocked",
                                   "done", "canceled"}));
    EXPECT_EQ(store_app::ids(app, p, columns[0].tasks), (Ids{4, 3}));  // the running mark first
    EXPECT_EQ(store_app::ids(app, p, columns[1].tasks), (Ids{1, 9}));
    EXPECT_EQ(store_app::ids(app, p, columns[2].tasks), (Ids{5, 10}));
    EXPECT_EQ(store_app::ids(app, p, columns[3].tasks), Ids{2});  // its blocker is in progress
    EXPECT_TRUE(columns[3].collapsed);
    EXPECT_FALSE(columns[1].collapsed);
}

TEST(Goals, ShowAndNarrow) {
    store_tree::Tree tree;
    goals(tree);
    varnel::App_State app;
    store_app::load(app, tree.root());
    EXPECT_FALSE(varnel::goal_show(app));  // nothing narrowed

    // Selecting a task inside a goal narrows the list to it; outside, widens it again.
    store_app::select(app, "g", 21);
    EXPECT_EQ(varnel::project_goal(app, app.store.selected_project), 20);
    store_app::select(app, "g", 1);
    EXPECT_EQ(varnel::project_goal(app, app.store.selected_project), 0);

    store_app::select(app, "g", 22);
    app.store.selection = {1, 2};
    EXPECT_TRUE(varnel::goal_show(app));
    EXPECT_EQ(varnel::project_goal(app, app.store.selected_project), 0);
    EXPECT_EQ(app.store.snapshot.projects[size_t(app.store.selected_project)].tasks[size_t(app.store.selected_task)].fields.id, 20);
    EXPECT_TRUE(app.store.selection.empty());
    EXPECT_TRUE(app.views.scene_pending);
}

}  // namespace
