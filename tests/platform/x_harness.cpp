// tests/platform/x_harness.cpp: the window harness, the peer connection and program runs.
#include "tests/platform/x_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "base/clock.h"
#include "base/process.h"

namespace {
// The harness runs the window on its own thread while the tests talk to the server through
// peers: Xlib must be told before its first call.
const bool xlib_threads = XInitThreads() != 0;
}  // namespace

int64_t now_ms() { return base::monotonic_ns() / 1000000; }

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Native_Window_Info Window_Harness::default_info() {
    Native_Window_Info info = {};
    info.width = 800;
    info.height = 600;
    return info;
}

// `user` is the harness that start() passed in. The text is copied, so the record does not depend
// on the event's pointer, and has_text keeps a null text apart from an empty one.
void Window_Harness::on_event(void* user, const Native_Event* e) {
    auto* h = static_cast<Window_Harness*>(user);
    Recorded_Event r = {e->kind, e->key, e->modifiers, e->button, e->repeat, e->x, e->y,
                        e->wheel_dx, e->wheel_dy, e->text != nullptr, e->text ? e->text : "",
                        e->caret};
    std::lock_guard lock(h->mutex_);
    h->events_.push_back(std::move(r));
    h->changed_.notify_all();
}

// Records the frame, then runs the queued jobs on the window thread. The jobs are swapped out and
// run without the lock, because a job that led to on_event would otherwise lock the same
// non-recursive mutex twice.
int32_t Window_Harness::on_frame(void* user, Native_Window_Info* info) {
    auto* h = static_cast<Window_Harness*>(user);
    std::vector<std::function<void(Native_Window*)>> jobs;
    {
        std::lock_guard lock(h->mutex_);
        h->frames_.push_back({now_ms(), *info});
        jobs.swap(h->jobs_);
        h->changed_.notify_all();
    }
    for (auto& job : jobs) {
        job(h->window);
        std::lock_guard lock(h->mutex_);
        // Counted only after the job has returned, as in_frame takes this number as proof that its
        // function is done.
        h->jobs_done_++;
        h->changed_.notify_all();
    }
    std::lock_guard lock(h->mutex_);
    // A requested stop overrides whatever answer the test has set.
    return h->stop_ ? -2 : h->answer.load();
}

bool Window_Harness::start(Native_Window_Info info, const char* title) {
    // The thread needs its own copy, since the caller's pointer may be gone by the time the window
    // is created.
    std::string title_copy = title;
    thread_ = std::thread([this, info, title_copy] {
        Native_Window* w = native_window_create(this, title_copy.c_str(), on_event, on_frame, info);
        {
            std::lock_guard lock(mutex_);
            window = w;
            xid = native_window_handle(w);
            created_ = w != nullptr;
            failed_ = w == nullptr;
            changed_.notify_all();
        }
        if (!w) return;
        native_window_run(w);
        native_window_destroy(w);
    });
    std::unique_lock lock(mutex_);
    // The first wait ends on success or failure of the creation, the second on a viewable frame.
    // Each has its own 10 seconds, so a start can take up to 20.
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return created_ || failed_; }))
        return false;
    if (failed_) return false;
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        return !frames_.empty() && frames_.back().info.viewable;
    });
}

void Window_Harness::stop() {
    // Makes a second call harmless, as when a test's TearDown has stopped the harness and the
    // destructor calls again, and covers a harness that was never started.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The flag is set before the wake, so the frame that follows returns -2. The other way round,
    // the loop could answer -1 and go back to sleep with nothing left to wake it.
    if (window) native_window_wake(window);
    thread_.join();
    window = nullptr;
}

// Each call takes a ticket and waits for the count of finished jobs to reach it: after three jobs
// the next ticket is 4. Because it returns only after `fn` has run, `fn` may capture locals by
// reference. There is no time-out, and calling it from the window thread would block for good,
// since that thread runs the jobs.
void Window_Harness::in_frame(const std::function<void(Native_Window*)>& fn) {
    size_t ticket;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(fn);
        ticket = ++jobs_queued_;
    }
    native_window_wake(window);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_done_ >= ticket; });
}

// `done` is called with the mutex held, so it must use the list it is given and not call events()
// or clear(). Events already recorded count too; a time-out gives false.
bool Window_Harness::wait_events(const std::function<bool(const std::vector<Recorded_Event>&)>& done,
                                 int timeout_ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return done(events_); });
}

// `count` is measured from the last clear(), not from the start of the window.
bool Window_Harness::wait_frames(size_t count, int timeout_ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return frames_.size() >= count; });
}

