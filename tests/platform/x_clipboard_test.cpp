// tests/platform/x_clipboard_test.cpp: the clipboard both ways with xclip (a text too long for
// one request included), the targets offered, and requests that are refused or never answered.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/process.h"
#include "platform/x11_internal.h"
#include "tests/platform/x_harness.h"

namespace {

std::string big_text(size_t size) {
    std::string text;
    text.reserve(size);
    for (size_t i = 0; text.size() < size; i++) text += "line " + std::to_string(i) + " \xc3\xa9\n";
    text.resize(size);
    return text;
}

class XClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X_SERVER();
        ASSERT_TRUE(h.start());
    }
    bool copy(const std::string& text) {
        bool ok = false;
        h.in_frame([&](Native_Window* w) { ok = native_window_clipboard_set(w, text.c_str()); });
        return ok;
    }
    // The paste, and how long it took.
    std::string paste(bool* got, int64_t* took = nullptr) {
        std::string out;
        h.in_frame([&](Native_Window* w) {
            int64_t start = now_ms();
            char* text = native_window_clipboard_get(w);
            if (took) *took = now_ms() - start;
            *got = text != nullptr;
            if (text) out = text;
            native_string_free(text);
        });
        return out;
    }
    Window_Harness h;
};

TEST_F(XClipboard, OwnTextComesBackWithoutTheServer) {
    ASSERT_TRUE(copy("abc"));
    bool got = false;
    EXPECT_EQ(paste(&got), "abc");
    EXPECT_TRUE(got);
}

TEST_F(XClipboard, OtherProgramsPasteOurText) {
    const std::string texts[] = {"hand-off \xe2\x86\x92 /varnel-start 0042", big_text(1 << 20)};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(copy(text));
        std::string out;
        EXPECT_EQ(run_program({"xclip", "-selection", "clipboard", "-o"}, &out), 0);
        EXPECT_TRUE(out == text) << "got " << out.size() << " bytes";
        out.clear();
        EXPECT_EQ(run_program({"xclip", "-selection", "clipboard", "-o", "-t", "STRING"}, &out), 0);
        EXPECT_TRUE(out == text) << "got " << out.size() << " bytes as STRING";
    }
}

TEST_F(XClipboard, TargetsOfferedAndOthersRefused) {
    ASSERT_TRUE(copy("x"));
    std::string out;
    EXPECT_EQ(run_program({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}, &out), 0);
    EXPECT_EQ(out, "UTF8_STRING\nSTRING\nTARGETS\n");
    out.clear();
    EXPECT_NE(run_program({"xclip", "-selection", "clipboard", "-o", "-t", "text/html"}, &out, "", true), 0);
    EXPECT_EQ(out, "");
}

TEST_F(XClipboard, PastesFromOtherPrograms) {
    // 3 MiB comes in several INCR pieces, each a round of three processes: on a loaded machine
    // that can take longer than a paste waits, so the wait here is long (a silent owner's test
    // keeps the paste's own limit).
    h.in_frame([](Native_Window* w) { w->clip_wait_ms = 30'000; });
    const std::string texts[] = {"from xclip \xc3\xa9", big_text(1 << 20), big_text(3 << 20)};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.size());
        char name[] = "/tmp/varnel-clip-XXXXXX";
        int fd = mkostemp(name, O_CLOEXEC);
        ASSERT_GE(fd, 0);
        unlink(name);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        lseek(fd, 0, SEEK_SET);
        int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        base::Spawn_Streams streams;
        streams.stdin_fd = fd;
        streams.stdout_fd = quiet;
        streams.stderr_fd = quiet;
        pid_t pid = 0;
        ASSERT_EQ(base::spawn_program({"xclip", "-selection", "clipboard", "-i", "-quiet", "-loops", "1"},
                                      streams, &pid), 0);
        close(fd);
        close(quiet);
        // Wait until xclip owns the clipboard.
        Peer p;
        Atom clipboard = p.atom("CLIPBOARD");
        for (int i = 0; i < 250; i++) {
            Window owner = XGetSelectionOwner(p.d, clipboard);
            if (owner != None && owner != h.xid) break;
            sleep_ms(20);
        }
        bool got = false;
        std::string out = paste(&got);
        EXPECT_TRUE(got);
        EXPECT_TRUE(out == text) << "got " << out.size() << " of " << text.size() << " bytes";
        int status = 0;
        base::wait_program(pid, &status);
    }
}

