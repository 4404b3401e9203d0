// tests/varnel/store/handoff_test.cpp: every hand-off text with the status line it gives, pick
// for me's draw below a bound with a fixed random source, and store_dump's views of a tree.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/varnel/store/store_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/handoff.h"
#include "varnel/store/pick.h"

namespace {

using store_load::Clipboard;
using store_load::fixed;
using store_tree::task;

// fixed supplies the listed numbers as the random draws, so each result can be worked out by hand.
TEST(Pick, RandomBelow) {
    // For a bound of 4 the mask is 3, and 0xFF & 3 is 3.
    EXPECT_EQ(varnel::random_below(fixed({0xFF}), 4), 3u);  // a power of two masks
    // UINT64_MAX is a multiple of 3, so the draws below it split evenly into the three remainders
    // and the top one would favour 0. It is passed over, and the next draw gives 5 % 3 = 2.
    EXPECT_EQ(varnel::random_below(fixed({UINT64_MAX, 5}), 3), 2u);  // the top draw is rejected
    EXPECT_EQ(varnel::random_below(fixed({7}), 1), 0u);
}

// One project with three plain tasks, a goal and a task inside it. The copies run in turn against
// the same store and clipboard, and each status check belongs to the copy just above it.
TEST(Handoff, Texts) {
    store_tree::Tree tree;
    // The surplus line ends here and the CRLF ones in the next task are there for the full-task
    // copies, which treat them differently for one task and for several.
    tree.file("shop/docs/tasks/0007-a.md", task(R"("id": 7, "status": "ready", "title": "First")", "Body.\n\n\n"));
    tree.file("shop/docs/tasks/0008-b.md", task(R"("id": 8, "status": "ready", "title": "Second")", "Two.\r\n\r\n"));
    tree.file("shop/docs/tasks/0009-c.md", task(R"("id": 9, "status": "ready", "title": "Third")"));
    tree.file("shop/docs/tasks/20-goal.md", task(R"("id": 20, "status": "ready", "title": "Goal")"));
    tree.file("shop/docs/tasks/20-goal/0021-d.md", task(R"("id": 21, "status": "ready", "title": "Inside")"));
    store_load::Store s;
    store_load::load(s, tree.root());
    const int64_t p = store_load::project_index(s.store, "shop");
    // handoff_copy is given task positions without a project and takes them from the selected one,
    // so this has to be set before the first copy.
    s.store.selected_project = p;
    const auto at = [&](int64_t id) { return store_load::task_index(s.store, p, id); };
    Clipboard clipboard;
    // The hook is a plain function with a pointer to its data, so the clipboard has to live as
    // long as the hook is used.
    const varnel::Clipboard_Hook hook{Clipboard::set, &clipboard};
    std::string status;  // the status line's text, "(unchanged)" when the copy leaves it alone
    const auto copy = [&](std::vector<int64_t> ids, varnel::Handoff_Kind kind) {
        std::vector<int64_t> tasks;
        for (int64_t id : ids) tasks.push_back(at(id));
        // The marker shows whether the clipboard was written at all, which an empty text could
        // not.
        clipboard.text = "(untouched)";
        // No value means the status line is left alone, while an empty text is a value of its own;
        // the substitute keeps the two apart in the checks.
        status = varnel::handoff_copy(s.store, hook, tasks, kind).value_or("(unchanged)");
        return clipboard.text;
    };
    using K = varnel::Handoff_Kind;
    const std::string a = "shop/docs/tasks/0007-a.md", b = "shop/docs/tasks/0008-b.md", c = "shop/docs/tasks/0009-c.md";

    // The id is padded to four digits, and the last line has no line end after it.
    EXPECT_EQ(copy({7}, K::Start_Command), "/varnel-start shop 0007");
    // A single start command is repeated in the status line; from two on only their number is
    // given.
    EXPECT_EQ(status, "Copied /varnel-start shop 0007");
    EXPECT_EQ(copy({7, 8}, K::Start_Command), "/varnel-start shop 0007\n/varnel-start shop 0008");
    EXPECT_EQ(status, "Copied 2 start commands");
    EXPECT_EQ(copy({7}, K::Task_List), "0007 \u2014 First");
    // Copying one task as a list line gives an empty status text, not a missing one.
    EXPECT_EQ(status, "");
    EXPECT_EQ(copy({7, 9}, K::Task_List), "0007 \u2014 First\n0009 \u2014 Third");
    EXPECT_EQ(status, "Copied 2 tasks");
    // Both are references into the snapshot, which stays as loaded for the rest of the test.
    const std::string& whole = s.store.snapshot.projects[size_t(p)].tasks[size_t(at(7))].text;
    const std::string& eight = s.store.snapshot.projects[size_t(p)].tasks[size_t(at(8))].text;
    // One task is copied byte for byte, its trailing blank lines included.
    EXPECT_EQ(copy({7}, K::Full_Task), whole);
    EXPECT_EQ(status, "");
    // Several tasks each get a heading with their path, their trailing line ends are cut down to
    // one, and a blank line parts them. The 3 and 4 are the bytes of line ends in the bodies given
    // above, \n\n\n and \r\n\r\n, so they must change with those bodies.
    EXPECT_EQ(copy({7, 8}, K::Full_Task),
              "==> " + a + " <==\n" + whole.substr(0, whole.size() - 3) + "\n\n==> " + b + " <==\n" +
                  eight.substr(0, eight.size() - 4) + "\n");
    EXPECT_EQ(status, "Copied 2 full tasks");
    EXPECT_EQ(copy({8}, K::Prompt), "Run /varnel-start for this task:\n\n- 0008 \u2014 Second (" + b + ")");
    // The status line names the task by its plain id, 8, while the prompt writes 0008.
    EXPECT_EQ(status, "Copied prompt for 8");
    EXPECT_EQ(copy({7, 8, 9}, K::Prompt),
              "Run /varnel-start for each of these 3 tasks:\n\n- 0007 \u2014 First (" + a + ")\n- 0008 \u2014 Second (" + b +
                  ")\n- 0009 \u2014 Third (" + c + ")");
    EXPECT_EQ(status, "Copied prompt for 3 tasks");

    // Goals are not started: left out of prompts and start commands.
    EXPECT_TRUE(copy({20, 7, 21}, K::Prompt).starts_with("Run /varnel-start for each of these 2 tasks:\n"));
    // With nothing but a goal chosen no command is left to copy, so the clipboard keeps its text
    // and the status line gives the reason.
    EXPECT_EQ(copy({20}, K::Start_Command), "(untouched)");
    EXPECT_EQ(status, "A goal isn't started: open it to start its tasks");
    // The goal is only barred from being started; as a list line it is copied like any task.
    EXPECT_EQ(copy({20}, K::Task_List), "0020 \u2014 Goal");

    EXPECT_EQ(copy({}, K::Task_List), "(untouched)");
    EXPECT_EQ(status, "No task selected");
    // Without a hook there is nowhere to copy to, so even two valid tasks give no status text.
    EXPECT_EQ(varnel::handoff_copy(s.store, {}, {at(7), at(8)}, K::Task_List), std::nullopt);  // no clipboard hook
}

TEST(Handoff, ProjectAtTheRoot) {
    store_tree::Tree tree;
    tree.file("docs/tasks/0012-x.md", task(R"("id": 12, "status": "ready")"));
    store_load::Store s;
    store_load::load(s, tree.root(), true);
    ASSERT_EQ(s.store.snapshot.projects.size(), 1u);
    s.store.selected_project = 0;
    // Position 5 lies past the only task and is dropped without failing the rest, so one record
    // comes back.
    const auto records = varnel::handoff_tasks(s.store, {0, 5});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].project, "");
    EXPECT_EQ(records[0].path, "docs/tasks/0012-x.md");
    // A project at the root has an empty name, and the command then leaves out that word together
    // with its blank.
    EXPECT_EQ(varnel::handoff_text(records, varnel::Handoff_Kind::Start_Command), "/varnel-start 0012");
    EXPECT_EQ(varnel::handoff_text({}, varnel::Handoff_Kind::Prompt), "");
}

