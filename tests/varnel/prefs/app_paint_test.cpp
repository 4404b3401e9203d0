// tests/varnel/prefs/app_paint_test.cpp: the application's painters read as command lists - the
// glowing rect and its plain-fill cases, the backdrop within its damage, the dialog surface,
// the gliding focus ring, hover tints and the sliding pill.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/ui_fixture.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/motion.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"

namespace {

using namespace varnel;
using renderer::Command;
using renderer::Command_Kind;
using ui::Rect;

// Runs one painting function at a time on a canvas that fills a 400 by 300 window and checks the
// drawing commands it leaves. A test stores a lambda in `paint`; frame() runs one step, in which
// canvas_paint notes where the canvas's commands begin and calls the lambda, and then returns the
// commands from there on. The lambdas capture by reference, so changing a local between frames
// changes what the next one paints. The palette `aurora` and `glow_fade` are globals shared by the
// tests, so whatever a test changes in them has to be put back.
struct Painting : ::testing::Test {
    ui_test::Fixture fixture{400, 300};
    App_State app;
    // What the canvas paints in the next step.
    std::function<void(ui::Box* canvas, ui::Painter* painter)> paint;
    size_t first = 0;  // the index of the canvas's first command

    Painting() { appearance_apply(fixture.ui, app); }
    // glow_fade outlives the fixture, so a test that lowered it would dim the shadows of those
    // after it.
    ~Painting() override { glow_fade = 1; }

    // A plain function, as the box takes a callback with no object; the fixture arrives through
    // box->user, set by the `this` given to box_make. An empty `paint` is allowed and makes a
    // frame in which the canvas draws nothing.
    static void canvas_paint(ui::Box* box, ui::Painter* painter) {
        auto* self = static_cast<Painting*>(box->user);
        self->first = painter->frame->prepared.commands.size();
        if (self->paint) self->paint(box, painter);
        // As the window's shell does after its content.
        focus_glide_reset(box, painter);
    }

    // One frame whose canvas (the whole window) runs `paint`; returns the canvas's commands.
    std::vector<Command> frame(float dt = -1) {
        fixture.step(
            [this](ui::Context* ctx) {
                appearance_apply(ctx, app);
                ui::box_make(ctx->root, "canvas", 400, 300, {}, canvas_paint, this);
            },
            {.dt = dt});
        // Returns copies, so a test can keep one frame's list while it runs the next.
        const auto& all = fixture.commands();
        return {all.begin() + long(first), all.end()};
    }

