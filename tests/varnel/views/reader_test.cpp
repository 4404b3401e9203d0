// tests/varnel/views/reader_test.cpp: the reader over a small project on disk - parsing only on a
// change, the document owning its text or reading a lent one, the property rows and what a
// body link does.
#include <gtest/gtest.h>

#include <string>

#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/store_steps.h"
#include "varnel/views/store_requests.h"
#include "varnel/views/reader.h"
#include "varnel/views/connection_list.h"
#include "varnel/views/reader_pane.h"

namespace {

using namespace varnel;

// The reader's parses count rises on the calls that return true. Four calls are made before it
// reaches 3, because the second one, with the same path and bytes, is answered from the kept
// document.
TEST(Reader, ParsesOnlyOnAChange) {
    Reader reader;
    std::string body = "# Title\n\nSome [link](a.md) text.\n";
    EXPECT_TRUE(markdown_document(&reader, "a/0001-x.md", body));
    EXPECT_FALSE(markdown_document(&reader, "a/0001-x.md", body)) << "same path and body";
    EXPECT_EQ(reader.parses, 1);
    // The last byte is the newline, so this turns the full stop before it into '!'. The length
    // stays the same, so the change can be found only in the bytes themselves.
    body[body.size() - 2] = '!';
    EXPECT_TRUE(markdown_document(&reader, "a/0001-x.md", body)) << "a one-byte change parses again";
    EXPECT_TRUE(markdown_document(&reader, "a/0002-y.md", body)) << "another path parses again";
    EXPECT_EQ(reader.parses, 3);
    // The caller's text goes away: the document still reads its own copy.
    body.assign(body.size(), 'z');
    // The bytes were overwritten before being released here. A document still pointing into the
    // caller's buffer would then show z's instead of passing by luck on freed memory that had not
    // been reused.
    body.clear();
    body.shrink_to_fit();
    ASSERT_FALSE(reader.document.blocks.empty());
    EXPECT_EQ(reader.document.source, reader.text);
    // The heading that opens the text is expected at index 1 of the blocks, not at index 0. The
    // tests below count the same way.
    EXPECT_EQ(markdown::block_text(reader.document, reader.document.blocks[1]), "Title");
    markdown_reset(&reader);
    EXPECT_TRUE(markdown_document(&reader, "a/0002-y.md", "x")) << "a reset reader parses again";
    reader_destroy(&reader);
}

// The fifth argument is a number standing for the text, and 0 means that no number is given. While
// path, length and number all stay the same, the reader answers without reading the bytes, so a
// caller must give changed text a new number.
TEST(Reader, ANamedTextIsTakenAsUnchangedWhileItsNumberStays) {
    Reader reader;
    std::string body = "# Title\n\nText.\n";
    EXPECT_TRUE(markdown_document(&reader, "a/1.md", body, "", 7));
    // The number names the text: the bytes are not looked at again while it stays.
    body[body.size() - 2] = '!';
    // The body now differs by one byte from what was parsed, yet the answer is false. Path, length
    // and the number 7 are as before, and this shows that the bytes were not read.
    EXPECT_FALSE(markdown_document(&reader, "a/1.md", body, "", 7));
    EXPECT_EQ(reader.parses, 1);
    // The rows run in order on one reader, and each starts from what the row before left, so they
    // cannot be reordered freely. Number 8 parses "Text!" over "Text.", then number 9 finds the
    // same bytes and is merely taken over. "More." then parses under that same 9 because the text
    // grew. "Most." has the length of "More.", so only hashing can tell them apart.
    const struct {
        const char* name;
        std::string body;
        uint64_t number;
        bool parses;
    } cases[] = {
        {"a new number is hashed and parses on changed bytes", body, 8, true},
        {"a new number over the same bytes keeps the parse", body, 9, false},
        {"another length parses whatever the number", body + "More.\n", 9, true},
        {"no number hashes every call", body + "More.\n", 0, false},
        {"no number sees a change", body + "Most.\n", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdown_document(&reader, "a/1.md", c.body, "", c.number), c.parses);
        // This holds for the rows that do not parse as well, since their bytes equal the text the
        // reader already holds.
        EXPECT_EQ(reader.text, c.body);
    }
    // The bytes are those of the last row, so the parse comes from the path. A kept parse belongs
    // to one path, even when another file has the same text.
    EXPECT_TRUE(markdown_document(&reader, "a/2.md", body + "Most.\n", "", 9)) << "another path";
    reader_destroy(&reader);
}

// A long lent body is parsed where it lies, never copied nor hashed; handing its owner over
// keeps the bytes where the document reads them and leaves the owner a copy.
TEST(Reader, ALentBodyIsReadWhereItLiesUntilItsOwnerHandsItOver) {
    // The last argument offers the body for lending. An accepted loan leaves the document pointing
    // into the owner's buffer, so the owner must stay unchanged until markdown_keep_lent moves
    // that buffer into the reader or another text is shown.
    Reader reader;
    std::string owner = "---\nid: 1\n---\n# Title\n\n";
    while (owner.size() < lend_least) owner += "A paragraph of the long body.\n\n";
    // This copy has the same bytes at another address. It serves below as the same text elsewhere,
    // and at the end as the measure of what the owner must still hold.
    const std::string original = owner;
    // The view starts 16 bytes into the owner, not at its first byte. The handover must therefore
    // recognise a body lying inside a string and keep that offset.
    const std::string_view body = std::string_view(owner).substr(16);
    ASSERT_TRUE(markdown_document(&reader, "a/1.md", body, "", 5, true));
    EXPECT_TRUE(reader.lent);
    EXPECT_TRUE(reader.text.empty());
    // The addresses are compared, not the bytes, because a copy would have equal bytes and pass a
    // plain comparison.
    EXPECT_EQ(reader.document.source.data(), body.data());
    EXPECT_FALSE(markdown_document(&reader, "a/1.md", body, "", 5, true)) << "the same place and number";

    // The bytes are the same in every row and still each row parses. A lent body is known by its
    // place and number, so changing either one, or ending or renewing the loan, is enough. The
    // test above shows the opposite for a copied body, where a new number over the same bytes
    // keeps the parse.
    const struct {
        const char* name;
        std::string_view body;
        uint64_t number;
        bool lend;
    } parses_again[] = {
        {"a new number: a lent body is not hashed", body, 6, true},
        {"the same bytes elsewhere", std::string_view(original).substr(16), 6, true},
        {"the same bytes, no longer lent: the reader copies them", std::string_view(original).substr(16), 6, false},
        {"lent again", body, 6, true},
    };
    for (const auto& c : parses_again) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(markdown_document(&reader, "a/1.md", c.body, "", c.number, c.lend));
        EXPECT_EQ(reader.lent, c.lend);
        // For a lent row the document must point at the caller's bytes, and for the copied row at
        // the reader's own text. This catches a document left on the source of the row before.
        EXPECT_EQ(reader.document.source.data(), c.lend ? c.body.data() : reader.text.data());
    }

