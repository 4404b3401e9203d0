// tests/varnel/store/archive_test.cpp: which closed tasks may be archived and why others stay, the
// goal rules, the moves of files and their folders with every status text, and a move that
// never replaces what it finds at its target.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "tests/varnel/store/store_app.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/shell/store_steps.h"
#include "varnel/store/archive.h"
#include "varnel/store/goals.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/store_requests.h"

namespace {

using store_tree::task;
using Ids = std::vector<int64_t>;

constexpr const char* today = "2025-06-15";
const std::string t = "p/docs/tasks/";

std::string closed(int64_t id, const char* finished, const char* extra = "") {
    return task("\"id\": " + std::to_string(id) + R"(, "status": "done", "finished": ")" + finished + "\"" + extra);
}

void project(store_tree::Tree& tree) {
    tree.file(t + "0001-old.md", closed(1, "2025-01-01"));
    tree.file(t + "0001-old/notes.txt", "the task's folder, which makes it a goal without tasks\n");
    tree.file(t + "0002-waited-on.md", closed(2, "2025-01-01"));
    tree.file(t + "0003-linked.md", closed(3, "2025-01-01"));
    tree.file(t + "0004-recent.md", closed(4, "2025-06-01"));
    tree.file(t + "0005-open.md", task(R"("id": 5, "status": "in-progress", "blocked_by": [2])"));
    tree.file(t + "0006-open-links.md", task(R"("id": 6, "status": "ready")", "See [3](0003-linked.md).\n"));
    tree.file(t + "0007-open-outside.md", task(R"("id": 7, "status": "ready", "blocked_by": [31])"));
    tree.file(t + "20-done-goal.md", closed(20, "2025-01-01"));
    tree.file(t + "20-done-goal/0021-a.md", closed(21, "2025-01-02"));
    tree.file(t + "20-done-goal/0022-b.md", closed(22, "2025-01-03"));
    tree.file(t + "30-needed-goal.md", closed(30, "2025-01-01"));
    tree.file(t + "30-needed-goal/0031-c.md", closed(31, "2025-01-01"));
    tree.file(t + "40-open-goal.md", closed(40, "2025-01-01"));
    tree.file(t + "40-open-goal/0041-d.md", task(R"("id": 41, "status": "ready")"));
}

int64_t index_of(const varnel::App_State& app, int64_t id) {
    return store_app::task_index(app, store_app::project_index(app, "p"), id);
}

