// tests/platform/x_loop_test.cpp: the run loop's deadline rule against a real X server: the
// frame's answer decides when the next frame comes, and a wake from another thread brings it
// forward at once.
#include <gtest/gtest.h>

#include "tests/platform/x_harness.h"

namespace {

// Each test starts with a window whose start-up events have had their frames.
class XLoop : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X_SERVER();
        ASSERT_TRUE(h.start());
        size_t seen = 0;
        for (int i = 0; i < 50; i++) {
            sleep_ms(100);
            size_t now = h.frames().size();
            if (now == seen) break;
            seen = now;
        }
    }

    Window_Harness h;
};

// The time of the frame that ran `in_frame`, and the frames after it.
int64_t frame_with_answer(Window_Harness* h, int32_t answer) {
    h->answer = answer;
    int64_t at = 0;
    h->in_frame([&](Native_Window*) { at = now_ms(); });
    return at;
}

std::vector<int64_t> frames_after(Window_Harness* h, int64_t at) {
    std::vector<int64_t> out;
    for (const auto& f : h->frames()) {
        if (f.ms > at) out.push_back(f.ms);
    }
    return out;
}

TEST_F(XLoop, DeadlineAnswerBringsTheNextFrame) {
    int64_t at = frame_with_answer(&h, 1000);
    sleep_ms(600);
    EXPECT_TRUE(frames_after(&h, at).empty()) << "a frame came before its deadline";
    sleep_ms(700);
    std::vector<int64_t> later = frames_after(&h, at);
    ASSERT_FALSE(later.empty());
    EXPECT_GE(later[0] - at, 990);
    EXPECT_LT(later[0] - at, 1600);
}

TEST_F(XLoop, WakeBringsTheFrameForward) {
    int64_t at = frame_with_answer(&h, 1000);
    sleep_ms(200);
    size_t frames = h.frames().size();
    std::thread([&] { native_window_wake(h.window); }).join();
    ASSERT_TRUE(h.wait_frames(frames + 1, 700));
    std::vector<int64_t> later = frames_after(&h, at);
    ASSERT_FALSE(later.empty());
    EXPECT_LT(later[0] - at, 700);
}

TEST_F(XLoop, NegativeAnswerWaitsForAnEventOrWake) {
    int64_t at = frame_with_answer(&h, -1);
    sleep_ms(900);
    EXPECT_TRUE(frames_after(&h, at).empty());
    size_t frames = h.frames().size();
    native_window_wake(h.window);
    ASSERT_TRUE(h.wait_frames(frames + 1, 1000));
}

TEST_F(XLoop, ZeroAnswerRunsFramesBackToBack) {
    int64_t at = frame_with_answer(&h, 0);
    sleep_ms(300);
    frame_with_answer(&h, -1);
    EXPECT_GT(frames_after(&h, at).size(), 10u);
}

TEST_F(XLoop, WakesFromManyThreadsNeverBlock) {
    frame_with_answer(&h, -1);
    // Far more bytes than the pipe holds: the writes that do not fit are dropped.
    std::vector<std::thread> wakers;
    for (int t = 0; t < 4; t++) {
        wakers.emplace_back([&] {
            for (int i = 0; i < 50000; i++) native_window_wake(h.window);
        });
    }
    for (auto& t : wakers) t.join();
    size_t frames = h.frames().size();
    native_window_wake(h.window);
    EXPECT_TRUE(h.wait_frames(frames + 1, 2000));
}

}  // namespace
