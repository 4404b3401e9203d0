// tests/ui/motion_test.cpp: motion tracks, their curves and the frame-time cap, the motion
// modes, zero-duration motion and the reaping of untouched tracks.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/context.h"
#include "ui_fixture.h"
#include "ui_probe.h"

namespace {

using namespace ui;
using ui_test::Fixture;

TEST(Motion, Curves) {
    struct Case {
        Motion_Curve curve;
        float t, value;
    };
    // The expected numbers fit 1 - (1 - t)^3 for ease-out, where 0.5 gives 0.875, and t x t x (3 -
    // 2t) for ease-in-out, where 0.25 gives 0.0625 x 2.5 = 0.15625. The value 9 names no curve and
    // must fall back to linear.
    const Case cases[] = {
        {Motion_Curve::Ease_Out, 0.5f, 0.875f},   {Motion_Curve::Ease_Out, 1, 1},
        {Motion_Curve::Ease_In_Out, 0.25f, 0.15625f}, {Motion_Curve::Ease_In_Out, 0.5f, 0.5f},
        {Motion_Curve::Linear, 0.3f, 0.3f},       {Motion_Curve(9), 0.3f, 0.3f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(motion_curve_apply(c.curve, c.t), c.value);
}

TEST(Motion, FirstValueAtOnceThenChangesAnimate) {
    Fixture f;
    // The value starts at -1, which the track never yields, so the first check proves that the
    // build wrote it.
    float target = 1, value = -1;
    auto build = [&](Context* ctx) { value = motion_value(ctx, 42, target, 0.1f, Motion_Curve::Linear); };
    f.step(build);
    EXPECT_EQ(value, 1);
    target = 0;
    f.step(build);
    EXPECT_EQ(value, 1);  // the run starts with the next animation step
    std::vector<float> seen;
    // The run takes six steps of 1/60 s; two more check that the value stays at the target and
    // does not overshoot.
    for (int i = 0; i < 8; i++) {
        f.step(build);
        seen.push_back(value);
    }
    EXPECT_NEAR(seen[0], 1 - 1.0f / 6, 1e-5);  // one 1/60 s step of a 0.1 s run
    EXPECT_NEAR(seen[2], 0.5f, 1e-5);
    EXPECT_EQ(seen[7], 0);
    // The finished value keeps frames coming until a build has read it.
    EXPECT_FALSE(context_needs_frame(f.ui));
}

TEST(Motion, FinishedTrackAsksForOneMoreRead) {
    Fixture f;
    // The duration equals one frame, so the run starts in the build and ends in the animation step
    // of the same frame.
    f.step([](Context* ctx) { motion_start(ctx, 5, 0, 1, 1.0f / 60, Motion_Curve::Linear); });
    EXPECT_TRUE(context_needs_frame(f.ui));  // finished in this frame's animation, unread
    EXPECT_TRUE(f.ui->motion_tracks.find(5)->unread);
    // The requested target equals the finished value, so this call only reads. The read clears the
    // need for another frame.
    f.step([](Context* ctx) { EXPECT_EQ(motion_value(ctx, 5, 1, 0.2f, Motion_Curve::Linear), 1); });
    EXPECT_FALSE(context_needs_frame(f.ui));
}

TEST(Motion, LongPauseAdvancesAtMostAThirtiethOfASecond) {
    Fixture f;
    float value = 0;
    f.step([&](Context* ctx) { motion_start(ctx, 1, 0, 1, 1.0f, Motion_Curve::Linear); });
    f.step([&](Context* ctx) { value = motion_value(ctx, 1, 1, 1.0f, Motion_Curve::Linear); }, {.dt = 0.5f});
    // The build runs before the frame's animation step, so it sees only the first frame's 1/60.
    // The long frame shows up in the track below, which gains 1/30 and not 0.5.
    EXPECT_NEAR(value, 1.0f / 60, 1e-5);
    EXPECT_NEAR(f.ui->motion_tracks.find(1)->value, 1.0f / 60 + 1.0f / 30, 1e-5);
}

TEST(Motion, ZeroDurationReachesTheTargetAtOnce) {
    Fixture f;
    float value = -1;
    // Settles the track at 0 first; otherwise the call with 10 would be a first value, which is
    // taken at once whatever the duration.
    f.step([&](Context* ctx) { motion_value(ctx, 3, 0, 0.2f, Motion_Curve::Ease_Out); });
    f.step([&](Context* ctx) { value = motion_value(ctx, 3, 10, 0, Motion_Curve::Ease_Out); });
    EXPECT_EQ(value, 10);
    f.step([&](Context* ctx) { value = motion_value(ctx, 3, 10, 0, Motion_Curve::Ease_Out); });
    EXPECT_EQ(value, 10);
    // A negative duration must act like zero: the track jumps to its end value, 8, which the next
    // build reads.
    f.step([&](Context* ctx) { motion_start(ctx, 4, 2, 8, -1, Motion_Curve::Linear); });
    f.step([&](Context* ctx) { value = motion_value(ctx, 4, 8, 0, Motion_Curve::Linear); });
    EXPECT_EQ(value, 8);
}

TEST(Motion, OffAndHiddenSnap) {
    for (bool hidden : {false, true}) {
        Fixture f;
        if (hidden) f.ui->motion_hidden = true;
        else f.ui->motion_mode = Motion_Mode::Off;
        float value = 0;
        // Creates the track at 0, so that the next build's 5 is a real change that would otherwise
        // take a second.
        f.step([&](Context* ctx) { motion_value(ctx, 1, 0, 1, Motion_Curve::Linear); });
        f.step([&](Context* ctx) { value = motion_value(ctx, 1, 5, 1, Motion_Curve::Linear); });
        EXPECT_EQ(value, 5);
        f.step([&](Context* ctx) { motion_start(ctx, 2, 0, 3, 1, Motion_Curve::Linear); });
        // An explicitly started run must snap as well: by the end of its first frame the track
        // already holds the end value.
        EXPECT_EQ(f.ui->motion_tracks.find(2)->value, 3);
    }
}

TEST(Motion, UntouchedTracksAreReaped) {
    Fixture f;
    f.step([](Context* ctx) { motion_snap(ctx, 8, 4); });
    f.step(nullptr);  // not touched in this build
    f.step(nullptr);  // reaped at this frame's start
    EXPECT_EQ(f.ui->motion_tracks.find(8), nullptr);
    float value = 0;
    f.step([&](Context* ctx) { value = motion_value(ctx, 8, 2, 1, Motion_Curve::Linear); });
    // Had the old track survived with its value of 4, this call would start a one-second run and
    // return 4 instead of 2.
    EXPECT_EQ(value, 2);  // a new, settled track
}

TEST(Motion, StateStepsScaleWithTheMode) {
    struct Case {
        Motion_Mode mode;
        float after_one_frame;
    };
    // Normal moves a state by 0.2 per 1/60 s frame, Slow by half of that and Fast by one and a
    // half times it. Off completes the change in a single frame.
    const Case cases[] = {{Motion_Mode::Slow, 0.1f}, {Motion_Mode::Normal, 0.2f}, {Motion_Mode::Fast, 0.3f},
                          {Motion_Mode::Off, 1.0f}};
    for (const Case& c : cases) {
        Fixture f;
        f.ui->motion_mode = c.mode;
        ui_test::Probe_Log log;
        // The pointer is placed before the only build, inside the probe's 10 x 10 box, so the
        // hover has advanced exactly one step when it is read.
        f.move(5, 5);
        f.step([&](Context* ctx) { ui_test::probe_make(ui_test::canvas_make(ctx->root), "p", &log, {0, 10, 0, 10}); });
        EXPECT_NEAR(f.ui->states.find(ui_test::id_path({"p"}))->get()->hover_t, c.after_one_frame, 1e-5);
    }
}

}  // namespace
