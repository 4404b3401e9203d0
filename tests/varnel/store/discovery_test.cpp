// tests/varnel/store/discovery_test.cpp: project discovery over small trees: the shapes of roots,
// name clashes, the task orders, goal folders, the archive, statuses and error lines, a
// golden dump of one full project and the demo projects.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fs.h"
#include "base/json.h"
#include "base/path.h"
#include "tests/varnel/store/store_print.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/discovery.h"
#include "varnel/store/watch.h"

namespace {

using store_tree::Tree;
using store_tree::task;

// One line a project: its name, its path below the tree ("." for the root itself), and a
// mark when it has no tasks folder.
std::vector<std::string> project_lines(const varnel::Snapshot& s, const Tree& tree) {
    std::vector<std::string> lines;
    for (const auto& p : s.projects) {
        // The tree's root has no trailing slash, so the replacement could not shorten it, and it
        // gets its own mark. A project in the sub-folder alpha without a tasks folder prints as
        // "alpha@alpha (none)".
        std::string where = p.path == tree.root() ? "." : store_tree::replace_all(p.path, tree.root() + "/", "");
        lines.push_back(p.name + "@" + where + (p.tasks_folder_found ? "" : " (none)"));
    }
    return lines;
}

// With project set, the folder is itself the project, tasks folder or not. Otherwise its
// sub-folders are the projects, and the folder joins them only when it holds the tasks folder.
struct Root_Spec {
    const char* path;  // below the tree
    bool project;
};

// An empty tasks_folder asks for the default, and the projects are listed in the order the
// snapshot must hold them, not sorted by the test.
struct Shape_Case {
    const char* name;
    std::function<void(Tree&)> make;
    std::vector<Root_Spec> roots;
    const char* tasks_folder;
    std::vector<std::string> projects;  // "ROOT" stands for the tree's own folder name
    const char* error;                  // "ROOT" stands for the tree's path
};

// When a root holds its own tasks folder, the sub-folder that leads there is no project: docs is
// left out beside web, and tasks beside app. Hidden and linked sub-folders are left out too, while
// a link given as a root is followed to the real folder.
TEST(Discovery, RootShapes) {
    // In the clash case the first api keeps its plain name and later ones add their parent folder:
    // two/api becomes "api (two)". For x/two/api that name is taken as well, so it gets a number,
    // "api (two 2)". Names are sorted within a root, but the roots keep their given order, so web
    // of the first root comes before the second root's api.
    const Shape_Case cases[] = {
        {"sub-folders without tasks folders", [](Tree& t) { t.folder("beta"); t.folder("alpha"); },
         {{"", false}}, "", {"alpha@alpha (none)", "beta@beta (none)"}, ""},
        {"the root has the tasks folder itself",
         [](Tree& t) { t.file("docs/tasks/0001-a.md", task(R"("status": "ready")")); t.folder("web"); t.folder("docs/more"); },
         {{"", false}}, "", {"ROOT@.", "web@web (none)"}, ""},
        {"a one-word tasks folder",
         [](Tree& t) { t.file("tasks/0001-a.md", task("")); t.file("app/tasks/0002-b.md", task("")); },
         {{"", false}}, "tasks", {"ROOT@.", "app@app"}, ""},
        {"hidden sub-folders", [](Tree& t) { t.folder(".git"); t.folder(".cache/docs/tasks"); t.folder("app"); },
         {{"", false}}, "", {"app@app (none)"}, ""},
        {"a linked sub-folder is not a project",
         [](Tree& t) { t.folder("r/a/docs/tasks"); t.folder("elsewhere/docs/tasks"); t.link("r/b", "../elsewhere"); },
         {{"r", false}}, "", {"a@r/a"}, ""},
        {"a linked root is followed", [](Tree& t) { t.folder("r/a/docs/tasks"); t.link("via", "r"); },
         {{"via", false}}, "", {"a@r/a"}, ""},
        {"a project root through a link is named after its folder",
         [](Tree& t) { t.folder("proj/docs/tasks"); t.link("plink", "proj"); },
         {{"plink", true}}, "", {"proj@proj"}, ""},
        {"a project root given with .. and //", [](Tree& t) { t.folder("x"); t.folder("proj"); },
         {{"x/..//proj/", true}}, "", {"proj@proj (none)"}, ""},
        {"one project reached from two roots", [](Tree& t) { t.folder("r/a/docs/tasks"); t.link("r2", "r"); },
         {{"r", false}, {"r/a", true}, {"r2", false}}, "", {"a@r/a"}, ""},
        {"clashing names",
         [](Tree& t) { t.folder("one/api"); t.folder("two/api"); t.folder("x/two/api"); t.folder("one/web"); },
         {{"one", false}, {"two", false}, {"x/two", false}}, "",
         {"api@one/api (none)", "web@one/web (none)", "api (two)@two/api (none)", "api (two 2)@x/two/api (none)"}, ""},
        {"errors of two roots, in root order", [](Tree& t) { t.file("file.txt", "x"); t.folder("ok"); },
         {{"missing", false}, {"file.txt", true}, {"ok", true}}, "", {"ok@ok (none)"},
         "Could not inspect ROOT/missing: Not_Exist\nCould not inspect ROOT/file.txt: it is not a folder."},
        {"a folder root that is a file", [](Tree& t) { t.file("file.txt", "x"); },
         {{"file.txt", false}}, "", {}, "Could not inspect ROOT/file.txt: ENOTDIR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a tree of its own, so folders of one case cannot turn up as projects in
        // the next.
        Tree tree;
        c.make(tree);
        std::vector<varnel::Discovery_Root> roots;
        for (const auto& r : c.roots) roots.push_back({tree.path(r.path), r.project});
        varnel::Snapshot s = varnel::discover_roots(roots, c.tasks_folder);
        std::vector<std::string> expected;
        // ROOT has two meanings: here the last part of the tree's path, since that is what a
        // project is named after, and in the error texts below the whole path.
        for (const auto& p : c.projects)
            expected.push_back(store_tree::replace_all(p, "ROOT", base::path_base(tree.root())));
        EXPECT_EQ(project_lines(s, tree), expected);
        EXPECT_EQ(s.error, store_tree::replace_all(c.error, "ROOT", tree.root()));
        // The snapshot keeps the first root as it was given, not resolved: for the linked root it
        // is still the path of via, though the project found there lies in r/a.
        EXPECT_EQ(s.root, roots.front().path);
        EXPECT_EQ(s.tasks_folder, *c.tasks_folder ? c.tasks_folder : "docs/tasks");
    }
}

// An empty list of roots is no error: the snapshot names no root, yet the tasks folder still falls
// back to its default.
TEST(Discovery, NoRoots) {
    varnel::Snapshot s = varnel::discover_roots({}, "");
    EXPECT_EQ(s.root, "");
    EXPECT_EQ(s.tasks_folder, "docs/tasks");
    EXPECT_TRUE(s.projects.empty());
    EXPECT_EQ(s.error, "");
}

// Sets only what the status order compares. The path is a bare file name, which task_name then
// gives back.
varnel::Task listed(const char* name, const char* status, int64_t order, int64_t id) {
    varnel::Task t;
    t.path = name;
    t.fields.status = status;
    t.fields.order = order;
    t.fields.id = id;
    return t;
}

// The ranking puts statuses it does not name between its open ones and the closed ones, so
// waiting, blocked and zzz come after doing but before done, and canceled is last. Among the
// unnamed ones the order number goes before the status text: zzz with order -1 precedes blocked
// with order 0.
TEST(Discovery, StatusOrder) {
    // Listing order on input; statuses todo, doing, done.
    std::vector<varnel::Task> tasks = {
        listed("k-closed-canceled.md", "canceled", 0, 1), listed("j-done.md", "done", 0, 1),
        listed("i-unlisted-b.md", "waiting", 0, 3),       listed("h-unlisted-a.md", "blocked", 0, 3),
        listed("g-unlisted-order.md", "zzz", -1, 9),      listed("f-doing.md", "doing", 5, 1),
        listed("e-todo-late.md", "todo", 2, 1),           listed("d-todo-id.md", "todo", 1, 7),
        listed("c-todo-name-b.md", "todo", 1, 4),         listed("b-todo-name-a.md", "todo", 1, 4),
        listed("a-same-1.md", "todo", 9, 9),              listed("a-same-1.md", "todo", 9, 9),
    };
    // The two tasks stay equal to the sort because task_name takes only the last part of the path.
    // The folders in front let the last check tell which of them came first.
    tasks[10].path = "first/a-same-1.md";
    tasks[11].path = "second/a-same-1.md";
    const std::vector<std::string_view> ranking = {"todo", "doing", "done"};
    std::stable_sort(tasks.begin(), tasks.end(),
                     [&](const varnel::Task& a, const varnel::Task& b) { return varnel::status_order_less(a, b, ranking); });
    std::vector<std::string> names;
    for (const auto& t : tasks) names.emplace_back(varnel::task_name(t));
    EXPECT_EQ(names, (std::vector<std::string>{
                         "b-todo-name-a.md", "c-todo-name-b.md", "d-todo-id.md", "e-todo-late.md", "a-same-1.md",
                         "a-same-1.md", "f-doing.md", "g-unlisted-order.md", "h-unlisted-a.md", "i-unlisted-b.md",
                         "j-done.md", "k-closed-canceled.md"}));
    EXPECT_EQ(tasks[4].path, "first/a-same-1.md");  // equal in all five keys: listing order kept
}

// A project's sort, which ranks each task's status once, puts its tasks where a stable sort on
// status_order_less puts them: statuses of the ranking, outside it and closed, in the project's
// own ranking and the defaults, ties of order, id and name, and tasks equal in every key.
TEST(Discovery, AProjectsSortIsTheStableSortOnTheStatusOrder) {
    const char* const statuses[] = {"todo", "doing", "done", "canceled", "waiting", "zzz", "", "review"};
    const char* const names[] = {"a.md", "b.md", "c.md"};
    // A fixed seed makes a failing run repeat with the same tasks.
    std::mt19937 random(1217);
    for (const bool own_ranking : {false, true}) {
        SCOPED_TRACE(own_ranking);
        varnel::Project project;
        // This ranking differs from the list of the other pass and puts review first, so a sort
        // that ignored the project's own statuses would be noticed.
        if (own_ranking) project.statuses = {"review", "doing", "todo", "done"};
        for (int i = 0; i < 600; i++) {
            // Orders run from -1 to 2 and ids from 0 to 4. The cast comes before the subtraction,
            // because the generator's numbers are unsigned and 0 - 1 would wrap to a huge value.
            project.tasks.push_back(listed(names[random() % std::size(names)], statuses[random() % std::size(statuses)],
                                           int64_t(random() % 4) - 1, int64_t(random() % 5)));
            project.tasks.back().path = std::to_string(i);
        }
        // Copied before the project is sorted, so both sorts start from the same listing order,
        // which decides between tasks equal in every key.
        std::vector<varnel::Task> expected = project.tasks;
        // The views point into the project's statuses, so that list must stay as it is until the
        // expected sort is done.
        std::vector<std::string_view> ranking(project.statuses.begin(), project.statuses.end());
        // A project without statuses of its own is ranked by the defaults. project_tasks_sort gets
        // no ranking passed in, so it has to make the same choice itself.
        if (ranking.empty()) ranking.assign(std::begin(varnel::default_statuses), std::end(varnel::default_statuses));
        std::stable_sort(expected.begin(), expected.end(), [&](const varnel::Task& a, const varnel::Task& b) {
            return varnel::status_order_less(a, b, ranking);
        });
        varnel::project_tasks_sort(&project);
        ASSERT_EQ(project.tasks.size(), expected.size());
        // The path holds the task's index from before the sort, so comparing paths shows which
        // task stands at each place, not just that the keys agree.
        for (size_t i = 0; i < expected.size(); i++) ASSERT_EQ(project.tasks[i].path, expected[i].path) << i;
    }
}

// The first case shows that keys without quotes are read. A file that does not parse, or a list of
// the wrong type, leaves the statuses empty and adds nothing to the project's error, so a bad
// tasks.json does not hide the tasks.
TEST(Discovery, StatusesFromTasksJson) {
    struct Case { const char* name; const char* text; std::vector<std::string> statuses; };
    const Case cases[] = {
        {"a list", R"({next_id: 4, statuses: ["todo", "doing", "done"], other: 1})", {"todo", "doing", "done"}},
        {"an empty list", R"({"statuses": []})", {}},
        {"not JSON", "{statuses: [", {}},
        {"a wrong type", R"({"statuses": "todo"})", {}},
        {"no list", R"({"next_id": 3})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.file("p/docs/tasks/tasks.json", c.text);
        tree.file("p/docs/tasks/0001-a.md", task(R"("status": "done")"));
        tree.file("p/docs/tasks/0002-b.md", task(R"("status": "ready")"));
        varnel::Project p = varnel::discover_project("p", tree.path("p"), "");
        EXPECT_EQ(p.statuses, c.statuses);
        ASSERT_EQ(p.tasks.size(), 2u);
        EXPECT_EQ(varnel::task_name(p.tasks[0]), "0002-b.md");
        EXPECT_EQ(p.error, "");
    }
}

// One project with every kind of entry a tasks folder can hold, through store_dump; the
// golden file names the tree's path "ROOT".
void make_atlas(Tree& t) {
    const std::string tasks = "atlas/docs/tasks/";
    auto put = [&](const std::string& name, const std::string& text) { t.file(tasks + name, text); };
    put("tasks.json", R"({"next_id": 20, "statuses": ["todo", "doing", "review", "done", "canceled"]})");
    put("0001-setup.md", task(R"("id": 1, "title": "Set up", "status": "todo", "order": 2)"));
    put("0002-api.md", task(R"("id": 2, "title": "API", "status": "todo", "order": 1, "tags": ["x"], "blocked_by": [1])", ""));
    // The status is missing from the list in tasks.json above, so this task takes the place of an
    // unlisted status.
    put("0003-doing.md", task(R"("id": 3, "title": "Doing", "status": "doing", "running": "agent", "branch": "b")"));
    put("0004-unlisted.md", task(R"("id": 4, "title": "Unlisted", "status": "waiting-on-legal")"));
    put("0005-done.md", task(R"("id": 5, "title": "Done", "status": "done", "finished": "2026-01-02")"));
    put("0006-canceled.md", task(R"("id": 6, "title": "Canceled", "status": "canceled", "reason": "dup")"));
    // The goal file and the folder beside it share the name 01-auth, which ties the tasks in the
    // folder to this one.
    put("01-auth.md", task(R"("id": 10, "title": "Auth goal", "status": "doing")"));
    put("01-auth/0011-login.md", task(R"("id": 11, "title": "Login", "status": "todo")"));
    put("01-auth/0012-logout.md", task(R"("id": 12, "title": "Logout", "status": "done")"));
    put("01-auth/deep/0013-deep.md", task(R"("id": 13, "title": "Too deep")"));
    // There is no 02-loose.md beside this folder, so its task has no goal file to belong to.
    put("02-loose/0014-loose.md", task(R"("id": 14, "title": "Goal without its file", "status": "todo")"));
    put("notes/0015-notes.md", task(R"("id": 15, "title": "Not a goal folder")"));
    // Two files that bear a task's name but cannot give its fields: one has no front matter at
    // all, the next has front matter that does not parse.
    put("0016-no-frontmatter.md", "Just text.\n");
    put("0017-bad-json.md", "---\n{id: }\n---\n");
    put("readme.txt", "not a task");
    put("md", "too short a name");
    t.link(tasks + "0018-link.md", "0001-setup.md");
    // Opening a fifo to read normally blocks until someone writes to it, so a discovery that
    // opened this entry like a plain file would hang the test.
    t.fifo(tasks + "0019-fifo.md");
    t.folder(tasks + "03-empty.md");  // a folder named like a task file
    // The 9000 bytes of body put the front matter at the head of a file much longer than the
    // others.
    put("archive/0008-old.md", task(R"("id": 8, "title": "Old", "status": "done")", std::string(9000, 'x')));
    put("archive/02-old/0007-older.md", task(R"("id": 7, "title": "Older", "status": "canceled")"));
    put("archive/notes/0020-skipped.md", task(R"("id": 20)"));
    put("archive/02-old/deep/0021-skipped.md", task(R"("id": 21)"));
    // Shares id 8 with 0008-old.md, so the id alone cannot settle the order of these two archived
    // tasks.
    put("archive/0009-a.md", task(R"("id": 8, "title": "Same id, later name", "status": "done")"));
}

TEST(Discovery, GoldenProject) {
    Tree tree;
    make_atlas(tree);
    int status = 0;
    // The dump comes from a separate program, so its own reading of the arguments and its JSON
    // output are tested along with discovery. Its status is checked before the text is parsed.
    const std::string out = store_tree::run(VARNEL_BUILD_DIR "/tests/store_dump " + tree.path("atlas"), &status);
    ASSERT_EQ(status, 0);

    // The signature depends on times and paths: check it against the library, then drop it.
    base::Json_Value dump;
    ASSERT_TRUE(base::json_parse(out, &dump).ok());
    const base::Json_Value* signature = base::json_find(dump, "watch_signature");
    ASSERT_NE(signature, nullptr);
    // The number is compared by its text, so no digit of a large value is lost in a floating-point
    // conversion. The roots and the empty tasks folder must match what store_dump uses, or the
    // signatures differ.
    EXPECT_EQ(signature->text, std::to_string(varnel::watch_roots_signature({{tree.path("atlas"), true}}, "")));
    std::erase_if(dump.members, [](const base::Json_Member& m) { return m.key == "watch_signature"; });
    // The tree's path is different from run to run, so it is replaced after printing, wherever it
    // appears in the dump.
    const std::string actual = store_tree::replace_all(store_print::print(dump), tree.root(), "ROOT");

    std::string golden;
    ASSERT_EQ(base::read_entire_file(VARNEL_FIXTURES "/store/atlas.json", &golden), 0);
    // Written only on a mismatch, so that the whole output can be compared with the golden file.
    if (actual != golden) base::write_entire_file(VARNEL_TEST_OUTPUT "/store-atlas.json", actual);
    EXPECT_EQ(actual, golden) << "actual output written to " VARNEL_TEST_OUTPUT "/store-atlas.json";
}

TEST(Discovery, GoalOfAnEarlierGoalFolderIsNotTaken) {
    // 01-a/02-b.md is a member of 01-a, not 02-b's goal file: the goal file of 02-b must be a
    // task with no goal of its own.
    Tree tree;
    tree.file("p/docs/tasks/01-a.md", task(R"("id": 1)"));
    tree.file("p/docs/tasks/01-a/0002-in-a.md", task(R"("id": 2)"));
    tree.file("p/docs/tasks/02-b/0003-in-b.md", task(R"("id": 3)"));
    tree.file("p/docs/tasks/01-a/02-b.md", task(R"("id": 4)"));
    varnel::Project p = varnel::discover_project("p", tree.path("p"), "");
    for (const auto& t : p.tasks) {
        SCOPED_TRACE(varnel::task_name(t));
        if (varnel::task_name(t) == "01-a.md") { EXPECT_TRUE(t.is_goal); }
        // A task's goal is the id of its goal file's task, here 1 from 01-a.md, and 0 means it has
        // none. 02-b.md is named like a goal file but lies inside 01-a, so it is a plain member.
        if (varnel::task_name(t) == "0002-in-a.md" || varnel::task_name(t) == "02-b.md") { EXPECT_EQ(t.goal, 1); }
        if (varnel::task_name(t) == "02-b.md") { EXPECT_FALSE(t.is_goal); }
        // Had the inner 02-b.md been taken as the goal file of the folder 02-b, this would be 4,
        // its id.
        if (varnel::task_name(t) == "0003-in-b.md") { EXPECT_EQ(t.goal, 0); }
    }
}

// A discovery that takes over unchanged tasks must give what a fresh one gives, also after
// changes that keep a file's size and modification time.
TEST(Discovery, ReuseReadsAgainWhatChangedUnderTheSameStamp) {
    struct Case { const char* name; std::function<void(Tree&, const std::string&)> change; };
    // The new statuses are as long as the old ones: "ready" and "done!" have five characters,
    // "done" and "dine" four. With the time set back as well, neither size nor modification time
    // shows the change.
    const Case cases[] = {
        {"rewritten with the same size, its time set back",
         [](Tree& t, const std::string& file) {
             base::File_Info before;
             // An ASSERT in a lambda leaves only the lambda, not the test, and is allowed here
             // because the lambda returns nothing.
             ASSERT_EQ(base::lstat_path(t.path(file), &before), 0);
             t.file(file, task(R"("status": "done!")"));
             t.touch(file, before.mtime_ns);
         }},
        {"an archived file rewritten with the same size, its time set back",
         [](Tree& t, const std::string&) {
             const std::string old = "p/docs/tasks/archive/0002-old.md";
             base::File_Info before;
             ASSERT_EQ(base::lstat_path(t.path(old), &before), 0);
             t.file(old, task(R"("status": "dine")"));
             t.touch(old, before.mtime_ns);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        const std::string file = "p/docs/tasks/0001-a.md";
        tree.file(file, task(R"("status": "ready")"));
        tree.file("p/docs/tasks/archive/0002-old.md", task(R"("status": "done")"));
        const std::vector<varnel::Discovery_Root> roots = {{tree.path("p"), true}};
        varnel::Task_Reuse reuse;
        varnel::Snapshot first = varnel::discover_roots(roots, "", &reuse);
        c.change(tree, file);
        // Hands the tasks of the first snapshot to the next discovery. The file has changed by
        // now, so taking the kept task without a further check would bring back the old status.
        varnel::task_reuse_keep(&reuse, &first);
        const varnel::Snapshot reused = varnel::discover_roots(roots, "", &reuse);
        // Reads everything with no reuse, which makes it the measure for the discovery above. It
        // has to run after the change, on the same tree.
        const varnel::Snapshot fresh = varnel::discover_roots(roots, "");
        EXPECT_EQ(store_print::print(store_print::snapshot(reused)), store_print::print(store_print::snapshot(fresh)));
    }
}

// A project read again in place, only its reported files, gives what a fresh discovery gives,
// wherever the hint of a reported file's live task points: at that task, at another one, past
// the end. Among the changes, files whose names another folder's task holds too.
TEST(Discovery, AProjectReadAgainInPlaceTakesAHintOnlyWhereItHoldsThePath) {
    // reported and hints run in parallel: hints[i] belongs to reported[i]. A hint is an index into
    // the project's live tasks, of which the tree has six, so 99 is past the end.
    struct Case {
        const char* name;
        std::vector<std::string> reported;  // below the tasks folder, the first rewritten
        std::vector<size_t> hints;          // each reported file's hinted index
    };
    const Case cases[] = {
        {"a hint at the task", {"0001-a.md"}, {0}},
        {"a hint at another task", {"0001-a.md"}, {2}},
        {"a hint past the end", {"0001-a.md"}, {99}},
        {"two files, each hinted at the other", {"0001-a.md", "0003-c.md"}, {2, 0}},
        {"a file whose name a goal's member holds too", {"0004-d.md"}, {3}},
        {"a goal's member whose name another task holds", {"01-g/0004-d.md"}, {3}},
        {"a new file hinted at a task", {"0009-new.md"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        // The name 0004-d.md is there twice, once directly in the tasks folder and once in 01-g. A
        // lookup by file name alone would therefore mix up two tasks, and only the whole path
        // tells them apart.
        tree.file("p/docs/tasks/0001-a.md", task(R"("status": "ready")"));
        tree.file("p/docs/tasks/0002-b.md", task(R"("status": "ready")"));
        tree.file("p/docs/tasks/0003-c.md", task(R"("status": "proposed")"));
        tree.file("p/docs/tasks/0004-d.md", task(R"("status": "proposed")"));
        tree.file("p/docs/tasks/01-g.md", task(R"("id": 7, "status": "ready")"));
        tree.file("p/docs/tasks/01-g/0004-d.md", task(R"("status": "ready")"));
        const std::vector<varnel::Discovery_Root> roots = {{tree.path("p"), true}};
        varnel::Task_Reuse reuse;
        varnel::Snapshot first = varnel::discover_roots(roots, "", &reuse);
        ASSERT_EQ(first.projects.size(), 1u);
        std::string tasks_folder;
        // real_path returns zero on success, hence the ASSERT_FALSE. The resolved folder is needed
        // because the reported paths are built from it, and a link in the path of the temporary
        // folder would otherwise make them differ.
        ASSERT_FALSE(base::real_path(tree.path("p/docs/tasks"), &tasks_folder));
        reuse.vouched[first.projects[0].path] = tasks_folder;
        for (size_t i = 0; i < c.reported.size(); i++) {
            const std::string path = tasks_folder + "/" + c.reported[i];
            // The first file gets status done, and so a new place in the sort as well as new
            // fields. The file 0009-new.md does not exist before this write, so its hint can only
            // point at some other task.
            tree.file("p/docs/tasks/" + c.reported[i], task(i == 0 ? R"("status": "done", "title": "Now")" : R"("status": "proposed")"));
            reuse.reported.insert(path);
            // The hint goes in just as the case gives it, wrong ones included, since a wrong hint
            // must cost no more than a search.
            reuse.live_at[path] = c.hints[i];
        }
        const varnel::Snapshot again = varnel::discover_roots_again(
            roots, "", &reuse, &first, [](const std::string&, size_t) { return false; });
        // Must come after the reread, on the same files, so that any difference lies in the reread
        // itself.
        const varnel::Snapshot fresh = varnel::discover_roots(roots, "");
        EXPECT_EQ(store_print::print(store_print::snapshot(again)), store_print::print(store_print::snapshot(fresh)));
        // The hints are indexes into the list before the reread, and a changed status can move
        // tasks, so none may be left over for a later one.
        EXPECT_TRUE(reuse.live_at.empty());
    }
}

// The demo projects, written by their generator into a fresh folder.
// Folders and a "tasks.json" that are there but cannot be read are named in the project's
// error. Root reads anything, so as root discovery runs in a child that has given up root
// for the nobody user, in a folder that user may enter.
TEST(Discovery, UnreadableFoldersAreReported) {
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char folder[] = "/tmp/varnel-discovery-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // mkdtemp makes the folder with mode 0700, which the nobody user could not enter. Discovery
    // would then fail at the root and never reach the folders under test.
    chmod(folder, 0755);
    const std::string root = folder;
    const std::string p = root + "/p/docs/tasks", q = root + "/q/docs/tasks";
    // In p single entries within the tasks folder are closed, in q the tasks folder itself, so p
    // keeps a readable task and q has none.
    for (const std::string& f : {p + "/01-goal", p + "/archive", q}) ASSERT_EQ(base::make_folders(f), 0);
    ASSERT_EQ(base::write_entire_file(p + "/0001-a.md", task(R"("id": 1)")), 0);
    // The file's text would parse, so the only thing that can put it into the error is its mode
    // 0000.
    ASSERT_EQ(base::write_entire_file(p + "/tasks.json", "{statuses: ['a']}", 0000), 0);
    // Done after the files are written, because a user other than root can no longer work inside a
    // folder of mode 0000.
    for (const std::string& f : {p + "/01-goal", p + "/archive", q}) chmod(f.c_str(), 0000);
    // One line for each entry that failed, in this fixed order: tasks.json, then the goal folder,
    // then the archive.
    const std::string p_error = "Could not read " + p + "/tasks.json: Permission_Denied\nCould not read " + p +
                                "/01-goal: Permission_Denied\nCould not read " + p + "/archive: Permission_Denied";
    const std::string q_error = "Could not read " + q + ": Permission_Denied";
    // Answers with a bool and prints to stderr instead of using EXPECT, because a gtest failure
    // recorded in a child process would not reach the parent. The readable task must still be
    // there, and the snapshot's own error stays empty, as these failures belong to the projects.
    auto check = [&] {
        const varnel::Snapshot s = varnel::discover_roots({{root, false}}, {});
        const bool ok = s.projects.size() == 2 && s.projects[0].error == p_error && s.projects[0].tasks.size() == 1 &&
                        s.projects[1].error == q_error && s.error.empty();
        if (!ok)
            for (const auto& project : s.projects) std::fprintf(stderr, "%s: %s\n", project.name.c_str(), project.error.c_str());
        return ok;
    };
    store_tree::expect_unprivileged(check);
    // The folders are opened again first, since remove_tree has to list them and a user other than
    // root could not.
    for (const std::string& f : {p + "/01-goal", p + "/archive", q}) chmod(f.c_str(), 0755);
    base::remove_tree(folder);
}

// A project large enough to be read on several threads (its live tasks, a goal folder's members
// and its archive each past the bound), beside a small one: the snapshot and the stamps equal a
// discovery that reads every file in turn.
TEST(Discovery, ALargeProjectReadOnTheWorkersEqualsTheReadInTurn) {
    Tree tree;
    // Gives 300 live tasks, 300 goal members and 300 archived ones, the odd half of these in a
    // goal folder within the archive. Orders repeat every seven tasks, so many tie and fall to the
    // id, and the sorted list is far from the order of the files.
    for (int i = 1; i <= 300; i++) {
        const std::string id = std::to_string(i);
        tree.file("big/docs/tasks/" + id + "-live.md", task(R"("id": )" + id + R"(, "status": ")" +
                                                                (i % 3 ? "ready" : "done") + R"(", "order": )" +
                                                                std::to_string(i % 7)));
        tree.file("big/docs/tasks/01-goal/" + std::to_string(1000 + i) + "-member.md", task(R"("id": )" + std::to_string(1000 + i)));
        tree.file("big/docs/tasks/archive/" + std::string(i % 2 ? "01-goal/" : "") + std::to_string(2000 + i) + "-old.md",
                  task(R"("id": )" + std::to_string(2000 + i)));
    }
    tree.file("big/docs/tasks/01-goal.md", task(R"("id": 999)"));
    tree.file("big/docs/tasks/not-a-task.txt", "x");
    tree.file("small/docs/tasks/0001-one.md", task(R"("id": 1)"));
    const std::vector<varnel::Discovery_Root> roots = {{tree.root(), false}};
    // Each discovery gets its own reuse, empty at the start, so neither can take over tasks the
    // other has read.
    varnel::Task_Reuse on_workers, in_turn;
    const varnel::Snapshot a = varnel::discover_roots(roots, "", &on_workers, true);
    const varnel::Snapshot b = varnel::discover_roots(roots, "", &in_turn, false);
    ASSERT_EQ(a.projects.size(), 2u);
    // 300 live tasks, 300 members and the goal file 01-goal.md itself. The text file in the same
    // folder is not counted. big is project 0 because sub-folders are sorted by name.
    EXPECT_EQ(a.projects[0].tasks.size(), 601u);
    EXPECT_EQ(a.projects[0].archived.size(), 300u);
    EXPECT_EQ(std::count_if(a.projects[0].tasks.begin(), a.projects[0].tasks.end(),
                            [](const varnel::Task& t) { return t.goal == 999; }),
              300);
    EXPECT_EQ(store_print::print(store_print::snapshot(a)), store_print::print(store_print::snapshot(b)));
    for (size_t p = 0; p < a.projects.size(); p++)
        for (auto list : {&varnel::Project::tasks, &varnel::Project::archived})
            for (size_t t = 0; t < (a.projects[p].*list).size(); t++) {
                const varnel::Task& x = (a.projects[p].*list)[t];
                // Two stamps that were never taken could be equal as well, so equality alone would
                // prove nothing.
                EXPECT_TRUE(x.stamp.taken) << x.path;
                EXPECT_EQ(x.stamp, (b.projects[p].*list)[t].stamp) << x.path;
            }
}

// The call at each project's start comes before any of its files is read, on the workers and
// in turn: a task file written from it is in the snapshot. Each project is named once.
TEST(Discovery, EachProjectsReadingCallComesBeforeItsFilesAreRead) {
    for (const bool readers : {true, false}) {
        SCOPED_TRACE(readers ? "on the workers" : "in turn");
        Tree tree;
        for (const char* p : {"a", "b", "c"}) tree.file(std::string("r/") + p + "/docs/tasks/0001-one.md", task(""));
        // r/a is reached through r and again as a root of its own, so a call made for each root
        // instead of each project would name it twice.
        const std::vector<varnel::Discovery_Root> roots = {{tree.path("r"), false}, {tree.path("r/a"), true}};
        std::mutex lock;
        std::vector<std::string> called;
        const varnel::Snapshot s = varnel::discover_roots(
            roots, "", nullptr, readers, {}, {}, [&](const std::string& path) {
                base::write_entire_file(base::path_join(path, "docs/tasks/0002-written.md"), task(R"("status": "done")"));
                // On the workers the calls can overlap, so the shared list is guarded. The file is
                // written outside the lock, as each call writes into a different project.
                const std::lock_guard<std::mutex> hold(lock);
                called.push_back(path);
            });
        // Workers reach the projects in no fixed order, so only the set of names is checked, not
        // their sequence. Sorting keeps a project that was named twice visible.
        std::sort(called.begin(), called.end());
        EXPECT_EQ(called, (std::vector<std::string>{tree.path("r/a"), tree.path("r/b"), tree.path("r/c")}));
        ASSERT_EQ(s.projects.size(), 3u);
        for (const varnel::Project& p : s.projects) {
            // The second task exists only if the folder was listed after the call. It has status
            // done, which puts it behind the first.
            ASSERT_EQ(p.tasks.size(), 2u) << p.path;
            EXPECT_EQ(varnel::task_name(p.tasks[1]), "0002-written.md");
        }
        for (const char* p : {"a", "b", "c"}) base::remove_file(tree.path(std::string("r/") + p + "/docs/tasks/0002-written.md"));
    }
}

// The call once a project's tasks folder is listed comes on the thread that read it, after the
// call at its start, with the folders listed there, and before any of them is listed: a goal
// member written from it is in the snapshot. Each project is named once, a project without a
// tasks folder too.
TEST(Discovery, EachProjectsListedCallComesBeforeItsFoldersAreListed) {
    for (const bool readers : {true, false}) {
        SCOPED_TRACE(readers ? "on the workers" : "in turn");
        Tree tree;
        for (const char* p : {"a", "b"}) {
            tree.file(std::string("r/") + p + "/docs/tasks/01-goal.md", task(R"("id": 1)"));
            tree.file(std::string("r/") + p + "/docs/tasks/01-goal/0002-member.md", task(R"("id": 2)"));
            tree.file(std::string("r/") + p + "/docs/tasks/archive/0003-old.md", task(R"("id": 3)"));
        }
        // A project with no tasks folder, whose call must still come, with an empty list of
        // folders.
        base::make_folders(tree.path("r/c"));
        const std::vector<varnel::Discovery_Root> roots = {{tree.path("r"), false}};
        std::mutex lock;
        // Holds for each thread the project whose start it announced last, for the call below to
        // compare with.
        std::unordered_map<std::thread::id, std::string> reading;
        std::vector<std::pair<std::string, std::vector<std::string>>> listed;
        const varnel::Snapshot s = varnel::discover_roots(
            roots, "", nullptr, readers, {}, {},
            [&](const std::string& path) {
                const std::lock_guard<std::mutex> hold(lock);
                reading[std::this_thread::get_id()] = path;
            },
            [&](const std::string& path, std::span<const std::string_view> folders) {
                base::write_entire_file(base::path_join(path, "docs/tasks/01-goal/0004-written.md"), task(R"("id": 4)"));
                const std::lock_guard<std::mutex> hold(lock);
                // Passes only if this thread's latest start call was for the same project. It
                // stays under the lock because looking up a thread in the map can insert an entry.
                EXPECT_EQ(reading[std::this_thread::get_id()], path);
                // Copied into strings so that the list owns its text after the call returns, and
                // sorted because the order in which a folder's entries are listed is not fixed.
                std::vector<std::string> names(folders.begin(), folders.end());
                std::sort(names.begin(), names.end());
                listed.emplace_back(path, std::move(names));
            });
        std::sort(listed.begin(), listed.end());
        const std::vector<std::string> folders = {"01-goal", "archive"};
        EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                              {tree.path("r/a"), folders}, {tree.path("r/b"), folders}, {tree.path("r/c"), {}}}));
        ASSERT_EQ(s.projects.size(), 3u);
        for (size_t p = 0; p < 2; p++) {
            // The goal file, its member and the member written from the call. Had 01-goal been
            // listed before the call, there would be two. Only r/a and r/b are checked, as r/c has
            // no tasks.
            ASSERT_EQ(s.projects[p].tasks.size(), 3u) << s.projects[p].path;
            for (const varnel::Task& t : s.projects[p].tasks) EXPECT_EQ(t.goal, varnel::task_name(t) == "01-goal.md" ? 0 : 1) << t.path;
        }
    }
}

TEST(Discovery, DemoProjects) {
    Tree tree;
    int status = 0;
    // The generator needs python3 on the path. The date is passed in so that the demo files do not
    // depend on the day the test runs.
    const std::string said = store_tree::run("python3 " VARNEL_SOURCE_DIR "/varnel/demo/demo_data.py --date 2026-11-02 --out " +
                                                 tree.path("demo"),
                                             &status);
    ASSERT_EQ(status, 0) << said;
    int files = 0, projects = 0;
    // The counts come from the line the generator prints, so a change to its wording fails here
    // and not in the sums below.
    ASSERT_EQ(std::sscanf(said.c_str(), "Wrote %d task files in %d projects", &files, &projects), 2) << said;

    varnel::Snapshot s = varnel::discover_roots({{tree.path("demo"), false}}, "");
    EXPECT_EQ(s.error, "");
    ASSERT_EQ(int(s.projects.size()), projects);
    int read = 0, goals = 0, members = 0, archived = 0, own_statuses = 0;
    for (const auto& p : s.projects) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.tasks_folder_found);
        EXPECT_FALSE(p.tasks.empty());
        std::vector<std::string_view> ranking(p.statuses.begin(), p.statuses.end());
        if (ranking.empty()) ranking.assign(std::begin(varnel::default_statuses), std::end(varnel::default_statuses));
        // Discovery has already sorted the tasks, so this only checks neighbours. Tasks equal in
        // all keys may stand side by side, as neither is less than the other.
        EXPECT_TRUE(std::is_sorted(p.tasks.begin(), p.tasks.end(), [&](const varnel::Task& a, const varnel::Task& b) {
            return varnel::status_order_less(a, b, ranking);
        }));
        for (const auto& t : p.tasks) {
            EXPECT_EQ(t.error, "") << varnel::task_name(t);
            goals += t.is_goal;
            members += t.goal != 0;
        }
        for (const auto& t : p.archived) EXPECT_EQ(t.error, "") << varnel::task_name(t);
        read += int(p.tasks.size() + p.archived.size());
        archived += int(p.archived.size());
        own_statuses += !p.statuses.empty();
    }
    // The sum of live and archived tasks equals the number of files written, so a file that was
    // skipped or read twice would show up here.
    EXPECT_EQ(read, files);
    EXPECT_GT(goals, 0);
    EXPECT_GT(members, goals);
    EXPECT_GT(archived, 0);
    // Exactly one demo project brings its own statuses, so the loop above checks both a custom
    // ranking and the defaults.
    EXPECT_EQ(own_statuses, 1);
}

}  // namespace
