// tests/varnel/shell/store_steps_test.cpp: the store's steps as the frame runs them, with the
// reload after each: the queued edits and archives handed to the write-back (in the frame and
// off the main thread), their status texts, the quit that waits for a batch, and new roots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/file_replace.h"
#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/archive_tree.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/store_steps.h"
#include "varnel/store/archive.h"
#include "varnel/store/dates.h"
#include "varnel/store/task_write.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"
#include "varnel/views/store_requests.h"

namespace {

using archive_tree::closed;
using archive_tree::project;
using archive_tree::t;
using archive_tree::today;
using store_tree::Home;
using store_tree::Tree;
using store_tree::task;

int64_t index_of(const varnel::App_State& app, int64_t id) {
    return app_load::task_index(app, app_load::project_index(app, "p"), id);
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
    // The last failure, and what was saved.
    EXPECT_EQ(app.shell.status_message,
              "Saved 2 of 4 tasks; could not save 0003-bad.md: it has no --- frontmatter (1 more could not be saved)");
    ASSERT_EQ(app.store.snapshot.projects.size(), 1u);
    const auto& tasks = app.store.snapshot.projects[0].tasks;
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(varnel::task_name(tasks[0]), "0002-b.md");
    EXPECT_EQ(tasks[0].fields.order, 5);
    EXPECT_EQ(varnel::task_name(tasks[1]), "0003-bad.md");  // no status: open, after the listed ones
    EXPECT_EQ(tasks[2].fields.status, "done");
    EXPECT_EQ(tasks[2].fields.finished, varnel::date_today());
    EXPECT_EQ(app.store.watch_signature, varnel::watch_roots_signature(app.store));

    app.shell.status_message = "kept";
    varnel::task_edit_queue(app, {.path = tree.path("p/docs/tasks/0001-a.md"), .status = "ready"});
    varnel::task_edits_apply(app);
    EXPECT_EQ(app.shell.status_message, "kept");  // a success leaves the status line alone
}

// A gate the worker's writes wait at until the test opens it.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> reached{0};
    void install(varnel::App_State& app) {
        app.queued.writes.writer.hooks.replace.at_stage = [this](base::Replace_Stage s) {
            if (s != base::Replace_Stage::Written) return;
            reached++;
            while (!open) ::usleep(1000);
        };
    }
};

const varnel::Task* task_named(const varnel::App_State& app, std::string_view name) {
    for (const auto& project : app.store.snapshot.projects)
        for (const auto& t : project.tasks)
            if (varnel::task_name(t) == name) return &t;
    return nullptr;
}

