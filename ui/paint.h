// ui/paint.h: the paint target, the clip rule every paint procedure applies before it
// appends a renderer command, the paint procedures (rectangles, outlines, lines,
// polylines, text) and the paint walk over the element tree.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "renderer/renderer.h"
#include "ui/color.h"
#include "ui/geometry.h"
#include "ui/theme.h"

namespace ui {

struct Context;
struct Element;

struct Painter {
    renderer::Context* renderer = nullptr;
    renderer::Frame* frame = nullptr;
    const Theme* theme = nullptr;
    Rect clip;  // where the current element may paint
    Context* ctx = nullptr;
};

// Sets the frame clip for the next command to `rect` (grown for a rotated frame) cut by
// the painter's clip.
void painter_clip_to(Painter* painter, Rect rect);

void paint_rect(Painter* painter, Rect rect, Color color, int64_t radius = 0);
void paint_rect_outline(Painter* painter, Rect rect, int64_t width, Color color, int64_t radius = 0);
// A linear gradient filling `rect` from `first` along its top edge to `last` along its bottom
// edge (left to right when `vertical` is false), with corners rounded by `radius`, held to
// half the shorter side. Nothing for an empty rectangle or two clear colours.
void paint_linear_gradient(Painter* painter, Rect rect, bool vertical, Color first, Color last,
                           int64_t radius = 0);
void paint_line(Painter* painter, Color color, Float2 from, Float2 to, float width);
void paint_polyline(Painter* painter, std::span<const Float2> points, Color color, bool closed, float width);
// Fills the closed polygon through the points (a path fill); nothing for fewer than three
// points or a colour with alpha 0.
void paint_polygon(Painter* painter, std::span<const Float2> points, Color color);
// A radial gradient over `rect` (clipped to it), with corners rounded by `corner`: `inner` at
// `centre`, `outer` at `radius` from it and beyond, composed with `op`. Nothing when both
// colours have alpha 0.
void paint_radial_gradient(Painter* painter, Rect rect, Float2 centre, float radius, Color inner, Color outer,
                           renderer::Comp_Op op = renderer::Comp_Op::Src_Over, int64_t corner = 0);

// One layer of a soft shadow: its blur, how far it drops below the caster, its colour.
struct Shadow_Layer {
    float blur = 0;
    int64_t drop = 0;
    Color color = 0;
};
// A soft shadow of up to two layers under the rect `caster` with corners rounded by `radius`
// (a second layer of alpha 0 is none), clipped to the reach of its blur and drop. `opaque`:
// the caster is filled over it, so the shadow need not be drawn beneath it. Nothing for an
// empty caster or two clear layers.
void paint_shadow(Painter* painter, Rect caster, int64_t radius, Shadow_Layer first, Shadow_Layer second,
                  bool opaque);
// One line of text whose line box's top is at `top`.
void paint_text(Painter* painter, renderer::Face face, std::string_view text, int64_t x, int64_t top,
                float size, Color color);
// Text whose capitals are centred on centre_y; returns its measured width.
int64_t paint_text_line(Painter* painter, Context* ctx, renderer::Face face, Spacing_Size size,
                        std::string_view text, int64_t x, int64_t centre_y, Color color);

struct Text_Extent {
    int64_t width = 0;
    int64_t line_height = 0;
};
Text_Extent paint_text_styled(Painter* painter, Context* ctx, Text_Style style, std::string_view text,
                              int64_t x, int64_t centre_y, Color color, bool bold = false);
void paint_text_styled_top(Painter* painter, Text_Style style, std::string_view text, int64_t x,
                           int64_t top, Color color, bool bold = false);
// Width (whole pixels) and line height of a text in a style.
Text_Extent text_size_styled(Context* ctx, Text_Style style, std::string_view text, bool bold = false);

// Sans -> Sans_Bold, Mono -> Mono_Bold, Caption -> Sans_Bold, Sans_Italic ->
// Sans_Bold_Italic; other faces stay.
renderer::Face face_bold(renderer::Face face);
// The face and pixel size of a style in a theme.
renderer::Face style_face(const Theme& theme, Text_Style style, bool bold);
float style_size(const Theme& theme, Text_Style style);

// Paints the whole tree into the frame.
void context_paint(Context* ctx, renderer::Frame* frame);
// Paints one subtree.
void element_paint(Element* e, Painter* painter);

}  // namespace ui
