// tests/ui/paint_test.cpp: the paint walk (opacity, hidden subtrees, clips) and the paint
// procedures' commands, clips and cut-offs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/context.h"
#include "renderer/shadow.h"
#include "ui/paint.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using renderer::Command_Kind;
using ui_test::Fixture;

// A painter over a fresh frame of the fixture's surface.
struct Canvas {
    Fixture f{200, 100};
    Painter p;
    // The painter is filled in by hand, without a walk, so the tests can call paint procedures
    // directly. renderer::begin has to come first, as it sets up the frame those procedures append
    // to. The painter keeps the address of f.frame, so a Canvas must stay where it was built: a
    // copy would still point into the old one.
    Canvas() {
        renderer::begin(f.renderer, &f.frame, f.surface);
        p.renderer = f.renderer;
        p.frame = &f.frame;
        p.theme = &f.ui->theme;
        // Rect lists its edges as left, right, top, bottom, so this is the whole 200 x 100 surface
        // and not an origin with a size.
        p.clip = {0, 200, 0, 100};
        p.ctx = f.ui;
    }
    // Hands out the frame's live list. A reference to one of its commands must not be held across
    // another paint call, because appending can move the vector's storage.
    const std::vector<renderer::Command>& commands() const { return f.frame.prepared.commands; }
};

// The three fill procedures differ in colour, so a test can tell from primary_color which one
// produced a rectangle.
void fill_bounds(Element* e, Painter* p) { paint_rect(p, e->bounds, 0xFF112233, 0); }
void fill_post(Element* e, Painter* p) { paint_rect(p, e->bounds, 0xFF445566, 0); }
// A negative inset grows the rectangle: bounds of 10..30 become -10..50, which lets a test see
// where the clip cuts paint that leaves its element.
void fill_wide(Element* e, Painter* p) { paint_rect(p, rect_inset(e->bounds, -20), 0xFF778899, 0); }

TEST(PaintWalk, OpacityMultipliesAndZeroSkipsTheSubtree) {
    Fixture f;
    f.step([](Context* ctx) {
        Element* a = element_make(ctx, ctx->root, "a");
        // The parent has opacity but no paint procedure, so the 0.25 expected below can come only
        // from 0.5 x 0.5 carried down the walk to b.
        a->opacity = 0.5f;
        Element* b = element_make(ctx, a, "b");
        b->opacity = 0.5f;
        b->control.paint = fill_bounds;
        Element* gone = element_make(ctx, ctx->root, "gone");
        gone->opacity = 0;
        gone->control.paint = fill_bounds;
        // Both procedures are set so that the rectangle count also catches a walk that skips paint
        // for a transparent element but still runs paint_post.
        gone->control.paint_post = fill_post;
        Element* hidden = element_make(ctx, ctx->root, "hidden", {Element_Flag::Hidden});
        // The child carries no flag of its own. If the walk tested Hidden on the painted element
        // alone, this child would add a third rectangle.
        Element* shown_child = element_make(ctx, hidden, "child");
        shown_child->control.paint = fill_post;
    });
    const auto rects = f.commands_of(Command_Kind::Solid_Rect);
    ASSERT_EQ(rects.size(), 2u);  // the window background and b
    EXPECT_FLOAT_EQ(rects[1].alpha, 0.25f);
    EXPECT_EQ(rects[1].primary_color, 0xFF112233u);
    EXPECT_FLOAT_EQ(f.frame.alpha, 1.0f);  // restored after the walk
}

