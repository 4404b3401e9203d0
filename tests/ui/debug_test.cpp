// tests/ui/debug_test.cpp: the debug tray - its placement, the log switch with its files in
// TMPDIR, the frame graph, the damage map and the outline walks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/context.h"
#include "ui/debug.h"
#include "ui/frame_log.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using renderer::Command_Kind;
using ui_test::Fixture;
using ui_test::id_path;

// The build shared by these tests: one label as the page, then the tray. The tray call runs in
// closed builds too, and must then leave no element and empty bounds.
void tray_only(Context* ctx) {
    label_make(panel_make(ctx->root, "", false), "hello", "Hello");
    debug_tray_make(ctx);
}

TEST(DebugTray, SitsInTheBottomRightCornerAndOnlyWhileOpen) {
    struct Case {
        const char* name;
        int64_t width, height;
        Rect want;
    };
    // The tray is 360 wide and at most 682 high, 12 from the right and bottom edges. At 1280 by
    // 760 that gives 1280 - 12 = 1268, 1268 - 360 = 908, 760 - 12 = 748 and 748 - 682 = 66. At 300
    // wide the left edge would be -72, so it is held at 12 and the right edge runs past the window
    // to 372.
    const Case cases[] = {
        {"a large window", 1280, 760, {908, 1268, 66, 748}},
        {"400 high: 376 high, 12 from the bottom", 800, 400, {428, 788, 12, 388}},
        {"narrow: the left edge stays 12 from the window's", 300, 400, {12, 372, 12, 388}},
    };
    for (const Case& c : cases) {
        Fixture f(c.width, c.height);
        f.step(tray_only);
        EXPECT_EQ(f.ui->debug.tray_bounds, Rect{}) << c.name;
        EXPECT_EQ(f.element(id_path({"__debug-tray"})), nullptr) << c.name;
        f.ui->debug.open = true;
        f.step(tray_only);
        EXPECT_EQ(f.ui->debug.tray_bounds, c.want) << c.name;
        const auto texts = f.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Renderer diagnostics"), texts.end()) << c.name;
        // The pointer inside the tray finds the tray's own elements, outside it the page.
        Element* tray = f.element(id_path({"__debug-tray"}));
        ASSERT_NE(tray, nullptr);
        EXPECT_EQ(tray->control.find_by_point(tray, c.want.l - 1, c.want.t + 5), nullptr) << c.name;
        EXPECT_NE(tray->control.find_by_point(tray, c.want.l + 5, c.want.t + 5), nullptr) << c.name;
    }
}

// A temporary TMPDIR for the frame logs.
struct Temp_Dir {
    std::string path;
    std::string saved;
    bool had = false;
    Temp_Dir() {
        // mkdtemp writes the name it chose into this array, so it has to be writable and not a
        // string literal.
        char pattern[] = "/tmp/varnel-debug-XXXXXX";
        path = mkdtemp(pattern);
        if (const char* old = std::getenv("TMPDIR")) {
            had = true;
            // The old value is copied because setenv may invalidate the pointer from getenv. The
            // flag tells a variable that was unset from one that was empty, so the destructor can
            // restore either.
            saved = old;
        }
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~Temp_Dir() {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
        std::filesystem::remove_all(path);
    }
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make the result
        // repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // getline drops the newline and frame_log_header ends with one, so it is put back for the
    // comparison. A file that cannot be read gives a bare newline, which does not match the
    // header.
    return line + "\n";
}

TEST(DebugTray, EveryLogSwitchOnMakesANewFileOfItsOwnInTmpdir) {
    // Declared before the fixture so that it is destroyed after it: the folder and TMPDIR outlive
    // the context that writes logs there.
    Temp_Dir tmp;
    Fixture f(1280, 760);
    Debug_Overlay& d = f.ui->debug;
    d.open = true;
    const uint64_t log = id_path({"__debug-tray", "content", "log"});
    f.step(tray_only);
    auto toggle = [&] {
        // The focus is set directly so that Space reaches the log checkbox without a pointer
        // position that depends on the tray's layout.
        f.ui->focused_id = log;
        f.key(Key::Space);
        f.step(tray_only);  // the checkbox flips the switch
        f.step(tray_only);  // the next build acts on the toggle
    };
    testing::internal::CaptureStdout();
    toggle();
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(d.log_frames);
    ASSERT_NE(d.log_file, nullptr);
    auto logs = tmp.logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("ostrel-frames-", 0), 0u);
    EXPECT_EQ(said, "ostrel: frame log at " + tmp.path + "/" + logs[0] + "\n");
    struct stat st = {};
    ASSERT_EQ(stat((tmp.path + "/" + logs[0]).c_str(), &st), 0);
    // The mask leaves the permission bits, and 0600 lets the owner alone read and write the log.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The log is still open here, so the header must already have reached the file and not wait in
    // a buffer.
    EXPECT_EQ(first_line(tmp.path + "/" + logs[0]), frame_log_header);

