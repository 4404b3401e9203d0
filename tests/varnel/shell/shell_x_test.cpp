// tests/varnel/shell/shell_x_test.cpp: the program's window on the X server: its title, size and
// minimum size, its first picture being the settled one, the settings it writes, its end on
// the window manager's close request, the folder watch against another program's writes and
// its own, the update check in the real run loop (its answer waking the loop; a hanging check
// never holding up the end), and the debug tray that F12 opens with its frame log switch.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <atomic>

#include "base/format.h"
#include "base/fs.h"
#include "base/process.h"
#include "platform/platform.h"
#include "tests/update/test_server.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "ui/context.h"
#include "ui/debug.h"
#include "ui/frame_log.h"
#include "ui/id.h"
#include "ui/overlay.h"
#include "ui_fixture.h"
#include "update/transfer.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/settings_file.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/app_frame.h"
#include "varnel/shell/native_runner.h"
#include "varnel/shell/program.h"
#include "varnel/store/task_write.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"
#include "varnel/views/reference.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/varnel/shell/window_test.h"
#include "varnel/views/store_requests.h"

namespace {

using namespace varnel;
using shell_test::now_ms;

// The top-level window whose _NET_WM_NAME (the UTF-8 title) is exactly `name`.
Window find_window(Display* d, const char* name, int timeout_ms) {
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    int64_t deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline) {
        Window root_return, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count);
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; i++) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], net_name, 0, 256, False, utf8, &type, &format, &items, &after,
                                   &data) == Success &&
                data) {
                if (std::string(reinterpret_cast<char*>(data), items) == name) found = children[i];
                XFree(data);
            }
        }
        if (children) XFree(children);
        if (found) return found;
        usleep(20000);
    }
    return 0;
}

using XProgram = shell_test::Window_Test;

TEST_F(XProgram, OpensVarnelAndSavesItsPlacementWhenClosed) {
    ASSERT_TRUE(open_window({.at_once = true}));
    EXPECT_EQ(find_window(d, "Varnel", 1000), w) << "the UTF-8 title (_NET_WM_NAME) is not Varnel";
    // The settings were written before the window opened.
    EXPECT_TRUE(base::is_regular_file(tree.path("config/varnel/settings.json")));
    EXPECT_EQ(attrs.width, 1280);
    EXPECT_EQ(attrs.height, 760);
    // The first frame shows the window's backdrop (the light appearance, as no system
    // appearance is known): at the bottom edge its gradient has reached the palette's
    // background.
    auto near_background = [](uint32_t pixel) {
        constexpr uint32_t background = 0xE7E9EC;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((pixel >> shift) & 0xFF) - int((background >> shift) & 0xFF);
            if (d < -1 || d > 1) return false;
        }
        return true;
    };
    uint32_t backdrop = 0;
    for (int i = 0; i < 200 && !near_background(backdrop); i++) {
        if (XImage* image = XGetImage(d, w, 600, 759, 1, 1, AllPlanes, ZPixmap)) {
            backdrop = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
            XDestroyImage(image);
        }
        usleep(20000);
    }
    EXPECT_TRUE(near_background(backdrop)) << std::hex << backdrop;
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, w, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 760);
    EXPECT_EQ(hints.min_height, 520);
    EXPECT_FALSE(hints.flags & (USPosition | PPosition)) << "a first start leaves the place to the window manager";

    // Frames that noted the placement come at least every 750 ms; then the close request.
    usleep(900000);
    close_window();

    Session_Settings saved;
    ASSERT_EQ(settings_read_file(tree.path("config/varnel/settings.json"), &saved), Settings_Read::Loaded);
    EXPECT_EQ(saved.window_width, 1280);
    EXPECT_EQ(saved.window_height, 760);
    EXPECT_FALSE(saved.window_maximized);
    ASSERT_EQ(saved.discovery_roots.size(), 1u);
    EXPECT_EQ(saved.discovery_roots[0].path, tree.path("home"));
}

