// tests/varnel/shell/x_window.h: the program's window as the window tests and benchmarks reach it
// on the X server: found by its title, waited on for a condition, its pixels read, driven with
// xdotool, and asked to close as a window manager would (the window tests start the program
// through window_test.h). Include it last: Xlib's macros (None, Success, Status) clash with
// other names.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/varnel/shell/shell_process.h"

#include <X11/Xlib.h>

namespace shell_test {

// A connection to the server of $DISPLAY, asked again for a moment while the server is too busy
// to take it (the program's own window connects the same way); null when there is none.
Display* x_open_display();

// The top-level window titled `name` (or "NAME - ...", as the program names its selected
// project), looked for until `timeout_ms` has passed; 0 for none.
Window x_window_find(Display* d, const char* name, int timeout_ms);

// Polls `done` every 20 ms until it holds or `timeout_ms` has passed; its last answer.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);

// The pixel of the window at (x, y) as 0xRRGGBB (0 when it cannot be read).
uint32_t x_window_pixel(Display* d, Window w, int x, int y);

// Waits until the window is viewable (up to 30 s), then 300 ms more for its first frames, and
// reads its attributes (its size) into `attrs`; false when it never became viewable.
bool x_window_shown(Display* d, Window w, XWindowAttributes* attrs);

// The window's pixels as the server holds them (empty when they cannot be read).
std::vector<uint32_t> x_window_pixels(Display* d, Window w);
// Waits until two reads of the window's pixels 150 ms apart agree (the frames have stopped
// changing it); true when they did within `timeout_ms`. Its last read goes to `pixels`.
bool x_window_settle(Display* d, Window w, std::vector<uint32_t>* pixels, int timeout_ms = 10000);

// Sends WM_DELETE_WINDOW, as the close button of a window manager does.
void x_window_close(Display* d, Window w);

// Runs xdotool with `args` in `cwd`; its exit status.
int xdotool(const std::string& cwd, const std::vector<std::string>& args);
// A left click of xdotool at (x, y) of window `w`; its exit status.
int x_click(const std::string& cwd, Window w, int64_t x, int64_t y);

}  // namespace shell_test