    toggle();  // off: the file is closed
    EXPECT_FALSE(d.log_frames);
    EXPECT_EQ(d.log_file, nullptr);
    testing::internal::CaptureStdout();
    toggle();  // on again: a new file with its own header
    testing::internal::GetCapturedStdout();
    logs = tmp.logs();
    // Switching off closes the first log but keeps it on disk, so the second run adds a file
    // beside it.
    ASSERT_EQ(logs.size(), 2u);
    for (const auto& name : logs) EXPECT_EQ(first_line(tmp.path + "/" + name), frame_log_header) << name;

    // A folder where no file can be made turns the switch back off.
    toggle();
    setenv("TMPDIR", (tmp.path + "/missing").c_str(), 1);
    toggle();
    EXPECT_FALSE(d.log_frames);
    EXPECT_EQ(d.log_file, nullptr);
}

TEST(DebugTray, TheGraphWaitsForFramesThenDrawsOneBarEach) {
    Fixture f(1280, 760);
    Debug_Overlay& d = f.ui->debug;
    d.open = true;
    f.step(tray_only);
    auto texts = f.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Waiting for frames\u2026"), texts.end());

    const float samples[] = {4, 8, 30, 5};
    for (float s : samples) {
        // The history is a ring: the head is the next slot to write and wraps at
        // debug_history_size. Filled from the start, the four samples are drawn oldest first, so
        // bars[2] is the 30 ms frame, above the 16.7 ms of 60 Hz.
        d.history[d.history_head] = s;
        d.history_head = (d.history_head + 1) % debug_history_size;
        d.history_count++;
    }
    f.step(tray_only);
    const Element* graph = f.element(id_path({"__debug-tray", "content", "frame-history"}));
    ASSERT_NE(graph, nullptr);
    std::vector<renderer::Command> bars;
    // Bars are picked out by place: they stand on a baseline 18 above the graph's bottom and start
    // at least 34 in from its left. A change to those margins in the graph has to be made here
    // too.
    for (const auto& c : f.commands_of(Command_Kind::Solid_Rect))
        if (c.y + c.height == graph->bounds.b - 18 && c.x >= graph->bounds.l + 34) bars.push_back(c);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[2].primary_color, 0xFFEE6C76u);  // slower than a frame at 60 Hz
    EXPECT_EQ(bars[0].primary_color, 0xFF70CD96u);
    EXPECT_LT(bars[0].x, bars[3].x);  // oldest at the left
    EXPECT_EQ(bars[3].x + bars[3].width + 1, graph->bounds.r - 8);  // the newest ends at the right
    EXPECT_GT(bars[2].height, bars[1].height);
    texts = f.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "34.5"), texts.end());  // 1.15 x the slowest frame
}

TEST(DebugTray, TheDamageMapLeavesOutRegionsUnderTheTray) {
    Fixture f(1280, 760);
    Debug_Overlay& d = f.ui->debug;
    d.open = true;
    d.last.surface_width = 1280;
    d.last.surface_height = 760;
    d.last.renderer.full_raster_reason = renderer::Full_Raster_Reason::None;
    // The tray covers 908 to 1268 across and 66 to 748 down in this window, so the second region
    // falls inside it and the first is far to the left.
    f.renderer->damage.regions = {{0, 0, 128, 128}, {1000, 600, 1100, 700}};  // the second is under the tray
    f.step(tray_only);
    int64_t drawn = 0;
    for (const auto& c : f.commands_of(Command_Kind::Solid_Rect))
        if (c.primary_color == 0x23FFBE50u) drawn++;
    EXPECT_EQ(drawn, 1);
    f.renderer->damage.regions.clear();
}

TEST(DebugOutlines, EveryElementOrOnlyThoseWithInputWhileTheTrayIsOpen) {
    Fixture f;
    Debug_Overlay& d = f.ui->debug;
    d.show_bounds = true;
    f.step(tray_only);
    // Outlines are told apart by colour and counted from the commands of the last step, so a
    // changed switch needs a step before the count.
    auto outlines = [&](uint32_t colour) {
        int64_t n = 0;
        for (const auto& c : f.commands_of(Command_Kind::Rounded_Outline))
            if (c.primary_color == colour) n++;
        return n;
    };
    EXPECT_EQ(outlines(0x7DAE84FF), 0);  // closed: nothing
    d.open = true;
    f.step(tray_only);
    const int64_t elements = int64_t(f.ui->id_table.size());
    // The table holds the elements of this build, tray included, and each needs an outline. The
    // check is a lower bound, so further outlines in this colour do not fail it.
    EXPECT_GE(outlines(0x7DAE84FF), elements);
    d.show_bounds = false;
    d.show_input_areas = true;
    f.step(tray_only);
    EXPECT_EQ(outlines(0x7DAE84FF), 0);
    EXPECT_EQ(outlines(0xA550D2F0), 7);  // the seven checkboxes
    d.show_input_areas = false;
    d.show_clip_bounds = true;
    f.step(tray_only);
    EXPECT_EQ(outlines(0xB9FFBE50), 1);  // the tray clips its children
}

}  // namespace
