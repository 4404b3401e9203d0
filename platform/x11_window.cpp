// platform/x11_window.cpp: creating, titling and destroying the one X11 window, and the wake
// pipe that lets any thread ask for a frame.
#include <X11/Xatom.h>
#include <X11/XKBlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "base/process.h"
#include "platform/placement.h"
#include "platform/x11_internal.h"

namespace {

// Xlib's default error handler ends the process. Errors here are the expected kind (a
// clipboard requestor or drag source that went away mid-transfer), so they are dropped.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

constexpr long event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            LeaveWindowMask | PointerMotionMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
static_assert(event_mask == 0x62806F);

// The atoms the window names only while it is made.
struct Start_Atoms {
    Atom sync_request = 0, sync_request_counter = 0, xdnd_aware = 0;
};

void setup_sync_counter(Native_Window* w, const Start_Atoms& atoms) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XSyncQueryExtension(w->display, &event_base, &error_base)) return;
    if (!XSyncInitialize(w->display, &major, &minor)) return;
    XSyncValue zero;
    XSyncIntToValue(&zero, 0);
    w->sync_counter = XSyncCreateCounter(w->display, zero);
    if (!w->sync_counter) return;
    unsigned long id = w->sync_counter;
    XChangeProperty(w->display, w->window, atoms.sync_request_counter, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    w->net_wm_sync_request = atoms.sync_request;
}

// Every atom in one request: one by one they were a round trip each, two dozen waits on the
// server before the window could be shown.
void intern_atoms(Native_Window* w, Start_Atoms* start) {
    struct Name { Atom* atom; const char* name; };
    const Name names[] = {
        {&w->wm_delete_window, "WM_DELETE_WINDOW"}, {&w->wm_protocols, "WM_PROTOCOLS"},
        {&w->net_wm_name, "_NET_WM_NAME"},
        {&start->sync_request, "_NET_WM_SYNC_REQUEST"},
        {&start->sync_request_counter, "_NET_WM_SYNC_REQUEST_COUNTER"}, {&start->xdnd_aware, "XdndAware"},
        {&w->utf8_string, "UTF8_STRING"}, {&w->clipboard, "CLIPBOARD"},
        {&w->targets, "TARGETS"}, {&w->selection_prop, "OSTREL_SELECTION"}, {&w->incr, "INCR"},
        {&w->net_wm_state, "_NET_WM_STATE"},
        {&w->net_wm_state_max_horz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
        {&w->net_wm_state_max_vert, "_NET_WM_STATE_MAXIMIZED_VERT"},
        {&w->net_wm_state_fullscreen, "_NET_WM_STATE_FULLSCREEN"},
        {&w->xdnd_enter, "XdndEnter"}, {&w->xdnd_position, "XdndPosition"},
        {&w->xdnd_status, "XdndStatus"}, {&w->xdnd_drop, "XdndDrop"},
        {&w->xdnd_finished, "XdndFinished"}, {&w->xdnd_selection, "XdndSelection"},
        {&w->xdnd_type_list, "XdndTypeList"}, {&w->uri_list, "text/uri-list"},
        {&w->xdnd_action_copy, "XdndActionCopy"},
    };
    constexpr size_t count = std::size(names);
    char* texts[count];
    Atom atoms[count] = {};
    for (size_t i = 0; i < count; i++) texts[i] = const_cast<char*>(names[i].name);
    XInternAtoms(w->display, texts, int(count), False, atoms);
    for (size_t i = 0; i < count; i++) *names[i].atom = atoms[i];
}

void set_class_hint(Native_Window* w) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    Wm_Class names;
    if (!native_wm_class_from_exe(std::string_view(exe, size_t(n)), &names)) return;
    XClassHint hint;
    hint.res_name = names.instance.data();
    hint.res_class = names.class_name.data();
    XSetClassHint(w->display, w->window, &hint);
}

