// tests/renderer/frame_test.cpp: framing a recording - the logical clip of begin, what
// prepared_append stamps on a command, set_scale's limits and its effect on caches, and
// frame_destroy.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using namespace renderer;

// One surface size in device pixels with a scale, and the logical clip that begin must derive from
// them.
struct Clip_Case {
    int64_t w, h;
    float scale;
    int64_t clip_w, clip_h;
};
// Each expected clip side is the surface side divided by the scale and rounded: 1280 / 2 = 640.
// Rounding up can make the clip reach past the surface, as 2 logical pixels at scale 2 are 4
// device pixels on a surface of 3.
constexpr Clip_Case clip_cases[] = {
    {1280, 760, 2.0f, 640, 380},
    {1001, 760, 1.5f, 667, 507},  // round(667.33), round(506.67)
    {1280, 760, 1.0f, 1280, 760},
    {3, 3, 2.0f, 2, 2},  // round(1.5) half away from zero
};

// One context and one frame serve every case, and the frame is dirtied before each begin, so a
// field that begin failed to reset would show up as a leftover value.
TEST(Frame, BeginSetsTheLogicalClipAndResetsState) {
    auto ctx = rtest::make_context(false);
    auto frame = rtest::make_frame();
    for (const Clip_Case& c : clip_cases) {
        SCOPED_TRACE(std::to_string(c.w) + " at " + std::to_string(c.scale));
        // The scale has to be set before begin, which copies it into the frame and divides the
        // surface size by it.
        set_scale(ctx.get(), c.scale);
        auto s = rtest::make_surface(c.w, c.h);
        frame->alpha = 0.2f;
        frame->offset_x = 5;
        frame->rotation = 1;
        frame->scroll.active = true;
        frame->scroll.dirty_count = 3;
        prepared_append(frame.get(), rtest::rect(0, 0, 1, 1, 0xff000000));
        frame->prepared.path_points.push_back({1, 2});
        const uint64_t before = ctx->frame;
        begin(ctx.get(), frame.get(), s.get());
        EXPECT_EQ(ctx->frame, before + 1);
        EXPECT_EQ(frame->prepared.frame_index, ctx->frame);
        EXPECT_EQ(frame->clip_w, c.clip_w);
        EXPECT_EQ(frame->clip_h, c.clip_h);
        EXPECT_EQ(frame->width, c.w);
        EXPECT_EQ(frame->scale, c.scale);
        EXPECT_EQ(frame->alpha, 1.0f);
        EXPECT_EQ(frame->offset_x, 0.0f);
        EXPECT_EQ(frame->rotation, 0.0f);
        EXPECT_FALSE(frame->scroll.active);
        EXPECT_EQ(frame->scroll.dirty_count, 0);
        EXPECT_TRUE(frame->prepared.commands.empty());
        EXPECT_TRUE(frame->prepared.path_points.empty());
        // The one command appended above guarantees a capacity of at least 1, so a begin that
        // released the vector instead of clearing it would fail here.
        EXPECT_GE(frame->prepared.commands.capacity(), 1u);  // storage is kept
    }
}

struct Stamp_Case {
    const char* name;
    float frame_alpha, command_alpha, recorded_alpha;
};
constexpr Stamp_Case stamp_cases[] = {
    {"own alpha is never used", 1.0f, 0.3f, 1.0f},
    {"frame alpha is stamped", 0.5f, 1.0f, 0.5f},
    {"zero frame alpha records 1", 0.0f, 0.7f, 1.0f},
    {"negative frame alpha records 1", -1.0f, 0.7f, 1.0f},
};

TEST(Frame, AppendStampsTheFrameState) {
    auto ctx = rtest::make_context(false);
    auto s = rtest::make_surface(100, 100);
    auto frame = rtest::make_frame();
    for (const Stamp_Case& c : stamp_cases) {
        SCOPED_TRACE(c.name);
        // Empties the previous case's command, so index 0 below is this case's. The state is set
        // after it because begin would reset it.
        begin(ctx.get(), frame.get(), s.get());
        frame->alpha = c.frame_alpha;
        frame->offset_x = 3.5f;
        frame->offset_y = -2;
        frame->rotation = 0.25f;
        frame->pivot = {7, 8};
        frame->clip_x = 1;
        frame->clip_y = 2;
        frame->clip_w = 30;
        frame->clip_h = 40;
        Command cmd = rtest::rect(1, 2, 3, 4, 0xff00ff00);
        cmd.alpha = c.command_alpha;
        // These values differ from the frame's on purpose: a clip or offset passed through from
        // the command would fail the checks below.
        cmd.has_clip = false;
        cmd.clip_x = 99;
        cmd.offset_x = 50;
        prepared_append(frame.get(), cmd);
        ASSERT_EQ(frame->prepared.commands.size(), 1u);
        const Command& r = frame->prepared.commands[0];
        EXPECT_EQ(r.alpha, c.recorded_alpha);
        EXPECT_TRUE(r.has_clip);
        EXPECT_EQ(r.clip_x, 1);
        EXPECT_EQ(r.clip_y, 2);
        EXPECT_EQ(r.clip_width, 30);
        EXPECT_EQ(r.clip_height, 40);
        EXPECT_EQ(r.offset_x, 3.5f);
        EXPECT_EQ(r.offset_y, -2.0f);
        EXPECT_EQ(r.rotation, 0.25f);
        EXPECT_EQ(r.pivot.x, 7.0f);
        // The offset is stored beside the geometry, not added to it: x stays 1 with an offset of
        // 3.5.
        EXPECT_EQ(r.x, 1);
        EXPECT_EQ(r.primary_color, 0xff00ff00u);
    }
    prepared_append(nullptr, rtest::rect(0, 0, 1, 1, 0xff000000));  // nothing, no crash
}

