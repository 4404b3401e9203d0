// tests/varnel/shell/window_test.h: the fixture of the window tests: the built program started
// over a test tree on the X server with its window shown, and ended again as a window manager's
// close ends it. A test that stops early on a failed assertion still has its program ended and
// its display closed before its tree is removed, so that no window of it is left for the next
// test to find. Include it last: it includes Xlib, whose macros (None, Success, Status) clash
// with other names.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/varnel/shell/shell_process.h"
#include "tests/varnel/store/store_tree.h"
#include "ui/geometry.h"

#include "tests/varnel/shell/x_window.h"

namespace shell_test {

// How a window test starts the program; the zero values give the usual start.
struct Window_Start {
    std::string root = {};  // the test tree the program runs in; empty: the fixture's `tree`
    std::string home = {};  // its HOME relative to the root; empty: "home" (its settings are under "config")
    std::vector<std::pair<std::string, std::string>> env = {};  // variables set on top of those two
    bool at_once = false;  // back as soon as the window is viewable, before its first frames
};

class Window_Test : public ::testing::Test {
protected:
    // Skips the test when there is no X server.
    void SetUp() override;
    // A program still running is asked to close, and killed when it has not ended within 10 s.
    void TearDown() override;

    // Puts the built program at ROOT/bin/varnel, starts it in ROOT and waits until its window
    // "Varnel" is viewable (20 s at most to appear), then, unless `at_once`, 300 ms more for
    // its first frames; `d`, `w` and `attrs` (the window's size) are set then. A failure says
    // which step failed and what the program printed.
    ::testing::AssertionResult open_window(const Window_Start& start = {});
    // Gives the window the input focus, as a click on it would.
    void focus();
    // Sends the close request of a window manager's close button and expects the program to end
    // by itself with status 0 within `timeout_ms`; closes the display. Gives what the program
    // printed on standard error.
    std::string close_window(int timeout_ms = 20000);

    // What the tests do to the window and read back, all in the fixture's tree:
    // xdotool with `args`, and a left click at the middle of `r`; their exit status.
    int xdotool(const std::vector<std::string>& args) const;
    int click(ui::Rect r) const;
    // Each key pressed, one frame's time (300 ms) after the one before: keys that arrive within
    // one frame all act on the focus that frame started with. False when xdotool failed.
    bool keys(std::initializer_list<const char*> names) const;
    // The settings file the program writes, and whether it comes to hold every text within
    // `timeout_ms`.
    std::string settings() const;
    bool settings_have(std::initializer_list<std::string> texts, int timeout_ms = 5000) const;
    // The window's pixels inside `r` (window coordinates, cut to the window), row by row; empty
    // when they cannot be read.
    std::vector<uint32_t> pixels_in(ui::Rect r) const;
    // Reads the clipboard (with xclip) until it holds `want` or `timeout_ms` has passed; the
    // last text read.
    std::string clipboard_wait(std::string_view want, int timeout_ms = 5000) const;

    store_tree::Tree tree;
    Started started;
    Display* d = nullptr;
    Window w = 0;
    XWindowAttributes attrs = {};

private:
    ::testing::AssertionResult failed(const char* step);
    bool running_ = false;
};

}  // namespace shell_test
