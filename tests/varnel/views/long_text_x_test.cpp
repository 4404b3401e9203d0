// tests/varnel/views/long_text_x_test.cpp: the real program on the X server over a task whose
// title fills a task file: shown in the List with the reader beside it, on the board and in the
// board's task dialog, and at the next start, the window answers the window manager's sync
// requests and a key still changes the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "tests/varnel/shell/shell_process.h"
#include "tests/varnel/views/long_words.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

#include <X11/Xatom.h>
#include <X11/extensions/sync.h>

namespace {

using XLong = shell_test::Window_Test;

// A round trip through the program's event loop: a window manager's sync request, which the
// program answers by setting the window's counter after the frame it asks for. How long the
// answer took in milliseconds, or -1 when none came within the bound. The bound is generous
// (a loaded machine is slow); a window that hangs on a long text never answers within it.
double ping(Display* d, Window w, int64_t value, int bound_ms = 10000) {
    static const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    static const Atom request = XInternAtom(d, "_NET_WM_SYNC_REQUEST", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_SYNC_REQUEST_COUNTER", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) != Success || count != 1) {
        if (data) XFree(data);
        return -1;
    }
    const XSyncCounter counter = XSyncCounter(reinterpret_cast<unsigned long*>(data)[0]);
    XFree(data);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(request);
    e.xclient.data.l[1] = CurrentTime;
    e.xclient.data.l[2] = long(value);
    e.xclient.data.l[3] = 0;
    const int64_t start = base::monotonic_ns();
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    double answered = -1;
    shell_test::wait_until(
        [&] {
            XSyncValue v;
            if (!XSyncQueryCounter(d, counter, &v) || XSyncValueLow32(v) != uint32_t(value)) return false;
            answered = double(base::monotonic_ns() - start) / 1e6;
            return true;
        },
        bound_ms);
    return answered;
}

TEST_F(XLong, AWindowShowingATitleOfSixteenMegabytesAnswersAndFollowsKeys) {
    const std::string title = long_words::words_of(16700000);  // its file just under the 16 MiB a task file may have
    const std::string folder = "home/game/docs/tasks/";
    tree.file(folder + "0001-long.md", "---\n{\"id\": 1, \"title\": \"" + title +
                                           "\", \"status\": \"ready\", \"area\": \"core\"}\n---\nBody.\n");
    tree.file(folder + "0002-short.md", "---\n{\"id\": 2, \"title\": \"Short\", \"status\": \"ready\"}\n---\nBody.\n");
    tree.file("config/varnel/settings.json",
              "{\"selected_project\": \"game\", \"view_mode\": \"list\", \"selected_task\": \"0001 \u2014 " + title +
                  "\", \"update_check_disabled\": true}");
    int64_t value = 1;
    // Each step is answered, and a key changes the picture.
    const auto answers = [&](const char* step) {
        const double ms = ping(d, w, value++);
        EXPECT_GE(ms, 0) << step << ": the window did not answer";
        std::fprintf(stderr, "%s: answered after %.1f ms\n", step, ms);
    };
    const auto key_changes_picture = [&](std::initializer_list<const char*> names, const char* step) {
        std::vector<uint32_t> before;
        shell_test::x_window_settle(d, w, &before);
        ASSERT_TRUE(keys(names));
        EXPECT_TRUE(shell_test::wait_until([&] { return shell_test::x_window_pixels(d, w) != before; }, 10000))
            << step << ": the keys changed nothing";
        answers(step);
    };

    for (int start = 0; start < 2; start++) {
        SCOPED_TRACE(start == 0 ? "the first start" : "the next start");
        ASSERT_TRUE(open_window());
        focus();
        answers("the List with the long task selected");
        key_changes_picture({"ctrl+3"}, "the board");
        key_changes_picture({"e"}, "the board's task dialog");
        key_changes_picture({"Escape"}, "the board again");
        key_changes_picture({"ctrl+1"}, "Home");
        key_changes_picture({"ctrl+4"}, "the Plan");
        key_changes_picture({"ctrl+5"}, "the Timeline");
        key_changes_picture({"ctrl+2"}, "the List again");
        close_window();
        // The program reopens on the project and task it showed, which it remembers by the
        // head of its label.
        EXPECT_NE(settings().find("\"0001 \u2014 the window shows a title"), std::string::npos);
        EXPECT_LT(settings().size(), size_t(1) << 20);
    }
}

}  // namespace
