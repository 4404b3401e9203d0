// tests/platform/x_window_test.cpp: the window against a real X server: its properties as
// other programs read them, placement, the refreshed info, the window-manager requests and
// sync counter, close requests, and that children inherit neither the connection nor the pipe.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/sync.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "base/process.h"
#include "platform/x11_internal.h"
#include "tests/platform/stub_path.h"
#include "tests/platform/x_harness.h"

namespace {

std::string xprop(unsigned long xid, const char* property) {
    std::string out;
    run_program({"xprop", "-id", std::to_string(xid), property}, &out);
    return out;
}

// A UTF8_STRING property read directly: xprop escapes non-ASCII text outside UTF-8 locales.
std::string utf8_property(unsigned long xid, const char* name) {
    Peer p;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string out = "<none>";
    if (XGetWindowProperty(p.d, xid, p.atom(name), 0, 1024, False, p.atom("UTF8_STRING"), &type,
                           &format, &count, &after, &data) == Success && data) {
        if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return out;
}

// WM_NAME as an older reader takes it: its type, and its text decoded by that type into UTF-8.
struct Wm_Name {
    std::string type, text;
    bool operator==(const Wm_Name&) const = default;
};
Wm_Name wm_name(unsigned long xid) {
    Peer p;
    XTextProperty property{};
    Wm_Name out{"<none>", ""};
    if (!XGetWMName(p.d, xid, &property)) return out;
    if (char* type = XGetAtomName(p.d, property.encoding)) {
        out.type = type;
        XFree(type);
    }
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(p.d, &property, &list, &count) >= Success && count > 0) out.text = list[0];
    if (list) XFreeStringList(list);
    XFree(property.value);
    return out;
}

TEST(XWindow, PropertiesReadBack) {
    REQUIRE_X_SERVER();
    Window_Harness h;
    ASSERT_TRUE(h.start(Window_Harness::default_info(), "Varnel \xe2\x80\x94 t\xc3\xa9st"));

    EXPECT_EQ(xprop(h.xid, "WM_CLASS"), "WM_CLASS(STRING) = \"platform_x_tests\", \"Platform_x_tests\"\n");
    EXPECT_EQ(utf8_property(h.xid, "_NET_WM_NAME"), "Varnel \xe2\x80\x94 t\xc3\xa9st");
    EXPECT_EQ(wm_name(h.xid), (Wm_Name{"COMPOUND_TEXT", "Varnel \xe2\x80\x94 t\xc3\xa9st"}));
    EXPECT_EQ(xprop(h.xid, "XdndAware"), "XdndAware(ATOM) = BITMAP\n");  // atom number 5
    EXPECT_EQ(xprop(h.xid, "WM_PROTOCOLS"),
              "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_SYNC_REQUEST\n");
    EXPECT_NE(xprop(h.xid, "WM_NORMAL_HINTS").find("program specified minimum size: 760 by 520"),
              std::string::npos);
    EXPECT_NE(xprop(h.xid, "_NET_WM_SYNC_REQUEST_COUNTER").find("_NET_WM_SYNC_REQUEST_COUNTER(CARDINAL) = "),
              std::string::npos);

    h.in_frame([](Native_Window* w) { native_window_set_title(w, "Varnel - demo"); });
    EXPECT_EQ(xprop(h.xid, "WM_NAME"), "WM_NAME(STRING) = \"Varnel - demo\"\n");
    EXPECT_EQ(utf8_property(h.xid, "_NET_WM_NAME"), "Varnel - demo");
    // Latin-1 text stays STRING, in Latin-1 bytes.
    h.in_frame([](Native_Window* w) { native_window_set_title(w, "t\xc3\xa9st"); });
    EXPECT_EQ(wm_name(h.xid), (Wm_Name{"STRING", "t\xc3\xa9st"}));
}

// Geometry of the window in root coordinates, as another program sees it.
struct Geometry { int x, y; unsigned w, h; };
Geometry geometry_of(unsigned long xid) {
    Peer p;
    Window root, child;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(p.d, xid, &root, &x, &y, &w, &h, &border, &depth);
    XTranslateCoordinates(p.d, xid, root, 0, 0, &x, &y, &child);
    return {x, y, w, h};
}

TEST(XWindow, PlacementAndInfo) {
    REQUIRE_X_SERVER();
    struct Case { const char* name; Native_Window_Info info; Geometry want; };
    Native_Window_Info fresh = {};
    fresh.width = 1280;
    fresh.height = 760;
    Native_Window_Info small_saved = {};
    small_saved.width = 1280;
    small_saved.height = 760;
    small_saved.has_position = true;
    small_saved.x = 100;
    small_saved.y = 50;
    small_saved.restore_width = 600;
    small_saved.restore_height = 400;
    Native_Window_Info off_screen = small_saved;  // the screen is 1920 x 1200
    off_screen.x = 1800;
    off_screen.y = 1000;
    off_screen.restore_width = 1280;
    off_screen.restore_height = 760;
    const Case cases[] = {
        {"default", fresh, {40, 40, 1280, 760}},
        {"saved size below the minimum", small_saved, {100, 50, 760, 520}},
        {"saved position kept on the screen", off_screen, {640, 440, 1280, 760}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window_Harness h;
        ASSERT_TRUE(h.start(c.info));
        Geometry g = geometry_of(h.xid);
        EXPECT_EQ(g.x, c.want.x);
        EXPECT_EQ(g.y, c.want.y);
        EXPECT_EQ(g.w, c.want.w);
        EXPECT_EQ(g.h, c.want.h);
        Native_Window_Info info = h.frames().back().info;
        EXPECT_EQ(info.width, int(c.want.w));
        EXPECT_EQ(info.height, int(c.want.h));
        EXPECT_EQ(info.scale, 1.0);
        EXPECT_TRUE(info.viewable);
        EXPECT_TRUE(info.has_position);
        EXPECT_EQ(info.x, c.want.x);
        EXPECT_EQ(info.restore_width, int(c.want.w));
        EXPECT_FALSE(info.maximized);
        EXPECT_EQ(info.appearance, 0);
    }
}

TEST(XWindow, MaximisedStateKeepsTheRestorePlacement) {
    REQUIRE_X_SERVER();
    Window_Harness h;
    ASSERT_TRUE(h.start());
    Peer p;
    // A window manager would set the state and resize; here a peer does both.
    Atom state[2] = {p.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), p.atom("_NET_WM_STATE_MAXIMIZED_VERT")};
    size_t before = h.frames().size();
    XChangeProperty(p.d, h.xid, p.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    XMoveResizeWindow(p.d, h.xid, 0, 0, 1920, 1200);
    XSync(p.d, False);
    ASSERT_TRUE(h.wait_info([](auto& i) { return i.maximized && i.width == 1920; }));
    EXPECT_GT(h.frames().size(), before);
    Native_Window_Info info = h.frames().back().info;
    EXPECT_TRUE(info.maximized);
    EXPECT_FALSE(info.fullscreen);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.x, 40);
    EXPECT_EQ(info.restore_width, 800);
    EXPECT_EQ(info.restore_height, 600);

    Atom full = p.atom("_NET_WM_STATE_FULLSCREEN");
    XChangeProperty(p.d, h.xid, p.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&full), 1);
    XSync(p.d, False);
    ASSERT_TRUE(h.wait_info([](auto& i) { return i.fullscreen; }));
    EXPECT_FALSE(h.frames().back().info.maximized);
    EXPECT_EQ(h.frames().back().info.restore_width, 800);
}