    static std::vector<Command> of(const std::vector<Command>& list, Command_Kind kind) {
        std::vector<Command> out;
        for (const Command& c : list)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
};

Rect clip_of(const Command& c) { return {c.clip_x, c.clip_x + c.clip_width, c.clip_y, c.clip_y + c.clip_height}; }

// Shared edges count as inside, so a rect is within itself.
bool within(Rect inner, Rect outer) {
    return inner.l >= outer.l && inner.r <= outer.r && inner.t >= outer.t && inner.b <= outer.b;
}

TEST_F(Painting, GlowRectIsAPlainFillWithoutBlurFadeOrShadow) {
    const Rect r{40, 140, 50, 90};
    struct Case {
        const char* name;
        int64_t blur;
        float fade;
        ui::Color shadow;  // 0: the palette's own
        bool shadowed;
    };
    // Blur, fade and the shadow colour's alpha must all be above zero for a shadow to be painted.
    // The last case has a colour but an alpha byte of 00. In all four cases the fill itself stays
    // the same.
    const Case cases[] = {
        {"blur 30", 30, 1, 0, true},
        {"blur 0", 0, 1, 0, false},
        {"glow_fade 0", 30, 0, 0, false},
        {"a transparent shadow", 30, 1, 0x00503220, false},
    };
    for (const Case& c : cases) {
        glow_fade = c.fade;
        const ui::Color kept = aurora.shadow;
        // The shadow colour is replaced for the one call and restored right after it, inside the
        // lambda, so nothing else in the frame is painted with it.
        paint = [&](ui::Box*, ui::Painter* painter) {
            if (c.shadow) aurora.shadow = c.shadow;
            paint_glow_rect(painter, r, 12, 0xFF336699, c.blur);
            aurora.shadow = kept;
        };
        const std::vector<Command> list = frame();
        const std::vector<Command> shadows = of(list, Command_Kind::Shadow);
        ASSERT_EQ(shadows.size(), c.shadowed ? 1u : 0u) << c.name;
        ASSERT_EQ(of(list, Command_Kind::Rounded_Rect).size(), 1u) << c.name;
        // The fill comes last, over the shadow; the other way round the shadow would darken the
        // rect.
        EXPECT_EQ(list.back().kind, Command_Kind::Rounded_Rect) << c.name;
        EXPECT_EQ(list.back().primary_color, 0xFF336699u) << c.name;
        if (c.shadowed) {
            // The divisions are in whole numbers: for a blur of 30, 30 / 2 = 15 and 30 / 4 = 7,
            // not 7.5.
            const Command& s = shadows[0];
            EXPECT_EQ(s.line_width, 15);  // blur / 2
            EXPECT_EQ(s.y2, 7);           // blur / 4
            EXPECT_EQ(s.font_size, 2);
            EXPECT_EQ(s.x2, 1);
            EXPECT_TRUE(s.closed);
            EXPECT_EQ(s.alpha, 1);
            // The clip reaches beyond the caster on every side, and further down than up.
            const Rect clip = clip_of(s);
            EXPECT_TRUE(within(r, clip));
            // The shadow is shifted down by y2, so its clip needs more room below the rect than
            // above it.
            EXPECT_GT(clip.b - r.b, r.t - clip.t);
        }
    }
    // The frame's alpha is lowered for the shadow alone while glow_fade is below 1.
    glow_fade = 0.5f;
    paint = [&](ui::Box*, ui::Painter* painter) { paint_glow_rect(painter, r, 12, 0xFF336699, 30); };
    const std::vector<Command> faded = frame();
    EXPECT_FLOAT_EQ(of(faded, Command_Kind::Shadow)[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(of(faded, Command_Kind::Rounded_Rect)[0].alpha, 1);
}

TEST_F(Painting, BackdropPaintsOnlyInsideItsDamage) {
    const Rect area{0, 400, 0, 300};
    // A damage rect outside the area paints nothing.
    paint = [&](ui::Box*, ui::Painter* painter) { paint_backdrop(painter, area, {500, 600, 0, 100}); };
    EXPECT_TRUE(frame().empty());

    const Rect damage{100, 200, 10, 250};
    Rect clip_after;
    // The clip is read inside the lambda, right after the call, while the painter still exists.
    paint = [&](ui::Box*, ui::Painter* painter) {
        paint_backdrop(painter, area, damage);
        clip_after = painter->clip;
    };
    const std::vector<Command> list = frame();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, Command_Kind::Linear_Gradient);
    EXPECT_EQ(list[0].primary_color, aurora.tint);
    EXPECT_EQ(list[0].secondary_color, aurora.background);
    EXPECT_EQ(list[0].width, 400);  // the gradient spans the whole area ...
    EXPECT_EQ(list[1].kind, Command_Kind::Radial_Gradient);
    EXPECT_EQ(list[1].primary_color, aurora.glow);
    // The glow runs out to full transparency, so it leaves no visible edge over the gradient.
    EXPECT_EQ(ui::color_alpha(list[1].secondary_color), 0u);
    for (const Command& c : list) EXPECT_TRUE(within(clip_of(c), damage));  // ... drawn only in the damage
    EXPECT_EQ(clip_after, (Rect{0, 400, 0, 300}));  // the painter's clip as found

    // With both gradient colours transparent only the glow is painted.
    const Aurora_Colors kept = aurora;
    paint = [&](ui::Box*, ui::Painter* painter) {
        // Only the two gradient colours are cleared. The glow keeps its own, which is why one
        // command remains.
        aurora.tint = aurora.background = 0;
        paint_backdrop(painter, area, damage);
        aurora = kept;
    };
    const std::vector<Command> glow = frame();
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0].kind, Command_Kind::Radial_Gradient);
}

TEST_F(Painting, DialogSurfaceGlowsAndLightsItsTop) {
    const Rect r{50, 350, 40, 240};
    paint = [&](ui::Box*, ui::Painter* painter) { app_surface_paint(painter, r, ui::Surface_Kind::Dialog); };
    const std::vector<Command> list = frame();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, Command_Kind::Shadow);
    EXPECT_EQ(list[1].kind, Command_Kind::Rounded_Rect);
    EXPECT_EQ(list[1].primary_color, aurora.surface);
    const Command& light = list[2];
    EXPECT_EQ(light.kind, Command_Kind::Radial_Gradient);
    // The dialog is 300 wide, so the light's radius is 0.6 * 300 = 180 and h is 90. Its centre
    // lies 90 above the top edge, at 40 - 90 = -50, and it reaches down to -50 + 180 = 130,
    // exactly the bottom of this clip.
    EXPECT_EQ(clip_of(light), (Rect{50, 350, 40, 40 + 90}));  // h = 0.6 w / 2
    EXPECT_FLOAT_EQ(light.line_start.x, 200);
    EXPECT_FLOAT_EQ(light.line_start.y, 40 - 90);
    EXPECT_FLOAT_EQ(light.line_width, 180);