bool make_wake_pipe(Native_Window* w) {
    int fds[2];
    if (base::make_pipe(fds) != 0) return false;
    w->wake_read = fds[0];
    w->wake_write = fds[1];
    for (int fd : fds) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

// XOpenDisplay with SIGPIPE held back on this thread: a server that resets the connection while
// the setup is being written would otherwise end the process. A SIGPIPE raised meanwhile is
// taken off before the mask is put back, so it is never delivered.
Display* open_display_unpiped() {
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    Display* d = XOpenDisplay(nullptr);
    sigset_t pending;
    sigpending(&pending);
    const timespec now = {0, 0};
    if (!sigismember(&before, SIGPIPE) && sigismember(&pending, SIGPIPE)) sigtimedwait(&pipe, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return d;
}

}  // namespace

Display* native_open_display() {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    const int64_t until = native_now_ms() + 2000;
    for (int wait_ms = 5;; wait_ms = std::min(wait_ms * 2, 200)) {
        if (Display* d = open_display_unpiped()) return d;
        if (native_now_ms() + wait_ms > until) return nullptr;
        usleep(useconds_t(wait_ms) * 1000);
    }
}

Native_Window* native_window_create(void* user, const char* title, Native_Event_Proc on_event,
                                    Native_Frame_Proc on_frame, Native_Window_Info initial) {
    // Locale: the input method and its multibyte conversions follow the environment.
    setlocale(LC_CTYPE, "");
    XSetLocaleModifiers("");

    // The record and the display.
    auto* w = new (std::nothrow) Native_Window{};
    if (!w) return nullptr;
    w->display = native_open_display();
    if (!w->display) {
        delete w;
        return nullptr;
    }
    // Children (choosers, openers) must not inherit the connection.
    fcntl(ConnectionNumber(w->display), F_SETFD, FD_CLOEXEC);
    w->user = user;
    w->info = initial;
    w->info.scale = 1.0;
    w->info.appearance = 0;
    w->on_event = on_event;
    w->on_frame = on_frame;

    // The pixel buffer is shown unconverted, so only 0xRRGGBB visuals are accepted.
    Display* d = w->display;
    int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    if (DefaultDepth(d, screen) != 24 || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
        XCloseDisplay(d);
        delete w;
        return nullptr;
    }
    XSetErrorHandler(ignore_x_error);

    // Placement and the window itself.
    Window_Placement place =
        native_window_placement(initial, DisplayWidth(d, screen), DisplayHeight(d, screen));
    w->window = XCreateSimpleWindow(d, RootWindow(d, screen), place.x, place.y,
                                    unsigned(place.width), unsigned(place.height), 0, 0, 0);
    w->info.width = place.width;
    w->info.height = place.height;
    XSetWindowAttributes attrs = {};
    attrs.background_pixmap = None;
    attrs.bit_gravity = NorthWestGravity;
    XChangeWindowAttributes(d, w->window, CWBackPixmap | CWBitGravity, &attrs);

    // Input events; EnterWindow is not needed.
    XSelectInput(d, w->window, event_mask);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    w->detectable_repeat = supported;

    // Atoms, protocols and the window manager's sync counter.
    Start_Atoms start;
    intern_atoms(w, &start);
    setup_sync_counter(w, start);
    Atom protocols[2] = {w->wm_delete_window, w->net_wm_sync_request};
    XSetWMProtocols(d, w->window, protocols, w->net_wm_sync_request ? 2 : 1);

    // The drop target.
    unsigned long version = 5;
    XChangeProperty(d, w->window, start.xdnd_aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);

    // Minimum size, the saved position and class. A window manager places a new window where
    // it likes unless the position is the user's own (USPosition). The saved position is the
    // window's own top-left corner on the root, read inside any frame the window manager added,
    // so the gravity is Static: the frame goes round the window there, instead of the frame's
    // corner going there and the window creeping down by its title bar at every start.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize;
        hints->min_width = native_min_width;
        hints->min_height = native_min_height;
        if (initial.has_position) {
            hints->flags |= USPosition | PWinGravity;
            hints->x = place.x;
            hints->y = place.y;
            hints->win_gravity = StaticGravity;
        }
        XSetWMNormalHints(d, w->window, hints);
        XFree(hints);
    }
    set_class_hint(w);

    // Graphics context; the input method is opened by the run loop after the first frame.
    w->gc = XCreateGC(d, w->window, 0, nullptr);

    // The wake pipe.
    if (!make_wake_pipe(w)) {
        native_window_destroy(w);
        return nullptr;
    }

    // The shared segment for the frames, made now, while the caller may still be reading its
    // files, so that the first frame finds it ready.
    native_shm_prepare(w, int(place.width), int(place.height));

    // Title; the window is mapped by the run loop.
    native_window_set_title(w, title ? title : "");
    XFlush(d);
    return w;
}

Native_Window_Info native_window_info(const Native_Window* w) { return w ? w->info : Native_Window_Info{}; }

void native_window_set_title(Native_Window* w, const char* title) {
    if (!w || !title) return;
    // WM_NAME is typed: Latin-1 text as STRING, anything else as COMPOUND_TEXT, so that older
    // readers do not take UTF-8 bytes for Latin-1 characters.
    char* list[] = {const_cast<char*>(title)};
    XTextProperty name{};
    if (Xutf8TextListToTextProperty(w->display, list, 1, XStdICCTextStyle, &name) >= Success) {
        XSetWMName(w->display, w->window, &name);
        XFree(name.value);
    }
    XChangeProperty(w->display, w->window, w->net_wm_name, w->utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), int(strlen(title)));
    XFlush(w->display);
}

void native_window_install_menu(Native_Window*, const char*, const Native_Menu_Item*, int32_t) {}

void native_window_watch_fd(Native_Window* w, int fd) {
    if (w) w->watch_fd = fd;
}

void native_window_wake(Native_Window* w) {
    if (!w || w->wake_write < 0) return;
    unsigned char byte = 1;
    // A full pipe already holds a pending wake, so a failed write loses nothing.
    [[maybe_unused]] ssize_t n = write(w->wake_write, &byte, 1);
}

unsigned long native_window_handle(Native_Window* w) { return w ? w->window : 0; }

void native_window_destroy(Native_Window* w) {
    if (!w) return;
    Display* d = w->display;
    if (w->image && w->image != w->shm_image) {
        w->image->data = nullptr;  // the pixels are the caller's
        XDestroyImage(w->image);
    }
    w->image = nullptr;
    native_shm_release(w);
    if (w->ic) XDestroyIC(w->ic);
    if (w->im) XCloseIM(w->im);
    if (w->cursor) XFreeCursor(d, w->cursor);
    if (w->sync_counter) XSyncDestroyCounter(d, w->sync_counter);
    if (w->gc) XFreeGC(d, w->gc);
    if (w->window) XDestroyWindow(d, w->window);
    XCloseDisplay(d);
    if (w->wake_read >= 0) close(w->wake_read);
    if (w->wake_write >= 0) close(w->wake_write);
    delete w;
}
