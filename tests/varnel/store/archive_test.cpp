// tests/varnel/store/archive_test.cpp: which closed tasks may be archived and why others stay, the
// goal rules, the prompt's texts, and a move that never replaces what it finds at its target.
// The batches of moves with their status texts and the reload after them are the shell's
// (tests/varnel/shell/store_steps_test.cpp).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "tests/varnel/store/archive_tree.h"
#include "tests/varnel/store/store_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/archive.h"
#include "varnel/store/goals.h"

namespace {

using archive_tree::closed;
using archive_tree::project;
using archive_tree::t;
using archive_tree::today;
using store_tree::task;
using Ids = std::vector<int64_t>;

// Gives a task's position in the task list of project p, which is what the archive calls take
// instead of an id. The store must be loaded first, since the position is looked up in it.
int64_t index_of(const varnel::Store_State& store, int64_t id) {
    return store_load::task_index(store, store_load::project_index(store, "p"), id);
}

// The age limit is strict: counted from 2025-06-15, May 15 lies 31 days back and passes, while May
// 16 lies exactly 30 days back and does not. The status has to match in lower case, and a finished
// value that does not begin with a zero-padded date rules the task out.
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

// The candidates, the refusals and the queue are checked over one loaded tree, so they have to
// agree: 1 and 20 are found and have an empty refusal, while 2, 3 and 30 count as staying and each
// has a reason.
TEST(Archive, CandidatesAndRefusals) {
    store_tree::Tree tree;
    project(tree);
    store_load::Store s;
    store_load::load(s, tree.root());
    const int64_t p = store_load::project_index(s.store, "p");
    const auto found = varnel::archive_candidates(s.store.connections, s.store, p, today);
    EXPECT_EQ(store_load::ids(s.store, p, found.tasks), (Ids{1, 20}));
    // Goal 40 is not in this count, because what holds it is its own open task 41; nor are 21, 22
    // and 31, which are members of a goal.
    EXPECT_EQ(found.staying, 3);  // 2 waited on, 3 linked, the goal whose task 7 needs

    // An empty refusal means the task may move. A goal is judged together with its members: 30 is
    // held by 7, which waits on member 31, and 40 by member 41, although both goals are done
    // themselves.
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
        EXPECT_EQ(varnel::archive_refusal(s.store.connections, s.store, p, index_of(s.store, r.id)), r.refusal) << r.id;
    // 999 is a position past the end of the task list, which has to give a reason and not an
    // out-of-range read.
    EXPECT_EQ(varnel::archive_refusal(s.store.connections, s.store, p, 999), "it is not in the task folder");

    // Both requests below share this queue: the refused one must leave it empty, so that the last
    // check finds exactly one path, that of task 4.
    varnel::Store_Queues queued;
    const varnel::Archive_Request refused = varnel::task_archive_request(s.store, queued, p, index_of(s.store, 5));
    EXPECT_EQ(refused.refusal, "Can't archive 5: it is still open");
    EXPECT_FALSE(refused.queued);
    EXPECT_TRUE(queued.archives.empty());
    const varnel::Archive_Request taken = varnel::task_archive_request(s.store, queued, p, index_of(s.store, 4));
    EXPECT_EQ(taken.refusal, "");
    EXPECT_TRUE(taken.queued);
    EXPECT_EQ(queued.archives, std::vector<std::string>{tree.path(t + "0004-recent.md")});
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
    // The hook runs once the file has reached archive/ and before its folder follows, so the
    // folder's target is still free when the move starts and taken when the second rename comes.
    EXPECT_FALSE(varnel::archive_move(tree.path("tasks/0001-a.md"), &reason,
                                      {.between = [&] { tree.file("tasks/archive/0001-a/theirs.txt", "theirs\n"); }}));
    EXPECT_EQ(reason, "archive/0001-a already exists");
    EXPECT_EQ(tree.read("tasks/0001-a.md"), text);
    EXPECT_FALSE(base::path_exists(tree.path("tasks/archive/0001-a.md")));
    EXPECT_TRUE(base::is_regular_file(tree.path("tasks/0001-a/data.csv")));
    EXPECT_EQ(tree.read("tasks/archive/0001-a/theirs.txt"), "theirs\n");

    // The undone move left the task's file and folder at their old places, so removing the foreign
    // folder is enough to start again from the same state.
    tree.remove("tasks/archive/0001-a");
    // Now the hook takes the file's old name as well, so undoing the first rename would overwrite
    // a new file; the task's file has to stay in archive/ instead.
    EXPECT_FALSE(varnel::archive_move(tree.path("tasks/0001-a.md"), &reason, {.between = [&] {
        tree.file("tasks/archive/0001-a/theirs.txt", "theirs\n");
        tree.file("tasks/0001-a.md", "a new file at the old name\n");
    }}));
    EXPECT_EQ(reason, "archive/0001-a already exists; its file stays in archive/ because moving it back failed: Exist");
    EXPECT_EQ(tree.read("tasks/archive/0001-a.md"), text);
    EXPECT_EQ(tree.read("tasks/0001-a.md"), "a new file at the old name\n");
}

// An empty tasks folder stands for docs/tasks in these texts, and the noun and verb follow the
// count.
TEST(Archive, Texts) {
    EXPECT_EQ(varnel::archive_prompt_title("shop"), "Archive closed tasks in shop");
    EXPECT_EQ(varnel::archive_moves_text(0, ""),
              "No done or canceled task finished more than 30 days ago can move to docs/tasks/archive/.");
    EXPECT_EQ(varnel::archive_moves_text(1, "work/tasks"),
              "1 done or canceled task finished more than 30 days ago moves to work/tasks/archive/.");
    EXPECT_EQ(varnel::archive_moves_text(3, ""),
              "3 done or canceled tasks finished more than 30 days ago move to docs/tasks/archive/.");
    // With nothing staying the text is empty, unlike the moves text, which has a sentence for zero
    // too.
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
    // Written before the load, which reads the tree; it gives goal 40 a second member, one that is
    // running.
    tree.file(t + "40-open-goal/0042-e.md", task(R"("id": 42, "status": "ready", "running": "now")"));
    store_load::Store s;
    store_load::load(s, tree.root());
    const int64_t p = store_load::project_index(s.store, "p");
    // Here 40 is the goal's id, not a position. The total of 2 is members 41 and 42; the goal's
    // own closed task is not counted, so done stays 0.
    const auto progress = varnel::goal_progress(s.store.snapshot.projects[size_t(p)], 40);
    EXPECT_EQ(progress.total, 2);
    EXPECT_EQ(progress.done, 0);
    EXPECT_EQ(progress.running, 1);

    const auto& project = s.store.snapshot.projects[size_t(p)];
    // These are positions, and 99 lies past the project's 15 tasks.
    const std::vector<int64_t> five = {index_of(s.store, 2), index_of(s.store, 3), index_of(s.store, 20),
                                       index_of(s.store, 4), 99};
    // Only goal 20 drops out; the rest keep their order, and 99 passes through although it names
    // no task.
    EXPECT_EQ(varnel::goals_left_out(project, five), (Ids{five[0], five[1], five[3], 99}));
}

}  // namespace
