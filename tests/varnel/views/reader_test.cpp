// tests/varnel/views/reader_test.cpp: the reader over a small project on disk - parsing only on a
// change, the document owning its text, the property rows and what a body link does.
#include <gtest/gtest.h>

#include <string>

#include "tests/varnel/store/store_app.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/views/reader.h"
#include "varnel/views/reader_pane.h"

namespace {

using namespace varnel;

TEST(Reader, ParsesOnlyOnAChange) {
    Reader reader;
    std::string body = "# Title\n\nSome [link](a.md) text.\n";
    EXPECT_TRUE(markdown_document(&reader, "a/0001-x.md", body));
    EXPECT_FALSE(markdown_document(&reader, "a/0001-x.md", body)) << "same path and body";
    EXPECT_EQ(reader.parses, 1);
    body[body.size() - 2] = '!';
    EXPECT_TRUE(markdown_document(&reader, "a/0001-x.md", body)) << "a one-byte change parses again";
    EXPECT_TRUE(markdown_document(&reader, "a/0002-y.md", body)) << "another path parses again";
    EXPECT_EQ(reader.parses, 3);
    // The caller's text goes away: the document still reads its own copy.
    body.assign(body.size(), 'z');
    body.clear();
    body.shrink_to_fit();
    ASSERT_FALSE(reader.document.blocks.empty());
    EXPECT_EQ(reader.document.source, reader.text);
    EXPECT_NE(reader.document.text.find("Title"), std::string::npos);
    markdown_reset(&reader);
    EXPECT_TRUE(markdown_document(&reader, "a/0002-y.md", "x")) << "a reset reader parses again";
    reader_destroy(&reader);
}

struct Reader_Project : ::testing::Test {
    store_tree::Tree tree;
    App_State app;
    int64_t project = -1;
    void SetUp() override {
        tree.file("shop/docs/tasks/0001-login.md",
                  store_tree::task(R"("id": 1, "title": "Login", "status": "in-progress", "running": "agent",)"
                                   R"( "branch": "login", "tags": ["auth", "ui"], "blocked_by": [2, 2, 9],)"
                                   R"( "created": "2026-01-02", "started": "2026-01-05")",
                                   "# Login\n\nSee [the form](0003-form.md).\n"));
        tree.file("shop/docs/tasks/0002-db.md", store_tree::task(R"("id": 2, "title": "Database", "status": "done")"));
        tree.file("shop/docs/tasks/0003-form.md", store_tree::task(R"("id": 3, "title": "Form", "status": "ready")"));
        tree.file("shop/docs/design.md", "# Design\n");
        tree.file("elsewhere.md", "# Outside\n");
        store_app::load(app, tree.root());
        project = store_app::project_index(app, "shop");
    }
    void TearDown() override { app_state_destroy(app); }
    const Task& task(int64_t id) {
        return app.store.snapshot.projects[size_t(project)].tasks[size_t(store_app::task_index(app, project, id))];
    }
};

TEST_F(Reader_Project, PropertyRows) {
    const std::vector<Property_Row> rows = task_properties(app, project, task(1));
    std::string text;
    for (const Property_Row& row : rows) text += row.name + ": " + row.value + "\n";
    EXPECT_EQ(text,
              "Status: in-progress\n"
              "Running: agent on login\n"
              "Tags: auth, ui\n"
              "Blocked by: #2, #9 (missing)\n"
              "Created: 2026-01-02\n"
              "Started: 2026-01-05\n");
}

TEST_F(Reader_Project, Links) {
    const std::string root = tree.path("shop");
    const std::string document = task(1).path;
    struct Case {
        const char* destination;
        Link_Action action;
        const char* target;  // Copy: the text; Open_Reference: relative to the tree
        int64_t task_id = 0;  // Select_Task
    };
    const Case cases[] = {
        {"https://example.com/a", Link_Action::Copy, "https://example.com/a"},
        {"mailto:someone@example.com", Link_Action::Copy, "mailto:someone@example.com"},
        {"#notes", Link_Action::Copy, "#notes"},
        {"0003-form.md", Link_Action::Select_Task, nullptr, 3},       // an open task
        {"0003-form.md#steps", Link_Action::Select_Task, nullptr, 3},
        {"0002-db.md", Link_Action::Open_Reference, "shop/docs/tasks/0002-db.md"},  // a done task
        {"../design.md", Link_Action::Open_Reference, "shop/docs/design.md"},
        {"../../../elsewhere.md", Link_Action::None, nullptr},        // outside the project
        {"/etc/passwd", Link_Action::None, nullptr},
        {"missing.md", Link_Action::None, nullptr},
        {"", Link_Action::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const Link_Decision d = link_decide(app, project, root, document, c.destination);
        EXPECT_EQ(int(d.action), int(c.action));
        if (c.action == Link_Action::Copy) {
            EXPECT_EQ(d.target, c.target);
        } else if (c.action == Link_Action::Open_Reference) {
            EXPECT_EQ(d.target, tree.path(c.target));
        } else if (c.action == Link_Action::Select_Task) {
            EXPECT_EQ(d.task, store_app::task_index(app, project, c.task_id));
        }
    }
}

}  // namespace
