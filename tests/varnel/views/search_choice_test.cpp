// tests/varnel/views/search_choice_test.cpp: what choosing a task search's result does in each
// view and width: the reference pane, the selection, the board's task dialog, the highlight and
// the focus once the palette closes.
#include <string>

#include <gtest/gtest.h>

#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/views/search_choice.h"

namespace {

using store_tree::task;

TEST(Search, ChoosingAResult) {
    store_tree::Tree tree;
    tree.file("p/docs/tasks/0001-open.md", task(R"("id": 1, "status": "ready", "title": "Open one")"));
    tree.file("p/docs/tasks/0002-other.md", task(R"("id": 2, "status": "ready", "title": "Other one")"));
    tree.file("p/docs/tasks/0003-done.md", task(R"("id": 3, "status": "done", "title": "Done one")"));
    varnel::App_State app;
    app_load::load(app, tree.root());
    app.views.view_mode = varnel::View_Mode::List;
    app_load::select(app, "p", 2);
    const int64_t p = app.store.selected_project;

    // A done task in a wide List opens in the reference pane; the selection stays.
    varnel::search_choose(app, {p, app_load::task_index(app, p, 3), true, -1}, "done", 1280);
    EXPECT_EQ(app.views.reference.path, tree.path("p/docs/tasks/0003-done.md"));
    EXPECT_EQ(app.views.preview_tab, varnel::Preview_Tab::Reference);
    EXPECT_EQ(app.store.selected_task, app_load::task_index(app, p, 2));
    EXPECT_EQ(app.store.search.highlight_query, "done");
    EXPECT_EQ(app.store.search.reveal_frames, 6);
    varnel::search_highlight_clear(app);  // its task is on screen in the reference pane
    EXPECT_FALSE(app.store.search.highlight_path.empty());

    // An open task is selected, the reference closes and the focus follows when the palette closes.
    app.store.selection = {0, 1};
    varnel::search_choose(app, {p, app_load::task_index(app, p, 1), true, -1}, "open", 1280);
    EXPECT_EQ(app.store.selected_task, app_load::task_index(app, p, 1));
    EXPECT_TRUE(app.views.reference.path.empty());
    EXPECT_TRUE(app.store.selection.empty());
    EXPECT_TRUE(app.store.search.refocus);
    varnel::search_closed(app, "open");
    EXPECT_EQ(app.store.search.last_query, "open");
    EXPECT_FALSE(app.store.search.refocus);
    EXPECT_EQ(app.views.focus_pane, varnel::Focus_Pane::Tasks);

    // Another task selected: the highlight ends.
    app_load::select(app, "p", 2);
    varnel::search_highlight_clear(app);
    EXPECT_TRUE(app.store.search.highlight_path.empty());
    EXPECT_EQ(app.store.search.reveal_frames, 0);

    // A narrow window opens the board's task dialog; Home switches to the List.
    app.views.view_mode = varnel::View_Mode::Home;
    varnel::search_choose(app, {p, app_load::task_index(app, p, 3), true, -1}, "done", 600);
    EXPECT_EQ(app.views.view_mode, varnel::View_Mode::List);
    EXPECT_EQ(app.views.board.open_path, tree.path("p/docs/tasks/0003-done.md"));
}

}  // namespace
