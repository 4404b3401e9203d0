// tests/platform/x_tool_test.cpp: the window tool opens "Varnel", shows its pattern, keeps it
// through a resize, and ends when asked to close.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <sys/wait.h>

#include "base/process.h"
#include "tests/platform/test_pattern.h"
#include "tests/platform/x_harness.h"

namespace {

// Compares every third pixel of every third row, so a width of 1280 gives 427 samples per row (x =
// 0, 3, ... 1278). A failed read gives -1, which callers waiting for 0 take as no match yet.
int pattern_mismatches(Display* d, Window w, int width, int height) {
    XImage* image = XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return -1;
    int bad = 0;
    for (int y = 0; y < height; y += 3) {
        for (int x = 0; x < width; x += 3)
            bad += (uint32_t(XGetPixel(image, x, y)) & 0xffffff) != test_pattern_pixel(x, y);
    }
    XDestroyImage(image);
    return bad;
}

TEST(XTool, ShowsThePatternAndClosesOnDelete) {
    REQUIRE_X_SERVER();
    pid_t pid = 0;
    ASSERT_EQ(base::spawn_program({VARNEL_BUILD_DIR "/tests/platform_window"}, {}, &pid), 0);
    std::string found;
    run_program({"xdotool", "search", "--sync", "--name", "^Varnel$"}, &found);
    // The search prints the id as decimal text; no output becomes 0, which the assertion below
    // rejects.
    Window w = Window(std::stoul(found.empty() ? "0" : found));
    ASSERT_NE(w, 0u);

    Peer p;
    XWindowAttributes attrs = {};
    for (int i = 0; i < 100; i++) {
        XGetWindowAttributes(p.d, w, &attrs);
        // The map state is tested first because XGetImage on a window that is not viewable is a
        // BadMatch error.
        if (attrs.map_state == IsViewable && pattern_mismatches(p.d, w, attrs.width, attrs.height) == 0) break;
        sleep_ms(20);
    }
    EXPECT_EQ(attrs.width, 1280);
    EXPECT_EQ(pattern_mismatches(p.d, w, attrs.width, attrs.height), 0);

    // A larger window gets a new pattern of its own size.
    XResizeWindow(p.d, w, 1500, 900);
    XSync(p.d, False);
    // Starting at -1 makes the loop read the window at least once.
    int bad = -1;
    for (int i = 0; i < 100 && bad != 0; i++) {
        sleep_ms(20);
        bad = pattern_mismatches(p.d, w, 1500, 900);
    }
    EXPECT_EQ(bad, 0);

    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = p.atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(p.atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever that client selected.
    XSendEvent(p.d, w, False, NoEventMask, &e);
    XSync(p.d, False);

    int status = -1;
    // Up to 250 polls 20 ms apart, about five seconds. While the tool runs, waitpid returns 0 and
    // status stays -1, which WIFEXITED does not take for an exit.
    for (int i = 0; i < 250; i++) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        sleep_ms(20);
    }
    if (!WIFEXITED(status)) {
        kill(pid, SIGKILL);
        base::wait_program(pid, &status);
        FAIL() << "the tool did not end on WM_DELETE_WINDOW";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
