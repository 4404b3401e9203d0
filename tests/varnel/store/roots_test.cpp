// tests/varnel/store/roots_test.cpp: the discovery roots (classing a new root, adding one twice,
// setting and clearing) and the tasks folder setting's check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "base/fs.h"
#include "base/path.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/roots.h"
#include "varnel/store/store_state.h"

namespace {

using store_tree::Home;
using store_tree::Tree;

// One row of the table: make builds the folder x in a fresh tree, and project is the answer
// expected for it.
struct Kind_Case {
    const char* name;
    std::function<void(Tree&)> make;
    const char* tasks_folder;
    bool project;
};

TEST(Roots, ClassingANewRoot) {
    // Together the rows give the rule: a tasks folder, or a .git that is a real folder or file,
    // makes a project, unless a visible sub-folder has a tasks folder of its own. Then the root is
    // a folder of projects, even with both marks present.
    const Kind_Case cases[] = {
        {"has the tasks folder", [](Tree& t) { t.folder("x/docs/tasks"); t.folder("x/src"); }, "", true},
        {"a .git folder, no tasks folder", [](Tree& t) { t.folder("x/.git"); t.folder("x/src"); }, "", true},
        {"a .git file (a worktree)", [](Tree& t) { t.file("x/.git", "gitdir: elsewhere"); }, "", true},
        {"a .git link does not count", [](Tree& t) { t.folder("g"); t.link("x/.git", "../g"); }, "", false},
        {".git and a sub-folder with its own tasks folder",
         [](Tree& t) { t.folder("x/.git"); t.folder("x/app/docs/tasks"); }, "", false},
        {"the tasks folder and a sub-folder with its own",
         [](Tree& t) { t.folder("x/docs/tasks"); t.folder("x/app/docs/tasks"); }, "", false},
        {"a hidden sub-folder's tasks folder does not count",
         [](Tree& t) { t.folder("x/docs/tasks"); t.folder("x/.cache/docs/tasks"); }, "", true},
        {"neither", [](Tree& t) { t.folder("x/app/docs/tasks"); t.folder("x/web"); }, "", false},
        {"an empty folder", [](Tree& t) { t.folder("x"); }, "", false},
        {"a missing folder", [](Tree&) {}, "", false},
        {"another tasks folder name", [](Tree& t) { t.folder("x/tasks"); t.folder("x/src/docs/tasks"); }, "tasks", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own tree, since all of them build under the same name x.
        Tree tree;
        c.make(tree);
        EXPECT_EQ(varnel::discovery_root_is_project(tree.path("x"), c.tasks_folder), c.project);
    }
    Tree tree;
    tree.folder("x/docs/tasks");
    int status = 0;
    // The same classing through the store_dump program. The tree's root has neither mark itself,
    // only the project x inside it, so it gives the other answer.
    EXPECT_EQ(store_tree::run(VARNEL_BUILD_DIR "/tests/store_dump --root-kind " + tree.path("x"), &status), "project\n");
    EXPECT_EQ(store_tree::run(VARNEL_BUILD_DIR "/tests/store_dump --root-kind " + tree.root(), &status),
              "folder of projects\n");
}

TEST(Roots, AddClassesAndRefusesAFolderTwice) {
    Tree tree;
    store_tree::roots_tree(tree);
    // Makes the tree the home folder, which is why the messages below show paths that start with
    // "~".
    Home home(tree.root());

    varnel::Store_State store;
    // Roots keep the order in which they are given, and each is classed by itself: r as a folder
    // of projects, p as a project.
    const varnel::Roots_Added added = varnel::discovery_roots_add_all(store, {tree.path("r"), tree.path("p")});
    EXPECT_EQ(added.added, 2u);
    EXPECT_EQ(added.status, "");
    ASSERT_EQ(store.discovery_roots.size(), 2u);
    EXPECT_FALSE(store.discovery_roots[0].project);
    EXPECT_TRUE(store.discovery_roots[1].project);
    EXPECT_TRUE(store.snapshot.projects.empty());  // the caller reloads

    struct Again { const char* path; const char* shown; };
    // Three other spellings of the two folders: through a link, with a slash at the end, and
    // through a sub-folder and back. Comparing the text of the paths would let all of them in. The
    // message shows the spelling that was given, not the folder it leads to.
    const Again again[] = {{"p-link", "~/p-link"}, {"p/", "~/p/"}, {"r/a/..", "~/r/a/.."}};
    for (const auto& a : again) {
        SCOPED_TRACE(a.path);
        const varnel::Roots_Added refused = varnel::discovery_roots_add_all(store, {tree.path(a.path)});
        EXPECT_EQ(refused.added, 0u);
        EXPECT_EQ(refused.status, std::string(a.shown) + " is already in the list");
        EXPECT_EQ(store.discovery_roots.size(), 2u);
    }
    // With nothing to add there is no status at all, which differs from the empty status of a
    // successful add.
    EXPECT_EQ(varnel::discovery_roots_add_all(store, {}).status, std::nullopt);

    // Setting replaces the whole list, so the two roots from before are gone.
    varnel::discovery_roots_set(store, "/somewhere");
    ASSERT_EQ(store.discovery_roots.size(), 1u);
    EXPECT_EQ(store.discovery_roots[0].path, "/somewhere");
    EXPECT_FALSE(store.discovery_roots[0].project);
    varnel::discovery_roots_clear(store);
    EXPECT_TRUE(store.discovery_roots.empty());
}

// A root goes unless the index names none or it is the last one.
TEST(Roots, Remove) {
    varnel::Store_State store;
    store.discovery_roots = {{"/a", false}, {"/b", true}, {"/c", false}};
    // The indexes just outside both ends of a list of three.
    for (const int64_t index : {-1, 3}) EXPECT_FALSE(varnel::discovery_roots_remove(store, index)) << index;
    // Later roots move up when one goes: without /b, /c has index 1, and without /a it has index
    // 0.
    EXPECT_TRUE(varnel::discovery_roots_remove(store, 1));
    ASSERT_EQ(store.discovery_roots.size(), 2u);
    EXPECT_EQ(store.discovery_roots[1].path, "/c");
    EXPECT_TRUE(varnel::discovery_roots_remove(store, 0));
    EXPECT_FALSE(varnel::discovery_roots_remove(store, 0));  // the last one stays
    ASSERT_EQ(store.discovery_roots.size(), 1u);
    EXPECT_EQ(store.discovery_roots[0].path, "/c");
}

TEST(Roots, TasksFolderClean) {
    struct Case { const char* text; bool ok; const char* cleaned; };
    // Each ".." takes back one folder: a/b/../../c drops b, then a, and leaves c. In docs/../../x
    // the second one has nothing left to drop, so the path would leave the project and is refused.
    // A path that comes down to no folder at all, such as a/.., is refused too. The UTF-8 literal
    // is split because the c of "ches" is a hex digit and would be read into the escape.
    const Case cases[] = {
        {"  docs//tasks/ \t", true, "docs/tasks"}, {"./tasks", true, "tasks"}, {"docs/../tasks", true, "tasks"},
        {"docs/./tasks/.", true, "docs/tasks"},    {"a/b/../../c", true, "c"}, {"t\xC3\xA2" "ches", true, "t\xC3\xA2" "ches"},
        {"", false, ""},       {"   ", false, ""},     {"/abs", false, ""},      {"~/tasks", false, ""},
        {".", false, ""},      {"..", false, ""},      {"../tasks", false, ""},  {"docs/../../x", false, ""},
        {"a/..", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand to show that a refused text leaves the output as it was.
        std::string out = "unchanged";
        EXPECT_EQ(varnel::tasks_folder_clean(c.text, &out), c.ok);
        EXPECT_EQ(out, c.ok ? c.cleaned : "unchanged");
    }
}

TEST(Roots, TasksFolderPrefix) {
    varnel::Store_State store;
    // A store whose setting was not touched uses docs/tasks, and the prefix ends in a slash so
    // that a file name can follow directly.
    EXPECT_EQ(varnel::tasks_folder_prefix(store), "docs/tasks/");
    store.tasks_folder = "work/items";
    EXPECT_EQ(varnel::tasks_folder_prefix(store), "work/items/");
}

TEST(Roots, FolderDisplay) {
    // The slash at the end of HOME must not matter. The match has to end at a whole folder name,
    // so /home/adam stays as it is, and a backslash counts as a separator as well.
    Home home("/home/ada/");
    struct Case { const char* path; const char* shown; };
    const Case cases[] = {
        {"/home/ada", "~"}, {"/home/ada/src/app", "~/src/app"}, {"/home/adam/x", "/home/adam/x"},
        {"/srv/x", "/srv/x"}, {"/home/ada\\notes", "~\\notes"},
    };
    for (const auto& c : cases) EXPECT_EQ(varnel::folder_display(c.path), c.shown) << c.path;
    // A relative path is shown from the working folder.
    std::string here;
    ASSERT_EQ(base::current_folder(&here), 0);
    EXPECT_EQ(varnel::folder_display("relative/x"), base::path_join(here, "relative/x"));
    // Without HOME nothing is shortened.
    unsetenv("HOME");
    // This comes last because the cases above need HOME to be set.
    EXPECT_EQ(varnel::folder_display("/home/ada/src"), "/home/ada/src");
}

}  // namespace