TEST(PaintWalk, ChildOutsideItsParentIsNotPaintedEitherWay) {
    // The clip rule holds: a child's clip is its bounds cut by its parent's clip, so a child
    // outside its parent has nothing to paint, with or without Clip_Children.
    for (bool clip_children : {false, true}) {
        Fixture f(200, 200);
        f.step([&](Context* ctx) {
            Element* grand = element_make(ctx, ctx->root, "grand");
            Element_Flags flags;
            if (clip_children) flags.add(Element_Flag::Clip_Children);
            Element* parent = element_make(ctx, grand, "parent", flags);
            parent->control.layout = [](Element* self) {
                // The parent ends at x 40, so "out" at 120..140 shares no pixel with it, while
                // "in" at 10..30 lies inside. Keys choose the rectangles, so the order of the
                // children does not matter.
                for (Element* c = self->children.head; c; c = c->node.next)
                    element_layout(c, c->key == "out" ? Rect{120, 140, 10, 30} : Rect{10, 30, 10, 30});
            };
            grand->control.layout = [](Element* self) { element_layout(self->children.head, {0, 40, 0, 100}); };
            element_make(ctx, parent, "out")->control.paint = fill_bounds;
            element_make(ctx, parent, "in")->control.paint = fill_wide;
        });
        const auto rects = f.commands_of(Command_Kind::Solid_Rect);
        ASSERT_EQ(rects.size(), 2u) << clip_children;  // background and "in"
        // Its own paint may reach past its bounds up to the clip it was given.
        const renderer::Command& in = rects[1];
        if (clip_children) {
            EXPECT_EQ(in.clip_width, 40);  // cut at the parent: x 0..40 of -10..50
        } else {
            // Without Clip_Children the parent's edge at 40 does not cut the fill. Its -10..50 is
            // cut at the window's left edge, which leaves 0..50.
            EXPECT_EQ(in.clip_x, 0);
            EXPECT_EQ(in.clip_width, 50);  // the window's clip
        }
    }
}

// Seven calls give four commands, because the three that have nothing to show append none. The
// indexes below therefore count the surviving calls: 0 to 2 are the first three rectangles and 3
// is the last outline.
TEST(PaintProcedures, RectsAndOutlines) {
    Canvas c;
    paint_rect(&c.p, {10, 11, 10, 11}, 0xFF000000, 1);
    paint_rect(&c.p, {10, 11, 10, 11}, 0xFF000000, 0);
    paint_rect(&c.p, {0, 40, 0, 10}, 0xFF000000, 9);
    paint_rect(&c.p, {0, 40, 0, 10}, 0x00FFFFFF, 4);     // alpha 0: nothing
    paint_rect(&c.p, {10, 10, 0, 10}, 0xFF000000, 0);    // empty: nothing
    // The stroke is centred on an inset rectangle. An inset of 1 on each side of a 2 x 2 rectangle
    // leaves 2 - 2 = 0, so no outline remains.
    paint_rect_outline(&c.p, {0, 2, 0, 2}, 1, 0xFF000000, 3);  // inset rect empty: nothing
    paint_rect_outline(&c.p, {0, 20, 0, 10}, 2, 0xFF000000, 5);
    ASSERT_EQ(c.commands().size(), 4u);
    EXPECT_EQ(c.commands()[0].kind, Command_Kind::Rounded_Rect);
    // The radius is held to half the shorter side in whole pixels, here 1 / 2 = 0. The kind still
    // follows the radius asked for, so this stays a Rounded_Rect, while the same pixel asked for
    // with radius 0 is a Solid_Rect.
    EXPECT_EQ(c.commands()[0].radius, 0);
    EXPECT_EQ(c.commands()[1].kind, Command_Kind::Solid_Rect);
    EXPECT_EQ(c.commands()[2].radius, 5);  // half the shorter side
    const renderer::Command& o = c.commands()[3];
    EXPECT_EQ(o.kind, Command_Kind::Rounded_Outline);
    // Half the line width of 2 is taken off each side: 20 x 10 at 0,0 becomes 18 x 8 at 1,1.
    // Radius 4 fits both the asked 5 less that inset of 1 and half the new height of 8.
    EXPECT_EQ((std::vector<int64_t>{o.x, o.y, o.width, o.height, o.radius}), (std::vector<int64_t>{1, 1, 18, 8, 4}));
    EXPECT_EQ(o.line_width, 2);
    EXPECT_EQ(o.clip_width, 20);  // the clip is the outer rect
    EXPECT_TRUE(o.has_clip);
}

