// tests/varnel/shell/shell_program_test.cpp: the program as a whole without a window: inside and
// outside a checkout, the demo run, the snapshot written where it belongs, and the messages
// and exit status of runs that could not go on.
#include <gtest/gtest.h>

#include <cstring>

#include "base/fs.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"

namespace {

using shell_test::run_program;

// A checkout of the test's own: "project.json" at its root and the program in its "target".
struct Checkout {
    store_tree::Tree tree;
    std::string program;
    Checkout() {
        tree.file("ck/project.json", "{}\n");
        program = tree.path("ck/target/varnel");
        EXPECT_TRUE(shell_test::place_program(program));
    }
    std::vector<std::pair<std::string, std::string>> env() const {
        return {{"HOME", tree.path("home")}, {"XDG_CONFIG_HOME", tree.path("config")}, {"DISPLAY", ":9999"}};
    }
};

int32_t bmp_width(const std::string& path) {
    std::string bytes;
    if (base::read_file_prefix(path, 54, &bytes) != 0 || bytes.size() < 54) return 0;
    int32_t w = 0;
    std::memcpy(&w, bytes.data() + 18, 4);
    return w;
}

TEST(Program, ADemoWithoutItsFixturesSaysHowToMakeThem) {
    Checkout c;
    std::string err;
    EXPECT_EQ(run_program(c.program, {"--demo"}, c.tree.root(), c.env(), &err), 1);
    EXPECT_EQ(err, "Varnel's demo fixtures are missing; run `python3 varnel/demo/demo_data.py --fixtures` first.\n");
    // The program went into its checkout and prepared the demo's settings folder there.
    EXPECT_TRUE(base::is_folder(c.tree.path("ck/.varnel")));
    EXPECT_FALSE(base::path_exists(c.tree.path("config")));
}

TEST(Program, ASnapshotOfTheDemoInACheckout) {
    Checkout c;
    c.tree.file("ck/demo/fixtures/api/docs/tasks/0001-a.md", shell_test::task_text(1, "A", "ready"));
    std::string err;
    // "--demo" counts anywhere after the program, also behind a snapshot option.
    EXPECT_EQ(run_program(c.program, {"--snapshot-narrow", "2", "--demo"}, c.tree.root(), c.env(), &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(bmp_width(c.tree.path("ck/target/varnel-snapshot.bmp")), 1280);
    EXPECT_FALSE(base::path_exists(c.tree.path("ck/.varnel/demo-settings.json")));  // snapshots save nothing
}

TEST(Program, TheCheckoutsOlderSettingsMoveIntoPlace) {
    Checkout c;
    c.tree.file("ck/.brenquatil/settings.json", "{\"view_mode\": \"plan\"}");
    EXPECT_EQ(run_program(c.program, {"--snapshot"}, c.tree.root(), c.env()), 0);
    EXPECT_EQ(c.tree.read("ck/.varnel/settings.json"), "{\"view_mode\": \"plan\"}");
    EXPECT_FALSE(base::path_exists(c.tree.path("ck/.brenquatil")));
}

TEST(Program, OutsideACheckoutTheSnapshotGoesToTheWorkingFolder) {
    store_tree::Tree tree;
    std::string program = tree.path("bin/varnel");
    ASSERT_TRUE(shell_test::place_program(program));
    tree.file("home/api/docs/tasks/0001-a.md", shell_test::task_text(1, "A", "ready"));
    tree.folder("work/target");
    std::vector<std::pair<std::string, std::string>> env = {
        {"HOME", tree.path("home")}, {"XDG_CONFIG_HOME", tree.path("config")}, {"DISPLAY", ":9999"}};
    std::string err;
    EXPECT_EQ(run_program(program, {"--snapshot", "2"}, tree.path("work"), env, &err), 0) << err;
    EXPECT_EQ(bmp_width(tree.path("work/target/varnel-snapshot.bmp")), 2560);
    EXPECT_TRUE(base::is_folder(tree.path("config/varnel")));

    // "--demo" means nothing outside a checkout; without "target" the snapshot cannot be written.
    EXPECT_EQ(run_program(program, {"--snapshot", "--demo"}, tree.path("home"), env, &err), 1);
    EXPECT_EQ(err, "Varnel could not write its snapshot\n");
}

TEST(Program, AWindowThatCannotOpenEndsWithAMessage) {
    store_tree::Tree tree;
    std::string program = tree.path("bin/varnel");
    ASSERT_TRUE(shell_test::place_program(program));
    tree.folder("home");
    std::string err;
    EXPECT_EQ(run_program(program, {"--unknown"}, tree.root(),
                          {{"HOME", tree.path("home")}, {"XDG_CONFIG_HOME", tree.path("config")}, {"DISPLAY", ":9999"}},
                          &err),
              1);
    EXPECT_EQ(err, "Varnel could not open its window\n");
    // The normal run wrote the settings before it tried to open the window.
    EXPECT_TRUE(base::is_regular_file(tree.path("config/varnel/settings.json")));
}

}  // namespace
