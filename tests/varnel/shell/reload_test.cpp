// tests/varnel/shell/reload_test.cpp: the whole reload after changes on disk: it keeps the selected
// task from the project's memory, the multi-selection and the reference, and hands the changes
// to the move animation (or holds a baseline while the window is hidden); and the state's
// tear-down.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"

#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/reload_tree.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/shell/reload.h"
#include "varnel/store/task_changes.h"
#include "varnel/views/moves.h"
#include "varnel/views/reference.h"
#include "varnel/views/task_list_model.h"

namespace {

using reload_tree::ready;
using store_tree::task;
using Ids = std::vector<int64_t>;

struct Fixture {
    store_tree::Tree tree;
    varnel::App_State app;
    Fixture() {
        reload_tree::two_projects(tree);
        app_load::load(app, tree.root());
        app.views.view_mode = varnel::View_Mode::List;
    }
    std::string project() const {
        return app.store.selected_project < 0 ? "" : app.store.snapshot.projects[size_t(app.store.selected_project)].name;
    }
    int64_t current() const {
        return app_load::ids(app, app.store.selected_project, {app.store.selected_task})[0];
    }
};

TEST(Reload, KeepsTheTaskAnAgentMoved) {
    Fixture f;
    app_load::select(f.app, "beta", 3);
    f.app.views.moves.paints = 1;  // the board has painted its cards once
    f.tree.file("beta/docs/tasks/0003-c.md", ready(3, "Three", "in-progress"));
    varnel::reload_projects(f.app);
    EXPECT_EQ(f.project(), "beta");
    EXPECT_EQ(f.current(), 3);
    const uint64_t key = varnel::moves_key(f.tree.path("beta/docs/tasks/0003-c.md"));
    EXPECT_TRUE(f.app.views.moves.armed);
    EXPECT_TRUE(f.app.views.moves.changed.contains(key));
    EXPECT_TRUE(f.app.views.moves.tint_next.contains(key));
    EXPECT_FALSE(f.app.store.search.results_valid);

    // The board painted once more, with one of the moves' flags set, then a task rewritten.
    const auto reload_after = [&](bool varnel::Moves::*flag, const char* file, const std::string& text) {
        f.app.views.moves = {};
        f.app.views.moves.paints = 1;
        f.app.views.moves.*flag = true;
        f.tree.file(file, text);
        varnel::reload_projects(f.app);
    };

    // The application's own edit moves the card but does not tint it.
    reload_after(&varnel::Moves::own_edit, "beta/docs/tasks/0003-c.md", ready(3, "Three", "done"));
    EXPECT_TRUE(f.app.views.moves.changed.contains(key));
    EXPECT_FALSE(f.app.views.moves.tint_next.contains(key));
    EXPECT_FALSE(f.app.views.moves.own_edit);

    // After a new root or tasks folder nothing is compared.
    reload_after(&varnel::Moves::skip_next, "beta/docs/tasks/0002-b.md", ready(2, "Two", "in-progress"));
    EXPECT_FALSE(f.app.views.moves.armed);
    EXPECT_FALSE(f.app.views.moves.skip_next);
}

TEST(Reload, ARetitledTaskIsNotFoundByItsLabel) {
    Fixture f;
    app_load::select(f.app, "beta", 3);
    f.app.views.preview_restore_pending = false;
    f.tree.file("beta/docs/tasks/0003-c.md", ready(3, "Three, renamed"));
    varnel::reload_projects(f.app);
    EXPECT_EQ(f.current(), 1);  // the first row the list shows
    EXPECT_TRUE(f.app.views.preview_restore_pending);
    EXPECT_EQ(f.app.views.preview_restore_y, 0);
    EXPECT_EQ(varnel::project_selection_find(f.app, "beta")->task, "0001 \u2014 One");
}

// In the List the task is restored in the order of the List's model, gathered ahead of the
// build; in Home the order is worked out again. Both restore the same task, for each sort,
// filter and fold of the closed rows, whether the remembered task keeps its label, loses it
// (the first row then) or is a closed one.
TEST(Reload, TheListRestoresTheTaskHomeWould) {
    const auto tree_make = [](store_tree::Tree& tree) {
        const struct {
            int64_t id;
            const char* status;
            const char* area;
            const char* hardness;
        } tasks[] = {{1, "ready", "ui", "hard"},      {2, "proposed", "core", "easy"}, {3, "in-progress", "ui", "easy"},
                     {4, "ready", "core", "medium"}, {5, "done", "ui", "hard"},       {6, "canceled", "core", "easy"},
                     {7, "proposed", "ui", "medium"}, {8, "done", "core", "medium"}};
        for (const auto& t : tasks)
            tree.file(base::format("beta/docs/tasks/%04d-t.md", int(t.id)),
                      store_tree::task(base::format("\"id\": %d, \"status\": \"%s\", \"title\": \"Task %d\", "
                                                    "\"area\": \"%s\", \"hardness\": \"%s\"",
                                                    int(t.id), t.status, int(t.id), t.area, t.hardness)));
    };
    const struct {
        const char* sort;
        bool descending, folded;
        const char* area;
        int64_t selected;  // its title rewritten when `retitled`
        bool retitled;
    } cases[] = {
        {"", false, false, "", 4, false},        {"", false, false, "", 4, true},
        {"hardness", false, false, "", 7, true}, {"hardness", true, false, "", 2, false},
        {"id", true, true, "", 3, true},         {"area", false, false, "ui", 7, true},
        {"", false, false, "", 5, false},        {"", false, true, "", 8, true},
        {"", false, true, "", 5, false},         {"id", false, false, "core", 6, true},
        {"created", false, true, "ui", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(base::format("sort '%s'%s%s, area '%s', task %d%s", c.sort, c.descending ? " descending" : "",
                                  c.folded ? ", closed folded" : "", c.area, int(c.selected),
                                  c.retitled ? " retitled" : ""));
        std::vector<int64_t> restored;
        for (const varnel::View_Mode mode : {varnel::View_Mode::List, varnel::View_Mode::Home}) {
            store_tree::Tree tree;
            tree_make(tree);
            varnel::App_State app;
            app_load::load(app, tree.root());
            app.views.view_mode = mode;
            app_load::select(app, "beta", c.selected);
            varnel::Project_Task_Selection* entry = varnel::project_selection(app, "beta");
            entry->sort = c.sort;
            entry->sort_descending = c.descending;
            entry->closed_folded = c.folded;
            entry->filter.area = c.area;
            // Another task rewritten too, so that the rows move.
            tree.file("beta/docs/tasks/0002-t.md", reload_tree::ready(2, "Task 2", "ready"));
            if (c.retitled)
                tree.file(base::format("beta/docs/tasks/%04d-t.md", int(c.selected)),
                          reload_tree::ready(c.selected, "Retitled", "ready"));
            varnel::reload_projects(app);
            EXPECT_EQ(varnel::list_model_find(app) != nullptr, mode == varnel::View_Mode::List);
            restored.push_back(app_load::ids(app, app.store.selected_project, {app.store.selected_task})[0]);
        }
        EXPECT_EQ(restored[0], restored[1]);
        // A task the list shows comes back under its label; a closed one only while the closed
        // rows are shown.
        const bool shown = !c.retitled && !(c.folded && (c.selected == 5 || c.selected == 6 || c.selected == 8));
        EXPECT_EQ(restored[0] == c.selected, shown);
    }
}

TEST(Reload, MultiSelectionByPath) {
    Fixture f;
    app_load::select(f.app, "beta", 2);
    const int64_t p = f.app.store.selected_project;
    const auto at = [&](int64_t id) { return app_load::task_index(f.app, p, id); };
    f.app.store.selection = {at(1), at(2), at(3)};
    f.tree.remove("beta/docs/tasks/0001-a.md");
    varnel::reload_projects(f.app);
    EXPECT_EQ(app_load::ids(f.app, f.app.store.selected_project, f.app.store.selection), (Ids{2, 3}));
    EXPECT_EQ(f.current(), 2);

    // An agent renames a selected file: fewer than two remain, so the selection empties.
    f.tree.remove("beta/docs/tasks/0003-c.md");
    f.tree.file("beta/docs/tasks/0003-renamed.md", ready(3, "Three"));
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.store.selection.empty());

    // The selected task itself deleted: the multi-selection is emptied, even though two of
    // its tasks remain.
    f.tree.file("beta/docs/tasks/0005-e.md", ready(5, "Five"));
    varnel::reload_projects(f.app);
    app_load::select(f.app, "beta", 3);
    f.app.store.selection = {at(3), at(4), at(5)};
    f.tree.remove("beta/docs/tasks/0003-renamed.md");
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.store.selection.empty());
}