    // The string is equal to the owner byte for byte but lies elsewhere. The refusal below shows
    // that ownership is decided by address and not by content.
    std::string other = original;
    EXPECT_FALSE(markdown_keep_lent(&reader, &other)) << "another string holds none of it";
    // The address is noted before the handover, so that the checks after it can tell bytes kept in
    // place from bytes copied to a new buffer.
    const char* const where = body.data();
    ASSERT_TRUE(markdown_keep_lent(&reader, &owner));
    EXPECT_FALSE(reader.lent);
    EXPECT_EQ(owner, original) << "the owner keeps a copy";
    // The owner's byte 16 was the start of the body. It now lies elsewhere, which means the old
    // buffer went to the reader and the owner received the new one.
    EXPECT_NE(owner.data() + 16, where);
    owner.assign(owner.size(), 'z');
    owner.clear();
    owner.shrink_to_fit();
    EXPECT_EQ(reader.document.source.data(), where) << "the bytes did not move";
    EXPECT_EQ(markdown::block_text(reader.document, reader.document.blocks[1]), "Title");
    EXPECT_FALSE(markdown_keep_lent(&reader, &other)) << "nothing is lent any more";

    // A short body is copied, whatever the caller offers.
    const std::string short_body = "# Short\n";
    // The call returns true because the text is parsed, not because the loan was accepted. Callers
    // have to look at the reader's lent flag to learn which of the two happened.
    EXPECT_TRUE(markdown_document(&reader, "a/1.md", short_body, "", 7, true));
    EXPECT_FALSE(reader.lent);
    EXPECT_EQ(reader.text, short_body);
    reader_destroy(&reader);
}

