// platform/x11_drop.cpp: the XDND (version 5) drop target for "text/uri-list"; every local
// path of a drop reaches the application as one File_Drop event.
#include <X11/Xatom.h>

#include <string>

#include "platform/uri_list.h"
#include "platform/x11_internal.h"

namespace {

// Carries the target's half of a drag conversation, with the state kept in the window between
// messages. Enter records the source, its version and whether it offers a URI list; each position
// message is answered from that record; a drop asks for the data, which comes back later through
// native_xdnd_received. Both refusal and success end in native_xdnd_finish. Replies go through
// this function, which sends nothing when no source is recorded.
void send_to_source(Native_Window* w, Atom type, long l1, long l2, long l3, long l4) {
    if (!w->drag_source) return;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w->drag_source;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(w->window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(w->display, w->drag_source, False, NoEventMask, &e);
    XFlush(w->display);
}

// Whether the source offers "text/uri-list": three types fit the message, more are listed in
// the source's XdndTypeList property.
bool offers_uri_list(Native_Window* w, const XClientMessageEvent* enter) {
    // Bit 0 says that the source has more than three types, so the list is read from its property
    // instead of the message.
    if (enter->data.l[1] & 1) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(w->display, w->drag_source, w->xdnd_type_list, 0, 1024, False,
                               XA_ATOM, &type, &format, &count, &after, &data) == Success && data) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            // Xlib hands back format 32 items as an array of longs, the size of an Atom, whatever
            // the width on the wire; another format is not read.
            for (unsigned long i = 0; format == 32 && i < count; i++) found |= atoms[i] == w->uri_list;
            XFree(data);
        }
        return found;
    }
    for (int i = 2; i <= 4; i++) {
        if (Atom(enter->data.l[i]) == w->uri_list) return true;
    }
    return false;
}

}  // namespace

void native_xdnd_finish(Native_Window* w, bool accepted) {
    send_to_source(w, w->xdnd_finished, accepted ? 1 : 0, accepted ? long(w->xdnd_action_copy) : None,
                   0, 0);
    // Cleared only after the message is sent, because send_to_source needs the source. Afterwards
    // a stray position message gets no answer and a stray drop is refused.
    w->drag_source = 0;
    w->drag_accepted = false;
}

void native_handle_xdnd(Native_Window* w, XClientMessageEvent* c) {
    if (c->message_type == w->xdnd_enter) {
        w->drag_source = Window(c->data.l[0]);
        // The protocol version is the top byte: 0x05000001 gives 5.
        w->drag_version = int((unsigned long)(c->data.l[1]) >> 24);
        w->drag_accepted = offers_uri_list(w, c);
    } else if (c->message_type == w->xdnd_position) {
        // The whole window is one target and wants every move (an empty rectangle).
        send_to_source(w, w->xdnd_status, w->drag_accepted ? 1 : 0, 0, 0,
                       w->drag_accepted ? long(w->xdnd_action_copy) : None);
    } else if (c->message_type == w->xdnd_drop) {
        if (!w->drag_accepted) {
            native_xdnd_finish(w, false);
            return;
        }
        // Version 0 drops carry no timestamp, so CurrentTime stands in for it.
        Time time = w->drag_version >= 1 ? Time(c->data.l[2]) : CurrentTime;
        // The request is asynchronous: the data arrives as a SelectionNotify, and the drag state
        // must last until then.
        XConvertSelection(w->display, w->xdnd_selection, w->uri_list, w->selection_prop, w->window,
                          time);
        XFlush(w->display);
    }
}

void native_xdnd_received(Native_Window* w, std::string_view uri_list) {
    for (const std::string& path : native_uri_list_paths(uri_list)) {
        Native_Event e = {};
        e.kind = Native_Event_Kind::File_Drop;
        // Borrowed from `path`, which lives for this pass of the loop, so the callback must copy
        // the text to keep it.
        e.text = path.c_str();
        native_deliver(w, &e);
    }
    // Sent after the last event, and also reported as accepted when the list held no local path.
    native_xdnd_finish(w, true);
}
