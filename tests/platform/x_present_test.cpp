// tests/platform/x_present_test.cpp: presented pixels read back from the server pixel for
// pixel, repainted after being covered without a new frame, and released on request; frames
// drawn into the window's own buffer; the pointer shapes and the pointer grab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/x11_internal.h"
#include "tests/platform/x_harness.h"

namespace {

// A pattern no two neighbouring pixels share, with junk in the ignored top byte.
std::vector<uint32_t> pattern(int width, int height, int stride_words, uint32_t seed) {
    std::vector<uint32_t> pixels(size_t(stride_words) * size_t(height), 0xDEADBEEF);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t r = (x * 7 + seed) & 0xff, g = (y * 5 + seed) & 0xff, b = (x ^ y) & 0xff;
            pixels[size_t(y) * size_t(stride_words) + size_t(x)] = 0xA5000000u | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

// How many pixels of the window differ from the pattern (top byte ignored).
int mismatches(Display* d, unsigned long xid, const std::vector<uint32_t>& pixels, int width,
               int height, int stride_words) {
    XImage* image = XGetImage(d, xid, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return -1;
    int bad = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t want = pixels[size_t(y) * size_t(stride_words) + size_t(x)] & 0xffffff;
            bad += (uint32_t(XGetPixel(image, x, y)) & 0xffffff) != want;
        }
    }
    XDestroyImage(image);
    return bad;
}

// The mismatches once the server has caught up: an image is sent in several requests, and
// another connection's read may come between them, so the count is taken again until it is
// zero or two seconds have passed.
int mismatches_settled(Display* d, unsigned long xid, const std::vector<uint32_t>& pixels, int width,
                       int height, int stride_words) {
    int bad = mismatches(d, xid, pixels, width, height, stride_words);
    for (int tries = 0; bad != 0 && tries < 100; tries++) {
        sleep_ms(20);
        bad = mismatches(d, xid, pixels, width, height, stride_words);
    }
    return bad;
}

// Covers the whole window (at 40, 40) with a red window and takes it away again.
void cover_and_uncover(Peer& p) {
    Window cover = XCreateSimpleWindow(p.d, DefaultRootWindow(p.d), 0, 0, 1000, 800, 0, 0, 0xff0000);
    XSetWindowAttributes attrs = {};
    attrs.override_redirect = True;
    XChangeWindowAttributes(p.d, cover, CWOverrideRedirect, &attrs);
    XSelectInput(p.d, cover, ExposureMask);
    XMapRaised(p.d, cover);
    XEvent e;
    p.wait_event(Expose, &e, 2000, cover);
    XSync(p.d, False);
    sleep_ms(100);
    XDestroyWindow(p.d, cover);
    XSync(p.d, False);
    sleep_ms(200);
}

class XPresent : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X_SERVER();
        // The pointer stays away, so that nothing but Expose reaches the window.
        run_program({"xdotool", "mousemove", "1900", "1190"});
        ASSERT_TRUE(h.start());
        sleep_ms(100);
    }
    Window_Harness h;
    Peer p;
};

TEST_F(XPresent, PixelsReadBackAndReturnAfterCover) {
    const int width = 800, height = 600, stride = 832;  // rows padded beyond the width
    std::vector<uint32_t> pixels = pattern(width, height, stride, 3);
    bool ok = false;
    h.in_frame([&](Native_Window* w) { ok = native_window_present(w, pixels.data(), width, height, stride * 4); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(mismatches_settled(p.d, h.xid, pixels, width, height, stride), 0);

    size_t frames = h.frames().size();
    cover_and_uncover(p);
    EXPECT_EQ(mismatches_settled(p.d, h.xid, pixels, width, height, stride), 0);
    EXPECT_EQ(h.frames().size(), frames) << "the repaint needs no frame";
}

// A local server takes the frames from shared memory; without the extension (a remote
// display) they go through the socket, and read back the same.
TEST_F(XPresent, PixelsReadBackFromSharedMemoryAndThroughTheSocket) {
    const int width = 640, height = 480, stride = 700;
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared memory" : "socket");
        std::vector<uint32_t> pixels = pattern(width, height, stride, shared ? 5 : 11);
        bool ok = false, from_segment = false;
        h.in_frame([&](Native_Window* w) {
            if (!shared) {
                native_shm_release(w);
                w->shm_state = -1;
            }
            ok = native_window_present(w, pixels.data(), width, height, stride * 4);
            from_segment = w->image && w->image == w->shm_image;
        });
        ASSERT_TRUE(ok);
        EXPECT_EQ(from_segment, shared);
        EXPECT_EQ(mismatches_settled(p.d, h.xid, pixels, width, height, stride), 0);
        cover_and_uncover(p);
        EXPECT_EQ(mismatches_settled(p.d, h.xid, pixels, width, height, stride), 0);
    }
}

// Frames drawn into the window's own buffer are put from it as they are: read back, repainted
// after a cover, drawn again once the server has read it, and replaced at another size.
TEST_F(XPresent, FramesDrawnInTheWindowsBufferAreShownAsDrawn) {
    const int width = 640, height = 480;
    std::vector<uint32_t> frames[2] = {pattern(width, height, width, 21), pattern(width, height, width, 77)};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        bool ok = false, from_segment = false, kept = false;
        h.in_frame([&](Native_Window* w) {
            int32_t stride = 0;
            auto* buffer = static_cast<char*>(native_window_buffer(w, width, height, &stride));
            if (!buffer || stride < width * 4) return;
            // The buffer keeps the last frame until drawn over.
            kept = i == 0 || std::memcmp(buffer, frames[0].data(), size_t(width) * 4) == 0;
            native_window_buffer_wait(w);
            for (int y = 0; y < height; y++)
                std::memcpy(buffer + size_t(y) * size_t(stride), frames[i].data() + size_t(y) * width, size_t(width) * 4);
            ok = native_window_present(w, buffer, width, height, stride);
            from_segment = w->image && w->image == w->shm_image && w->image->data == buffer;
        });
        ASSERT_TRUE(ok);
        EXPECT_TRUE(from_segment);
        EXPECT_TRUE(kept);
        EXPECT_EQ(mismatches_settled(p.d, h.xid, frames[i], width, height, width), 0);
        cover_and_uncover(p);
        EXPECT_EQ(mismatches_settled(p.d, h.xid, frames[i], width, height, width), 0);
    }

    // Another size: a new buffer, zeroed, and nothing held of the old one.
    bool zero = false, held = true;
    h.in_frame([&](Native_Window* w) {
        int32_t stride = 0;
        auto* buffer = static_cast<const uint32_t*>(native_window_buffer(w, 320, 200, &stride));
        held = w->image != nullptr;
        zero = buffer && std::all_of(buffer, buffer + size_t(stride / 4) * 200, [](uint32_t v) { return v == 0; });
    });
    EXPECT_TRUE(zero);
    EXPECT_FALSE(held);

    // Without the extension there is no buffer to draw into.
    void* none = reinterpret_cast<void*>(1);
    int32_t stride = -1;
    h.in_frame([&](Native_Window* w) {
        native_shm_release(w);
        w->shm_state = -1;
        none = native_window_buffer(w, width, height, &stride);
    });
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(stride, 0);
}