// A shadow blurred by 8 and moved 2 down.
Command shadow_command() {
    Command c = rtest::rounded(10, 10, 40, 30, 6, 0x40000000);
    c.kind = Command_Kind::Shadow;
    c.line_width = 8;
    c.y2 = 2;
    return c;
}

// Draws one frame with a shadow so that the cache holds an image.
void draw_shadow_frame(Context* ctx, Frame* frame, Surface* s) {
    begin(ctx, frame, s);
    prepared_append(frame, rtest::rect(0, 0, frame->clip_w, frame->clip_h, 0xffffffff));
    prepared_append(frame, shadow_command());
    // A failed ASSERT returns only from this helper, so the calling test carries on.
    ASSERT_TRUE(end(ctx, frame));
}

TEST(Frame, SetScaleIgnoresOutOfRangeAndUnchangedValues) {
    auto ctx = rtest::make_context(false);
    auto s = rtest::make_surface(200, 150);
    auto frame = rtest::make_frame();
    draw_shadow_frame(ctx.get(), frame.get(), s.get());
    ASSERT_EQ(ctx->shadows.size(), 1u);
    // Two values outside the limits, the current scale itself, then zero and a negative one. None
    // may cost the cached shadow or the valid damage state.
    for (float ignored : {0.25f, 9.0f, 1.0f, 0.0f, -2.0f}) {
        SCOPED_TRACE(ignored);
        set_scale(ctx.get(), ignored);
        EXPECT_EQ(ctx->scale, 1.0f);
        EXPECT_EQ(ctx->shadows.size(), 1u);
        EXPECT_TRUE(ctx->damage.valid);
    }
    // An unchanged frame after the ignored calls is still skipped.
    draw_shadow_frame(ctx.get(), frame.get(), s.get());
    EXPECT_EQ(ctx->last_result, Renderer_Result::No_Changes);

    // An accepted change drops the shadow images, which were made for the old scale, and clears
    // the target hash, so the next frame can't be skipped as unchanged.
    set_scale(ctx.get(), 2.0f);
    EXPECT_EQ(ctx->scale, 2.0f);
    EXPECT_TRUE(ctx->shadows.empty());
    EXPECT_EQ(ctx->shadow_bytes, 0);
    EXPECT_EQ(ctx->target_hash, 0u);
    draw_shadow_frame(ctx.get(), frame.get(), s.get());
    EXPECT_EQ(ctx->last_stats.full_raster_reason, Full_Raster_Reason::Invalid_Cache);
    EXPECT_EQ(ctx->last_stats.full_raster_frames, 1u);
}

// With no frame drawn yet, changing the scale must not turn the reported reason into
// Invalid_Cache.
TEST(Frame, SetScaleBeforeTheFirstFrameGivesFirstFrame) {
    auto ctx = rtest::make_context(false);
    set_scale(ctx.get(), 1.5f);
    auto s = rtest::make_surface(90, 60);
    auto frame = rtest::make_frame();
    draw_shadow_frame(ctx.get(), frame.get(), s.get());
    EXPECT_EQ(ctx->last_stats.full_raster_reason, Full_Raster_Reason::First_Frame);
}

TEST(Frame, DestroyFreesAndZeroes) {
    auto ctx = rtest::make_context(false);
    auto s = rtest::make_surface(10, 10);
    // A plain local object: frame_destroy releases what the frame holds but not the frame itself,
    // so its fields can still be read afterwards.
    Frame frame;
    begin(ctx.get(), &frame, s.get());
    prepared_append(&frame, rtest::rect(0, 0, 1, 1, 0xff000000));
    frame.prepared.path_points.push_back({1, 1});
    frame_destroy(&frame);
    // Unlike begin, which keeps the storage, destroying must give it back, hence a capacity of 0.
    EXPECT_EQ(frame.prepared.commands.capacity(), 0u);
    EXPECT_EQ(frame.prepared.path_points.capacity(), 0u);
    EXPECT_EQ(frame.surface, nullptr);
    EXPECT_EQ(frame.scale, 0.0f);
    EXPECT_EQ(frame.width, 0);
    frame_destroy(nullptr);
}

}  // namespace