// A path is written as it stands unless white space or a quote in it would split or end it
// on an agent's command line; then it goes in single quotes, a quote inside as '\''.
TEST(Handoff, PathsThatWouldSplitAreQuoted) {
    // The no-break and the ideographic space lie beyond ASCII, so looking for ASCII blanks alone
    // would miss them, while accented letters and the dash must not bring on quotes. For the
    // single quote the text reads 'Bob'\''s': the quoted part ends, an escaped quote follows, and
    // a new quoted part begins.
    const struct {
        const char* name;
        std::string path, text;
    } cases[] = {
        {"plain", "shop", "shop"},
        {"letters beyond ASCII and a dash", "caf\u00e9\u2013\u00dcn\u00efcode/x", "caf\u00e9\u2013\u00dcn\u00efcode/x"},
        {"a blank", "Mobile App \u2013 \u00dcn\u00efcode", "'Mobile App \u2013 \u00dcn\u00efcode'"},
        {"a tab", "a\tb", "'a\tb'"},
        {"a no-break space", "a\u00a0b", "'a\u00a0b'"},
        {"an ideographic space", "\u30a2\u30d7\u30ea\u3000\u30a2", "'\u30a2\u30d7\u30ea\u3000\u30a2'"},
        {"a single quote", "Bob's", "'Bob'\\''s'"},
        {"a double quote", "say\"hi\"", "'say\"hi\"'"},
        {"a backslash alone", "a\\b", "a\\b"},
    };
    for (const auto& c : cases) EXPECT_EQ(varnel::handoff_path_text(c.path), c.text) << c.name;
}