TEST_F(XPresent, PresentingAgainReleasesTheHeldImage) {
    const int width = 800, height = 600;
    std::vector<uint32_t> first = pattern(width, height, width, 1);
    std::vector<uint32_t> second = pattern(width, height, width, 99);
    bool ok1 = false, ok2 = false, ok3 = false;
    h.in_frame([&](Native_Window* w) {
        ok1 = native_window_present(w, first.data(), width, height, width * 4);
        ok2 = native_window_present(w, first.data(), width, height, width * 4);  // same buffer again
        ok3 = native_window_present(w, second.data(), width, height, width * 4);
    });
    EXPECT_TRUE(ok1 && ok2 && ok3);
    // The first buffer may go now: the window holds only the second.
    first.assign(first.size(), 0);
    first.shrink_to_fit();
    EXPECT_EQ(mismatches_settled(p.d, h.xid, second, width, height, width), 0);
    cover_and_uncover(p);
    EXPECT_EQ(mismatches_settled(p.d, h.xid, second, width, height, width), 0);
}

TEST_F(XPresent, PresentingNothingLeavesNothingToRepaint) {
    const int width = 800, height = 600;
    auto pixels = std::make_unique<std::vector<uint32_t>>(pattern(width, height, width, 7));
    bool ok = false;
    bool held = true;
    h.in_frame([&](Native_Window* w) {
        native_window_present(w, pixels->data(), width, height, width * 4);
        ok = native_window_present(w, nullptr, 0, 0, 0);
        held = w->image != nullptr;
    });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(held);
    pixels.reset();  // as the shell frees a surface after presenting nothing
    cover_and_uncover(p);  // the Expose must not touch the freed pixels
    std::vector<uint32_t> red(size_t(width) * height, 0xff0000);
    // Nothing repainted: the window keeps what the server left there.
    EXPECT_EQ(mismatches(p.d, h.xid, red, width, height, width), 0);
}

TEST_F(XPresent, BadSizesAreRefused) {
    std::vector<uint32_t> pixels(100, 0);
    bool results[3] = {true, true, true};
    h.in_frame([&](Native_Window* w) {
        results[0] = native_window_present(w, pixels.data(), 0, 10, 40);
        results[1] = native_window_present(w, pixels.data(), 10, 10, 20);  // stride below the width
        results[2] = native_window_present(w, pixels.data(), 10, -1, 40);
    });
    for (bool r : results) EXPECT_FALSE(r);
}

TEST_F(XPresent, CursorsAndGrab) {
    Cursor shapes[6] = {};
    bool grabbed = false, released = false;
    h.in_frame([&](Native_Window* w) {
        const int32_t values[] = {0, 1, 2, 3, 4, 7};
        for (int i = 0; i < 6; i++) {
            native_window_set_cursor(w, Native_Cursor(values[i]));
            shapes[i] = w->cursor;
        }
        grabbed = native_window_grab_pointer(w, true);
        released = native_window_grab_pointer(w, false);
    });
    for (Cursor c : shapes) EXPECT_NE(c, 0u);
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(released);
}

}  // namespace
