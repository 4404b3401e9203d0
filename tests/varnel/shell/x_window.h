// tests/varnel/shell/x_window.h: the program's window as the window tests reach it on the X
// server: the program started and its window found by its title, waited on for a condition,
// and asked to close as a window manager would. Include it last: Xlib's macros (None, Success, Status) clash with other names.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/varnel/shell/shell_process.h"

#include <X11/Xlib.h>

namespace shell_test {

// The top-level window titled `name`, looked for until `timeout_ms` has passed; 0 for none.
Window x_window_find(Display* d, const char* name, int timeout_ms);

// Polls `done` every 20 ms until it holds or `timeout_ms` has passed; its last answer.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);

// The pixel of the window at (x, y) as 0xRRGGBB (0 when it cannot be read).
uint32_t x_window_pixel(Display* d, Window w, int x, int y);

// Waits until the window is viewable, then 300 ms more for its first frames, and reads its
// attributes (its size) into `attrs`; false when it never became viewable.
bool x_window_shown(Display* d, Window w, XWindowAttributes* attrs);

// The window's pixels as the server holds them (empty when they cannot be read).
std::vector<uint32_t> x_window_pixels(Display* d, Window w);
// Waits until two reads of the window's pixels 150 ms apart agree (the frames have stopped
// changing it); true when they did within `timeout_ms`. Its last read goes to `pixels`.
bool x_window_settle(Display* d, Window w, std::vector<uint32_t>* pixels, int timeout_ms = 10000);

// The program as a window test drives it: started, the display open, its window shown, and the
// window's attributes once it was.
struct Program_Window {
    Started started;
    Display* display = nullptr;
    Window window = 0;
    XWindowAttributes attrs = {};
};
// Puts the built program at `program`, starts it in `cwd` with the variables `env` and waits for
// its window "Varnel" to be shown (20 s at most); false when a step failed, with what was
// reached kept in `out`.
bool x_program_open(const std::string& program, const std::string& cwd,
                    const std::vector<std::pair<std::string, std::string>>& env, Program_Window* out);
// The same for a test tree at `root`: the program at root/bin/varnel, started in root, its home
// root/home and its settings under root/config.
bool x_program_open_in(const std::string& root, Program_Window* out);

// Sends WM_DELETE_WINDOW, as the close button of a window manager does.
void x_window_close(Display* d, Window w);

// Runs xdotool with `args` in `cwd`; its exit status.
int xdotool(const std::string& cwd, const std::vector<std::string>& args);
// A left click of xdotool at (x, y) of window `w`; its exit status.
int x_click(const std::string& cwd, Window w, int64_t x, int64_t y);

}  // namespace shell_test
