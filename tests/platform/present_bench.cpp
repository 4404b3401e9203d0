// tests/platform/present_bench.cpp: what presenting costs per frame (one XPutImage of the
// whole buffer) at the default and a full-screen size, and how soon a wake from another
// thread becomes a frame. Needs DISPLAY; run by hand.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/platform.h"

namespace {


// Shared by both runs through the callbacks' user pointer. `frames_left` counts down to 0 in a
// present run, but in a wake run it stays fixed as the number of wakes to reach.
struct Bench {
    Native_Window* window = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    int frames_left = 0;
    double present_ms = 0;
    int presents = 0;
    std::atomic<int64_t> woken_ns{0};  // set by the waking thread
    double wake_ms = 0;
    int wakes = 0;
    bool measuring_wake = false;
};

void on_event(void*, const Native_Event*) {}

// The result steers the loop: 0 asks for another frame at once, -1 waits for an event or a wake,
// and -2 ends native_window_run.
int32_t on_frame(void* user, Native_Window_Info*) {
    auto* b = static_cast<Bench*>(user);
    if (b->measuring_wake) {
        // Frames of the window's own events (map, expose) carry no wake time.
        int64_t woken = b->woken_ns.load();
        if (woken == 0) return -1;
        int64_t now = base::monotonic_raw_ns();
        b->wake_ms += double(now - woken) / 1e6;
        // Zero tells the waking thread that this wake has been counted and the next may start, so
        // it is stored only after the time has been added up.
        b->woken_ns = 0;
        return ++b->wakes < b->frames_left ? -1 : -2;
    }
    const int64_t start = base::monotonic_raw_ns();
    // Changes every pixel so that no two successive frames are alike. The clock is already
    // running, so the reported time includes this loop.
    for (auto& p : b->pixels) p += 0x010101;
    native_window_present(b->window, b->pixels.data(), b->width, b->height, b->width * 4);
    b->present_ms += double(base::monotonic_raw_ns() - start) / 1e6;
    b->presents++;
    return --b->frames_left > 0 ? 0 : -2;
}

void present_run(int width, int height, int frames) {
    Bench b;
    Native_Window_Info info = {};
    info.width = width;
    info.height = height;
    b.window = native_window_create(&b, "Varnel bench", on_event, on_frame, info);
    if (!b.window) {
        fprintf(stderr, "no window\n");
        return;
    }
    b.width = width;
    b.height = height;
    b.pixels.assign(size_t(width) * size_t(height), 0x203040);
    b.frames_left = frames;
    native_window_run(b.window);
    // Makes the window let go of the pixels before `b` frees them.
    native_window_present(b.window, nullptr, 0, 0, 0);
    native_window_destroy(b.window);
    printf("present %dx%d: %.3f ms per frame over %d frames\n", width, height,
           b.present_ms / b.presents, b.presents);
}

void wake_run(int wakes) {
    Bench b;
    Native_Window_Info info = {};
    info.width = 800;
    info.height = 600;
    b.window = native_window_create(&b, "Varnel bench", on_event, on_frame, info);
    // Leaves before the thread exists; destroying a running std::thread that was not joined would
    // end the program.
    if (!b.window) return;
    b.measuring_wake = true;
    b.frames_left = wakes;
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < wakes; i++) {
            // Stamped before the wake: a frame that found 0 here would not count it, and the loop
            // below would go on waiting.
            b.woken_ns = base::monotonic_raw_ns();
            native_window_wake(b.window);
            while (b.woken_ns.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    native_window_run(b.window);
    // The thread uses the window and `b`, so it must finish before either goes away.
    waker.join();
    native_window_destroy(b.window);
    printf("wake to frame: %.3f ms on average over %d wakes\n", b.wake_ms / b.wakes, b.wakes);
}

}  // namespace

int main() {
    // At 4 bytes a pixel this is 3,891,200 bytes a frame, against 9,216,000 for the next run.
    present_run(1280, 760, 300);
    present_run(1920, 1200, 300);
    wake_run(200);
    return 0;
}