TEST(Reload, BaselineHeldWhileHidden) {
    Fixture f;
    app_load::select(f.app, "beta", 1);
    f.app.views.moves.paints = 1;
    f.app.views.moves.hidden = true;
    for (const char* status : {"in-progress", "done", "in-progress"}) {
        f.tree.file("beta/docs/tasks/0002-b.md", ready(2, "Two", status));
        varnel::reload_projects(f.app);
    }
    EXPECT_TRUE(f.app.views.moves.held);
    EXPECT_FALSE(f.app.views.moves.armed);
    size_t traced = 0;
    for (const auto& trace : f.app.views.moves.baseline)
        if (trace.path == f.tree.path("beta/docs/tasks/0002-b.md")) {
            EXPECT_EQ(trace.status, "ready");  // from before the first reload
            traced++;
        }
    EXPECT_EQ(traced, 1u);
    const auto changes = varnel::task_changes_compare(f.app.views.moves.baseline, f.app.store.snapshot);
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0], f.tree.path("beta/docs/tasks/0002-b.md"));
}

// More than twelve changes slide the whole view instead of moving cards.
TEST(Reload, ManyChangesSlideTheView) {
    Fixture f;
    const std::vector<varnel::Task_Trace> before = varnel::task_traces(f.app.store.snapshot);
    varnel::Task_Changes many;
    for (int i = 0; i < 13; i++) many.added.push_back(before[0].path);
    f.app.views.moves.paints = 1;
    varnel::moves_apply_changes(f.app, many, false);
    EXPECT_TRUE(f.app.views.scene_pending);
    EXPECT_FALSE(f.app.views.moves.armed);
}