// With a window, a batch is written off the main thread: the snapshot shows it at once, the
// watch waits, a second edit of a file still queued lands on the first, and the batch's end
// reloads and renews the signature as a write within the frame would; a save that fails
// shows the file as it is again.
TEST(TaskWrite, BatchesOffTheMainThread) {
    Tree tree;
    tree.file("p/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready")"));
    tree.file("p/docs/tasks/0002-b.md", task(R"("id": 2, "status": "ready")"));
    varnel::App_State app;
    app.store.discovery_roots.push_back({tree.path("p"), true});
    varnel::reload_projects(app);
    varnel::watch_renew(app.store);
    app.queued.writes.in_frame = false;
    Gate gate;
    gate.install(app);

    const std::string a = tree.path("p/docs/tasks/0001-a.md");
    const std::string before = tree.read("p/docs/tasks/0001-a.md");
    varnel::task_edit_queue(app, {.path = a, .status = "done"});
    varnel::task_edits_apply(app);
    varnel::task_edit_queue(app, {.path = a, .order = 7});
    varnel::task_edits_apply(app);
    ASSERT_NE(task_named(app, "0001-a.md"), nullptr);
    EXPECT_EQ(task_named(app, "0001-a.md")->fields.status, "done");
    EXPECT_EQ(task_named(app, "0001-a.md")->fields.order, 7);
    EXPECT_EQ(task_named(app, "0001-a.md")->fields.finished, varnel::date_today());
    EXPECT_TRUE(varnel::task_writes_busy(app.queued.writes));
    EXPECT_EQ(tree.read("p/docs/tasks/0001-a.md"), before);

    gate.open = true;
    varnel::task_writes_wait(app.queued.writes);
    varnel::task_writes_poll(app);
    EXPECT_FALSE(varnel::task_writes_busy(app.queued.writes));
    const varnel::Task written = varnel::read_task(a);
    EXPECT_EQ(written.fields.status, "done");
    EXPECT_EQ(written.fields.order, 7);
    EXPECT_EQ(task_named(app, "0001-a.md")->fields.order, 7);
    EXPECT_EQ(app.store.watch_signature, varnel::watch_roots_signature(app.store));
    EXPECT_EQ(app.shell.status_message, "");

    // A file that may not be written: shown done at once, ready again once the save failed.
    ASSERT_EQ(chmod(tree.path("p/docs/tasks/0002-b.md").c_str(), 0444), 0);
    varnel::task_edit_queue(app, {.path = tree.path("p/docs/tasks/0002-b.md"), .status = "done"});
    varnel::task_edits_apply(app);
    EXPECT_EQ(task_named(app, "0002-b.md")->fields.status, "done");
    varnel::task_writes_wait(app.queued.writes);
    varnel::task_writes_poll(app);
    EXPECT_EQ(app.shell.status_message, "Could not save 0002-b.md: could not write it: Permission_Denied");
    EXPECT_EQ(task_named(app, "0002-b.md")->fields.status, "ready");
}

// Quitting while a batch is written: the state goes only once the batch is on disk.
TEST(TaskWrite, QuitWaitsForTheBatch) {
    Tree tree;
    tree.file("p/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready")"));
    auto app = std::make_unique<varnel::App_State>();
    app->store.discovery_roots.push_back({tree.path("p"), true});
    varnel::reload_projects(*app);
    app->queued.writes.in_frame = false;
    Gate gate;
    gate.install(*app);
    varnel::task_edit_queue(*app, {.path = tree.path("p/docs/tasks/0001-a.md"), .status = "done"});
    varnel::task_edits_apply(*app);
    while (gate.reached == 0) ::usleep(1000);
    std::thread opener([&] {
        ::usleep(100000);
        gate.open = true;
    });
    app.reset();
    opener.join();
    EXPECT_EQ(varnel::read_task(tree.path("p/docs/tasks/0001-a.md")).fields.status, "done");
}