// A saved placement reaches the window manager as the user's own position, the window's
// corner itself (Static gravity), as xprop reads the size hints.
TEST_F(XProgram, TheSavedPlaceIsTheUsersPositionInTheSizeHints) {
    tree.file("config/varnel/settings.json",
              "{\"window_x\": 300, \"window_y\": 200, \"window_width\": 1000, \"window_height\": 700, "
              "\"update_check_disabled\": true}");
    ASSERT_TRUE(open_window({.at_once = true}));
    std::string hints, err;
    ASSERT_EQ(shell_test::run_program_out("/usr/bin/xprop", {"-id", std::to_string(w), "WM_NORMAL_HINTS"}, tree.root(),
                                          {}, &hints, &err),
              0)
        << err;
    for (std::string_view line : {"user specified location: 300, 200", "program specified minimum size: 760 by 520",
                                  "window gravity: Static"})
        EXPECT_NE(hints.find(line), std::string::npos) << line << " in " << hints;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(attrs.width, 1000);
    EXPECT_EQ(attrs.height, 700);
    close_window();
}

// The first picture the window shows is already the whole start: the selected project's
// tasks as they stay, never the backdrop alone or a list still filling. The pointer is kept
// off the window, whose hover would otherwise change a row after the first frame.
TEST_F(XProgram, TheFirstPictureShownIsTheSettledOne) {
    for (int i = 1; i <= 12; i++)
        tree.file(base::format("home/alpha/docs/tasks/%04d-task.md", i),
                  store_tree::task(base::format(R"("id": %d, "title": "Task %d", "status": "%s")", i, i,
                                                i % 3 == 0 ? "done" : "ready")));
    tree.file("home/bravo/docs/tasks/0001-other.md", store_tree::task(R"("id": 1, "title": "Other", "status": "ready")"));
    tree.file("config/varnel/settings.json",
              R"({"selected_project": "alpha", "view_mode": "list", "update_check_disabled": true})");
    if (Display* d = shell_test::x_open_display()) {
        XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, 0, 0);
        XSync(d, False);
        XCloseDisplay(d);
    }
    ASSERT_TRUE(open_window({.at_once = true}));
    // As soon as the window holds more than one colour.
    std::vector<uint32_t> first;
    const bool drawn = shell_test::wait_until(
        [&] {
            first = shell_test::x_window_pixels(d, w);
            return std::adjacent_find(first.begin(), first.end(), std::not_equal_to<>()) != first.end();
        },
        20000);
    ASSERT_TRUE(drawn);
    std::vector<uint32_t> settled;
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &settled));
    ASSERT_EQ(first.size(), settled.size());
    size_t differ = 0;
    for (size_t i = 0; i < first.size(); i++) differ += first[i] != settled[i];
    EXPECT_EQ(differ, 0u) << "pixels that changed after the first picture";

    close_window();
}