TEST(Reload, TheReferenceFollowsItsFile) {
    Fixture f;
    f.tree.file("beta/docs/guide.md", "# Guide\n");
    varnel::reference_open(f.app, f.tree.path("beta/docs/guide.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.views.reference.name, "docs/guide.md");
    EXPECT_FALSE(f.app.views.reference.is_task);
    f.tree.file("beta/docs/guide.md", task(R"("id": 9, "title": "Now a task")"));
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.views.reference.is_task);
    f.tree.file("beta/docs/guide.md", std::string((1 << 20) + 1, 'x'));
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.views.reference.path.empty());
    EXPECT_EQ(f.app.views.preview_tab, varnel::Preview_Tab::Task);

    // Opening: exactly 1 MiB opens; one byte more keeps the open reference.
    f.tree.file("beta/exact.md", std::string(1 << 20, 'x'));
    varnel::reference_open(f.app, f.tree.path("beta/exact.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.views.reference.name, "exact.md");
    f.tree.file("beta/big.md", std::string((1 << 20) + 1, 'x'));
    varnel::reference_open(f.app, f.tree.path("beta/big.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.shell.status_message, "Could not open big.md");
    EXPECT_EQ(f.app.views.reference.path, f.tree.path("beta/exact.md"));
    varnel::reference_open(f.app, f.tree.path("alpha/docs/tasks/0001-a.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.views.reference.name, "../alpha/docs/tasks/0001-a.md");
    EXPECT_TRUE(f.app.views.reference.is_task);
    f.tree.fifo("beta/pipe.md");
    varnel::reference_open(f.app, f.tree.path("beta/pipe.md"), f.tree.path("beta"));  // never blocks
    EXPECT_EQ(f.app.shell.status_message, "Could not open pipe.md");
}

TEST(Reload, TearDownTwice) {
    Fixture f;
    app_load::select(f.app, "beta", 2);
    f.app.store.selection = {0, 1};
    varnel::app_state_destroy(f.app);
    EXPECT_TRUE(f.app.store.snapshot.projects.empty());
    EXPECT_FALSE(f.app.store.connections.built);
    EXPECT_TRUE(f.app.store.selection.empty());
    varnel::app_state_destroy(f.app);
}

}  // namespace
