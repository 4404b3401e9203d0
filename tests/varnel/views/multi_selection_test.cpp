// tests/varnel/views/multi_selection_test.cpp: the multi-selection's clicks, ranges and select
// all, what an action covers, and pick for me with a fixed random source as the views run it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/store_load.h"
#include "tests/varnel/store/store_tree.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/views/multi_selection.h"
#include "varnel/views/pick_view.h"

namespace {

using store_load::Clipboard;
using store_load::fixed;
using store_tree::task;
using Ids = std::vector<int64_t>;

const ui::Modifiers shift{ui::Modifier::Shift};
const ui::Modifiers control{ui::Modifier::Control};

// Six ready tasks listed in id order, and a done one.
void six(store_tree::Tree& tree) {
    for (int i = 1; i <= 6; i++)
        tree.file("p/docs/tasks/000" + std::to_string(i) + "-t.md",
                  task("\"id\": " + std::to_string(i) + R"(, "status": "ready", "area": ")" + (i == 5 ? "x" : "y") + "\""));
    tree.file("p/docs/tasks/0007-done.md", task(R"("id": 7, "status": "done", "finished": "2025-01-01")"));
}

struct Fixture {
    store_tree::Tree tree;
    varnel::App_State app;
    int64_t p = -1;
    Fixture() {
        six(tree);
        app_load::load(app, tree.root());
        app.views.view_mode = varnel::View_Mode::List;
        p = app_load::project_index(app, "p");
    }
    int64_t at(int64_t id) const { return app_load::task_index(app, p, id); }
    void click(int64_t id, ui::Modifiers modifiers) { varnel::selection_click(app, at(id), modifiers); }
    Ids selected() const { return app_load::ids(app, p, app.store.selection); }
    int64_t current() const { return app_load::ids(app, p, {app.store.selected_task})[0]; }
};

TEST(Selection, ControlClicks) {
    Fixture f;
    app_load::select(f.app, "p", 1);
    EXPECT_TRUE(varnel::selection_click(f.app, f.at(2), {}));  // a plain click is the caller's
    f.click(3, control);
    EXPECT_EQ(f.selected(), (Ids{1, 3}));
    EXPECT_EQ(f.current(), 3);
    f.click(3, control);  // leaves it, which leaves one: no multi-selection
    EXPECT_TRUE(f.app.store.selection.empty());
    EXPECT_EQ(f.current(), 1);
    f.click(1, control);  // the only task, selected: stays selected
    EXPECT_TRUE(f.app.store.selection.empty());
    EXPECT_EQ(f.current(), 1);
    f.click(4, control);
    f.click(6, control);
    f.click(6, control);  // the selected one leaves; the last remaining becomes selected
    EXPECT_EQ(f.selected(), (Ids{1, 4}));
    EXPECT_EQ(f.current(), 4);
}

TEST(Selection, ShiftRanges) {
    Fixture f;
    app_load::select(f.app, "p", 3);
    f.click(6, shift);
    EXPECT_EQ(f.selected(), (Ids{3, 4, 5, 6}));
    EXPECT_EQ(f.current(), 6);
    EXPECT_EQ(f.app.store.selection_anchor, f.at(3));
    f.click(2, shift);  // one row above the anchor replaces the range
    EXPECT_EQ(f.selected(), (Ids{3, 2}));
    EXPECT_EQ(f.current(), 2);
    f.click(5, ui::Modifiers{ui::Modifier::Shift, ui::Modifier::Control});  // adds to it
    EXPECT_EQ(f.selected(), (Ids{3, 2, 4, 5}));

    // A card of a collapsed board column is not in the view order: nothing happens.
    f.app.views.view_mode = varnel::View_Mode::Board;
    varnel::project_selection(f.app, "p")->collapsed = {"ready"};
    const Ids before = f.selected();
    varnel::selection_click(f.app, f.at(1), shift);
    EXPECT_EQ(f.selected(), before);
}