// A frame that no notification preceded sends the server no request of its own, and the info
// still follows a move, a resize and an unmap made by another client.
TEST(XWindow, QuietFramesAskTheServerNothing) {
    REQUIRE_X_SERVER();
    Window_Harness h;
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.wait_info([](auto& i) { return i.viewable; }));
    // Notifications of the map may still come in (a loaded machine delivers them late), and
    // each has the next frame read the window again: once they are in, frames ask nothing.
    unsigned long made = 0;
    const int64_t until = now_ms() + 10'000;
    do {
        unsigned long first = 0, last = 0;
        h.in_frame([&](Native_Window* w) { first = NextRequest(w->display); });
        for (int i = 0; i < 3; i++) h.in_frame([](Native_Window*) {});
        h.in_frame([&](Native_Window* w) { last = NextRequest(w->display); });
        made = last - first;
    } while (made != 0 && now_ms() < until);
    EXPECT_EQ(made, 0u) << "quiet frames made " << made << " requests";

    Peer p;
    XMoveResizeWindow(p.d, h.xid, 200, 100, 900, 640);
    XSync(p.d, False);
    EXPECT_TRUE(h.wait_info([](auto& i) { return i.x == 200 && i.y == 100 && i.width == 900; }));
    XUnmapWindow(p.d, h.xid);
    XSync(p.d, False);
    EXPECT_TRUE(h.wait_info([](auto& i) { return !i.viewable; }));
}