// A listener on 127.0.0.1 that accepts connections and never answers: a check against it hangs
// in its TLS handshake until its time-out.
struct Silent_Listener {
    int fd = -1;
    int port = 0;
    Silent_Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~Silent_Listener() {
        if (fd >= 0) ::close(fd);
    }
    // The accepted connection, or -1 when none came within the time.
    int accept_one(int timeout_ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return -1;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

TEST_F(XProgram, ClosingWhileTheUpdateCheckHangsEndsAtOnceAndCleanly) {
    if (update::ca_bundle_find().empty()) GTEST_SKIP() << "no CA bundle: the check makes no request";
    Silent_Listener listener;
    ASSERT_GT(listener.port, 0);
    ASSERT_TRUE(open_window({.env = {{"VARNEL_WEB_HOST", "127.0.0.1:" + std::to_string(listener.port)}}, .at_once = true}));
    const int connection = listener.accept_one(20000);
    ASSERT_GE(connection, 0) << "the check never connected";
    // The worker now waits for the server's hello, 5 s at most; the end does not wait for it.
    int64_t asked = now_ms();
    const std::string err = close_window();
    EXPECT_LT(now_ms() - asked, 4000);
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    ::close(connection);
}

// The update check in the real run loop: the worker's wake-up brings the frame that polls it.
int64_t update_run_started = 0;
int32_t update_frame(void* user, Native_Window_Info* info) {
    int32_t wait = app_frame(user, info);
    auto* runner = static_cast<Native_Runner*>(user);
    if (!runner->state->update.job) return frame_end_loop;  // answered
    if (now_ms() - update_run_started > 15000) return frame_end_loop;
    return wait;
}

TEST_F(XProgram, TheUpdateCheckFindsANewerVersionOnTheSite) {
    update_test::Test_Server server;
    ASSERT_TRUE(server.ok()) << "the test HTTPS server did not start";
    update_test::Trust_Server trust(server);
    server.file("versions.json", R"({"varnel": "2.0.0", "other": "9.9.9"})");
    shell_test::Shell s;
    s.discover();
    update_run_started = now_ms();
    std::unique_ptr<Native_Runner> runner = runner_open(s.app, {}, update_frame);
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(s.app.update.job, nullptr);
    native_window_run(runner->window);
    runner_close(s.app, std::move(runner));
    EXPECT_EQ(update::latest_text(s.app.update), "2.0.0");
    EXPECT_EQ(s.app.update.download_url, "https://" + server.host() + "/varnel/");
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/versions.json"});
}

// The test's side of a real window run: its frame callback wraps the program's.
struct Watch_Run {
    shell_test::Shell* shell = nullptr;
    int phase = 0;
    int64_t changed_at = 0, seen_after = -1, own_at = 0;
    bool sentinel_lost = false;
    int64_t started = 0;

    std::string title_of(int64_t id) const {
        for (const Task& t : shell->app.store.snapshot.projects.at(0).tasks)
            if (t.fields.id == id) return t.fields.title;
        return {};
    }
};
Watch_Run watch_run;

int32_t watch_frame(void* user, Native_Window_Info* info) {
    Watch_Run& r = watch_run;
    int32_t wait = app_frame(user, info);
    if (wait == frame_end_loop) return wait;
    if (now_ms() - r.started > 15000) return frame_end_loop;
    if (!info->viewable) return wait;
    shell_test::Shell& s = *r.shell;
    switch (r.phase) {
        case 0: {  // another program rewrites the first task
            std::string text = shell_test::task_text(1, "First, from outside", "ready");
            pid_t pid = 0;
            base::spawn_program({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", text, s.task_path(0)}, {}, &pid);
            int status = 0;
            base::wait_program(pid, &status);
            r.changed_at = now_ms();
            r.phase = 1;
            break;
        }
        case 1:
            if (r.title_of(1) == "First, from outside") {
                r.seen_after = now_ms() - r.changed_at;
                // The program's own write, applied in the next frame's build.
                task_edit_queue(s.app, {.path = s.task_path(1), .status = "ready"});
                r.phase = 2;
                return 0;
            }
            break;
        case 2:  // the write has been taken in (its own reload included): no reload may follow
            if (task_writes_busy(s.app.queued.writes)) break;
            s.app.store.snapshot.projects.at(0).error = "sentinel";
            r.own_at = now_ms();
            r.phase = 3;
            break;
        case 3:
            if (s.app.store.snapshot.projects.at(0).error != "sentinel") r.sentinel_lost = true;
            if (r.sentinel_lost || now_ms() - r.own_at > 1600) return frame_end_loop;
            break;
    }
    return wait;
}

TEST_F(XProgram, AnOutsideChangeIsReadWithinASecondAndOwnWritesAreNot) {
    shell_test::Shell s;
    s.discover();
    watch_run = Watch_Run{};
    watch_run.shell = &s;
    watch_run.started = now_ms();
    std::unique_ptr<Native_Runner> runner = runner_open(s.app, {}, watch_frame);
    ASSERT_NE(runner, nullptr);
    native_window_run(runner->window);
    runner_close(s.app, std::move(runner));

    EXPECT_GE(watch_run.phase, 3) << "the run ended early";
    EXPECT_GE(watch_run.seen_after, 0);
    EXPECT_LT(watch_run.seen_after, 1000);
    EXPECT_FALSE(watch_run.sentinel_lost) << "the program's own write was taken for an outside change";
    EXPECT_NE(s.tree.read("projects/api/docs/tasks/0002-second.md").find("\"status\": \"ready\""), std::string::npos);
}

// A move whose save is refused (a read-only file) is shown at once, as every move is, and goes
// back to what the disk holds as soon as the save's refusal is taken in: the folder watch, which
// reports nothing of a file left as it was, does not keep the move on the screen.
struct Refused_Run {
    shell_test::Shell* shell = nullptr;
    int phase = 0;
    int64_t started = 0, viewable_at = 0;
    bool shown_moved = false, back = false;
    std::string status;

    std::string status_of(int64_t id) const {
        for (const Task& t : shell->app.store.snapshot.projects.at(0).tasks)
            if (t.fields.id == id) return std::string(t.fields.status);
        return {};
    }
};
Refused_Run refused_run;

int32_t refused_frame(void* user, Native_Window_Info* info) {
    Refused_Run& r = refused_run;
    const int32_t wait = app_frame(user, info);
    if (wait == frame_end_loop) return wait;
    if (now_ms() - r.started > 15000) return frame_end_loop;
    if (!info->viewable) return wait;
    App_State& app = r.shell->app;
    switch (r.phase) {
        case 0:  // the watch has settled on the tree: the card is dropped into Done
            if (r.viewable_at == 0) r.viewable_at = now_ms();
            if (now_ms() - r.viewable_at < 500) break;
            task_edit_queue(app, {.path = r.shell->task_path(0), .status = "done"});
            r.phase = 1;
            return 0;
        case 1:
            if (task_writes_busy(app.queued.writes) && r.status_of(1) == "done") r.shown_moved = true;
            if (task_writes_busy(app.queued.writes) || app.shell.status_message.empty()) break;
            r.status = app.shell.status_message;
            r.back = r.status_of(1) == "ready";
            return frame_end_loop;
    }
    return wait;
}

TEST_F(XProgram, AMoveWhoseSaveIsRefusedGoesBackToWhatTheDiskHolds) {
    shell_test::Shell s;
    ASSERT_EQ(chmod(s.task_path(0).c_str(), 0444), 0);
    s.discover();
    s.app.views.view_mode = View_Mode::Board;
    refused_run = Refused_Run{};
    refused_run.shell = &s;
    refused_run.started = now_ms();
    std::unique_ptr<Native_Runner> runner = runner_open(s.app, {}, refused_frame);
    ASSERT_NE(runner, nullptr);
    native_window_run(runner->window);
    runner_close(s.app, std::move(runner));

    EXPECT_EQ(refused_run.phase, 1) << "the move was never made";
    EXPECT_EQ(refused_run.status, "Could not save 0001-first.md: could not write it: Permission_Denied");
    EXPECT_TRUE(refused_run.back) << "the board still shows the refused move";
    EXPECT_EQ(s.tree.read("projects/api/docs/tasks/0001-first.md"), shell_test::task_text(1, "First", "ready"));
}

// An outside write is taken in by the frame that the watch's report wakes: the frames here
// ask for no timer at all, so without that wake nothing would run until the guard's wake
// 5 s later. The open reference document is followed the same way, its folder watched while
// it is open.
struct Wake_Run {
    shell_test::Shell* shell = nullptr;
    Native_Window* window = nullptr;
    std::atomic<int> phase{0};
    std::atomic<bool> reference_seen{false}, task_seen{false}, guard_woke{false}, done{false};
    std::string document;
};
Wake_Run* wake_run = nullptr;

int32_t wake_frame(void* user, Native_Window_Info* info) {
    Wake_Run& r = *wake_run;
    r.window = static_cast<Native_Runner*>(user)->window;
    const int32_t wait = app_frame(user, info);
    if (wait == frame_end_loop) return wait;
    App_State& app = r.shell->app;
    if (r.guard_woke) return frame_end_loop;
    switch (r.phase) {
        case 0:
            if (!info->viewable) return wait;
            reference_open(app, r.document, app.store.snapshot.projects.at(0).path);
            r.phase = 1;
            return 0;
        case 1:  // the writer appends to the document
            if (app.views.reference.text.find("Appended outside.") != std::string::npos) {
                r.reference_seen = true;
                r.phase = 2;
            }
            break;
        case 2:  // then rewrites a task
            for (const Task& t : app.store.snapshot.projects.at(0).tasks)
                if (t.fields.id == 1 && t.fields.title == "Woken from outside") r.task_seen = true;
            if (r.task_seen) return frame_end_loop;
            break;
    }
    return -1;  // no frame until an event or a wake
}

TEST_F(XProgram, AnOutsideWriteWakesTheWindowAndTheOpenReferenceFollowsItsFile) {
    shell_test::Shell s;
    s.discover();
    Wake_Run run;
    run.shell = &s;
    s.tree.file("projects/api/docs/design.md", "# Design\n\nFirst.\n");
    run.document = s.tree.path("projects/api/docs/design.md");
    wake_run = &run;
    std::unique_ptr<Native_Runner> runner = runner_open(s.app, {}, wake_frame);
    ASSERT_NE(runner, nullptr);
    std::thread writer([&] {
        const auto wait_for = [&](const std::atomic<bool>& flag, int ms) {
            for (int i = 0; i < ms / 10 && !flag && !run.done; i++) usleep(10'000);
            return flag.load();
        };
        // Each write lands while the loop sleeps without a timer.
        for (int i = 0; i < 500 && run.phase < 1 && !run.done; i++) usleep(10'000);
        usleep(300'000);
        base::write_entire_file(run.document, "# Design\n\nFirst.\n\nAppended outside.\n");
        if (wait_for(run.reference_seen, 5000)) {
            usleep(300'000);
            const std::string text = shell_test::task_text(1, "Woken from outside", "ready");
            pid_t pid = 0;
            base::spawn_program({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", text, s.task_path(0)}, {}, &pid);
            int status = 0;
            base::wait_program(pid, &status);
            wait_for(run.task_seen, 5000);
        }
        if (!run.task_seen && !run.done) {
            run.guard_woke = true;
            native_window_wake(runner->window);
        }
    });
    native_window_run(runner->window);
    run.done = true;
    writer.join();
    runner_close(s.app, std::move(runner));
    wake_run = nullptr;

    EXPECT_TRUE(run.reference_seen) << "the open reference did not follow its file";
    EXPECT_TRUE(run.task_seen) << "the task's rewrite was not taken in";
    EXPECT_FALSE(run.guard_woke) << "the loop slept through the watch's report";
}

}  // namespace

// The frame logs in a folder.
std::vector<std::string> frame_logs(const std::string& folder) {
    std::vector<std::string> out;
    std::vector<base::File_Info> entries;
    if (base::list_folder(folder, &entries) != 0) return out;
    for (const auto& e : entries)
        if (e.name.rfind("ostrel-frames-", 0) == 0) out.push_back(e.full_path);
    return out;
}

TEST_F(XProgram, F12OpensTheDebugTrayAndItsSwitchStartsAFrameLog) {
    tree.folder("tmp");
    ASSERT_TRUE(open_window({.env = {{"TMPDIR", tree.path("tmp")}}, .at_once = true}));
    // Where the tray and its log switch are: the toolkit's own layout at the window's size,
    // in the application's theme.
    ui::Rect tray, log;
    {
        ui_test::Fixture f(attrs.width, attrs.height);
        f.ui->debug.open = true;
        varnel::App_State app;
        f.step([&app](ui::Context* ctx) {
            varnel::appearance_apply(ctx, app);
            ui::debug_tray_make(ctx);
        });
        tray = f.ui->debug.tray_bounds;
        log = f.element(ui_test::id_path({"__debug-tray", "content", "log"}))->bounds;
    }
    const int inside_x = int(tray.l) + 4, inside_y = int((tray.t + tray.b) / 2);
    uint32_t before = 0;
    for (int i = 0; i < 100 && before == 0; i++, usleep(20000)) before = shell_test::x_window_pixel(d, w, inside_x, inside_y);

    focus();
    usleep(100000);
    EXPECT_EQ(shell_test::run_program("/usr/bin/xdotool", {"key", "F12"}, tree.root(), {}),
              0);
    uint32_t shown = before;
    for (int i = 0; i < 150 && shown == before; i++, usleep(20000)) shown = shell_test::x_window_pixel(d, w, inside_x, inside_y);
    EXPECT_NE(shown, before) << "the tray did not appear";

    // A click on "Log frames to a CSV" starts a log in TMPDIR, with its header first.
    const std::string x = std::to_string((log.l + log.r) / 2), y = std::to_string((log.t + log.b) / 2);
    EXPECT_EQ(shell_test::run_program("/usr/bin/xdotool", {"mousemove", "--window", std::to_string(w), x, y, "click", "1"},
                                      tree.root(), {}),
              0);
    std::vector<std::string> logs;
    for (int i = 0; i < 150 && logs.empty(); i++, usleep(20000)) logs = frame_logs(tree.path("tmp"));
    ASSERT_EQ(logs.size(), 1u);
    std::string text;
    for (int i = 0; i < 100 && text.find('\n') == std::string::npos; i++, usleep(20000)) base::read_entire_file(logs[0], &text);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), ui::frame_log_header);

    close_window();
}

TEST_F(XProgram, CtrlPOpensGoToProjectAndEnterSwitchesToTheTypedProject) {
    tree.file("home/alpha/docs/tasks/0001-one.md", store_tree::task(R"("id": 1, "title": "One", "status": "ready")"));
    tree.file("home/bravo/docs/tasks/0001-two.md", store_tree::task(R"("id": 1, "title": "Two", "status": "ready")"));
    ASSERT_TRUE(open_window({.at_once = true}));
    focus();
    usleep(200000);
    const std::string settings = tree.path("config/varnel/settings.json");
    auto selected = [&] {
        Session_Settings saved;
        return settings_read_file(settings, &saved) == Settings_Read::Loaded ? saved.selected_project : std::string();
    };
    const std::string before = selected();
    const std::string want = before == "bravo" ? "alpha" : "bravo";
    const std::string window = std::to_string(w);
    EXPECT_EQ(shell_test::run_program("/usr/bin/xdotool", {"key", "--window", window, "ctrl+p"}, tree.root(), {}), 0);
    usleep(300000);
    EXPECT_EQ(shell_test::run_program("/usr/bin/xdotool", {"type", "--window", window, want}, tree.root(), {}), 0);
    usleep(300000);
    EXPECT_EQ(shell_test::run_program("/usr/bin/xdotool", {"key", "--window", window, "Return"}, tree.root(), {}), 0);
    std::string now = before;
    for (int i = 0; i < 150 && now != want; i++, usleep(20000)) now = selected();
    EXPECT_EQ(now, want);

    close_window();
}

// A right click on a task row opens its item menu; "Mark hard" and then "Move to Done" write
// the file. Where the row and the menu's rows are comes from the same project built headless
// at the window's size (the move's row stands above the hardness rows, so it keeps its place).
TEST_F(XProgram, RightClickOnATaskRowMovesItThroughTheItemMenu) {
    const std::string text = store_tree::task(R"("id": 1, "title": "One", "status": "ready")");
    tree.file("home/alpha/docs/tasks/0001-one.md", text);
    tree.file("config/varnel/settings.json",
              R"({"selected_project": "alpha", "view_mode": "list", "filter_open": false, "update_check_disabled": true})");
    ASSERT_TRUE(open_window());

    shell_test::Shell twin(false);
    twin.tree.file("projects/alpha/docs/tasks/0001-one.md", text);
    twin.discover();
    twin.app.views.view_mode = View_Mode::List;
    twin.app.views.filter_row.open = false;
    twin.app.shell.menu_bar.drawn = true;
    ui::Context* ctx = &twin.runner->ui;
    const ui::Rect window{0, attrs.width, 0, attrs.height};
    for (int i = 0; i < 30; i++) app_build(ctx, twin.app, window, {});
    const uint64_t shell = ui::id_derive(0, "shell"), split = ui::id_derive(shell, "tasks-split");
    const uint64_t list = ui::id_derive(ui::id_derive(ui::id_derive(split, "tasks-pane"), "tasks"), "list");
    const ui::Element* row =
        ui::context_element(ctx, ui::id_derive(list, "task-" + twin.tree.path("projects/alpha/docs/tasks/0001-one.md")));
    ASSERT_NE(row, nullptr);
    const ui::Point at{(row->bounds.l + row->bounds.r) / 2, (row->bounds.t + row->bounds.b) / 2};
    twin.app.shell.item_menu = {.open = true, .kind = Item_Menu_Kind::Task, .index = 0, .at = at, .single = false};
    for (int i = 0; i < 30; i++) app_build(ctx, twin.app, window, {});
    const auto menu_row = [&](std::string_view key) {
        const ui::Element* found = nullptr;
        const std::function<void(const ui::Element*)> find = [&](const ui::Element* e) {
            for (const ui::Element* c = e->children.head; c && !found; c = c->node.next) {
                if (c->id == ui::id_derive(e->id, key)) found = c;
                find(c);
            }
        };
        for (const ui::Overlay_Layer& layer : ctx->overlays)
            if (const ui::Element* menu = ui::context_element(ctx, layer.id)) find(menu);
        return found;
    };
    const ui::Element* hard = menu_row("hardness-hard");
    const ui::Element* done = menu_row("status-done");
    ASSERT_NE(hard, nullptr);
    ASSERT_NE(done, nullptr);

    const std::string window_id = std::to_string(w);
    // Right-clicks the task row, chooses the menu row and waits for the file to hold `wanted`.
    const auto choose = [&](const ui::Element* menu_item, std::string_view wanted) {
        EXPECT_EQ(xdotool({"mousemove", "--window", window_id, std::to_string(at.x), std::to_string(at.y), "click", "3"}), 0);
        usleep(400000);
        const ui::Rect b = menu_item->bounds;
        EXPECT_EQ(xdotool({"mousemove", "--window", window_id, std::to_string((b.l + b.r) / 2), std::to_string((b.t + b.b) / 2),
                           "click", "1"}),
                  0);
        std::string now;
        for (int i = 0; i < 150 && now.find(wanted) == std::string::npos; i++, usleep(20000))
            now = tree.read("home/alpha/docs/tasks/0001-one.md");
        return now;
    };
    const std::string marked = choose(hard, "\"hardness\": \"hard\"");
    EXPECT_NE(marked.find("\"hardness\": \"hard\""), std::string::npos) << marked;
    EXPECT_NE(marked.find("\"status\": \"ready\""), std::string::npos) << marked;
    usleep(300000);  // the menu's closing fade
    const std::string moved = choose(done, "\"status\": \"done\"");
    EXPECT_NE(moved.find("\"status\": \"done\""), std::string::npos) << moved;
    EXPECT_NE(moved.find("\"hardness\": \"hard\""), std::string::npos) << moved;

    close_window();
}