TEST(PaintProcedures, ShadowLayersAndTheirReach) {
    Canvas c;
    // The clip is larger than the surface so that it does not cut the shadows, and the clips
    // checked below show the full reach of the layers.
    c.p.clip = {-100, 300, -100, 200};
    const Rect caster{40, 120, 20, 60};
    const int64_t e8 = renderer::shadow_extent(8, 1), e2 = renderer::shadow_extent(2, 1);
    paint_shadow(&c.p, caster, 6, {8, 3, 0x40000000}, {2, 1, 0x20000000}, true);
    // The second layer has the larger blur and offset but a colour with alpha 0. If it counted,
    // the clip would be far wider than the e2 reach expected for this command.
    paint_shadow(&c.p, caster, 6, {2, 0, 0x40000000}, {30, 20, 0}, false);  // the clear layer reaches nowhere
    paint_shadow(&c.p, {10, 10, 0, 10}, 6, {8, 3, 0x40000000}, {}, true);    // empty caster: nothing
    paint_shadow(&c.p, caster, 6, {8, 3, 0}, {2, 1, 0}, true);               // both clear: nothing
    ASSERT_EQ(c.commands().size(), 2u);
    const renderer::Command& s = c.commands()[0];
    EXPECT_EQ(s.kind, Command_Kind::Shadow);
    EXPECT_EQ((std::vector<int64_t>{s.x, s.y, s.width, s.height, s.radius}), (std::vector<int64_t>{40, 20, 80, 40, 6}));
    // A shadow command carries its layers in general fields: line_width and y2 hold the first
    // layer's blur and vertical offset, font_size and x2 those of the second.
    EXPECT_EQ((std::vector<float>{s.line_width, float(s.y2), s.font_size, float(s.x2)}), (std::vector<float>{8, 3, 2, 1}));
    EXPECT_EQ((std::vector<uint32_t>{s.primary_color, s.secondary_color}), (std::vector<uint32_t>{0x40000000, 0x20000000}));
    // The last argument of paint_shadow arrives as closed: true for this command and false for the
    // next.
    EXPECT_TRUE(s.closed);
    const auto clip = [](const renderer::Command& k) {
        return Rect{k.clip_x, k.clip_x + k.clip_width, k.clip_y, k.clip_y + k.clip_height};
    };
    // The expected clip is written with e8 alone, so the larger blur must reach further than the
    // smaller one for that formula to describe both layers.
    ASSERT_GT(e8, e2);
    // The caster 40..120 x 20..60 grows by the extent plus one pixel on each side, and the first
    // layer's offset of 3 moves the top and bottom edges down, not the left and right ones.
    EXPECT_EQ(clip(s), (Rect{40 - e8 - 1, 120 + e8 + 1, 20 + 3 - e8 - 1, 60 + 3 + e8 + 1}));
    EXPECT_FALSE(c.commands()[1].closed);
    EXPECT_EQ(clip(c.commands()[1]), (Rect{40 - e2 - 1, 120 + e2 + 1, 20 - e2 - 1, 60 + e2 + 1}));
}

TEST(PaintProcedures, LinesAreCutToTheGrownClip) {
    Canvas c;
    c.p.clip = {0, 50, 0, 100};
    paint_line(&c.p, 0xFFFFFFFF, {-100, 5}, {100, 5}, 2);
    paint_line(&c.p, 0xFFFFFFFF, {0, 500}, {40, 500}, 2);  // outside the clip
    paint_line(&c.p, 0xFFFFFFFF, {0, 5}, {40, 5}, 0);      // no width
    ASSERT_EQ(c.commands().size(), 1u);
    const renderer::Command& l = c.commands()[0];
    // The clip 0..50 grows by the line width of 2, so the ends at -100 and 100 are cut to -2 and
    // 52. Cutting at the clip itself would put the line's ends inside the visible area.
    EXPECT_FLOAT_EQ(l.line_start.x, -2);
    EXPECT_FLOAT_EQ(l.line_end.x, 52);
    // The box goes past the cut ends by the width plus a margin: -2 - 2 - 1 = -5 on the left and
    // 52 + 2 + 2 = 56 on the right.
    EXPECT_EQ(l.x, -5);
    EXPECT_EQ(l.x + l.width, 56);
}