// A requestor on a peer connection that reads CLIPBOARD as UTF8_STRING into a property of its
// own window, in INCR pieces when the owner sends them so.
struct Incremental_Requestor {
    Peer p;
    Window window = XCreateSimpleWindow(p.d, DefaultRootWindow(p.d), 0, 0, 1, 1, 0, 0, 0);
    Atom property = p.atom("VARNEL_TEST_PASTE");
    Incremental_Requestor() {
        XSelectInput(p.d, window, PropertyChangeMask);
        XSync(p.d, False);
    }
    // Reads and deletes the property (the deletion asks for the next piece); its type.
    Atom take(std::string* out) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(p.d, window, property, 0, 16777216, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return None;
        if (out && data && format == 8) out->assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return type;
    }
    // Asks for the text; true when the answer announces pieces.
    bool ask() {
        XConvertSelection(p.d, p.atom("CLIPBOARD"), p.atom("UTF8_STRING"), property, window, CurrentTime);
        XFlush(p.d);
        XEvent e;
        return p.wait_event(SelectionNotify, &e, 3000, window) && e.xselection.property == property &&
               take(nullptr) == p.atom("INCR");
    }
    // The next piece once it is there; false when none came.
    bool piece(std::string* out) {
        XEvent e;
        while (p.wait_event(PropertyNotify, &e, 3000, window)) {
            if (e.xproperty.atom == property && e.xproperty.state == PropertyNewValue) {
                take(out);
                return true;
            }
        }
        return false;
    }
};

TEST_F(XClipboard, AskingAgainRestartsTheIncrementalTransfer) {
    const std::string text = big_text(1 << 20);
    ASSERT_TRUE(copy(text));
    Incremental_Requestor r;
    ASSERT_TRUE(r.ask());
    std::string first;
    ASSERT_TRUE(r.piece(&first));
    ASSERT_FALSE(first.empty());
    ASSERT_LT(first.size(), text.size());

    // The requestor gives the transfer up half-way and asks again on the same property: the
    // new answer is the whole text from its start, not the rest of the old one.
    ASSERT_TRUE(r.ask());
    std::string got, piece;
    while (r.piece(&piece) && !piece.empty()) got += piece;
    EXPECT_TRUE(got == text) << "got " << got.size() << " of " << text.size() << " bytes";
}

// A peer that owns CLIPBOARD and answers each request with `answer` (or not at all).
struct Clipboard_Peer {
    enum class Mode { Silent, Refuse };
    Peer p;
    Window owner = XCreateSimpleWindow(p.d, DefaultRootWindow(p.d), 0, 0, 1, 1, 0, 0, 0);
    std::thread thread;
    std::atomic<bool> stop{false};
    explicit Clipboard_Peer(Mode mode) {
        XSetSelectionOwner(p.d, p.atom("CLIPBOARD"), owner, CurrentTime);
        XSync(p.d, False);
        thread = std::thread([this, mode] {
            while (!stop) {
                XEvent e;
                if (!p.wait_event(SelectionRequest, &e, 100)) continue;
                if (mode == Mode::Silent) continue;
                XEvent r = {};
                r.xselection.type = SelectionNotify;
                r.xselection.requestor = e.xselectionrequest.requestor;
                r.xselection.selection = e.xselectionrequest.selection;
                r.xselection.target = e.xselectionrequest.target;
                r.xselection.property = None;
                r.xselection.time = e.xselectionrequest.time;
                XSendEvent(p.d, r.xselection.requestor, False, NoEventMask, &r);
                XFlush(p.d);
            }
        });
    }
    ~Clipboard_Peer() {
        stop = true;
        thread.join();
    }
};

TEST_F(XClipboard, AnOwnerThatGivesNoTextGivesNothing) {
    struct Case {
        const char* name;
        Clipboard_Peer::Mode mode;
        int64_t least_ms, under_ms;  // how long the paste took
    };
    const Case cases[] = {
        {"a silent owner times out", Clipboard_Peer::Mode::Silent, 1450, 4000},
        {"a refusing owner gives nothing at once", Clipboard_Peer::Mode::Refuse, 0, 1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clipboard_Peer peer(c.mode);
        bool got = true;
        int64_t took = 0;
        EXPECT_EQ(paste(&got, &took), "");
        EXPECT_FALSE(got);
        EXPECT_GE(took, c.least_ms);
        EXPECT_LT(took, c.under_ms);
    }
}

TEST_F(XClipboard, EventsArriveDuringThePaste) {
    Clipboard_Peer peer(Clipboard_Peer::Mode::Silent);
    std::thread mover([&] {
        sleep_ms(300);
        run_program({"xdotool", "mousemove", "--window", std::to_string(h.xid), "30", "40"});
    });
    size_t moves_during = 0;
    h.in_frame([&](Native_Window* w) {
        char* text = native_window_clipboard_get(w);
        native_string_free(text);
        moves_during = count_kind(h.events(), Native_Event_Kind::Pointer_Move);
    });
    mover.join();
    EXPECT_GT(moves_during, 0u);
}

}  // namespace
