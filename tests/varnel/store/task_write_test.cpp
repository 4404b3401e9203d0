// tests/varnel/store/task_write_test.cpp: the write-back of task headers: the edit rules with their
// dates, the canonical header text byte for byte, every failure text, other writers, the
// temporary file's safety, permissions, the batch and store_dump --edit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/fs.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/store/dates.h"
#include "varnel/store/task_write.h"
#include "varnel/store/watch.h"

namespace {

using store_tree::Tree;
using store_tree::task;

constexpr const char* today = "2026-03-04";

struct Dated {
    const char* status;
    const char* started;
    const char* finished;
    const char* reason;
    const char* running;
    const char* branch;
};

struct Rule_Case {
    const char* name;
    Dated before;
    varnel::Task_Edit edit;
    Dated after;
};

TEST(TaskWrite, EditRules) {
    const Rule_Case cases[] = {
        {"ready to in-progress sets started", {"ready", "", "", "", "", ""}, {.status = "in-progress"},
         {"in-progress", today, "", "", "", ""}},
        {"ready to in-progress keeps a started date", {"ready", "2026-01-01", "", "", "", ""}, {.status = "in-progress"},
         {"in-progress", "2026-01-01", "", "", "", ""}},
        {"in-progress to done", {"in-progress", "2026-01-01", "", "", "agent", "feat"}, {.status = "done"},
         {"done", "2026-01-01", today, "", "", "feat"}},
        {"done to in-progress", {"done", "", "2026-02-01", "why", "", ""}, {.status = "in-progress"},
         {"in-progress", today, "", "", "", ""}},
        {"done to ready", {"done", "2026-01-01", "2026-02-01", "why", "", ""}, {.status = "ready"},
         {"ready", "2026-01-01", "", "", "", ""}},
        {"canceled to done keeps the reason", {"canceled", "", "2026-02-01", "duplicate", "", ""}, {.status = "done"},
         {"done", "", today, "duplicate", "", ""}},
        {"ready to canceled with a reason", {"ready", "", "", "", "agent", "b"}, {.status = "canceled", .reason = "dup"},
         {"canceled", "", today, "dup", "", "b"}},
        {"to canceled without a reason empties it", {"in-progress", "", "", "old", "", ""}, {.status = "canceled"},
         {"canceled", "", today, "", "", ""}},
        {"a reason without canceled is ignored", {"ready", "", "", "", "", ""}, {.status = "proposed", .reason = "x"},
         {"proposed", "", "", "", "", ""}},
        {"the same status changes no date", {"done", "", "2026-02-01", "r", "agent", ""}, {.status = "done"},
         {"done", "", "2026-02-01", "r", "agent", ""}},
        {"done to a project's own status", {"done", "", "2026-02-01", "r", "", ""}, {.status = "review"},
         {"review", "", "", "", "", ""}},
        {"clear_running alone", {"in-progress", "", "", "", "agent", "feat"}, {.clear_running = true},
         {"in-progress", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varnel::Task_Fields f;
        f.status = c.before.status, f.started = c.before.started, f.finished = c.before.finished;
        f.reason = c.before.reason, f.running = c.before.running, f.branch = c.before.branch;
        varnel::task_edit_apply(c.edit, today, &f);
        EXPECT_EQ(f.status, c.after.status);
        EXPECT_EQ(f.started, c.after.started);
        EXPECT_EQ(f.finished, c.after.finished);
        EXPECT_EQ(f.reason, c.after.reason);
        EXPECT_EQ(f.running, c.after.running);
        EXPECT_EQ(f.branch, c.after.branch);
    }

    varnel::Task_Fields f;
    f.hardness = "easy", f.order = 4;
    varnel::task_edit_apply({.hardness = "hard", .order = -2}, today, &f);
    EXPECT_EQ(f.hardness, "hard");
    EXPECT_EQ(f.order, -2);
    varnel::task_edit_apply({.order = 0}, today, &f);
    EXPECT_EQ(f.order, 0);
    EXPECT_EQ(f.hardness, "hard");  // an empty hardness leaves it
}

TEST(TaskWrite, CanonicalHeader) {
    // One line, keys in another order, JSON5, other keys with nested values and a key given
    // twice; a body with "---" lines and blank lines at its start.
    const std::string text =
        "---\n"
        "{zeta: 3, branch: 'feat', id: 7, alpha: {b: 1, a: [1, 2.50, {}], c: []}, title: \"Fix \\\"it\\\"\\tnow\","
        " tags: ['a', 'b'], big: 12345678901234567890, status: 'ready', area: '', created: '2026-01-01',"
        " reason: null, flag: true, none: null, hex: 0x10, dup: 1, dup: 2, running: 'agent-1', blocked_by: [3, 4],"
        " \"\xC3\xA9t\xC3\xA9\": \"\xE2\x80\x8B\"}\n"
        "---\n"
        "\n\n---\nkept --- as it is\r\n";
    const std::string expected =
        "---\n"
        "{\n"
        "  \"id\": 7,\n"
        "  \"title\": \"Fix \\\"it\\\"\\tnow\",\n"
        "  \"status\": \"in-progress\",\n"
        "  \"hardness\": \"\",\n"
        "  \"area\": \"\",\n"
        "  \"tags\": [\n"
        "    \"a\",\n"
        "    \"b\"\n"
        "  ],\n"
        "  \"order\": 0,\n"
        "  \"blocked_by\": [\n"
        "    3,\n"
        "    4\n"
        "  ],\n"
        "  \"created\": \"2026-01-01\",\n"
        "  \"started\": \"2026-03-04\",\n"
        "  \"finished\": null,\n"
        "  \"reason\": null,\n"
        "  \"running\": \"agent-1\",\n"
        "  \"branch\": \"feat\",\n"
        "  \"alpha\": {\n"
        "    \"b\": 1,\n"
        "    \"a\": [\n"
        "      1,\n"
        "      2.50,\n"
        "      {}\n"
        "    ],\n"
        "    \"c\": []\n"
        "  },\n"
        "  \"big\": 12345678901234567890,\n"
        "  \"dup\": 2,\n"
        "  \"flag\": true,\n"
        "  \"hex\": 16,\n"
        "  \"none\": null,\n"
        "  \"zeta\": 3,\n"
        "  \"\xC3\xA9t\xC3\xA9\": \"\\u200b\"\n"
        "}\n"
        "---\n"
        "\n\n---\nkept --- as it is\r\n";
    std::string out, reason;
    ASSERT_TRUE(varnel::task_edit_text({.status = "in-progress"}, text, today, &out, &reason)) << reason;
    EXPECT_EQ(out, expected);

    // A header without keys gets all fourteen; the body after a closing line without "\n".
    ASSERT_TRUE(varnel::task_edit_text({}, "---\n{}\n---", today, &out, &reason));
    EXPECT_EQ(out,
              "---\n{\n  \"id\": 0,\n  \"title\": \"\",\n  \"status\": \"\",\n  \"hardness\": \"\",\n"
              "  \"area\": \"\",\n  \"tags\": [],\n  \"order\": 0,\n  \"blocked_by\": [],\n  \"created\": null,\n"
              "  \"started\": null,\n  \"finished\": null,\n  \"reason\": null,\n  \"running\": null,\n"
              "  \"branch\": null\n}\n---\n");

    // What it writes reads back the same, and writing it again changes nothing.
    std::string again;
    ASSERT_TRUE(varnel::task_edit_text({}, expected, today, &again, &reason));
    EXPECT_EQ(again, expected);
}

struct Failure_Case {
    const char* name;
    std::string text;
    const char* reason;
};

TEST(TaskWrite, FailuresLeaveTheFileAlone) {
    const Failure_Case cases[] = {
        {"no frontmatter", "Just a note.\n", "it has no --- frontmatter"},
        {"no closing line", "---\n{}\n", "it has no --- frontmatter"},
        {"not JSON", "---\n{id: }\n---\nbody", "its frontmatter is not valid JSON"},
        {"a wrong type", "---\n{\"id\": \"seven\"}\n---\n", "its frontmatter is not valid JSON"},
        {"an array", "---\n[1]\n---\n", "its frontmatter is not valid JSON"},
        {"null", "---\nnull\n---\n", "its frontmatter is not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.file("t.md", c.text);
        std::string reason;
        EXPECT_FALSE(varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(tree.read("t.md"), c.text);
        EXPECT_FALSE(base::path_exists(tree.path("t.md.varnel-tmp")));
    }

    Tree tree;
    tree.folder("folder.md");
    tree.fifo("fifo.md");
    struct Unreadable { const char* name; const char* reason; };
    const Unreadable unreadable[] = {
        {"missing.md", "could not read it: Not_Exist"},
        {"folder.md", "could not read it: EISDIR"},
        {"fifo.md", "could not read it: EINVAL"},
    };
    for (const auto& u : unreadable) {
        SCOPED_TRACE(u.name);
        std::string reason;
        EXPECT_FALSE(varnel::task_write({.path = tree.path(u.name), .status = "done"}, today, &reason));
        EXPECT_EQ(reason, u.reason);
        EXPECT_FALSE(base::path_exists(tree.path(std::string(u.name) + ".varnel-tmp")));
    }
}

TEST(TaskWrite, AnotherWriterWins) {
    Tree tree;
    tree.file("t.md", task(R"("id": 1, "status": "ready")"));
    const varnel::Task_Edit edit = {.path = tree.path("t.md"), .status = "done"};

    // Changed between the read and the replace on every attempt.
    int writes = 0;
    std::string reason;
    EXPECT_FALSE(varnel::task_write(edit, today, &reason, [&] {
        EXPECT_TRUE(base::path_exists(tree.path("t.md.varnel-tmp")));
        tree.file("t.md", task(R"("id": 1, "status": "agent )" + std::string(size_t(++writes), '!') + "\""));
    }));
    EXPECT_EQ(reason, "it kept changing while saving");
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(tree.read("t.md"), task(R"("id": 1, "status": "agent !!!")"));
    EXPECT_FALSE(base::path_exists(tree.path("t.md.varnel-tmp")));

    // Changed once: the next attempt applies the edit to what the other writer left.
    tree.file("t.md", task(R"("id": 1, "status": "ready")"));
    int calls = 0;
    EXPECT_TRUE(varnel::task_write(edit, today, &reason, [&] {
        if (calls++ == 0) tree.file("t.md", task(R"("id": 1, "status": "ready", "title": "Renamed")"));
    }));
    EXPECT_EQ(calls, 2);
    varnel::Task t = varnel::read_task(tree.path("t.md"));
    EXPECT_EQ(t.fields.title, "Renamed");
    EXPECT_EQ(t.fields.status, "done");
    EXPECT_EQ(t.fields.finished, today);
}

TEST(TaskWrite, VanishedFileIsNotRecreated) {
    Tree tree;
    tree.file("t.md", task(R"("id": 1, "status": "done")"));
    struct Case { const char* name; std::function<void()> away; };
    const Case cases[] = {
        {"deleted", [&] { tree.remove("t.md"); }},
        {"archived", [&] { tree.folder("archive"); base::rename_path(tree.path("t.md"), tree.path("archive/t.md")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree.file("t.md", task(R"("id": 1, "status": "done")"));
        std::string reason;
        EXPECT_FALSE(varnel::task_write({.path = tree.path("t.md"), .status = "ready"}, today, &reason, c.away));
        EXPECT_EQ(reason, "could not replace it: Not_Exist");
        EXPECT_FALSE(base::path_exists(tree.path("t.md")));
        EXPECT_FALSE(base::path_exists(tree.path("t.md.varnel-tmp")));
    }
    EXPECT_EQ(tree.read("archive/t.md"), task(R"("id": 1, "status": "done")"));
}

TEST(TaskWrite, TemporaryFileIsNeverWrittenThrough) {
    const std::string original = task(R"("id": 1, "status": "ready")");
    struct Case { const char* name; std::function<void(Tree&)> plant; bool ok; const char* reason; };
    const Case cases[] = {
        {"a link to another file", [](Tree& t) { t.link("t.md.varnel-tmp", "victim.txt"); }, true, ""},
        {"a dangling link", [](Tree& t) { t.link("t.md.varnel-tmp", "created.txt"); }, true, ""},
        {"a stale file", [](Tree& t) { t.file("t.md.varnel-tmp", "left by a crash"); }, true, ""},
        {"a folder", [](Tree& t) { t.folder("t.md.varnel-tmp/inside"); }, false, "could not write it: Exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.file("t.md", original);
        tree.file("victim.txt", "keep me");
        c.plant(tree);
        std::string reason;
        EXPECT_EQ(varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason), c.ok);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(tree.read("victim.txt"), "keep me");
        EXPECT_FALSE(base::path_exists(tree.path("created.txt")));
        base::File_Info info;
        ASSERT_EQ(base::lstat_path(tree.path("t.md"), &info), 0);
        EXPECT_EQ(info.kind, base::File_Kind::File);
        EXPECT_EQ(varnel::read_task(tree.path("t.md")).fields.status, c.ok ? "done" : "ready");
        if (c.ok) {
            EXPECT_FALSE(base::path_exists(tree.path("t.md.varnel-tmp")));
        } else {
            EXPECT_TRUE(base::path_exists(tree.path("t.md.varnel-tmp/inside")));
        }
    }
}

TEST(TaskWrite, PermissionBitsAreKept) {
    for (mode_t mode : {0600, 0664, 0640, 0755}) {
        SCOPED_TRACE(mode);
        Tree tree;
        tree.file("t.md", task(R"("status": "ready")"));
        ASSERT_EQ(chmod(tree.path("t.md").c_str(), mode), 0);
        std::string reason;
        ASSERT_TRUE(varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason)) << reason;
        base::File_Info info;
        ASSERT_EQ(base::stat_path(tree.path("t.md"), &info), 0);
        EXPECT_EQ(info.mode & 07777, mode);
    }
}

TEST(TaskWrite, BatchReportsFailuresAndReloads) {
    Tree tree;
    tree.file("p/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready")"));
    tree.file("p/docs/tasks/0002-b.md", task(R"("id": 2, "status": "ready")"));
    tree.file("p/docs/tasks/0003-bad.md", "no header");
    varnel::App_State app;
    app.store.discovery_roots.push_back({tree.path("p"), true});

    varnel::task_edit_queue(app, {.path = tree.path("p/docs/tasks/0001-a.md"), .status = "done"});
    EXPECT_TRUE(app.shell.rebuild);
    varnel::task_edit_queue(app, {.path = tree.path("p/docs/tasks/missing.md"), .status = "done"});
    varnel::task_edit_queue(app, {.path = tree.path("p/docs/tasks/0003-bad.md"), .status = "done"});
    varnel::task_edit_queue(app, {.path = tree.path("p/docs/tasks/0002-b.md"), .order = 5});
    varnel::task_edits_apply(app);

    EXPECT_TRUE(app.queued.edits.empty());
    EXPECT_EQ(app.shell.status_message, "Could not save 0003-bad.md: it has no --- frontmatter");  // the last failure
    ASSERT_EQ(app.store.snapshot.projects.size(), 1u);
    const auto& tasks = app.store.snapshot.projects[0].tasks;
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].name, "0002-b.md");
    EXPECT_EQ(tasks[0].fields.order, 5);
    EXPECT_EQ(tasks[1].name, "0003-bad.md");  // no status: open, after the listed ones
    EXPECT_EQ(tasks[2].fields.status, "done");
    EXPECT_EQ(tasks[2].fields.finished, varnel::date_today());
    EXPECT_EQ(app.store.watch_signature, varnel::watch_roots_signature(app));

    app.shell.status_message = "kept";
    varnel::task_edit_queue(app, {.path = tree.path("p/docs/tasks/0001-a.md"), .status = "ready"});
    varnel::task_edits_apply(app);
    EXPECT_EQ(app.shell.status_message, "kept");  // a success leaves the status line alone
}

TEST(TaskWrite, StoreDumpEdit) {
    Tree tree;
    tree.file("0004-x.md", task(R"("id": 4, "status": "in-progress", "running": "agent", "branch": "b")"));
    int status = 0;
    const std::string tool = VARNEL_BUILD_DIR "/tests/store_dump --edit ";
    EXPECT_EQ(store_tree::run(tool + tree.path("0004-x.md") + " status=canceled reason=dup hardness=hard order=3 clear_running",
                              &status),
              "Saved 0004-x.md\n");
    EXPECT_EQ(status, 0);
    varnel::Task t = varnel::read_task(tree.path("0004-x.md"));
    EXPECT_EQ(t.fields.status, "canceled");
    EXPECT_EQ(t.fields.reason, "dup");
    EXPECT_EQ(t.fields.hardness, "hard");
    EXPECT_EQ(t.fields.order, 3);
    EXPECT_EQ(t.fields.branch, "");
    EXPECT_EQ(t.fields.finished, varnel::date_today());

    EXPECT_EQ(store_tree::run(tool + tree.path("gone.md") + " status=done", &status),
              "Could not save gone.md: could not read it: Not_Exist\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