// The preview's reader reads the selected task's body in the snapshot; a reload, and a save
// taken in, replace the snapshot's task, and the reader keeps the bytes it read.
TEST(Reader, ALentTaskBodyOutlivesTheSnapshotThatLentIt) {
    store_tree::Tree tree;
    // The size must be large enough for the loan to be accepted, or the assertion on the lent flag
    // in each round would stop the test.
    std::string body = "# Long\n\n";
    while (body.size() < 256 * 1024) body += "Words of a long task body, read where the snapshot holds them.\n\n";
    tree.file("p/docs/tasks/0001-long.md", store_tree::task(R"("id": 1, "title": "Long", "status": "ready")", body));
    App_State app;
    app_load::load(app, tree.path("p"), true);
    // The task is looked up anew on each call, because a reload or a save replaces it in the
    // snapshot. The reference taken at the start of a round must not be used after that
    // replacement.
    const auto shown = [&]() -> const Task& { return app.store.snapshot.projects[0].tasks[0]; };
    // Both ways of replacing the task are tried on one app: round 0 reloads the projects, round 1
    // takes in an edit of the status. The second round lends again from the task that the first
    // one left in the snapshot.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        const Task& task = shown();
        // The task's body field is an offset into its text, not a string. The view therefore lies
        // inside the text's buffer, and that whole buffer has to survive for the reader.
        const std::string_view lent = std::string_view(task.text).substr(size_t(task.body));
        Reader& reader = app.views.reader;
        ASSERT_TRUE(markdown_document(&reader, task.path, lent, "", task.text_number, true));
        ASSERT_TRUE(reader.lent);
        const char* const where = lent.data();
        if (round == 0) {
            reload_projects(app);
        } else {
            // A save taken in: the written task takes the shown one's place before the reload.
            task_edit_queue(app, {.path = task.path, .status = "done"});
            task_edits_apply(app);
            ASSERT_EQ(shown().fields.status, "done");
        }
        // Nothing here calls markdown_keep_lent directly. The reload and the edit must end the
        // loan themselves before the old task goes away.
        EXPECT_FALSE(reader.lent);
        EXPECT_EQ(reader.document.source.data(), where);
        EXPECT_EQ(reader.document.source, body);
        EXPECT_EQ(markdown::block_text(reader.document, reader.document.blocks[1]), "Long");
        // The new task must hold the whole body too, so the reader's keeping of the old bytes
        // takes nothing from the snapshot.
        EXPECT_EQ(std::string_view(shown().text).substr(size_t(shown().body)), body);
    }
    // The reader used here is a part of the app's views, so it goes with the app and has no
    // reader_destroy of its own.
    app_state_destroy(app);
}

// The fourth argument is the project's root. The name `design.md` is found there although the
// document lies in docs/tasks, and `missing.md` gets no entry because no such file exists.
TEST(Reader, CodeLinksComeOnlyFromInlineCodeOutsideLinks) {
    store_tree::Tree tree;
    tree.file("p/design.md", "# Design\n");  // at the root
    const std::string body =
        "Read `design.md` and `missing.md`.\n\n[`design.md`](x.md)\n\n```\ndesign.md\n```\n\n    `design.md`\n";
    Reader reader;
    markdown_document(&reader, tree.path("p/docs/tasks/0001-a.md"), body, tree.path("p"));
    ASSERT_EQ(reader.code_links.size(), 1u);
    EXPECT_EQ(reader.code_links.begin()->first, "design.md");
    EXPECT_EQ(reader.code_links.begin()->second, tree.path("p/design.md"));
    Reader_Plan plan = reader_plan(reader, "");
    std::string_view to;
    EXPECT_TRUE(code_link_lookup("design.md", &plan, &to));
    EXPECT_EQ(to, tree.path("p/design.md"));
    EXPECT_FALSE(code_link_lookup("missing.md", &plan, &to));
    // The next call has the same path and body and differs in its root alone. The reset makes sure
    // that it parses instead of being answered from the kept document.
    markdown_reset(&reader);
    markdown_document(&reader, tree.path("p/docs/tasks/0001-a.md"), body, "");
    EXPECT_TRUE(reader.code_links.empty()) << "no root, no code links";
    reader_destroy(&reader);
}