TEST(PaintProcedures, PolylinesAppendTheirPoints) {
    Canvas c;
    // The NaN is the y of the middle point. The point must still be stored, and the horizontal
    // extent must still come out as 1..20.
    const Float2 pts[] = {{1, 1}, {10, NAN}, {20, 5}};
    paint_polyline(&c.p, pts, 0xFFFFFFFF, true, 1.5f);
    paint_polyline(&c.p, pts, 0xFFFFFFFF, false, 1);
    ASSERT_EQ(c.commands().size(), 2u);
    // Polylines share one point array in the frame and a command refers to its own range. The
    // first took points 0 to 2, so the second starts at 3.
    EXPECT_EQ(c.commands()[1].points_offset, 3u);
    EXPECT_EQ(c.commands()[1].points_count, 3u);
    EXPECT_TRUE(c.commands()[0].closed);
    EXPECT_EQ(c.f.frame.prepared.path_points.size(), 6u);
    EXPECT_EQ(c.commands()[0].clip_x, 0);  // 1 - 1.5 - 1 truncated, cut by the painter clip
    EXPECT_EQ(c.commands()[0].clip_width, 23);  // 20 + 1.5 + 2 truncated
}

TEST(PaintProcedures, LongTextIsCutAtACharacterBoundary) {
    std::string two_byte;
    for (int i = 0; i < 2500; i++) two_byte += "\xC3\xA9";
    struct Case {
        std::string text;
        size_t kept;
    };
    // At most 4096 bytes are kept. With two-byte characters alone, 4096 falls between characters.
    // A leading "x" makes them start at odd offsets, so one covers bytes 4095 and 4096 and the cut
    // has to move back to 4095.
    const Case cases[] = {{two_byte, 4096}, {"x" + two_byte, 4095}};
    for (const Case& k : cases) {
        Canvas c;
        paint_text(&c.p, renderer::Face::Sans, k.text, 0, 0, 14, 0xFFFFFFFF);
        ASSERT_EQ(c.commands().size(), 1u);
        EXPECT_EQ(c.commands()[0].text.size(), k.kept);
    }
}

TEST(PaintProcedures, TextSitsOnItsFontsBaseline) {
    Canvas c;
    // This font serves as the reference for the y check below, so the size 16 has to match the
    // size that MD text gets in paint_text_line.
    const renderer::Font* font = renderer::font_for(c.f.renderer, renderer::Face::Sans, 16).font;
    const int64_t w = paint_text_line(&c.p, c.f.ui, renderer::Face::Sans, Spacing_Size::MD, "Hello", 10, 50, 0xFFFFFFFF);
    ASSERT_EQ(c.commands().size(), 1u);
    const renderer::Command& g = c.commands()[0];
    EXPECT_EQ(g.kind, Command_Kind::Glyph_Run);
    EXPECT_EQ(g.y, 50 + int64_t(std::round(font->cap_height * 0.5f)));  // capitals centred on y 50
    EXPECT_EQ(g.font_asset_id, uint64_t(renderer::Face::Sans) + 1);
    EXPECT_EQ(g.width, w);
    EXPECT_GT(w, 20);
    // Empty text has no width and must add no command; the count at the end of the test would show
    // one.
    EXPECT_EQ(paint_text_line(&c.p, c.f.ui, renderer::Face::Sans, Spacing_Size::MD, "", 0, 0, 0xFFFFFFFF), 0);
    // Painting returns the same width as measuring even when the colour is fully transparent, so
    // layout can rely on the result whether or not anything is drawn.
    EXPECT_EQ(paint_text_styled(&c.p, c.f.ui, Text_Style::Body, "Hello", 0, 0, 0, true).width,
              text_size_styled(c.f.ui, Text_Style::Body, "Hello", true).width);
    EXPECT_EQ(c.commands().size(), 1u);  // alpha 0 drew nothing
    EXPECT_EQ(face_bold(renderer::Face::Caption), renderer::Face::Sans_Bold);
    EXPECT_EQ(face_bold(renderer::Face::Title), renderer::Face::Title);
}

