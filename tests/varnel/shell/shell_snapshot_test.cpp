// tests/varnel/shell/shell_snapshot_test.cpp: the snapshot mode: the options, the scale argument,
// the picture's size, the appearance and the empty interface, and the failure without a
// "target" folder; and the program's own start-up pieces that need no window.
#include <gtest/gtest.h>

#include <cstring>

#include "base/fs.h"
#include "base/path.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "varnel/shell/program.h"
#include "varnel/shell/snapshot.h"

namespace {

using namespace varnel;
using shell_test::Shell;

// Keeps the whole file in memory, header included, so pixel() can index into it. The 54 bytes
// skipped are the 14-byte file header and the 40-byte info header of a BMP. At 4 bytes a pixel,
// rows need no padding, so the offset is plain arithmetic: pixel(600, 400) in a 1280-wide picture
// starts at 54 + (400 * 1280 + 600) * 4 = 2050454. The caller must keep x and y within the
// picture.
struct Bmp {
    int32_t width = 0, height = 0;
    std::string bytes;
    uint32_t pixel(int32_t x, int32_t y) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + 54 + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
        return v;
    }
};

// A failed read is recorded without ending the test. A file shorter than the header comes back
// with width and height 0, so the callers' size checks fail as well.
Bmp read_bmp(const std::string& path) {
    Bmp b;
    EXPECT_EQ(base::read_entire_file(path, &b.bytes), 0) << path;
    if (b.bytes.size() < 54) return b;
    std::memcpy(&b.width, b.bytes.data() + 18, 4);
    std::memcpy(&b.height, b.bytes.data() + 22, 4);
    // A top-down BMP stores its height negated: -760 becomes 760 here. A bottom-up file would come
    // out negative and fail the size checks.
    b.height = -b.height;  // rows run top to bottom
    return b;
}

TEST(Snapshot, ScaleArgument) {
    struct Case {
        std::optional<std::string_view> text;
        float scale;
    };
    // A missing argument and an unusable one both give 1. The limits 0.5 and 8 are themselves
    // accepted, while 0.25 and 9 fall outside, and the whole text must be the number: "2x" and "
    // 2" are refused. Each expected scale is exact in binary, so EXPECT_EQ can compare floats.
    const Case cases[] = {
        {std::nullopt, 1}, {"2", 2}, {"1.5", 1.5f}, {"0.5", 0.5f}, {"8", 8},  {"0.25", 1}, {"x", 1},
        {"2x", 1},         {" 2", 1}, {"", 1},      {"nan", 1},    {"9", 1},  {"inf", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(snapshot_scale_parse(c.text), c.scale) << (c.text ? *c.text : "none");
}

TEST(Snapshot, TheThirteenOptions) {
    ASSERT_EQ(snapshot_options().size(), 13u);
    const Snapshot_Option* narrow = snapshot_option_find("--snapshot-narrow");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->width, 640);
    const Snapshot_Option* home_dark = snapshot_option_find("--snapshot-home-dark");
    ASSERT_NE(home_dark, nullptr);
    EXPECT_EQ(home_dark->view, View_Mode::Home);
    EXPECT_TRUE(home_dark->dark);
    EXPECT_TRUE(snapshot_option_find("--snapshot-empty-dark")->empty);
    const Snapshot_Option* plan_dark = snapshot_option_find("--snapshot-plan-dark");
    ASSERT_NE(plan_dark, nullptr);
    EXPECT_EQ(plan_dark->view, View_Mode::Plan);
    EXPECT_TRUE(plan_dark->dark);
    const Snapshot_Option* timeline_dark = snapshot_option_find("--snapshot-timeline-dark");
    ASSERT_NE(timeline_dark, nullptr);
    EXPECT_EQ(timeline_dark->view, View_Mode::Timeline);
    EXPECT_TRUE(timeline_dark->dark);
    const Snapshot_Option* board_dark = snapshot_option_find("--snapshot-board-dark");
    ASSERT_NE(board_dark, nullptr);
    EXPECT_EQ(board_dark->view, View_Mode::Board);
    EXPECT_TRUE(board_dark->dark);
    // An unknown name gives null, not some default option.
    EXPECT_EQ(snapshot_option_find("--snapshot-wide"), nullptr);
}

TEST(Snapshot, PictureSizesFollowTheWidthAndScale) {
    struct Case {
        const char* option;
        float scale;
        int32_t width, height;
    };
    // The unscaled height is 760 throughout and the scale multiplies both sides: narrow is 640
    // wide, so 1.5 gives 960 by 1140, and 1280 by 760 at 1.25 gives 1600 by 950.
    const Case cases[] = {
        {"--snapshot", 1, 1280, 760},
        {"--snapshot", 2, 2560, 1520},
        {"--snapshot-narrow", 1.5f, 960, 1140},
        {"--snapshot-board", 1.25f, 1600, 950},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // A new shell for each case, because write_snapshot changes the state it is given.
        Shell s;
        s.discover();
        std::string path = s.tree.path("snapshot.bmp");
        ASSERT_TRUE(write_snapshot(s.app, *snapshot_option_find(c.option), c.scale, {}, path));
        Bmp b = read_bmp(path);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.bytes.size(), 54 + size_t(c.width) * size_t(c.height) * 4);
    }
}