// Files that another program holds open for writing: a batch of several groups of them waits
// for them side by side, not one after another (which took 200 ms a file), says on the status
// line that it is still saving, and then refuses them; the window shows them as the disk has
// them again. At the end of the run nothing is waited for: the held files are refused at once
// and the others written.
TEST(TaskWrite, FilesHeldOpenByOthersAreWaitedForTogether) {
    Tree tree;
    const size_t files = 3 * varnel::task_write_group;
    std::vector<std::string> paths;
    for (size_t i = 0; i < files + 1; i++) {
        const std::string name = base::format("p/docs/tasks/%04zu-t.md", i + 1);
        tree.file(name, task(base::format(R"("id": %zu, "status": "ready", "order": 1)", i + 1)));
        paths.push_back(tree.path(name));
    }
    {
        base::Held_File probe;
        ASSERT_EQ(probe.open(paths[0], 1 << 20), 0);
        if (!probe.leased()) GTEST_SKIP() << "the file system grants no lease here";
    }
    std::vector<int> holders;
    for (size_t i = 0; i < files; i++) holders.push_back(::open(paths[i].c_str(), O_WRONLY | O_CLOEXEC));
    const std::string text = tree.read("p/docs/tasks/0001-t.md");

    for (bool at_end : {false, true}) {
        SCOPED_TRACE(at_end ? "at the end of the run" : "in the run");
        varnel::App_State app;
        app.store.discovery_roots.push_back({tree.path("p"), true});
        varnel::reload_projects(app);
        varnel::watch_renew(app.store);
        app.queued.writes.in_frame = false;
        for (const std::string& path : paths) varnel::task_edit_queue(app, {.path = path, .order = 5});
        varnel::task_edits_apply(app);
        EXPECT_EQ(task_named(app, "0001-t.md")->fields.order, 5);  // shown at once
        const int64_t start = base::monotonic_ns();
        if (at_end) {
            varnel::task_writes_finish(app.queued.writes);
        } else {
            // One after another the batch took 40 s; side by side it is done in well under 15.
            bool told = false;
            while (varnel::task_writes_busy(app.queued.writes) && base::monotonic_ns() - start < 15'000'000'000) {
                varnel::task_writes_poll(app);
                told = told || app.shell.status_message == base::format("Saving %zu tasks\u2026", files + 1);
                ::usleep(5000);
            }
            ASSERT_FALSE(varnel::task_writes_busy(app.queued.writes)) << "the batch waited on the files one by one";
            EXPECT_TRUE(told) << "the status line never said that the batch was still out";
            EXPECT_EQ(app.shell.status_message,
                      base::format("Saved 1 of %zu tasks; could not save %04zu-t.md: another program has it open for "
                                   "writing (%zu more could not be saved)",
                                   files + 1, files, files - 1));
            // What the window shows is what the disk has: the refused orders went back.
            EXPECT_EQ(task_named(app, "0001-t.md")->fields.order, 1);
        }
        EXPECT_LT(base::monotonic_ns() - start, 15'000'000'000) << "the end waited on the held files";
        EXPECT_EQ(tree.read("p/docs/tasks/0001-t.md"), text);
        EXPECT_EQ(varnel::read_task(paths[files]).fields.order, 5);
    }
    for (int fd : holders) ::close(fd);
}

TEST(Archive, MovesFilesAndFolders) {
    store_tree::Tree tree;
    project(tree);
    varnel::App_State app;
    app_load::load(app, tree.root());
    varnel::task_archive_queue(app, {tree.path(t + "0001-old.md"), tree.path(t + "20-done-goal.md")});
    varnel::task_archives_apply(app);
    EXPECT_EQ(app.shell.status_message, "Archived 2 tasks");
    EXPECT_TRUE(app.queued.archives.empty());
    EXPECT_TRUE(base::is_regular_file(tree.path(t + "archive/0001-old.md")));
    EXPECT_TRUE(base::is_regular_file(tree.path(t + "archive/0001-old/notes.txt")));
    EXPECT_TRUE(base::is_regular_file(tree.path(t + "archive/20-done-goal/0021-a.md")));
    EXPECT_FALSE(base::path_exists(tree.path(t + "0001-old.md")));
    EXPECT_FALSE(base::path_exists(tree.path(t + "20-done-goal")));
    // The reload that follows sees them in the archive.
    const int64_t p = app_load::project_index(app, "p");
    EXPECT_EQ(app.store.snapshot.projects[size_t(p)].archived.size(), 4u);
    EXPECT_EQ(index_of(app, 1), -1);

    varnel::task_archive_queue(app, {tree.path(t + "0004-recent.md")});
    varnel::task_archives_apply(app);
    EXPECT_EQ(app.shell.status_message, "Archived task 4");
}

TEST(Archive, FailuresAndTheirTexts) {
    store_tree::Tree tree;
    project(tree);
    tree.file(t + "archive/0004-recent.md", "already here\n");
    tree.file(t + "0008-foldered.md", closed(8, "2025-01-01"));
    tree.folder(t + "0008-foldered");
    tree.folder(t + "archive/0008-foldered");
    varnel::App_State app;
    app_load::load(app, tree.root());

    // Moves and failures: the first failure's message, lower-cased, after the count, and how
    // many more stayed.
    varnel::task_archive_queue(app, {tree.path(t + "0004-recent.md"), tree.path(t + "0001-old.md"),
                                     tree.path(t + "0008-foldered.md"), tree.path(t + "0005-open.md")});
    varnel::task_archives_apply(app);
    EXPECT_EQ(app.shell.status_message,
              "Archived 1; could not archive 0004-recent.md: archive/0004-recent.md already exists (2 more stayed)");
    EXPECT_EQ(tree.read(t + "archive/0004-recent.md"), "already here\n");
    EXPECT_TRUE(base::is_regular_file(tree.path(t + "0004-recent.md")));
    EXPECT_TRUE(base::is_regular_file(tree.path(t + "0008-foldered.md")));  // its folder's target exists

    const struct {
        const char* path;
        const char* status;
    } single[] = {
        {"0008-foldered.md", "Could not archive 0008-foldered.md: archive/0008-foldered already exists"},
        {"0005-open.md", "Could not archive 0005-open.md: it is still open"},
        {"gone.md", "Could not archive gone.md: it is no longer in the task folder"},
    };
    for (const auto& s : single) {
        varnel::task_archive_queue(app, {tree.path(t + s.path)});
        varnel::task_archives_apply(app);
        EXPECT_EQ(app.shell.status_message, s.status);
    }

    // The archive folder cannot be made where a file of its name stands.
    store_tree::Tree other;
    other.file("q/docs/tasks/0001-a.md", closed(1, "2025-01-01"));
    other.file("q/docs/tasks/archive", "a file\n");
    varnel::App_State app2;
    app_load::load(app2, other.root());
    varnel::task_archive_queue(app2, {other.path("q/docs/tasks/0001-a.md")});
    varnel::task_archives_apply(app2);
    EXPECT_EQ(app2.shell.status_message, "Could not archive 0001-a.md: could not create archive/: Exist");
    EXPECT_TRUE(base::is_regular_file(other.path("q/docs/tasks/0001-a.md")));
}

// An agent reopens a task that the archive prompt offered, between the check on the snapshot and
// the move, in each way it can write: what it wrote stays where it wrote it, the others move, and
// the status line says how many stayed and why.
TEST(Archive, ATaskReopenedBeforeItsMoveStays) {
    const std::string reopened = task(R"("id": 1, "status": "in-progress", "running": "agent")");
    struct Case {
        const char* name;
        std::function<void(store_tree::Tree&, const std::string& path)> agent;
        bool before_hold;  // the agent writes before the worker holds the file
        const char* reason;
    };
    const Case cases[] = {
        {"rewritten in place before the hold",
         [&](store_tree::Tree&, const std::string& path) { base::write_entire_file(path, reopened); }, true,
         "it was reopened meanwhile"},
        {"rewritten in place while held",
         [&](store_tree::Tree&, const std::string& path) { base::write_entire_file(path, reopened); }, false,
         "it changed while it was being archived"},
        {"replaced by a rename while held",
         [&](store_tree::Tree& tr, const std::string& path) {
             tr.file(t + "agent.tmp", reopened);
             base::rename_path(tr.path(t + "agent.tmp"), path);
         },
         false, "it changed while it was being archived"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_tree::Tree tree;
        project(tree);
        varnel::App_State app;
        app_load::load(app, tree.root());
        const std::string path = tree.path(t + "0001-old.md");
        if (c.before_hold) c.agent(tree, path);
        app.queued.writes.writer.hooks.no_lease = true;
        app.queued.writes.writer.hooks.archive_held = [&] {
            if (!c.before_hold && base::path_exists(path)) c.agent(tree, path);
        };
        varnel::task_archive_queue(app, {path, tree.path(t + "0003-linked.md"), tree.path(t + "20-done-goal.md")});
        // 0003 is linked to by an open task: it stays on the snapshot's check.
        varnel::task_archives_apply(app);
        EXPECT_EQ(app.shell.status_message,
                  std::string("Archived 1; could not archive 0001-old.md: ") + c.reason + " (1 more stayed)");
        EXPECT_EQ(tree.read(t + "0001-old.md"), reopened);
        EXPECT_FALSE(base::path_exists(tree.path(t + "archive/0001-old.md")));
        EXPECT_TRUE(base::is_regular_file(tree.path(t + "0001-old/notes.txt")));
        EXPECT_TRUE(base::is_regular_file(tree.path(t + "archive/20-done-goal.md")));
        // The reload that follows shows it open where it was.
        const int64_t index = index_of(app, 1);
        ASSERT_GE(index, 0);
        EXPECT_EQ(app.store.snapshot.projects[size_t(app_load::project_index(app, "p"))].tasks[size_t(index)].fields.status,
                  "in-progress");
    }
}

// The prompt's candidates of every demo project, archived in one batch: each was closed more
// than 30 days before the date, nothing open still needs it, and afterwards it reads as archived.
TEST(Archive, DemoProjects) {
    store_tree::Tree tree;
    ASSERT_TRUE(store_tree::demo_projects(tree, "demo", "2025-06-15"));
    varnel::App_State app;
    app_load::load(app, tree.path("demo"));
    std::vector<std::string> paths;
    size_t archived_before = 0;
    for (size_t p = 0; p < app.store.snapshot.projects.size(); p++) {
        archived_before += app.store.snapshot.projects[p].archived.size();
        for (int64_t t : varnel::archive_candidates(app.store.connections, app.store, int64_t(p), today).tasks) {
            const varnel::Task& task = app.store.snapshot.projects[p].tasks[size_t(t)];
            EXPECT_TRUE(varnel::archive_candidate(task.fields, today)) << task.path;
            EXPECT_EQ(varnel::archive_refusal(app.store.connections, app.store, int64_t(p), t), "") << task.path;
            paths.push_back(task.path);
        }
    }
    ASSERT_GE(paths.size(), 2u);
    varnel::task_archive_queue(app, paths);
    varnel::task_archives_apply(app);
    EXPECT_EQ(app.shell.status_message, "Archived " + std::to_string(paths.size()) + " tasks");
    size_t archived_after = 0;
    for (const auto& project : app.store.snapshot.projects) archived_after += project.archived.size();
    EXPECT_GE(archived_after, archived_before + paths.size());
    for (const std::string& path : paths) EXPECT_FALSE(base::path_exists(path)) << path;
}

TEST(Roots, AddReloadsAndRefusesAFolderTwice) {
    Tree tree;
    store_tree::roots_tree(tree);
    Home home(tree.root());

    varnel::App_State app;
    app.shell.status_message = "old message";
    EXPECT_TRUE(varnel::discovery_roots_add(app, tree.path("r")));
    EXPECT_TRUE(varnel::discovery_roots_add(app, tree.path("p")));
    ASSERT_EQ(app.store.discovery_roots.size(), 2u);
    EXPECT_FALSE(app.store.discovery_roots[0].project);
    EXPECT_TRUE(app.store.discovery_roots[1].project);
    EXPECT_EQ(app.shell.status_message, "");
    ASSERT_EQ(app.store.snapshot.projects.size(), 2u);
    EXPECT_EQ(app.store.snapshot.projects[0].name, "a");
    EXPECT_EQ(app.store.snapshot.projects[1].name, "p");
    EXPECT_EQ(app.store.watch_signature, varnel::watch_roots_signature(app.store));
    EXPECT_FALSE(app.views.moves.skip_next);  // the reload consumed it

    struct Again { const char* path; const char* shown; };
    const Again again[] = {{"p-link", "~/p-link"}, {"p/", "~/p/"}, {"r/a/..", "~/r/a/.."}};
    app.store.snapshot.error = "kept";  // a reload would replace it
    for (const auto& a : again) {
        SCOPED_TRACE(a.path);
        EXPECT_FALSE(varnel::discovery_roots_add(app, tree.path(a.path)));
        EXPECT_EQ(app.shell.status_message, std::string(a.shown) + " is already in the list");
        EXPECT_EQ(app.store.discovery_roots.size(), 2u);
        EXPECT_EQ(app.store.snapshot.error, "kept");
    }
}

}  // namespace
