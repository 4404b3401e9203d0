// tests/platform/x_drop_test.cpp: a small XDND source on a peer connection drags lists onto
// the window: local folders arrive as File_Drop events in list order, other drags are refused.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include "tests/platform/x_harness.h"

namespace {

// What the source side saw of one drag. Everything starts out unseen, refused and None, so a reply
// that never comes looks like a refusal unless its seen flag is read as well.
struct Drop_Result {
    bool status_seen = false, status_accepted = false;
    Atom status_action = None;
    bool selection_asked = false;
    bool finished_seen = false, finished_accepted = false;
    Atom finished_action = None;
};

// Runs one drag from enter to finished, serving the drop data from `uri_list`.
Drop_Result drag(unsigned long target, const std::vector<std::string>& types, const std::string& uri_list) {
    // Replies and selection requests for the source window arrive on this connection, which has to
    // stay open until the drag is over.
    Peer p;
    Drop_Result r;
    Window source = XCreateSimpleWindow(p.d, DefaultRootWindow(p.d), 0, 0, 1, 1, 0, 0, 0);
    std::vector<Atom> atoms;
    for (const auto& t : types) atoms.push_back(p.atom(t.c_str()));
    // XdndEnter has room for three types. A longer list goes into a property on the source window,
    // set before the message that points to it. With five types and text/uri-list last, the target
    // can find it only through this property.
    if (atoms.size() > 3) {
        XChangeProperty(p.d, source, p.atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
    }
    // The target fetches the data by asking for this selection, and the server passes the request
    // to its owner, so ownership has to be in place before the drop.
    XSetSelectionOwner(p.d, p.atom("XdndSelection"), source, CurrentTime);

    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = p.atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        // With an empty event mask the server delivers the message to the client that created the
        // target window.
        XSendEvent(p.d, target, False, NoEventMask, &e);
        XFlush(p.d);
    };
    long more = atoms.size() > 3 ? 1 : 0;
    long listed[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < atoms.size(); i++) listed[i] = long(atoms[i]);
    // The top byte is the protocol version and bit 0 says that the type list property is in use:
    // five types give 0x05000001, two give 0x05000000 with the third slot left 0.
    send("XdndEnter", (5L << 24) | more, listed[0], listed[1], listed[2]);
    // The root position is packed with x in the high 16 bits and y in the low 16, so (100, 100)
    // becomes 6553700.
    send("XdndPosition", 0, (100L << 16) | 100, CurrentTime, long(p.atom("XdndActionCopy")));

    XEvent e;
    // Other client messages are skipped, and each one restarts the 3 seconds. With no status at
    // all the drag still goes on, leaving status_seen false.
    while (p.wait_event(ClientMessage, &e, 3000, source)) {
        if (e.xclient.message_type != p.atom("XdndStatus")) continue;
        r.status_seen = true;
        // Only bit 0 means acceptance; the other bits are masked off.
        r.status_accepted = e.xclient.data.l[1] & 1;
        r.status_action = Atom(e.xclient.data.l[4]);
        EXPECT_EQ(Window(e.xclient.data.l[0]), target);
        break;
    }
    // The drop is sent even after a refusal, because the refusal test also expects an XdndFinished
    // that reports failure.
    send("XdndDrop", 0, CurrentTime, 0, 0);

    int64_t end = now_ms() + 3000;
    // Peer::wait_event would not do here: it discards events of other types, while this loop must
    // serve the selection request on the way to XdndFinished.
    while (!r.finished_seen && now_ms() < end) {
        if (!XPending(p.d)) {
            sleep_ms(5);
            continue;
        }
        XNextEvent(p.d, &e);
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& q = e.xselectionrequest;
            r.selection_asked = true;
            EXPECT_EQ(q.target, p.atom("text/uri-list"));
            // The property has to hold the data before SelectionNotify goes out, since that event
            // tells the requestor to read it.
            XChangeProperty(p.d, q.requestor, q.property, q.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uri_list.data()), int(uri_list.size()));
            XEvent n = {};
            n.xselection.type = SelectionNotify;
            n.xselection.requestor = q.requestor;
            n.xselection.selection = q.selection;
            n.xselection.target = q.target;
            n.xselection.property = q.property;
            n.xselection.time = q.time;
            XSendEvent(p.d, q.requestor, False, NoEventMask, &n);
            XFlush(p.d);
        } else if (e.type == ClientMessage && e.xclient.message_type == p.atom("XdndFinished")) {
            r.finished_seen = true;
            r.finished_accepted = e.xclient.data.l[1] & 1;
            r.finished_action = Atom(e.xclient.data.l[2]);
        }
    }
    XDestroyWindow(p.d, source);
    XSync(p.d, False);
    return r;
}

std::vector<std::string> dropped(Window_Harness& h) {
    std::vector<std::string> out;
    for (const auto& e : h.events()) {
        if (e.kind == Native_Event_Kind::File_Drop) out.push_back(e.text);
    }
    return out;
}

class XDrop : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X_SERVER();
        ASSERT_TRUE(h.start());
        h.clear();
    }
    Window_Harness h;
};

TEST_F(XDrop, FoldersArriveInListOrder) {
    Peer p;
    // Five lines give three folders: the comment and the https address are passed over, %20
    // becomes a space and the localhost host part is dropped.
    Drop_Result r = drag(h.xid, {"text/uri-list", "text/plain"},
                         "file:///home/a/one\r\nfile:///home/a/My%20Two\r\n# comment\r\n"
                         "https://example.com/\r\nfile://localhost/tmp/three\r\n");
    EXPECT_TRUE(r.status_seen);
    EXPECT_TRUE(r.status_accepted);
    // Atoms belong to the server, not to a connection, so this peer's atom can be compared with
    // the one that drag() received.
    EXPECT_EQ(r.status_action, p.atom("XdndActionCopy"));
    EXPECT_TRUE(r.selection_asked);
    EXPECT_TRUE(r.finished_seen);
    EXPECT_TRUE(r.finished_accepted);
    EXPECT_EQ(r.finished_action, p.atom("XdndActionCopy"));
    // The record is read without a further wait, so this also requires the File_Drop events to be
    // recorded before the source sees XdndFinished.
    EXPECT_EQ(dropped(h), (std::vector<std::string>{"/home/a/one", "/home/a/My Two", "/tmp/three"}));
}

TEST_F(XDrop, ManyTypesAreReadFromTheTypeList) {
    Drop_Result r = drag(h.xid, {"text/plain", "UTF8_STRING", "STRING", "text/x-moz-url", "text/uri-list"},
                         "file:///srv/p\n");
    EXPECT_TRUE(r.status_accepted);
    EXPECT_TRUE(r.finished_accepted);
    EXPECT_EQ(dropped(h), (std::vector<std::string>{"/srv/p"}));
}

TEST_F(XDrop, PlainTextDragIsRefused) {
    Drop_Result r = drag(h.xid, {"text/plain", "UTF8_STRING"}, "file:///should/not/arrive\n");
    EXPECT_TRUE(r.status_seen);
    EXPECT_FALSE(r.status_accepted);
    EXPECT_EQ(r.status_action, Atom(None));
    EXPECT_FALSE(r.selection_asked);
    EXPECT_TRUE(r.finished_seen);
    EXPECT_FALSE(r.finished_accepted);
    EXPECT_EQ(r.finished_action, Atom(None));
    EXPECT_TRUE(dropped(h).empty());
}

}  // namespace