TEST(PaintProcedures, RotationWidensTheClip) {
    for (float rotation : {0.0f, 0.5f}) {
        Canvas c;
        c.f.frame.rotation = rotation;
        c.f.frame.pivot = {50, 50};
        // The rectangle is centred on the pivot, so its corners are equally far away, sqrt(10 x 10
        // + 10 x 10) = sqrt(200). A turn by an angle moves a corner along a chord of twice that
        // distance times the sine of half the angle.
        paint_rect(&c.p, {40, 60, 40, 60}, 0xFF000000, 0);
        const renderer::Command& r = c.commands()[0];
        if (rotation == 0) {
            EXPECT_EQ(r.clip_x, 40);
            EXPECT_EQ(r.clip_width, 20);
        } else {
            // |sin 0.25| x 2 x sqrt(200) = 7.0 -> 8 pixels more on every side.
            EXPECT_EQ(r.clip_x, 32);
            // Eight more pixels on both sides turn the width 20 into 20 + 2 x 8 = 36.
            EXPECT_EQ(r.clip_width, 36);
        }
    }
}

TEST(PaintWalk, DamageCaption) {
    using R = renderer::Full_Raster_Reason;
    struct Case {
        const char* name;
        R reason;
        uint64_t tiles;
        bool tray_open;
        std::string expect;  // "" for no caption
    };
    // A caption needs a nonzero tile count, a closed tray and a reason other than First_Frame.
    // Three cases break one condition each. The last two give the partial form and the full form,
    // which names its reason and leaves out tiles and scan time.
    const Case cases[] = {
        {"first frame", R::First_Frame, 40, false, ""},
        {"partial without tiles", R::None, 0, false, ""},
        {"tray open", R::Too_Many_Tiles, 40, true, ""},
        {"partial", R::None, 40, false, "damage \u00b7 3/40 \u00b7 0.05/0.48 MPx \u00b7 scan 0.25 \u00b7 compose 1.50 ms"},
        {"full", R::Too_Many_Regions, 40, false, "full \u00b7 scattered tiles \u00b7 0.05 MPx \u00b7 compose 1.50 ms"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        f.ui->debug.show_damage = true;
        f.ui->debug.open = k.tray_open;
        // The numbers are set before the step because the caption reports the stored figures:
        // 50000 pixels are 0.05 MPx, 800 x 600 is 0.48 MPx, 250000 ns is 0.25 ms and 1500000 ns is
        // 1.50 ms.
        renderer::Stats& s = f.ui->debug.last.renderer;
        s.full_raster_reason = k.reason;
        s.tile_count = k.tiles;
        s.dirty_tiles = 3;
        s.composed_pixels = 50000;
        s.damage_ns = 250000;
        s.compose_ns = 1500000;
        f.ui->debug.last.surface_width = 800;
        f.ui->debug.last.surface_height = 600;
        // No build function is given, so the page adds no text of its own and whatever texts()
        // returns is the caption.
        f.step(nullptr);
        const auto texts = f.texts();
        if (k.expect.empty()) EXPECT_TRUE(texts.empty());
        else ASSERT_EQ(texts, std::vector<std::string>{k.expect});
    }
}

}  // namespace