TEST(Archive, Candidate) {
    struct Case {
        const char* name;
        const char* status;
        const char* finished;
        bool candidate;
    };
    const Case cases[] = {
        {"31 days ago", "done", "2025-05-15", true},
        {"30 days ago", "done", "2025-05-16", false},
        {"canceled long ago", "canceled", "2024-01-01", true},
        {"open", "ready", "2024-01-01", false},
        {"no finished date", "done", "", false},
        {"month without its zero", "done", "2025-1-05", false},
        {"day without its zero", "done", "2025-01-5", false},
        {"a time after the date", "done", "2025-05-15T23:59:59Z", true},
        {"not a date", "done", "yesterday!", false},
        {"status in capitals", "Done", "2024-01-01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varnel::Task_Fields fields;
        fields.status = c.status;
        fields.finished = c.finished;
        EXPECT_EQ(varnel::archive_candidate(fields, today), c.candidate);
    }
}

TEST(Archive, CandidatesAndRefusals) {
    store_tree::Tree tree;
    project(tree);
    varnel::App_State app;
    store_app::load(app, tree.root());
    const int64_t p = store_app::project_index(app, "p");
    const auto found = varnel::archive_candidates(app.store.connections, app.store, p, today);
    EXPECT_EQ(store_app::ids(app, p, found.tasks), (Ids{1, 20}));
    EXPECT_EQ(found.staying, 3);  // 2 waited on, 3 linked, the goal whose task 7 needs

    const struct {
        int64_t id;
        const char* refusal;
    } refusals[] = {
        {1, ""},
        {2, "5 waits on it"},
        {3, "6 links to it"},
        {4, ""},  // not old enough for the prompt, but it may be archived from the menu
        {5, "it is still open"},
        {20, ""},
        {21, "it moves with its goal"},
        {30, "7 waits on its task 31"},
        {40, "its task 41 is still open"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(varnel::archive_refusal(app.store.connections, app.store, p, index_of(app, r.id)), r.refusal) << r.id;
    EXPECT_EQ(varnel::archive_refusal(app.store.connections, app.store, p, 999), "it is not in the task folder");

    varnel::task_archive_request(app, p, index_of(app, 5));
    EXPECT_EQ(app.shell.status_message, "Can't archive 5: it is still open");
    EXPECT_TRUE(app.queued.archives.empty());
    varnel::task_archive_request(app, p, index_of(app, 4));
    EXPECT_EQ(app.queued.archives, std::vector<std::string>{tree.path(t + "0004-recent.md")});
    EXPECT_TRUE(app.shell.rebuild);
}

TEST(Archive, MovesFilesAndFolders) {
    store_tree::Tree tree;
    project(tree);
    varnel::App_State app;
    store_app::load(app, tree.root());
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
    const int64_t p = store_app::project_index(app, "p");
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
    store_app::load(app, tree.root());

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
    store_app::load(app2, other.root());
    varnel::task_archive_queue(app2, {other.path("q/docs/tasks/0001-a.md")});
    varnel::task_archives_apply(app2);
    EXPECT_EQ(app2.shell.status_message, "Could not archive 0001-a.md: could not create archive/: Exist");
    EXPECT_TRUE(base::is_regular_file(other.path("q/docs/tasks/0001-a.md")));
}

// Another program creates the folder's target between the two renames: the folder is not
// merged into it and the file goes back. When even the way back is taken, the reason says
// where the file is.
TEST(Archive, NothingIsReplacedAndAFailedMoveIsUndone) {
    store_tree::Tree tree;
    const std::string text = closed(1, "2025-01-01");
    tree.file("tasks/0001-a.md", text);
    tree.file("tasks/0001-a/data.csv", "1,2\n");
    std::string reason;
    EXPECT_FALSE(varnel::archive_move(tree.path("tasks/0001-a.md"), &reason,
                                      {.between = [&] { tree.file("tasks/archive/0001-a/theirs.txt", "theirs\n"); }}));
    EXPECT_EQ(reason, "archive/0001-a already exists");
    EXPECT_EQ(tree.read("tasks/0001-a.md"), text);
    EXPECT_FALSE(base::path_exists(tree.path("tasks/archive/0001-a.md")));
    EXPECT_TRUE(base::is_regular_file(tree.path("tasks/0001-a/data.csv")));
    EXPECT_EQ(tree.read("tasks/archive/0001-a/theirs.txt"), "theirs\n");

    tree.remove("tasks/archive/0001-a");
    EXPECT_FALSE(varnel::archive_move(tree.path("tasks/0001-a.md"), &reason, {.between = [&] {
        tree.file("tasks/archive/0001-a/theirs.txt", "theirs\n");
        tree.file("tasks/0001-a.md", "a new file at the old name\n");
    }}));
    EXPECT_EQ(reason, "archive/0001-a already exists; its file stays in archive/ because moving it back failed: Exist");
    EXPECT_EQ(tree.read("tasks/archive/0001-a.md"), text);
    EXPECT_EQ(tree.read("tasks/0001-a.md"), "a new file at the old name\n");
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
        store_app::load(app, tree.root());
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
        EXPECT_EQ(app.store.snapshot.projects[size_t(store_app::project_index(app, "p"))].tasks[size_t(index)].fields.status,
                  "in-progress");
    }
}

TEST(Archive, PromptAndTexts) {
    varnel::App_State app;
    varnel::archive_prompt_open(app);
    EXPECT_EQ(app.shell.status_message, "No project selected");
    EXPECT_FALSE(app.views.archive_prompt.open);

    store_tree::Tree tree;
    project(tree);
    store_app::load(app, tree.root());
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

    EXPECT_EQ(varnel::archive_prompt_title("shop"), "Archive closed tasks in shop");
    EXPECT_EQ(varnel::archive_moves_text(0, ""),
              "No done or canceled task finished more than 30 days ago can move to docs/tasks/archive/.");
    EXPECT_EQ(varnel::archive_moves_text(1, "work/tasks"),
              "1 done or canceled task finished more than 30 days ago moves to work/tasks/archive/.");
    EXPECT_EQ(varnel::archive_moves_text(3, ""),
              "3 done or canceled tasks finished more than 30 days ago move to docs/tasks/archive/.");
    EXPECT_EQ(varnel::archive_stays_text(0), "");
    EXPECT_EQ(varnel::archive_stays_text(1), "1 stays because an open task waits on or links to it.");
    EXPECT_EQ(varnel::archive_stays_text(2), "2 stay because an open task waits on or links to them.");
    EXPECT_EQ(varnel::archive_line_text(4), "Archive 4 closed over 30 days\u2026");
}

TEST(Goals, ProgressAndLeavingGoalsOut) {
    EXPECT_EQ(varnel::goal_progress_text({}), "No tasks yet");
    EXPECT_EQ(varnel::goal_progress_text({.done = 1, .total = 3, .running = 0}), "1 of 3 done");
    EXPECT_EQ(varnel::goal_progress_text({.done = 1, .total = 3, .running = 1}), "1 of 3 done \u00b7 1 running");

    store_tree::Tree tree;
    project(tree);
    tree.file(t + "40-open-goal/0042-e.md", task(R"("id": 42, "status": "ready", "running": "now")"));
    varnel::App_State app;
    store_app::load(app, tree.root());
    const int64_t p = store_app::project_index(app, "p");
    const auto progress = varnel::goal_progress(app.store.snapshot.projects[size_t(p)], 40);
    EXPECT_EQ(progress.total, 2);
    EXPECT_EQ(progress.done, 0);
    EXPECT_EQ(progress.running, 1);

    const auto& project = app.store.snapshot.projects[size_t(p)];
    const std::vector<int64_t> five = {index_of(app, 2), index_of(app, 3), index_of(app, 20), index_of(app, 4), 99};
    EXPECT_EQ(varnel::goals_left_out(project, five), (Ids{five[0], five[1], five[3], 99}));
}

}  // namespace

namespace {

// The prompt's candidates of every demo project, archived in one batch: each was closed more
// than 30 days before the date, nothing open still needs it, and afterwards it reads as archived.
TEST(Archive, DemoProjects) {
    store_tree::Tree tree;
    ASSERT_TRUE(store_tree::demo_projects(tree, "demo", "2025-06-15"));
    varnel::App_State app;
    store_app::load(app, tree.path("demo"));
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

}  // namespace
