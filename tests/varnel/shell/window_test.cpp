// tests/varnel/shell/window_test.cpp: the window tests' fixture: starting the program over a
// test tree, and ending it however the test ends.
#include "tests/varnel/shell/window_test.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace shell_test {

void Window_Test::SetUp() {
    // A skip here keeps the test body from running, but TearDown still runs; it then finds
    // `running_` false and `d` null and does nothing.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: needs an X server";
}

void Window_Test::TearDown() {
    if (running_) {
        // The close request travels over `d`, so the display is closed only after the program has
        // been waited for. Without a window there is nothing to ask, and the wait gets 0 ms
        // instead of 10 s.
        if (d && w) x_window_close(d, w);
        wait_program(started, d && w ? 10000 : 0);
        running_ = false;
    }
    if (d) XCloseDisplay(d);
    d = nullptr;
}

::testing::AssertionResult Window_Test::failed(const char* step) {
    std::string said;
    if (running_) wait_program(started, 0, &said);
    // Cleared so that TearDown does not wait for the same program a second time; `d` stays open
    // for TearDown to close.
    running_ = false;
    return ::testing::AssertionFailure() << step << "; the program said: " << said;
}

::testing::AssertionResult Window_Test::open_window(const Window_Start& start) {
    const std::string root = start.root.empty() ? tree.root() : start.root;
    const std::string home = start.home.empty() ? "home" : start.home;
    // The home folder is made only in the fixture's own tree, not under a root the caller gives.
    if (start.root.empty()) tree.folder(home);
    const std::string program = root + "/bin/varnel";
    if (!place_program(program)) return ::testing::AssertionFailure() << "could not place the program at " << program;
    std::vector<std::pair<std::string, std::string>> env = {{"HOME", root + "/" + home},
                                                            {"XDG_CONFIG_HOME", root + "/config"}};
    env.insert(env.end(), start.env.begin(), start.env.end());
    started = start_program(program, {}, root, env);
    // Set before the first step that can fail, so that `failed` and TearDown both know there is a
    // program to end.
    running_ = true;
    d = x_open_display();
    if (!d) return failed("no display");
    w = x_window_find(d, "Varnel", 20000);
    if (!w) return failed("no window titled Varnel");
    if (start.at_once) {
        if (!wait_until([&] { return XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable; }, 30000))
            return failed("the window was never viewable");
    } else if (!x_window_shown(d, w, &attrs)) {
        return failed("the window was never viewable");
    }
    return ::testing::AssertionSuccess();
}

void Window_Test::focus() {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled the focus change, so that keys sent next over another
    // connection find it done.
    XSync(d, False);
}

std::string Window_Test::close_window(int timeout_ms) {
    std::string err;
    x_window_close(d, w);
    // An EXPECT, so a wrong exit status still reaches the cleanup below, which leaves TearDown
    // nothing to end or close.
    EXPECT_EQ(wait_program(started, timeout_ms, &err), 0) << err;
    running_ = false;
    XCloseDisplay(d);
    d = nullptr;
    return err;
}

int Window_Test::xdotool(const std::vector<std::string>& args) const { return shell_test::xdotool(tree.root(), args); }

int Window_Test::click(ui::Rect r) const { return x_click(tree.root(), w, (r.l + r.r) / 2, (r.t + r.b) / 2); }

bool Window_Test::keys(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
        if (xdotool({"key", name}) != 0) return false;
        // The pause follows the last key too, so the caller's next step also comes after it.
        usleep(300000);
    }
    return true;
}

std::string Window_Test::settings() const { return tree.read("config/varnel/settings.json"); }

bool Window_Test::settings_have(std::initializer_list<std::string> texts, int timeout_ms) const {
    return wait_until(
        [&] {
            const std::string now = settings();
            // All texts must be present in one and the same read of the file.
            for (const std::string& t : texts)
                if (now.find(t) == std::string::npos) return false;
            return true;
        },
        timeout_ms);
}

std::vector<uint32_t> Window_Test::pixels_in(ui::Rect r) const {
    XWindowAttributes now = {};
    XGetWindowAttributes(d, w, &now);
    const std::vector<uint32_t> all = x_window_pixels(d, w);
    std::vector<uint32_t> out;
    // The index below relies on this size: at width 100, pixel (3, 2) is element 203.
    if (all.size() != size_t(now.width) * size_t(now.height)) return out;
    // The right and bottom edges are exclusive: `l` = -5 and `r` = 10 give columns 0 to 9.
    for (int64_t y = std::max<int64_t>(r.t, 0); y < std::min<int64_t>(r.b, now.height); y++)
        for (int64_t x = std::max<int64_t>(r.l, 0); x < std::min<int64_t>(r.r, now.width); x++)
            out.push_back(all[size_t(y) * size_t(now.width) + size_t(x)]);
    return out;
}

std::string Window_Test::clipboard_wait(std::string_view want, int timeout_ms) const {
    std::string copied;
    wait_until(
        [&] {
            std::string err;
            run_program_out("/usr/bin/xclip", {"-o", "-selection", "clipboard"}, tree.root(), {}, &copied, &err, 5000);
            return copied == want;
        },
        timeout_ms);
    // Returned on a timeout too, so the caller must compare it with `want`.
    return copied;
}

}  // namespace shell_test