// A project folder whose name holds blanks: the start command, the prompt's paths and the status
// line carry it quoted, as one word.
TEST(Handoff, AProjectFolderWithBlanks) {
    store_tree::Tree tree;
    const std::string folder = "Mobile App \u2013 \u00dcn\u00efcode";
    tree.file(folder + "/docs/tasks/0017-a.md", task(R"("id": 17, "status": "ready", "title": "First")"));
    tree.file("shop/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready", "title": "Other")"));
    store_load::Store s;
    store_load::load(s, tree.root());
    const int64_t p = store_load::project_index(s.store, folder);
    // Stops the test if the folder is not found, before the index is used to select a project.
    ASSERT_GE(p, 0);
    s.store.selected_project = p;
    Clipboard clipboard;
    const varnel::Clipboard_Hook hook{Clipboard::set, &clipboard};
    const std::vector<int64_t> first{store_load::task_index(s.store, p, 17)};
    // The folder name holds no quote itself, so putting one at each end is all the quoting it
    // needs.
    const std::string quoted = "'" + folder + "'";
    EXPECT_EQ(varnel::handoff_copy(s.store, hook, first, varnel::Handoff_Kind::Start_Command),
              "Copied /varnel-start " + quoted + " 0017");
    EXPECT_EQ(clipboard.text, "/varnel-start " + quoted + " 0017");
    varnel::handoff_copy(s.store, hook, first, varnel::Handoff_Kind::Prompt);
    // In the prompt the quotes go round the whole path, not only round the folder that needs them.
    EXPECT_EQ(clipboard.text, "Run /varnel-start for this task:\n\n- 0017 \u2014 First ('" + folder + "/docs/tasks/0017-a.md')");
}

// The tool prints what the clipboard would get, the list's order, the ranked search and the
// connections, for looking at a tree by hand.
TEST(Store_Dump, ViewsOfATree) {
    store_tree::Tree tree;
    // The hard task has the lower id, so a list sorted by hardness must turn the two round, and
    // the second task links to the first for the search and connection checks.
    tree.file("p/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready", "title": "First", "hardness": "hard")"));
    tree.file("p/docs/tasks/0002-b.md", task(R"("id": 2, "status": "ready", "title": "Second", "hardness": "easy")",
                                             "After [first](0001-a.md).\n"));
    // The build folder is a string literal from the build, joined to the tool's name while
    // compiling; the blanks at the ends keep the arguments apart.
    const std::string tool = VARNEL_BUILD_DIR "/tests/store_dump ", root = " --root " + tree.root();
    // Starts at a value none of the runs expects, so a status that was never filled in shows up.
    int status = -1;
    EXPECT_EQ(store_tree::run(tool + "--handoff start p 1 2" + root + " 2>/dev/null", &status),
              "/varnel-start p 0001\n/varnel-start p 0002");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(store_tree::run(tool + "--handoff list p 2" + root + " 2>/dev/null", &status), "0002 \u2014 Second");
    const std::string list = store_tree::run(tool + "--list p --sort hardness" + root, &status);
    EXPECT_LT(list.find("Second"), list.find("First"));
    const std::string search = store_tree::run(tool + "--search first --project p" + root, &status);
    // The first task matches by its title and the second by its link's label; the note checked
    // next shows that label without its Markdown.
    EXPECT_NE(search.find("\"count\": \"2 tasks\""), std::string::npos);
    EXPECT_NE(search.find("\"note\": \"After first.\""), std::string::npos);
    const std::string links = store_tree::run(tool + "--connections " + tree.root(), &status);
    // The match includes the line break and the indent, so it depends on the layout of the output
    // as well as on its content.
    EXPECT_NE(links.find("\"backlinks\": [\n          \"0002 \u2014 Second\""), std::string::npos) << links;
    // An unknown kind of hand-off must end the tool with status 2.
    store_tree::run(tool + "--handoff nonsense p 1" + root + " 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
}

}  // namespace
