// platform/x11_clipboard.cpp: the CLIPBOARD selection as owner (TARGETS, UTF8_STRING and
// STRING, large texts in INCR pieces) and as requestor (a nested wait of at most 1500 ms that
// also takes INCR pieces). Received data lands in the window's "OSTREL_SELECTION" property.
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>

#include "platform/x11_internal.h"

namespace {

// A requestor that has not asked for the next piece for this long has gone away.
constexpr int64_t send_give_up_ms = 10000;

char* copy_out(const std::string& text) {
    char* out = static_cast<char*>(malloc(text.size() + 1));
    if (!out) return nullptr;
    memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

// The longest text that fits one ChangeProperty request.
size_t single_send_limit(Display* d) {
    long units = XMaxRequestSize(d);
    long bytes = 4 * units - 1024;
    return bytes > 0 ? size_t(bytes) : 0;
}

void reply(Native_Window* w, const XSelectionRequestEvent* request, Atom property) {
    XEvent e = {};
    e.xselection.type = SelectionNotify;
    e.xselection.display = w->display;
    e.xselection.requestor = request->requestor;
    e.xselection.selection = request->selection;
    e.xselection.target = request->target;
    e.xselection.property = property;
    e.xselection.time = request->time;
    XSendEvent(w->display, request->requestor, False, NoEventMask, &e);
    XFlush(w->display);
}

// Drops the transfers whose requestor stopped asking, and any still running into the property
// that a new request names: its requestor gave that one up, and the old pieces must not be
// mixed into the new answer.
void drop_stale_sends(Native_Window* w, Window requestor, Atom property, int64_t now) {
    std::erase_if(w->sends, [&](const Clipboard_Send& s) {
        return now - s.last_ms > send_give_up_ms || (s.requestor == requestor && s.property == property);
    });
}

// Starts an INCR transfer: the property announces the size, and every deletion of it by the
// requestor asks for the next piece (see native_handle_property_notify).
void start_incremental_send(Native_Window* w, const XSelectionRequestEvent* request, Atom property) {
    Clipboard_Send send;
    send.requestor = request->requestor;
    send.property = property;
    send.type = request->target;
    send.text = w->owner_text;
    send.last_ms = native_now_ms();
    XSelectInput(w->display, request->requestor, PropertyChangeMask);
    long size = long(std::min<size_t>(send.text->size(), 0x7fffffff));
    XChangeProperty(w->display, request->requestor, property, w->incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    w->sends.push_back(std::move(send));
}

}  // namespace

bool native_window_clipboard_set(Native_Window* w, const char* text) {
    if (!w || !text) return false;
    std::shared_ptr<const std::string> copy;
    try {
        copy = std::make_shared<const std::string>(text);
    } catch (const std::bad_alloc&) {
        return false;
    }
    w->owner_text = std::move(copy);
    XSetSelectionOwner(w->display, w->clipboard, w->window, CurrentTime);
    XFlush(w->display);
    return XGetSelectionOwner(w->display, w->clipboard) == w->window;
}

void native_handle_selection_request(Native_Window* w, XSelectionRequestEvent* request) {
    Display* d = w->display;
    // Obsolete requestors name no property: the target is the property.
    Atom property = request->property != None ? request->property : request->target;
    drop_stale_sends(w, request->requestor, property, native_now_ms());

    // The targets we offer.
    if (request->target == w->targets) {
        Atom offered[3] = {w->utf8_string, XA_STRING, w->targets};
        XChangeProperty(d, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 3);
        reply(w, request, property);
        return;
    }
    // The text itself (the same UTF-8 bytes for STRING); pieces when it is too long for
    // one request, so that every program can paste it.
    bool text_target = request->target == w->utf8_string || request->target == XA_STRING;
    if (text_target && w->owner_text) {
        const std::string& text = *w->owner_text;
        size_t limit = single_send_limit(d);
        if (text.size() < limit) {
            XChangeProperty(d, request->requestor, property, request->target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        } else {
            start_incremental_send(w, request, property);
        }
        reply(w, request, property);
        return;
    }
    // Anything else is refused.
    reply(w, request, None);
}

namespace {

// The next piece of an INCR send once the requestor deleted the last one; an empty piece
// ends the transfer.
bool continue_send(Native_Window* w, const XPropertyEvent* event) {
    if (event->state != PropertyDelete) return false;
    for (size_t i = 0; i < w->sends.size(); i++) {
        Clipboard_Send& s = w->sends[i];
        if (s.requestor != event->window || s.property != event->atom) continue;
        size_t limit = single_send_limit(w->display);
        size_t piece = std::min(limit, s.text->size() - s.offset);
        XChangeProperty(w->display, s.requestor, s.property, s.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(s.text->data() + s.offset),
                        int(piece));
        s.offset += piece;
        s.last_ms = native_now_ms();
        if (piece == 0) {
            Window requestor = s.requestor;
            w->sends.erase(w->sends.begin() + long(i));
            bool still_used = std::any_of(w->sends.begin(), w->sends.end(),
                                          [&](const Clipboard_Send& o) { return o.requestor == requestor; });
            if (!still_used) XSelectInput(w->display, requestor, NoEventMask);
        }
        XFlush(w->display);
        return true;
    }
    return false;
}

enum class Read_Result { Failed, Incremental, Bad, Complete };

// Reads and deletes the transfer property whatever its type.
Read_Result read_property(Native_Window* w, Atom property, std::string* data, bool* empty) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(w->display, w->window, property, 0, 16777216, True, AnyPropertyType,
                           &type, &format, &count, &after, &bytes) != Success)
        return Read_Result::Failed;
    Read_Result result = Read_Result::Complete;
    if (type == w->incr) {
        result = Read_Result::Incremental;
    } else if (format != 8 || after != 0) {
        result = Read_Result::Bad;
    } else {
        data->assign(reinterpret_cast<const char*>(bytes), count);
        *empty = count == 0;
    }
    if (bytes) XFree(bytes);
    return result;
}

void receive_clipboard(Native_Window* w, Atom property) {
    std::string piece;
    bool empty = false;
    switch (read_property(w, property, &piece, &empty)) {
    case Read_Result::Failed: return;  // the paste runs into its time-out
    case Read_Result::Incremental: w->clip_incremental = true; return;
    case Read_Result::Bad: w->clip_done = true; return;
    case Read_Result::Complete:
        w->received += piece;
        if (!w->clip_incremental || empty) w->clip_done = true;
        return;
    }
}

}  // namespace

void native_handle_selection_notify(Native_Window* w, XSelectionEvent* event) {
    bool drop = event->selection == w->xdnd_selection;
    if (!drop && event->selection != w->clipboard) return;
    // Refused.
    if (event->property == None) {
        if (drop) native_xdnd_finish(w, false);
        else w->clip_done = true;
        return;
    }
    if (!drop) {
        receive_clipboard(w, event->property);
        return;
    }
    // Drops are never read in pieces.
    std::string data;
    bool empty = false;
    Read_Result r = read_property(w, event->property, &data, &empty);
    if (r == Read_Result::Failed) return;
    if (r != Read_Result::Complete) {
        native_xdnd_finish(w, false);
        return;
    }
    native_xdnd_received(w, data);
}

void native_handle_property_notify(Native_Window* w, XPropertyEvent* event) {
    if (event->window != w->window) {
        continue_send(w, event);
        return;
    }
    if (event->atom == w->selection_prop && event->state == PropertyNewValue && w->clip_waiting &&
        w->clip_incremental)
        receive_clipboard(w, w->selection_prop);
}

char* native_window_clipboard_get(Native_Window* w) {
    if (!w) return nullptr;
    Display* d = w->display;
    // Our own text needs no round trip.
    if (XGetSelectionOwner(d, w->clipboard) == w->window)
        return w->owner_text ? copy_out(*w->owner_text) : nullptr;

    // Ask for the text.
    w->received.clear();
    w->clip_waiting = true;
    w->clip_incremental = false;
    w->clip_done = false;
    XConvertSelection(d, w->clipboard, w->utf8_string, w->selection_prop, w->window, CurrentTime);
    XFlush(d);

    // Dispatch everything until done or out of time.
    int64_t give_up = native_now_ms() + w->clip_wait_ms;
    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    while (!w->clip_done) {
        while (!w->clip_done && XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            native_window_dispatch(w, &event);
        }
        int64_t left = give_up - native_now_ms();
        if (w->clip_done || left <= 0) break;
        fd.revents = 0;
        poll(&fd, 1, int(std::min<int64_t>(left, 20)));
    }

    // Hand over what arrived; a refusal leaves nothing.
    w->clip_waiting = false;
    char* out = w->clip_done && !w->received.empty() ? copy_out(w->received) : nullptr;
    w->received.clear();
    w->received.shrink_to_fit();
    return out;
}
