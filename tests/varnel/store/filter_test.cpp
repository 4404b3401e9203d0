// tests/varnel/store/filter_test.cpp: what a project's views show and in which order: the goal in
// view, the filter, the sort keys and directions, the list's rows and the board's columns. The
// operations that change the filter, the sort and the goal are the views'
// (tests/varnel/views/filter_row_test.cpp).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/varnel/store/filter_tree.h"
#include "tests/varnel/store/store_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/board_columns.h"
#include "varnel/store/filter.h"

namespace {

using filter_tree::goals;
using filter_tree::project;
using store_tree::task;
using Ids = std::vector<int64_t>;

// The ids of the project's tasks in view, in task order.
Ids in_view(const varnel::Store_State& store, int64_t p, const varnel::Task_Filter& filter, int64_t goal = 0) {
    // The default-built fourth argument leaves the sort at its default, and goal 0 stands for no
    // goal opened.
    const varnel::Task_View view = varnel::task_view(store, p, filter, {}, goal);
    Ids out;
    const auto& tasks = store.snapshot.projects[size_t(p)].tasks;
    // Each position goes through task_in_view, because the view's own visible list can't be read
    // alone: with no goals and no filter it is empty, while every task is still in view.
    for (size_t t = 0; t < tasks.size(); t++)
        if (varnel::task_in_view(view, int64_t(t))) out.push_back(tasks[t].fields.id);
    // Sorting by id lets the expected lists be written without knowing the snapshot's task order,
    // so these checks say which tasks are in view and nothing about their order.
    std::sort(out.begin(), out.end());
    return out;
}

// Two projects from one tree: p has no goals and serves the filter cases, g has goal 20 with two
// tasks inside it and one outside.
TEST(Filter, InView) {
    store_tree::Tree tree;
    project(tree);
    goals(tree);
    store_load::Store s;
    store_load::load(s, tree.root());
    // in_view subscripts the snapshot with these indices unchecked, so both folders have to be
    // found by the load.
    const int64_t p = store_load::project_index(s.store, "p"), g = store_load::project_index(s.store, "g");

    EXPECT_TRUE(varnel::task_view(s.store, p, {}, {}, 0).visible.empty());  // no goals, no filter
    // An index past the last project must give an empty view and not a read beyond the snapshot's
    // projects.
    EXPECT_TRUE(varnel::task_view(s.store, 99, {}, {}, 0).visible.empty());
    EXPECT_EQ(in_view(s.store, g, {}), (Ids{1, 20}));  // the goal itself and what lies outside goals
    // With goal 20 open only the tasks in its folder remain; the goal's own task is not among
    // them.
    EXPECT_EQ(in_view(s.store, g, {}, 20), (Ids{21, 22}));
    EXPECT_EQ(in_view(s.store, g, {}, 99), (Ids{1, 20}));  // a goal that is gone reads as none

    // Fields a case leaves out put no limit on the tasks. In ui the tasks are 1, 2, 4 and 9, but 2
    // waits for task 3 and 4 carries the running mark, so only 1 and 9 can start. Task 3 is in
    // progress without that mark and so is not running. A state the row does not offer filters
    // nothing, while an area that no task has leaves nothing in view.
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
        // All cases share one check, so the name is what tells a failing one apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(in_view(s.store, p, c.filter), c.ids);
    }
}

// The tasks are filled in by hand, without a tree or a store, since task_sort_less looks at
// nothing but the two tasks and the chosen sort. The values hold ties on purpose: 4 and 5 are both
// medium, 1 and 5 share a date, and 2 and 4 have no date.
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
    // Each call sorts a fresh copy, so no result depends on the sort before it.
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
    // Only the known values turn round: hard 1, medium 5 and 4, easy 3. The medium pair still goes
    // by order, 1 before 5, and xl counts as unknown here, so task 2 stays at the end with task 6.
    EXPECT_EQ(sorted(Task_Sort::Hardness, true), (Ids{1, 5, 4, 3, 2, 6}));
    // Tasks 1 and 5 share a date and keep order 0 before 1 although the dates run downwards; the
    // undated 2 and 4 follow by order too, 0 before 5.
    EXPECT_EQ(sorted(Task_Sort::Created, true), (Ids{6, 1, 5, 3, 2, 4}));  // undated last
    EXPECT_EQ(sorted(Task_Sort::ID, true), (Ids{6, 5, 4, 3, 2, 1}));

    EXPECT_TRUE(varnel::hardness_less("hard", "xl"));
    EXPECT_TRUE(varnel::hardness_less("medium", "hard"));
    // Two values outside easy, medium and hard still need a fixed order between them; here the
    // shorter x comes before xl.
    EXPECT_TRUE(varnel::hardness_less("x", "xl"));
    EXPECT_FALSE(varnel::hardness_less("xl", "hard"));
    EXPECT_EQ(varnel::sort_refusal_text(Task_Sort::Hardness), "Sorted by hardness: choose Board order to reorder");
    EXPECT_EQ(varnel::sort_refusal_text(Task_Sort::ID), "Sorted by id: choose Board order to reorder");
    // An empty text means reordering is not refused, which holds for the board order alone among
    // the sorts checked here.
    EXPECT_EQ(varnel::sort_refusal_text(Task_Sort::Board_Order), "");
    // Each stored name has to parse back to its own sort, so a name added to the table is covered
    // without a new line here. An unknown name falls back to the board order.
    for (const auto& n : varnel::task_sort_names) EXPECT_EQ(varnel::task_sort_parse(n.stored), n.sort);
    EXPECT_EQ(varnel::task_sort_parse("banana"), Task_Sort::Board_Order);
}

