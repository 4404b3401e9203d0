// renderer/command.h: the draw command record and its kinds, the recorded command list of a
// frame and the scroll-move declaration. Geometry is in logical pixels, colours 0xAARRGGBB
// with straight alpha; the renderer applies its scale only when rasterising.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace renderer {

enum class Command_Kind : uint8_t {
    Solid_Rect = 0,
    Line = 1,
    Rounded_Rect = 2,
    Linear_Gradient = 3,
    Radial_Gradient = 4,
    Glyph_Run = 5,
    Rounded_Outline = 6,
    Path_Fill = 7,
    Path_Stroke = 8,
    Image = 9,
    Dashed_Rule = 10,
    Shadow = 11,
};
constexpr int command_kind_count = 12;

enum class Comp_Op : uint8_t {
    Src_Over = 0,
    Src_Copy = 1,
    Plus = 2,
    Screen = 3,
    Multiply = 4,
};

struct Point {
    float x = 0;
    float y = 0;
};

// One draw command; command hashing reads every field (renderer/command.cpp). What each kind
// reads:
//   Solid_Rect       x, y, width, height; primary_color
//   Line             line_start, line_end, line_width; primary_color (the rectangle carries
//                    the painter's bounding box only)
//   Rounded_Rect     rectangle, radius; primary_color
//   Linear_Gradient  rectangle, radius (0 = square); from (x, y) in primary_color to (x2, y2)
//                    in secondary_color
//   Radial_Gradient  rectangle, radius; centre line_start and radius line_width when
//                    line_width > 0, else the rectangle's centre and max(width, height) / 2;
//                    primary_color at the centre, secondary_color at the radius
//   Glyph_Run        x (pen origin), y (baseline), width, height (damage bounds), text (UTF-8),
//                    font_asset_id = Face value + 1, font_size; primary_color
//   Rounded_Outline  rectangle, radius, line_width; primary_color
//   Path_Fill        points_offset, points_count, closed; primary_color
//   Path_Stroke      the same and line_width
//   Image            destination rectangle; image_* (32-bit premultiplied pixels owned by the
//                    caller; image_generation changes whenever the pixels change)
//   Dashed_Rule      rectangle; x2 = dash length, y2 = gap length
//   Shadow           caster rectangle, radius; layer 0: blur line_width, drop y2, colour
//                    primary_color; layer 1 (when secondary_color's alpha is not 0): blur
//                    font_size, drop x2, colour secondary_color; closed = the caster is opaque
// alpha, the offsets, rotation, pivot and the clip are stamped by prepared_append.
struct Command {
    Command_Kind kind = Command_Kind::Solid_Rect;
    Comp_Op comp_op = Comp_Op::Src_Over;
    bool closed = false;

    int64_t x = 0, y = 0, x2 = 0, y2 = 0, width = 0, height = 0, radius = 0;

    Point line_start, line_end;

    float line_width = 0;
    float alpha = 1;
    float offset_x = 0, offset_y = 0;
    float rotation = 0;  // radians, about pivot (relative to the offset)
    Point pivot;

    bool has_clip = false;
    int64_t clip_x = 0, clip_y = 0, clip_width = 0, clip_height = 0;

    uint32_t primary_color = 0;
    uint32_t secondary_color = 0;

    uint64_t font_asset_id = 0;
    float font_size = 0;

    uint32_t points_offset = 0, points_count = 0;

    // Not owned: the bytes must stay valid until the frame has ended.
    std::string_view text;

    const void* image_pixels = nullptr;  // not owned
    int64_t image_width = 0, image_height = 0, image_pitch = 0;  // pitch in bytes
    uint64_t image_generation = 0;
    bool image_smooth = false;
};

// A rectangle in device pixels; right and bottom are exclusive.
struct Damage_Region {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Covers no pixel.
inline bool region_empty(const Damage_Region& r) { return !(r.left < r.right && r.top < r.bottom); }

// A scroll view's declaration that within `region` this frame's content equals last frame's
// moved by (dx, dy) whole device pixels. `dirty` lists up to 8 rectangles inside the region
// drawn over the moving content (fixed overlays) that must be rasterised again.
struct Scroll_Move {
    static constexpr int max_dirty = 8;
    bool active = false;  // cleared by renderer::end when the move is not used
    Damage_Region region;
    int64_t dx = 0, dy = 0;
    Damage_Region dirty[max_dirty];
    int64_t dirty_count = 0;
};

// One frame's recorded list. Storage keeps its capacity from frame to frame.
struct Prepared {
    uint64_t frame_index = 0;
    float pixel_density = 1;
    int64_t width = 0, height = 0;
    std::vector<Command> commands;
    std::vector<Point> path_points;  // path commands address slices of it
};

}  // namespace renderer