TEST(Selection, SelectAllAndWhatAnActionCovers) {
    Fixture f;
    app_load::select(f.app, "p", 2);
    varnel::selection_select_all(f.app);
    EXPECT_EQ(f.selected(), (Ids{1, 2, 3, 4, 5, 6}));  // open tasks only
    EXPECT_EQ(f.current(), 2);

    // Selected tasks the view hides come after the shown ones, in selection order.
    f.app.store.selection = {f.at(5), f.at(2), f.at(4), f.at(1)};
    varnel::project_selection(f.app, "p")->filter.area = "y";  // hides 5
    EXPECT_EQ(app_load::ids(f.app, f.p, varnel::selection_tasks(f.app)), (Ids{1, 2, 4, 5}));
    f.app.store.selection.clear();
    EXPECT_EQ(app_load::ids(f.app, f.p, varnel::selection_tasks(f.app)), Ids{2});

    // A list whose only open task is the selected one: no multi-selection.
    varnel::project_selection(f.app, "p")->filter.area = "x";
    app_load::select(f.app, "p", 5);
    varnel::selection_select_all(f.app);
    EXPECT_TRUE(f.app.store.selection.empty());
    EXPECT_EQ(f.current(), 5);
}

TEST(Pick, ForMe) {
    store_tree::Tree tree;
    const std::string t = "p/docs/tasks/";
    tree.file(t + "0001-a.md", task(R"("id": 1, "status": "ready", "title": "Add a dark theme", "area": "a")"));
    tree.file(t + "0002-b.md", task(R"("id": 2, "status": "ready", "blocked_by": [1])"));
    tree.file(t + "0003-c.md", task(R"("id": 3, "status": "ready", "area": "b")"));
    tree.file(t + "20-goal.md", task(R"("id": 20, "status": "ready")"));
    tree.file(t + "20-goal/0021-g.md", task(R"("id": 21, "status": "ready")"));
    tree.file(t + "0004-broken.md", "---\nnot json\n---\n");
    varnel::App_State app;
    app_load::load(app, tree.root());
    const int64_t p = app_load::project_index(app, "p");
    ui::Context ctx;
    Clipboard clipboard;
    ctx.clipboard_set = Clipboard::set;
    ctx.clipboard_user_data = &clipboard;
    ctx.viewport = {0, 1280, 0, 760};

    // With no goal in view the goal's tasks count too, never the goal itself.
    EXPECT_EQ(app_load::ids(app, p, varnel::pick_startable(app)), (Ids{1, 3, 21}));
    // Narrowed to the goal: only its tasks; the one startable task is the selected one.
    app_load::select(app, "p", 21);
    EXPECT_EQ(app_load::ids(app, p, varnel::pick_startable(app)), Ids{21});
    EXPECT_FALSE(varnel::pick_available(app));
    EXPECT_FALSE(varnel::pick_for_me(ctx, app, fixed({0})));

    // A filter that hides every startable task does not stop the pick; the selected task is skipped.
    app_load::select(app, "p", 3);
    varnel::project_selection(app, "p")->filter.area = "none";
    app.views.view_mode = varnel::View_Mode::Home;
    app.store.selection = {0, 1};
    app.shell.status_message = "old";
    ASSERT_TRUE(varnel::pick_for_me(ctx, app, fixed({0})));
    EXPECT_EQ(app_load::ids(app, p, {app.store.selected_task}), Ids{1});
    EXPECT_EQ(clipboard.text, "0001 \u2014 Add a dark theme");
    EXPECT_EQ(app.shell.status_message, "");
    EXPECT_TRUE(app.store.selection.empty());
    EXPECT_TRUE(app.views.pick_rolled);
    EXPECT_EQ(app.views.view_mode, varnel::View_Mode::List);
    EXPECT_EQ(app.views.focus_pane, varnel::Focus_Pane::Tasks);
    ASSERT_TRUE(varnel::pick_for_me(ctx, app, fixed({1})));  // the second other candidate
    EXPECT_EQ(app_load::ids(app, p, {app.store.selected_task}), Ids{21});

    // In a narrow window the picked task opens in the board's task dialog.
    ctx.viewport = {0, 600, 0, 760};
    app_load::select(app, "p", 1);
    ASSERT_TRUE(varnel::pick_for_me(ctx, app, fixed({0})));
    EXPECT_FALSE(app.views.board.open_path.empty());

    varnel::App_State empty;
    EXPECT_FALSE(varnel::pick_for_me(ctx, empty, fixed({0})));
}

}  // namespace