// The _NET_WM_STATE requests a window manager would act on, read from the root window.
TEST(XWindow, WindowManagerStateRequests) {
    REQUIRE_X_SERVER();
    Peer p;
    XSelectInput(p.d, DefaultRootWindow(p.d), SubstructureNotifyMask);
    XSync(p.d, False);
    Native_Window_Info info = Window_Harness::default_info();
    info.maximized = true;
    Window_Harness h;
    ASSERT_TRUE(h.start(info));

    // Other clients of the same server (tests running beside this one) ask too, and the server
    // hands out a closed client's window ids again: requests queued before this window's
    // creation came from an earlier window of the same id.
    XEvent e;
    bool created = false;
    while (!created && p.wait_event(CreateNotify, &e, 3000)) created = e.xcreatewindow.window == h.xid;
    ASSERT_TRUE(created);
    auto next_state_request = [&](XEvent* e) {
        while (p.wait_event(ClientMessage, e, 3000)) {
            if (e->xclient.message_type == p.atom("_NET_WM_STATE") && e->xclient.window == h.xid) return true;
        }
        return false;
    };
    ASSERT_TRUE(next_state_request(&e));
    EXPECT_EQ(e.xclient.window, h.xid);
    EXPECT_EQ(e.xclient.format, 32);
    EXPECT_EQ(e.xclient.data.l[0], 1);
    EXPECT_EQ(Atom(e.xclient.data.l[1]), p.atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_EQ(Atom(e.xclient.data.l[2]), p.atom("_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_EQ(e.xclient.data.l[3], 1);
    // Nothing acts on it here, so the window keeps its normal size.
    EXPECT_EQ(geometry_of(h.xid).w, 800u);

    bool result = false;
    h.in_frame([&](Native_Window* w) { result = native_window_set_fullscreen(w, true); });
    EXPECT_TRUE(result);
    ASSERT_TRUE(next_state_request(&e));
    EXPECT_EQ(e.xclient.data.l[0], 1);
    EXPECT_EQ(Atom(e.xclient.data.l[1]), p.atom("_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(e.xclient.data.l[2], 0);
    h.in_frame([&](Native_Window* w) { native_window_set_fullscreen(w, false); });
    ASSERT_TRUE(next_state_request(&e));
    EXPECT_EQ(e.xclient.data.l[0], 0);
}

TEST(XWindow, SyncCounterFollowsTheRequest) {
    REQUIRE_X_SERVER();
    Window_Harness h;
    ASSERT_TRUE(h.start());
    Peer p;
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XSyncQueryExtension(p.d, &event_base, &error_base));
    ASSERT_TRUE(XSyncInitialize(p.d, &major, &minor));

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(p.d, h.xid, p.atom("_NET_WM_SYNC_REQUEST_COUNTER"), 0, 1, False,
                                 XA_CARDINAL, &type, &format, &count, &after, &data), Success);
    ASSERT_EQ(count, 1u);
    XSyncCounter counter = XSyncCounter(reinterpret_cast<unsigned long*>(data)[0]);
    XFree(data);

    // A value with both halves set, as a window manager sends it before a resize.
    size_t frames_before = h.frames().size();
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = h.xid;
    e.xclient.message_type = p.atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(p.atom("_NET_WM_SYNC_REQUEST"));
    e.xclient.data.l[1] = CurrentTime;
    e.xclient.data.l[2] = 0x12345678;
    e.xclient.data.l[3] = 3;
    XSendEvent(p.d, h.xid, False, NoEventMask, &e);
    XSync(p.d, False);
    ASSERT_TRUE(h.wait_frames(frames_before + 1));
    XSyncValue value;
    for (int i = 0; i < 100; i++) {
        ASSERT_TRUE(XSyncQueryCounter(p.d, counter, &value));
        if (XSyncValueLow32(value) == 0x12345678u) break;
        sleep_ms(20);
    }
    EXPECT_EQ(XSyncValueLow32(value), 0x12345678u);
    EXPECT_EQ(XSyncValueHigh32(value), 3);
}

TEST(XWindow, DeleteRequestOnlyReportsClose) {
    REQUIRE_X_SERVER();
    Window_Harness h;
    ASSERT_TRUE(h.start());
    Peer p;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = h.xid;
    e.xclient.message_type = p.atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(p.atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(p.d, h.xid, False, NoEventMask, &e);
    XSync(p.d, False);
    ASSERT_TRUE(h.wait_events([](auto& ev) { return count_kind(ev, Native_Event_Kind::Close_Requested) > 0; }));
    sleep_ms(100);
    EXPECT_EQ(count_kind(h.events(), Native_Event_Kind::Close_Requested), 1u);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(p.d, h.xid, &attrs));
    EXPECT_EQ(attrs.map_state, IsViewable);
}

// A server of the test's own, so that its crowd of connections cannot refuse those of tests
// running beside it on the shared one. Null display when Xvfb could not be started.
struct Own_Server {
    pid_t pid = 0;
    int said = -1;  // the server's output, kept open so that a later write of its cannot end it
    std::string display;
    Own_Server() {
        int out[2];
        if (base::make_pipe(out) != 0) return;
        base::Spawn_Streams streams;
        streams.stdout_fd = out[1];
        streams.stderr_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        base::Error e = base::spawn_program(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, streams, &pid);
        close(out[1]);
        close(streams.stderr_fd);
        if (e != 0) pid = 0;
        // The server writes its display number once it listens.
        pollfd fd = {out[0], POLLIN, 0};
        char text[32] = {};
        if (pid && poll(&fd, 1, 30'000) == 1 && read(out[0], text, sizeof text - 1) > 0)
            display = ":" + std::string(text, strcspn(text, "\n"));
        said = out[0];
    }
    ~Own_Server() {
        if (said >= 0) close(said);
        if (!pid) return;
        kill(pid, SIGTERM);
        int status = 0;
        base::wait_program(pid, &status);
    }
};

// Closing a connection that the server has reset raises SIGPIPE: this thread holds it back and
// drops it (only the opening is under test).
void close_unpiped(Display* d) {
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    XCloseDisplay(d);
    const timespec now = {0, 0};
    sigtimedwait(&pipe, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Many clients connecting at once fill the server's queue of connections not yet taken, and it
// refuses or resets some for a moment: each is still made, and a reset does not end the process.
TEST(XWindow, ConnectionsToABusyServerAreMade) {
    REQUIRE_X_SERVER();
    Own_Server server;
    if (server.display.empty()) GTEST_SKIP() << "Xvfb could not be started";
    const std::string shared = getenv("DISPLAY");
    setenv("DISPLAY", server.display.c_str(), 1);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 60; i++) {
                Display* d = native_open_display();
                if (!d) failed++;
                else close_unpiped(d);
            }
        });
    for (auto& thread : threads) thread.join();
    setenv("DISPLAY", shared.c_str(), 1);
    EXPECT_EQ(failed.load(), 0);
}

TEST(XWindow, ChildrenInheritNeitherConnectionNorWakePipe) {
    REQUIRE_X_SERVER();
    Window_Harness h;
    ASSERT_TRUE(h.start());
    int fds[3] = {};
    h.in_frame([&](Native_Window* w) {
        fds[0] = ConnectionNumber(w->display);
        fds[1] = w->wake_read;
        fds[2] = w->wake_write;
    });
    for (int fd : fds) EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;

    // The folder chooser's child lists what it holds open; none of our descriptors is there.
    Stub_Path stubs("chooser-fds");
    stubs.write("zenity", "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$STUBS/fds\"\n"
                          "printf '%s\\n' \"$*\"");
    std::string answer;
    h.in_frame([&](Native_Window* w) {
        char* path = native_window_choose_folder(w, "Choose a project folder", "/home/a");
        answer = path ? path : "<null>";
        native_string_free(path);
    });
    EXPECT_EQ(answer, "--file-selection --directory --title=Choose a project folder --filename=/home/a/");
    std::string child_fds = stubs.wait_for_file("fds");
    for (int fd : fds) {
        char link[256] = {};
        ASSERT_GT(readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1), 0);
        EXPECT_EQ(child_fds.find(link), std::string::npos) << link;
    }
    EXPECT_EQ(zombie_children(), 0);
}

}  // namespace