    paint = [&](ui::Box*, ui::Painter* painter) { app_surface_paint(painter, r, ui::Surface_Kind::Popup); };
    const std::vector<Command> popup = frame();
    ASSERT_EQ(popup.size(), 3u);
    // A popup has the same number of commands, but its third is an outline in the line colour
    // where the dialog has its light.
    EXPECT_EQ(popup[2].kind, Command_Kind::Rounded_Outline);
    EXPECT_EQ(popup[2].primary_color, aurora.line);
}

TEST_F(Painting, FocusRingGlidesFromTheLastRingAndCapsItsRadius) {
    const Rect a{20, 120, 20, 48}, b{220, 320, 120, 148};
    // Stand-ins for focused elements: the ring needs only an id and the context.
    ui::Element first, second, big_one;
    // The ids must differ: a new id is what tells the painter that the focus has moved.
    first.id = 11, second.id = 12, big_one.id = 13;
    first.ctx = second.ctx = big_one.ctx = fixture.ui;
    uint64_t owner = 0;
    Rect drawn;
    paint = [&](ui::Box*, ui::Painter* painter) {
        focus_glide_paint(owner == 1 ? &first : &second, painter, owner == 1 ? a : b);
    };
    // The ring is drawn 2 pixels outside its element, so the inset gives back the element's rect:
    // x 18 and width 104 become 20 to 120. With no ring it returns an empty rect, so the
    // comparison fails without reading past the list.
    auto ring_of = [&](const std::vector<Command>& list) {
        const std::vector<Command> rings = of(list, Command_Kind::Rounded_Outline);
        EXPECT_EQ(rings.size(), 1u);
        return rings.empty() ? Rect{} : rect_inset(Rect{rings[0].x, rings[0].x + rings[0].width, rings[0].y,
                                                        rings[0].y + rings[0].height},
                                                   2);
    };
    owner = 1;
    drawn = ring_of(frame());
    EXPECT_EQ(drawn, a) << "the first ring is drawn in place";
    owner = 2;
    // The frame that first sees the new owner still draws at the old place; movement shows from
    // the next frame on.
    EXPECT_EQ(ring_of(frame()), a) << "the glide starts at the last ring";
    drawn = ring_of(frame());
    EXPECT_GT(drawn.l, a.l);
    EXPECT_LT(drawn.l, b.l) << "halfway from a to b";
    for (int i = 0; i < 10; i++) drawn = ring_of(frame());
    EXPECT_EQ(drawn, b);
    // With motion Off the ring jumps.
    fixture.ui->motion_mode = ui::Motion_Mode::Off;
    owner = 1;
    EXPECT_EQ(ring_of(frame()), a);
    fixture.ui->motion_mode = ui::Motion_Mode::Normal;

    // A frame without any ring makes the next one start in place.
    paint = nullptr;
    // canvas_paint calls focus_glide_reset even when nothing is painted, and that drops the
    // remembered place. Otherwise the next ring would start at a, where the last one stood.
    frame();
    paint = [&](ui::Box*, ui::Painter* painter) { focus_glide_paint(&second, painter, b); };
    EXPECT_EQ(ring_of(frame()), b);

    // Whatever the element's size, the corner radius stays at 20 at most.
    paint = [&](ui::Box*, ui::Painter* painter) { focus_glide_paint(&big_one, painter, {10, 390, 10, 290}); };
    // Lets the glide from b to the large rect finish before its radius is read.
    for (int i = 0; i < 12; i++) frame();
    const std::vector<Command> big = of(frame(), Command_Kind::Rounded_Outline);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].radius, 20);
    EXPECT_EQ(big[0].line_width, 2);
    EXPECT_EQ(big[0].primary_color, aurora.ink);
}