// Table cells are no blocks of the document: the walk must reach into each row's cells.
TEST(Reader, CodeLinksComeFromTableCellsToo) {
    store_tree::Tree tree;
    tree.file("p/design.md", "# Design\n");
    tree.file("p/notes.md", "# Notes\n");
    // One name stands in the first column of the first row and the other in the second column of
    // the last row. A walk that stopped after one cell or one row would miss one of them.
    const std::string body = "| Doc | See |\n|---|---|\n| `design.md` | x |\n| y | `notes.md` |\n\nAfter.\n";
    Reader reader;
    markdown_document(&reader, tree.path("p/docs/tasks/0001-a.md"), body, tree.path("p"));
    // The size is asserted first because at() throws on a missing key.
    ASSERT_EQ(reader.code_links.size(), 2u);
    EXPECT_EQ(reader.code_links.at("design.md"), tree.path("p/design.md"));
    EXPECT_EQ(reader.code_links.at("notes.md"), tree.path("p/notes.md"));
    reader_destroy(&reader);
}

TEST(Reader, PlanHidesFrontMatterAndARepeatedTitle) {
    const struct {
        const char* name;
        const char* body;
        const char* title;
        std::vector<int64_t> hidden_kinds;  // block kinds hidden, in order
        const char* rows;
    } cases[] = {
        {"a repeated title differing in case and punctuation", "# Fix the #3 Login!\n\nText.\n", "fix the 3 login",
         {int64_t(markdown::Block_Kind::Heading)}, ""},
        {"a level-2 heading stays", "## Fix the 3 login\n", "Fix the 3 login", {}, ""},
        {"after a paragraph it stays", "Text.\n\n# Login\n", "Login", {}, ""},
        {"punctuation alone is never hidden", "# !!!\n", "!!!", {}, ""},
        {"a document without a title keeps its heading", "# Login\n", "", {}, ""},
        {"front matter rows, then the heading", "---\nowner: ann\n  spaced key :  trimmed  \nfour words in key x: no\nend:\n:start\n"
         "k2345678901234567890123456789012: yes\nk23456789012345678901234567890123: no\n---\n# Login\n",
         "Login", {int64_t(markdown::Block_Kind::Front_Matter), int64_t(markdown::Block_Kind::Heading)},
         "owner=ann;spaced key=trimmed;k2345678901234567890123456789012=yes;"},
    };
    // The first title shows the comparison: "Fix the #3 Login!" and "fix the 3 login" both become
    // "fixthe3login". In the front matter case the values "no" mark lines that must give no row: a
    // key of five words, and a key of 33 characters where one of 32 is kept. An empty value or an
    // empty key gives no row either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader;
        markdown_document(&reader, "t.md", c.body);
        const Reader_Plan plan = reader_plan(reader, c.title);
        std::vector<int64_t> kinds;
        // The plan hides blocks by their index in the document, so it has to be read against the
        // same parse it was made from.
        for (int64_t i : plan.hidden) kinds.push_back(int64_t(reader.document.blocks[size_t(i)].kind));
        EXPECT_EQ(kinds, c.hidden_kinds);
        std::string rows;
        for (const Front_Matter_Row& r : plan.rows) rows += std::string(r.key) + "=" + std::string(r.value) + ";";
        EXPECT_EQ(rows, c.rows);
        // The view keeps where the blocks sit while the stamp stays: it follows what is hidden.
        const Reader_Plan untitled = reader_plan(reader, "");
        // The stamps must be equal exactly when the hidden blocks are. A level-2 heading is hidden
        // under neither title, so its stamps agree, while a repeated title is hidden only under
        // its own and they differ.
        EXPECT_EQ(plan_filter_stamp(plan) == plan_filter_stamp(untitled), plan.hidden == untitled.hidden);
        reader_destroy(&reader);
    }
    EXPECT_EQ(normalized_title("Fix the #3 login!"), "fixthe3login");
    // Lower-casing reaches letters beyond ASCII, and ² stays while the space before it is dropped.
    EXPECT_EQ(normalized_title("Ünïcode ²"), "ünïcode²");
}

