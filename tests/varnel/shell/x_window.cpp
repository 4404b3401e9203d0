// tests/varnel/shell/x_window.cpp: finding, waiting on, reading, driving and closing the program's
// window.
#include "tests/varnel/shell/x_window.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "tests/varnel/shell/shell_process.h"

#include <X11/Xutil.h>

#include "platform/x11_internal.h"

namespace shell_test {

// Finds the program's top-level window by its title, waits for it, reads its pixels with
// XGetImage, and clicks or closes it. The waits are loops of 20 ms sleeps against a deadline from
// now_ms(); x_window_shown and x_window_settle run theirs through wait_until. The order is a
// connection, then an id from x_window_find, then x_window_shown before pixels are read, because X
// answers XGetImage on a window that is not viewable with an error. Clicks go through a separate
// xdotool process, not through the connection.
Display* x_open_display() { return native_open_display(); }

Window x_window_find(Display* d, const char* name, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline) {
        Window root_return, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count);
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; i++) {
            char* title = nullptr;
            if (XFetchName(d, children[i], &title) && title) {
                // The program's window is titled "Varnel" until its first frame names the
                // selected project ("Varnel - NAME"): either is the window.
                const std::string_view t = title;
                // For the name "Varnel", the titles "Varnel" and "Varnel - demo" match and
                // "Varnel2" does not, as what follows the name must begin with " - ".
                if (t == name || (t.starts_with(name) && t.substr(std::strlen(name)).starts_with(" - ")))
                    found = children[i];
                // Xlib allocated the title and `t` only views it, so it is freed after the
                // comparison.
                XFree(title);
            }
        }
        if (children) XFree(children);
        if (found) return found;
        usleep(20000);
    }
    return 0;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline) {
        if (done()) return true;
        usleep(20000);
    }
    // A last ask after the deadline counts a condition that came true during the final sleep; with
    // a timeout of 0 it is the one ask made.
    return done();
}

uint32_t x_window_pixel(Display* d, Window w, int x, int y) {
    uint32_t v = 0;
    if (XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap)) {
        // The mask drops the bits above the 24 colour bits; x_window_pixels keeps them.
        v = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    return v;
}

bool x_window_shown(Display* d, Window w, XWindowAttributes* attrs) {
    *attrs = {};
    // The window is mapped with its first frame, after discovery: on a loaded machine, and with
    // a large task file, that takes several seconds.
    const bool shown =
        wait_until([&] { return XGetWindowAttributes(d, w, attrs) && attrs->map_state == IsViewable; }, 30000);
    if (!shown) return false;
    usleep(300000);
    // Read again, because the size may have changed during the pause.
    XGetWindowAttributes(d, w, attrs);
    return true;
}

std::vector<uint32_t> x_window_pixels(Display* d, Window w) {
    XWindowAttributes attrs = {};
    if (!XGetWindowAttributes(d, w, &attrs) || attrs.width <= 0 || attrs.height <= 0) return {};
    XImage* image = XGetImage(d, w, 0, 0, unsigned(attrs.width), unsigned(attrs.height), AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<uint32_t> out;
    out.reserve(size_t(attrs.width) * size_t(attrs.height));
    for (int y = 0; y < attrs.height; y++)
        for (int x = 0; x < attrs.width; x++) out.push_back(uint32_t(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return out;
}

bool x_window_settle(Display* d, Window w, std::vector<uint32_t>* pixels, int timeout_ms) {
    std::vector<uint32_t> last = x_window_pixels(d, w);
    const bool settled = wait_until(
        [&] {
            // The sleep belongs to the condition, so with wait_until's own 20 ms the reads are at
            // least 170 ms apart after the first pair.
            usleep(150000);
            std::vector<uint32_t> now = x_window_pixels(d, w);
            const bool same = now == last;
            last = std::move(now);
            return same;
        },
        timeout_ms);
    *pixels = std::move(last);
    return settled;
}

void x_window_close(Display* d, Window w) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, w, False, NoEventMask, &e);
    // Pushes the request out of Xlib's buffer; otherwise it could sit there until a later call.
    XSync(d, False);
}

int xdotool(const std::string& cwd, const std::vector<std::string>& args) {
    return run_program("/usr/bin/xdotool", args, cwd, {});
}

int x_click(const std::string& cwd, Window w, int64_t x, int64_t y) {
    return xdotool(cwd, {"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y), "click", "1"});
}

}  // namespace shell_test
