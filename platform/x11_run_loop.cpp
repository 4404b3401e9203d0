// platform/x11_run_loop.cpp: the run loop (X events, the wake pipe, the watched descriptor and
// the frame deadline), the dispatch of one X event and the window information refreshed before
// every frame.
#include <X11/Xatom.h>

#include <algorithm>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "base/clock.h"
#include "platform/keys.h"
#include "platform/x11_internal.h"

int64_t native_now_ms() { return base::monotonic_ns() / 1'000'000; }

void native_deliver(Native_Window* w, Native_Event* event) {
    if (w->on_event) w->on_event(w->user, event);
    w->dirty = true;
}

void native_send_wm_state(Native_Window* w, long action, Atom first, Atom second) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w->window;
    e.xclient.message_type = w->net_wm_state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = action;
    e.xclient.data.l[1] = long(first);
    e.xclient.data.l[2] = long(second);
    e.xclient.data.l[3] = 1;
    XSendEvent(w->display, DefaultRootWindow(w->display), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XFlush(w->display);
}

void native_window_refresh_info(Native_Window* w) {
    Native_Window_Info& info = w->info;
    XWindowAttributes attrs;
    if (XGetWindowAttributes(w->display, w->window, &attrs)) {
        info.width = attrs.width;
        info.height = attrs.height;
        info.viewable = attrs.map_state == IsViewable;
    }
    info.scale = 1.0;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool horz = false, vert = false, full = false;
    if (XGetWindowProperty(w->display, w->window, w->net_wm_state, 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success && data) {
        if (type == XA_ATOM && format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; i++) {
                horz |= atoms[i] == w->net_wm_state_max_horz;
                vert |= atoms[i] == w->net_wm_state_max_vert;
                full |= atoms[i] == w->net_wm_state_fullscreen;
            }
        }
        XFree(data);
    }
    info.maximized = horz && vert;
    info.fullscreen = full;

    // The restore placement only follows the normal state, so it is what the next start opens.
    if (info.viewable && !info.maximized && !info.fullscreen) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(w->display, w->window, DefaultRootWindow(w->display), 0, 0, &x, &y,
                              &child);
        info.x = x;
        info.y = y;
        info.restore_width = info.width;
        info.restore_height = info.height;
        info.has_position = true;
    }
}

namespace {

void deliver_pointer(Native_Window* w, Native_Event_Kind kind, unsigned state, int x, int y,
                     int32_t button) {
    Native_Event e = {};
    e.kind = kind;
    e.modifiers = native_modifiers_from_x_state(state);
    e.button = button;
    e.x = x;
    e.y = y;
    native_deliver(w, &e);
}

void handle_button(Native_Window* w, XButtonEvent* b, bool press) {
    Wheel_Step wheel = native_wheel_from_x(b->button);
    if (wheel.is_wheel) {
        if (!press) return;
        Native_Event e = {};
        e.kind = Native_Event_Kind::Wheel;
        e.modifiers = native_modifiers_from_x_state(b->state);
        e.x = b->x;
        e.y = b->y;
        e.wheel_dx = wheel.dx;
        e.wheel_dy = wheel.dy;
        native_deliver(w, &e);
        return;
    }
    deliver_pointer(w, press ? Native_Event_Kind::Pointer_Down : Native_Event_Kind::Pointer_Up,
                    b->state, b->x, b->y, native_button_from_x(b->button));
}

void deliver_simple(Native_Window* w, Native_Event_Kind kind) {
    Native_Event e = {};
    e.kind = kind;
    native_deliver(w, &e);
}

void handle_client_message(Native_Window* w, XClientMessageEvent* c) {
    if (c->format == 32 && Atom(c->data.l[0]) == w->wm_delete_window) {
        deliver_simple(w, Native_Event_Kind::Close_Requested);
        return;
    }
    if (c->message_type == w->wm_protocols && w->net_wm_sync_request &&
        Atom(c->data.l[0]) == w->net_wm_sync_request) {
        XSyncIntsToValue(&w->sync_value, unsigned(c->data.l[2]), int(c->data.l[3]));
        w->sync_due = true;
        w->dirty = true;
        return;
    }
    native_handle_xdnd(w, c);
}

void read_wake_pipe(Native_Window* w) {
    unsigned char buffer[64];
    while (read(w->wake_read, buffer, sizeof buffer) > 0) w->dirty = true;
}

}  // namespace