bool Window_Harness::wait_info(const std::function<bool(const Native_Window_Info&)>& done,
                               int timeout_ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return !frames_.empty() && done(frames_.back().info); });
}

std::vector<Recorded_Event> Window_Harness::events() {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Recorded_Frame> Window_Harness::frames() {
    std::lock_guard lock(mutex_);
    return frames_;
}

void Window_Harness::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    frames_.clear();
}

Bound_Keysyms::Bound_Keysyms(Display* display, std::initializer_list<const char*> names) : d(display) {
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(d, &min_code, &max_code);
    int per_code = 0;
    // The table is a snapshot with per_code keysyms for each keycode, starting at min_code. With
    // min_code 8 and 7 keysyms per code, keycode 255 starts at index 247 * 7 = 1729.
    KeySym* map = XGetKeyboardMapping(d, (KeyCode)min_code, max_code - min_code + 1, &per_code);
    if (!map) {
        ok = false;
        return;
    }
    int next = max_code;  // spare keycodes are usually at the top of the range
    for (const char* name : names) {
        KeySym sym = XStringToKeysym(name);
        if (sym == NoSymbol) {
            ok = false;
            continue;
        }
        if (XKeysymToKeycode(d, sym) != 0) continue;  // already typeable as it is
        // `next` carries on from one name to the next and steps below each code just bound; the
        // snapshot still shows that code as empty, so a fresh scan would pick it again.
        for (; next >= min_code; next--) {
            const KeySym* syms = map + (size_t)(next - min_code) * (size_t)per_code;
            bool spare = true;
            for (int i = 0; i < per_code; i++) spare = spare && syms[i] == NoSymbol;
            if (spare) break;
        }
        if (next < min_code) {
            ok = false;
            break;
        }
        // The same keysym goes on both levels, so Shift does not change what the key gives.
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(d, next, 2, both, 1);
        codes.push_back((unsigned char)next);
        next--;
    }
    XFree(map);
    XSync(d, False);
}

// Clears only the codes bound here, not keysyms that the keymap already had. The display must
// still be open, so the record has to be destroyed before the Peer that owns the connection.
Bound_Keysyms::~Bound_Keysyms() {
    for (unsigned char code : codes) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(d, code, 2, none, 1);
    }
    XSync(d, False);
}

// Events that do not match are removed from the queue and lost, and `out` is overwritten by them
// even when the result is false.
bool Peer::wait_event(int type, XEvent* out, int timeout_ms, Window window) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        // Xlib's own queue is emptied before polling, because events already read from the socket
        // would not wake poll().
        while (XPending(d)) {
            XNextEvent(d, out);
            if (out->type == type && (!window || out->xany.window == window)) return true;
        }
        int64_t left = end - now_ms();
        if (left <= 0) return false;
        pollfd fd = {ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, int(left < 20 ? left : 20));
    }
}

int run_program(const std::vector<std::string>& argv, std::string* out, const std::string& input,
                bool quiet) {
    int out_pipe[2] = {-1, -1};
    base::Spawn_Streams streams;
    int null_fd = quiet ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    streams.stderr_fd = null_fd;
    if (out) {
        if (base::make_pipe(out_pipe) != 0) return -1;
        streams.stdout_fd = out_pipe[1];
    }
    // Input goes through a file so that a large one never blocks us against the child.
    int in_fd = -1;
    if (!input.empty()) {
        char name[] = "/tmp/varnel-input-XXXXXX";
        in_fd = mkostemp(name, O_CLOEXEC);
        if (in_fd < 0) return -1;
        // The open descriptor keeps the file alive, and nothing is left in /tmp once it is closed.
        unlink(name);
        if (write(in_fd, input.data(), input.size()) != ssize_t(input.size())) return -1;
        // The child shares this file offset and would otherwise start reading at the end.
        lseek(in_fd, 0, SEEK_SET);
        streams.stdin_fd = in_fd;
    }
    pid_t pid = 0;
    base::Error e = base::spawn_program(argv, streams, &pid);
    if (in_fd >= 0) close(in_fd);
    if (null_fd >= 0) close(null_fd);
    // The parent's copy of the write end must go, or the read loop below would never see the end
    // of the output.
    if (out) close(out_pipe[1]);
    if (e != 0) {
        if (out) close(out_pipe[0]);
        return -1;
    }
    // The output is drained before waiting for the child, which could otherwise block on a full
    // pipe and never exit.
    if (out) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) out->append(buffer, size_t(n));
        close(out_pipe[0]);
    }
    int status = 0;
    base::wait_program(pid, &status);
    // A program ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t count_kind(const std::vector<Recorded_Event>& events, Native_Event_Kind kind) {
    size_t n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
}