// Two projects in one tree, with the relations the tests below spell out row by row. In shop, task
// 1 waits on 2, named twice, and on 9, which has no file; tasks 3 and 4 wait on 1, and 5 waits on
// itself. Changing a status, link or date here changes the expected texts.
struct Reader_Project : ::testing::Test {
    store_tree::Tree tree;
    App_State app;
    int64_t project = -1;
    void SetUp() override {
        tree.file("shop/docs/tasks/0001-login.md",
                  store_tree::task(R"("id": 1, "title": "Login", "status": "in-progress", "running": "agent",)"
                                   R"( "branch": "login", "tags": ["auth", "ui"], "blocked_by": [2, 2, 9],)"
                                   R"( "created": "2026-01-02", "started": "2026-01-05")",
                                   "# Login\n\nSee [the form](0003-form.md) and `src/login.c`.\n"));
        tree.file("shop/docs/tasks/0002-db.md", store_tree::task(R"("id": 2, "title": "Database", "status": "done")"));
        tree.file("shop/docs/tasks/0003-form.md",
                  store_tree::task(R"("id": 3, "title": "Form", "status": "ready", "blocked_by": [1])",
                                   "Back to [login](0001-login.md); edits `src/login.c`.\n"));
        tree.file("shop/docs/tasks/0004-old.md",
                  store_tree::task(R"("id": 4, "title": "Old", "status": "done", "blocked_by": [1])",
                                   "Also `src/login.c`.\n"));
        tree.file("shop/docs/tasks/0005-self.md",
                  store_tree::task(R"("id": 5, "title": "Self", "status": "ready", "blocked_by": [5])", "Body.\n"));
        tree.file("shop/src/login.c", "int x;\n");
        tree.file("shop/docs/design.md", "# Design\n");
        tree.file("cafe/docs/tasks/0001-menu.md",
                  store_tree::task(R"("id": 1, "title": "Menu", "status": "ready")", "See [login](../../../shop/docs/tasks/0001-login.md).\n"));
        // This file exists but belongs to neither project, so a link to it is refused for its
        // place and not because it is missing.
        tree.file("elsewhere.md", "# Outside\n");
        app_load::load(app, tree.root());
        // The load finds both projects, so the index is looked up by name instead of assuming an
        // order.
        project = app_load::project_index(app, "shop");
    }
    void TearDown() override { app_state_destroy(app); }
    const Task& task(int64_t id) {
        return app.store.snapshot.projects[size_t(project)].tasks[size_t(app_load::task_index(app, project, id))];
    }
};

TEST_F(Reader_Project, PropertyRows) {
    std::string text;
    for (const Task_Property& row : task_properties(app, task(1), 0))
        text += row.label + ": " + row.value + (row.ember ? " (ember)" : "") + (row.values.empty() ? "" : " (values)") + "\n";
    // The blockers appear as the file lists them, with 2 repeated, whereas the connection rows
    // name it once. Task 4 also waits on this one but is done, so Unblocks names 3 alone.
    EXPECT_EQ(text,
              "Running: on login (ember)\n"
              "Status: In progress\n"
              "Tags: auth, ui (values)\n"
              "Blocked by: 2, 2, 9\n"
              "Unblocks: 3\n"
              "Started: 5 Jan 2026\n")
        << "no Branch row while running, only open dependants, Started over Created";
    text.clear();
    for (const Task_Property& row : task_properties(app, task(4), 0)) text += row.label + ";";
    EXPECT_EQ(text, "Status;Blocked by;") << "a closed task unblocks nothing";
}