TEST(Filter, ListRowsAndFilterChoices) {
    store_tree::Tree tree;
    project(tree);
    // Twelve old closed tasks join the three of the project. All finished on one day, so only the
    // id can order them, and fifteen are enough to reach the limit of ten.
    for (int i = 11; i <= 22; i++)
        tree.file("p/docs/tasks/00" + std::to_string(i) + "-old.md",
                  task("\"id\": " + std::to_string(i) + R"(, "status": "done", "finished": "2024-01-01")"));
    store_load::Store s;
    store_load::load(s, tree.root());
    const int64_t p = store_load::project_index(s.store, "p");
    const varnel::Project& project = s.store.snapshot.projects[size_t(p)];
    // The sort by hardness is part of the view. It orders the open tasks: proposed 5, then ready
    // 1, 9, 2 and 4 from easy to xl, then 3 in progress and 10 in review.
    const varnel::Task_View view = varnel::task_view(s.store, p, {}, varnel::project_sort_parse("hardness", false), 0);
    // Open tasks keep their status groups; inside each the sort; then the ten newest closed.
    EXPECT_EQ(store_load::ids(s.store, p, varnel::list_open(project, view)), (Ids{5, 1, 9, 2, 4, 3, 10}));
    // The closed tasks ignore the hardness sort and go by finish date, the higher id first on the
    // same day: 8 before 7, then 6, then 22 down to 16. Tasks 15 to 11 fall past the limit.
    EXPECT_EQ(store_load::ids(s.store, p, varnel::recent_closed(project, view)), (Ids{8, 7, 6, 22, 21, 20, 19, 18, 17, 16}));
    EXPECT_EQ(varnel::list_order(project, true, view).size(), 7u);
    // Seven open rows and ten closed ones; with true, as above, the closed rows are left out.
    EXPECT_EQ(varnel::list_order(project, false, view).size(), 17u);

    const auto values = varnel::filter_values(project, varnel::Filter_Field::Hardness, "");
    // The choices run from easy to hard and not by letter, and the unknown xl comes after them.
    EXPECT_EQ(values, (std::vector<std::string>{"easy", "medium", "hard", "xl"}));
    // The value now filtered by is kept as a choice even when no task has it, and sorted in among
    // the others.
    EXPECT_EQ(varnel::filter_values(project, varnel::Filter_Field::Area, "gone"),
              (std::vector<std::string>{"core", "gone", "ui"}));
    EXPECT_EQ(varnel::filter_values(project, varnel::Filter_Field::Tag, ""), (std::vector<std::string>{"x", "y"}));
}

TEST(Board, ColumnsAndReadiness) {
    store_tree::Tree tree;
    project(tree);
    store_load::Store s;
    store_load::load(s, tree.root());
    const int64_t p = store_load::project_index(s.store, "p");
    const auto keys = [](const std::vector<varnel::Board_Column>& columns) {
        std::vector<std::string> out;
        for (const auto& c : columns) out.emplace_back(c.key);
        return out;
    };
    using Keys = std::vector<std::string>;
    // The last argument picks the grouping: false gives a column for each status, true groups the
    // open tasks by readiness.
    auto columns = varnel::board_readiness_columns(s.store, p, {}, varnel::task_view(s.store, p, {}, {}, 0), false);
    EXPECT_EQ(keys(columns), (Keys{"proposed", "ready", "in-progress", "done", "canceled", "review"}));
    EXPECT_EQ(store_load::ids(s.store, p, columns[3].tasks), (Ids{7, 6}));  // newest first

    // The second key names a status column, which the readiness board does not have; it must not
    // collapse readiness-can-start, where the ready tasks go.
    const std::vector<std::string> collapsed = {"readiness-blocked", "ready"};
    columns = varnel::board_readiness_columns(s.store, p, collapsed, varnel::task_view(s.store, p, {}, {}, 0), true);
    EXPECT_EQ(keys(columns), (Keys{"readiness-running", "readiness-can-start", "readiness-decide", "readiness-blocked",
                                   "done", "canceled"}));
    // Task 4 is ready by its status, but its running mark puts it in this column, ahead of task 3,
    // which is only in progress.
    EXPECT_EQ(store_load::ids(s.store, p, columns[0].tasks), (Ids{4, 3}));  // the running mark first
    EXPECT_EQ(store_load::ids(s.store, p, columns[1].tasks), (Ids{1, 9}));
    // Proposed task 5 and task 10 in review share the column of those that wait for a decision.
    EXPECT_EQ(store_load::ids(s.store, p, columns[2].tasks), (Ids{5, 10}));
    EXPECT_EQ(store_load::ids(s.store, p, columns[3].tasks), Ids{2});  // its blocker is in progress
    EXPECT_TRUE(columns[3].collapsed);
    EXPECT_FALSE(columns[1].collapsed);
}

}  // namespace
