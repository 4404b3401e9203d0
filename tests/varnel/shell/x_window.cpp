// tests/varnel/shell/x_window.cpp: finding, waiting on and closing the program's window.
#include "tests/varnel/shell/x_window.h"

#include <unistd.h>

#include <string>

#include "tests/varnel/shell/shell_process.h"

namespace shell_test {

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
                if (std::string(title) == name) found = children[i];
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
    return done();
}

void x_window_close(Display* d, Window w) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

}  // namespace shell_test