TEST_F(Reader_Project, ConnectionRows) {
    const Task_Ref self{project, app_load::task_index(app, project, 1)};
    const Task_Links& links = app_load::links(app, "shop", 1);
    std::string text;
    for (const Connection_Item& item : connection_items(app, self, links))
        text += item.group + " | " + item.number + " | " + item.title + " | " + item.note + (item.inert ? " (inert)" : "") +
                (item.note_mono ? " (mono)" : "") + "\n";
    // Task 4 appears under Unblocks although it is done, unlike in the property rows, but not
    // under Shared files, though its body names src/login.c too. Form links back to this task and
    // so is "both ways"; Menu's link comes from cafe and is not returned.
    EXPECT_EQ(text,
              "Blocked by | 2 | Database | done\n"
              "Blocked by | 9 | No task file |  (inert)\n"
              "Unblocks | 3 | Form | \n"
              "Unblocks | 4 | Old | \n"
              "Links | 3 | Form | both ways\n"
              "Links | 1 | Menu | cafe \u00b7 links here\n"
              "Shared files | 3 | Form | src/login.c (mono)\n")
        << "the repeated blocker once, the other project's name, shared files of open tasks only";

    // A task that lists its own id has a file: the row says what holds it.
    text.clear();
    const Task_Ref own{project, app_load::task_index(app, project, 5)};
    for (const Connection_Item& item : connection_items(app, own, app_load::links(app, "shop", 5)))
        text += item.group + " | " + item.number + " | " + item.title + (item.inert ? " (inert)" : "") + "\n";
    EXPECT_EQ(text, "Blocked by | 5 | Waits on itself (inert)\n");
}

// The rows the readers show are collected once for a snapshot: the preview and the reference
// showing two tasks at once keep both, and a snapshot changed in place (its generation
// counted) has them collected again with what it now says.
TEST_F(Reader_Project, ConnectionRowsAreKeptUntilTheSnapshotChanges) {
    // The lambda goes through the kept rows as a reader would, and joins the titles so that two
    // collections can be compared as text.
    const auto rows_of = [&](int64_t id) {
        const Task_Ref self{project, app_load::task_index(app, project, id)};
        std::string text;
        Connection_Rows& rows = connection_rows(app, self, app_load::links(app, "shop", id), task(id).path);
        for (const Connection_Item& item : connection_rows_items(app, rows))
            text += item.title + ";";
        return text;
    };
    const std::string login = rows_of(1), form = rows_of(3);
    EXPECT_EQ(rows_of(1), login);
    EXPECT_EQ(rows_of(3), form);
    // Four calls were made for two tasks, so 2 means that asking for one task did not push out the
    // rows of the other.
    EXPECT_EQ(app.views.connection_rows.collected, 2u);
    app.store.snapshot.projects[size_t(project)].tasks[size_t(app_load::task_index(app, project, 3))].fields.title = "Renamed";
    // The title was changed in place, so the count is what tells the kept rows that they are out
    // of date. Code that edits the snapshot this way has to raise it as well.
    app.store.snapshot_generation++;
    EXPECT_NE(rows_of(1).find("Renamed;"), std::string::npos) << rows_of(1);
    // Only task 1 was asked for after the change, so the count rises by one. Rows are collected
    // again when they are next wanted, not for every kept task at once.
    EXPECT_EQ(app.views.connection_rows.collected, 3u);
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
    // Relative destinations start from the folder of the document, shop/docs/tasks. So
    // "../design.md" leads to shop/docs/design.md, while three steps up leave shop and are
    // refused. The fragment "#steps" does not keep the task from being found, but a fragment alone
    // is copied as text.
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
        // Only the field that belongs to the action is compared. The branches also keep the null
        // targets of the other cases out of a string comparison.
        if (c.action == Link_Action::Copy) {
            EXPECT_EQ(d.target, c.target);
        } else if (c.action == Link_Action::Open_Reference) {
            EXPECT_EQ(d.target, tree.path(c.target));
        } else if (c.action == Link_Action::Select_Task) {
            EXPECT_EQ(d.task, app_load::task_index(app, project, c.task_id));
        }
    }
}

}  // namespace
