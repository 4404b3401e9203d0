// tests/varnel/views/archive_line_test.cpp: the archive prompt's opening (its rivals closed, the
// refusal without a project) and closing, and the archive request from a menu as the views
// make it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/archive_tree.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/store_requests.h"

namespace {

using archive_tree::project;
using archive_tree::t;

TEST(Archive, PromptOpensAndCloses) {
    varnel::App_State app;
    varnel::archive_prompt_open(app);
    EXPECT_EQ(app.shell.status_message, "No project selected");
    EXPECT_FALSE(app.views.archive_prompt.open);

    store_tree::Tree tree;
    project(tree);
    app_load::load(app, tree.root());
    app.views.cancel_prompt = {.open = true, .path = "x", .label = "y", .reason = ""};
    app.views.board.open_path = "z";
    app.shell.settings_open = true;
    varnel::archive_prompt_open(app);
    EXPECT_TRUE(app.views.archive_prompt.open);
    EXPECT_EQ(app.views.archive_prompt.project, "p");
    EXPECT_FALSE(app.views.cancel_prompt.open);
    EXPECT_TRUE(app.views.board.open_path.empty());
    EXPECT_FALSE(app.shell.settings_open);
    varnel::archive_prompt_close(app);
    EXPECT_FALSE(app.views.archive_prompt.open);
    EXPECT_TRUE(app.views.archive_prompt.project.empty());
}

// A refusal goes to the status line; a queued path asks for another build.
TEST(Archive, RequestFromAMenu) {
    store_tree::Tree tree;
    project(tree);
    varnel::App_State app;
    app_load::load(app, tree.root());
    const int64_t p = app_load::project_index(app, "p");
    varnel::task_archive_request(app, p, app_load::task_index(app, p, 5));
    EXPECT_EQ(app.shell.status_message, "Can't archive 5: it is still open");
    EXPECT_TRUE(app.queued.archives.empty());
    varnel::task_archive_request(app, p, app_load::task_index(app, p, 4));
    EXPECT_EQ(app.queued.archives, std::vector<std::string>{tree.path(t + "0004-recent.md")});
    EXPECT_TRUE(app.shell.rebuild);
}

}  // namespace
