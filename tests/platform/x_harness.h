// tests/platform/x_harness.h: a window of the platform layer running its loop on a thread of
// its own against the real X server, with every event and frame recorded; a peer connection
// for the other side of the protocols; and running the X command-line tools.
#pragma once
#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/x11_internal.h"

struct Recorded_Event {
    Native_Event_Kind kind;
    Native_Key key;
    uint32_t modifiers;
    int32_t button;
    bool repeat;
    double x, y, wheel_dx, wheel_dy;
    bool has_text;
    std::string text;
    int32_t caret;
};

struct Recorded_Frame {
    int64_t ms;  // monotonic
    Native_Window_Info info;
};

class Window_Harness {
public:
    ~Window_Harness() { stop(); }

    // Creates the window on the harness thread, runs its loop and waits for a viewable frame.
    bool start(Native_Window_Info info = default_info(), const char* title = "Varnel test");
    // Ends the loop with -2, joins the thread and destroys the window there.
    void stop();

    // Runs `fn` on the window thread inside a frame and waits until it has run.
    void in_frame(const std::function<void(Native_Window*)>& fn);
    // Waits until `done` holds for the recorded events (checked on every change).
    bool wait_events(const std::function<bool(const std::vector<Recorded_Event>&)>& done,
                     int timeout_ms = 5000);
    bool wait_frames(size_t count, int timeout_ms = 5000);
    // Waits until the info of the latest frame satisfies `done`.
    bool wait_info(const std::function<bool(const Native_Window_Info&)>& done, int timeout_ms = 5000);

    std::vector<Recorded_Event> events();
    std::vector<Recorded_Frame> frames();
    void clear();

    // What every frame answers (-1: sleep until the next event).
    std::atomic<int32_t> answer{-1};

    unsigned long xid = 0;
    Native_Window* window = nullptr;  // for the internal record only; call it on its thread

    static Native_Window_Info default_info();

private:
    static void on_event(void* user, const Native_Event* event);
    static int32_t on_frame(void* user, Native_Window_Info* info);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Recorded_Event> events_;
    std::vector<Recorded_Frame> frames_;
    std::vector<std::function<void(Native_Window*)>> jobs_;
    size_t jobs_done_ = 0, jobs_queued_ = 0;
    bool stop_ = false;
    bool created_ = false, failed_ = false;
};

// A second connection to the server, standing for another program.
struct Peer {
    Display* d = native_open_display();
    ~Peer() {
        if (d) XCloseDisplay(d);
    }
    Atom atom(const char* name) const { return XInternAtom(d, name, False); }
    // The first event of `type` (optionally only for `window`) within the time-out.
    bool wait_event(int type, XEvent* out, int timeout_ms = 3000, Window window = 0);
};

// Binds keysyms that the keymap lacks to spare keycodes (ones without symbols) for the life
// of the record, and clears them again. xdotool types such a keysym by mapping a spare keycode
// for each key and restoring it right after, so a window could read two keys of one call
// under a stale mapping; with every keysym in the keymap no mapping changes while keys are in
// flight. Bind before the window is focused, or type a plain key and await its release
// before the bound ones, so that the window has read the new mapping.
struct Bound_Keysyms {
    Bound_Keysyms(Display* d, std::initializer_list<const char*> names);
    ~Bound_Keysyms();
    Bound_Keysyms(const Bound_Keysyms&) = delete;
    Bound_Keysyms& operator=(const Bound_Keysyms&) = delete;
    Display* d;
    std::vector<unsigned char> codes;
    bool ok = true;  // every keysym found a spare keycode
};

// Runs a program (argv, no shell) and returns its exit status, -1 when it could not run;
// its standard output goes into `out` when given, its errors away when `quiet`.
int run_program(const std::vector<std::string>& argv, std::string* out = nullptr,
                const std::string& input = "", bool quiet = false);
int64_t now_ms();
void sleep_ms(int ms);

// Counts events of a kind.
size_t count_kind(const std::vector<Recorded_Event>& events, Native_Event_Kind kind);

// The X server for window tests; tests skip themselves without one.
#define REQUIRE_X_SERVER()                                                   \
    do {                                                                     \
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: needs an X server"; \
    } while (0)