TEST_F(Painting, HoverTintAndFill) {
    ui::Element plain;
    EXPECT_EQ(hover_tint(&plain, 0xFF808080), 0xFF808080u) << "no state: unchanged";
    ui::Element_State state;
    state.hover_t = 1;
    plain.state = &state;
    EXPECT_EQ(hover_tint(&plain, 0xFF808080), ui::color_blend(0xFF808080, aurora.ink, 0.035f));
    state.press_t = 1;
    // A full press gives 0.07 in all; it is not added to the 0.035 of the hover.
    EXPECT_EQ(hover_tint(&plain, 0xFF808080), ui::color_blend(0xFF808080, aurora.ink, 0.07f));
    // A hover value that is not a number counts for nothing and does not spoil the colour. Half a
    // press alone then gives 0.5 * 0.07 = 0.035.
    state.hover_t = NAN;
    state.press_t = 0.5f;
    EXPECT_EQ(hover_tint(&plain, 0xFF808080), ui::color_blend(0xFF808080, aurora.ink, 0.035f));

    ui::Color label = 0;
    // The function paints the fill and returns the colour for the label on it. No input was sent,
    // so these are the colours at rest.
    paint = [&](ui::Box* canvas, ui::Painter* painter) { label = hover_fill_paint(canvas, painter); };
    const std::vector<Command> list = frame();
    EXPECT_EQ(label, aurora.muted);
    const std::vector<Command> pill = of(list, Command_Kind::Rounded_Rect);
    ASSERT_EQ(pill.size(), 1u);
    EXPECT_EQ(pill[0].primary_color, aurora.surface);
    EXPECT_EQ(of(list, Command_Kind::Shadow).size(), 1u);
}

TEST_F(Painting, SlidingPillFollowsTheSelectedSegment) {
    Rect selected{10, 60, 5, 29};
    float cover_second = -1;
    paint = [&](ui::Box* canvas, ui::Painter* painter) {
        pill_slide_paint(canvas, painter, selected);
        // Asked after the pill is painted, so the cover belongs to the place the pill has in this
        // frame.
        cover_second = pill_cover(canvas, {60, 110, 5, 29}, false);
    };
    std::vector<Command> list = frame();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].x, 10);
    EXPECT_EQ(list[0].width, 50);
    // Half the segment's height: (29 - 5) / 2 = 12, which makes the ends round.
    EXPECT_EQ(list[0].radius, 12);
    EXPECT_EQ(list[0].primary_color, aurora.ink);
    // The pill ends at 60, where the second segment begins; touching is not covering.
    EXPECT_EQ(cover_second, 0);
    // The pill glides to the second segment over 0.16 s, covering it more and more.
    selected = {60, 110, 5, 29};
    float last = 0;
    for (int i = 0; i < 12; i++) {
        list = frame();
        // Not strictly greater, as the cover stays at 1 once the pill has arrived.
        EXPECT_GE(cover_second, last);
        last = cover_second;
    }
    EXPECT_EQ(list[0].x, 60);
    EXPECT_EQ(cover_second, 1);
    ui::Element segment;
    // The label's colour follows the cover: the surface colour on the ink pill, muted where the
    // pill is absent.
    EXPECT_EQ(pill_label_color(&segment, 1), aurora.surface);
    EXPECT_EQ(pill_label_color(&segment, 0), aurora.muted);
}

}  // namespace