void native_window_dispatch(Native_Window* w, XEvent* event) {
    // A key release forgets its key even when the input method keeps the event, so that the
    // next press of the key is not taken for a repeat.
    if (event->type == KeyRelease && event->xkey.keycode < 256) w->keys_down[event->xkey.keycode] = false;
    if (XFilterEvent(event, None)) return;
    switch (event->type) {
    case KeyPress:
    case KeyRelease: native_handle_key(w, &event->xkey); break;
    case ButtonPress: handle_button(w, &event->xbutton, true); break;
    case ButtonRelease: handle_button(w, &event->xbutton, false); break;
    case MotionNotify:
        deliver_pointer(w, Native_Event_Kind::Pointer_Move, event->xmotion.state, event->xmotion.x,
                        event->xmotion.y, 0);
        break;
    case LeaveNotify: deliver_simple(w, Native_Event_Kind::Pointer_Leave); break;
    case FocusIn:
        if (w->ic) XSetICFocus(w->ic);
        deliver_simple(w, Native_Event_Kind::Focus_Gained);
        break;
    case FocusOut:
        if (w->ic) XUnsetICFocus(w->ic);
        w->keys_down.reset();  // releases while unfocused never reach us
        deliver_simple(w, Native_Event_Kind::Focus_Lost);
        break;
    case Expose: native_handle_expose(w); break;
    case MapNotify:
        // The picture drawn before mapping is laid at once, not after the frame that the map
        // brings (the Expose may come only after it).
        native_handle_expose(w);
        w->map_seen = true;
        w->dirty = true;
        w->info_stale = true;
        break;
    case UnmapNotify:
    case ConfigureNotify:
    case ReparentNotify:
    case GravityNotify:
        w->dirty = true;
        w->info_stale = true;
        break;
    case PropertyNotify:
        if (event->xproperty.window == w->window && event->xproperty.atom == w->net_wm_state) {
            w->dirty = true;
            w->info_stale = true;
        } else
            native_handle_property_notify(w, &event->xproperty);
        break;
    case SelectionRequest: native_handle_selection_request(w, &event->xselectionrequest); break;
    case SelectionNotify: native_handle_selection_notify(w, &event->xselection); break;
    case ClientMessage: handle_client_message(w, &event->xclient); break;
    default: break;
    }
}

namespace {

// How long the loop waits for the server to report the window mapped before it goes on: the
// picture already drawn is laid when that report comes, and a frame run before it would hold
// the picture back by as long as that frame takes.
constexpr int64_t map_wait_ms = 250;

// The events that come before the map's report are taken as usual; the wait ends at the
// report, or after `map_wait_ms` (a window manager that maps late or not at all).
void wait_for_map(Native_Window* w) {
    Display* d = w->display;
    const int64_t until = native_now_ms() + map_wait_ms;
    while (w->running && !w->map_seen) {
        while (XPending(d) && !w->map_seen) {
            XEvent event;
            XNextEvent(d, &event);
            native_window_dispatch(w, &event);
        }
        const int64_t left = until - native_now_ms();
        if (w->map_seen || left <= 0) return;
        pollfd fd = {ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
}

}  // namespace

void native_window_run(Native_Window* w) {
    if (!w) return;
    Display* d = w->display;
    // The first frame is drawn into the window before it is mapped, so that the window appears
    // with its picture: the Expose that mapping brings lays the picture already made, where
    // mapping first left the window blank for as long as that frame took.
    // The wanted state is kept: the window's own is not maximised before it is mapped, and the
    // frame must not take that for the user's choice (the placement it saves).
    const bool maximize = w->info.maximized;
    w->running = true;
    native_window_refresh_info(w);
    w->info.maximized = maximize;
    if (w->on_frame && w->on_frame(w->user, &w->info) == native_frame_end_loop) return;
    // Show the window, maximised when asked.
    XMapRaised(d, w->window);
    if (maximize)
        native_send_wm_state(w, 1, w->net_wm_state_max_horz, w->net_wm_state_max_vert);
    XFlush(d);
    wait_for_map(w);

    // The next frame is due at once.
    w->dirty = true;
    w->deadline_ms = 0;

    // The watched descriptor is the third; poll passes over it while it is -1.
    pollfd fds[3] = {{ConnectionNumber(d), POLLIN, 0}, {w->wake_read, POLLIN, 0}, {-1, POLLIN, 0}};
    while (w->running) {
        // Drain X events and wake bytes.
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            native_window_dispatch(w, &event);
        }
        read_wake_pipe(w);

        // A frame when something happened or the deadline has passed.
        int64_t now = native_now_ms();
        bool due = w->dirty || (w->deadline_ms != -1 && now >= w->deadline_ms);
        if (due) {
            w->dirty = false;
            // A window manager reports every move with a configure notification (a synthetic
            // one when only the frame moved), so the info read then holds until the next.
            if (w->info_stale || now - w->info_read_ms >= native_info_recheck_ms) {
                w->info_stale = false;
                w->info_read_ms = now;
                native_window_refresh_info(w);
            }
            int32_t answer = w->on_frame ? w->on_frame(w->user, &w->info) : native_frame_wait_event;
            if (w->sync_due) {
                w->sync_due = false;
                XSyncSetCounter(d, w->sync_counter, w->sync_value);
                XFlush(d);
            }
            if (answer == native_frame_end_loop) return;
            now = native_now_ms();
            w->deadline_ms = answer < 0 ? -1 : now + answer;
        }

        // Sleep until input, a wake byte or the deadline.
        int timeout = -1;
        if (w->deadline_ms != -1) timeout = int(std::max<int64_t>(0, w->deadline_ms - now));
        // The frame's round trips may have read events off the socket into Xlib's buffers,
        // where poll cannot see them: ask Xlib for what it holds, not only its queue.
        XFlush(d);
        if (w->dirty || XEventsQueued(d, QueuedAfterReading) > 0) timeout = 0;
        // Opening the input method reads the locale's compose tables (tens of milliseconds):
        // it waits until no frame is due at once, which after the map's wait is after the first
        // picture (or the map was overdue). The keys after it find it open; those read before it
        // go without it.
        if (!w->input_method_tried && timeout != 0) {
            w->input_method_tried = true;
            native_input_method_open(w);
            continue;
        }
        fds[2].fd = w->watch_fd;
        fds[0].revents = fds[1].revents = fds[2].revents = 0;
        poll(fds, 3, timeout);
        // A report waits: the next frame takes it in.
        if (fds[2].revents & POLLIN) w->dirty = true;
        if (fds[2].revents & POLLNVAL) w->watch_fd = -1;
    }
}