// The three snapshots share one shell, and their order matters: the empty one clears the project
// list, so it comes last.
TEST(Snapshot, AppearanceAndEmptinessAreTheOptionsNotTheSettings) {
    Shell s;
    s.discover();
    // Switched on first, so that finding it off after the call shows the option's appearance took
    // over.
    s.app.settings.appearance.follow_system = true;
    std::string light = s.tree.path("light.bmp"), dark = s.tree.path("dark.bmp");
    ASSERT_TRUE(write_snapshot(s.app, *snapshot_option_find("--snapshot-home"), 1, {}, light));
    EXPECT_FALSE(s.app.settings.appearance.follow_system);
    ASSERT_TRUE(write_snapshot(s.app, *snapshot_option_find("--snapshot-home-dark"), 1, {}, dark));
    uint32_t light_corner = read_bmp(light).pixel(600, 400), dark_corner = read_bmp(dark).pixel(600, 400);
    // An unweighted sum of the three colour bytes, from 0 to 765, leaving out the top byte. That
    // is enough to tell lighter from darker.
    auto luma = [](uint32_t p) { return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff); };
    EXPECT_GT(luma(light_corner), luma(dark_corner));
    EXPECT_EQ(s.app.views.view_mode, View_Mode::Home);

    ASSERT_FALSE(s.app.store.snapshot.projects.empty());
    std::string root = s.app.store.snapshot.root;
    // Overwrites light.bmp, whose pixel has already been read.
    ASSERT_TRUE(write_snapshot(s.app, *snapshot_option_find("--snapshot-empty"), 1, {}, light));
    EXPECT_TRUE(s.app.store.snapshot.projects.empty());
    EXPECT_EQ(s.app.store.snapshot.root, root);
    EXPECT_EQ(s.app.store.selected_project, -1);
    EXPECT_FALSE(base::path_exists(s.tree.path("settings.json")));  // a snapshot saves nothing
}

TEST(Snapshot, AMissingTargetFolderIsReported) {
    Shell s;
    s.discover();
    // Capture surrounds just this one call, since the printed text is compared whole.
    testing::internal::CaptureStderr();
    bool written = write_snapshot(s.app, *snapshot_option_find("--snapshot"), 1, {}, s.tree.path("target/x.bmp"));
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_EQ(printed, "Varnel could not write its snapshot\n");
    EXPECT_FALSE(base::path_exists(s.tree.path("target")));
}

TEST(Start, TheCheckoutIsTheFolderAboveTheProgramWithProjectJson) {
    store_tree::Tree tree;
    tree.file("checkout/project.json", "{}");
    tree.folder("checkout/target");
    tree.folder("loose/bin");
    tree.folder("fake/project.json/x");  // a folder of that name does not count
    EXPECT_EQ(checkout_root_for(tree.path("checkout/target")), tree.path("checkout"));
    tree.folder("checkout/target/dev");
    EXPECT_EQ(checkout_root_for(tree.path("checkout/target/dev")), tree.path("checkout"));
    tree.folder("loose/target/dev");
    EXPECT_EQ(checkout_root_for(tree.path("loose/target/dev")), std::nullopt);
    EXPECT_EQ(checkout_root_for(tree.path("loose/bin")), std::nullopt);
    EXPECT_EQ(checkout_root_for(tree.path("fake/project.json/x")), std::nullopt);
    // The test creates nothing under /w: for an application bundle, the answer follows from the
    // path having a "target" folder above it, directly or through apps.noindex.
    EXPECT_EQ(checkout_root_for("/w/target/Varnel.app/Contents/MacOS"), "/w");
    EXPECT_EQ(checkout_root_for("/w/target/apps.noindex/Varnel.app/Contents/MacOS"), "/w");
    EXPECT_EQ(checkout_root_for("/w/elsewhere/Varnel.app/Contents/MacOS"), std::nullopt);
    EXPECT_EQ(executable_folder("/a/b/varnel"), "/a/b");
    EXPECT_EQ(executable_folder("/a/b//varnel"), "/a/b");
}

TEST(Start, TheSelectionComesBackByName) {
    Shell s;
    // Both files must exist before discover() reads the tree. With the fixture's own "api" they
    // make three projects, and "closed" has no open task.
    s.tree.file("projects/closed/docs/tasks/0001-x.md", shell_test::task_text(1, "X", "done"));
    s.tree.file("projects/web/docs/tasks/0001-y.md", shell_test::task_text(1, "Y", "ready"));
    s.discover();
    ASSERT_EQ(s.app.store.snapshot.projects.size(), 3u);
    // Without a saved name: the first project with an open task ("api" sorts first).
    EXPECT_EQ(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].name, "api");

    s.app.settings.restored_project = "web";
    start_selection(s.app);
    EXPECT_EQ(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].name, "web");
    EXPECT_EQ(s.app.settings.recent_projects.front(), "web");

    // A saved name that matches no project falls back to the same choice as no name at all.
    s.app.settings.restored_project = "gone";
    start_selection(s.app);
    EXPECT_EQ(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].name, "api");

    // With no project to choose, the selection stays at -1, which is not a valid index.
    Shell none(false);
    none.discover();
    EXPECT_EQ(none.app.store.selected_project, -1);
}

}  // namespace
