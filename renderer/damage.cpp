// renderer/damage.cpp: per-frame command bounds, the 64x64 tile hashes, the scroll move and
// the damage plan that decides which tiles are rasterised again; nothing here draws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fnv.h"
#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

// Set in each value stored in a Hash_Set, so that a slot holding 0 can mean empty. Two hashes that
// differ only in this bit count as the same one.
constexpr uint64_t top_bit = uint64_t(1) << 63;

// When a whole raster is cheaper than a partial one. Past 90 % of the tiles dirty, clipping
// saves almost nothing; 65 regions and more cost more in clip set-up and composition than the
// one full pass; and from 9 regions on, 70 % of the tiles dirty already tips the balance.
constexpr int64_t full_raster_dirty_percent = 90;
constexpr int64_t full_raster_regions = 65;
constexpr int64_t many_regions = 9;
constexpr int64_t many_regions_dirty_percent = 70;

// Corners in logical pixels; command_device_reach multiplies by the frame's scale only in its last
// step.
struct Box {
    double x0, y0, x1, y1;
};

// Nothing is clipped here: the result may lie outside the frame, and mark_tiles cuts it to the
// grid.
Damage_Region shifted(const Damage_Region& r, int64_t dx, int64_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// A double to a device coordinate that integer arithmetic can hold.
int64_t device_int(double v) {
    // NaN needs its own test because clamp would pass it on, and converting it to an integer is
    // undefined. The limit of 1e15 is exact in a double and leaves room for the one-pixel margin
    // added afterwards.
    if (std::isnan(v)) return 0;
    return int64_t(std::clamp(v, -1.0e15, 1.0e15));
}

// How far the glyphs of a run can reach around its baseline box.
void glyph_reach(Context* ctx, const Command& c, double* up, double* down) {
    *up = *down = 0;
    // The id is the face value plus one, so 0 means no face; the reaches then stay 0 and the
    // caller falls back on its margin from the font size.
    if (c.font_asset_id < 1 || c.font_asset_id > uint64_t(face_count)) return;
    // A glyph may come from a fallback font, so the reach is the largest over the chosen font and
    // its fallbacks; fonts that are not ready add nothing.
    Font_Choice fc = font_for(ctx, Face(c.font_asset_id - 1), c.font_size);
    auto take = [&](const Font& f) {
        if (!f.ready) return;
        *up = std::max(*up, double(f.reach_up));
        *down = std::max(*down, double(f.reach_down));
    };
    take(*fc.font);
    for (const Font& f : fc.fallbacks) take(f);
}

// Sets scroll_keep for the tiles that r touches. A mark of 1 means that the moved pixels are wrong
// there, so damage_plan redraws the tile. The right and bottom edges are exclusive, hence the -1:
// with 64-pixel tiles, a right edge of 128 ends in column 127 / 64 = 1, not 2.
void mark_tiles(Damage* d, const Damage_Region& r) {
    const int64_t left = std::max<int64_t>(r.left, 0), top = std::max<int64_t>(r.top, 0);
    const int64_t right = std::min(r.right, d->width), bottom = std::min(r.bottom, d->height);
    if (left >= right || top >= bottom) return;
    for (int64_t row = top / tile_size; row <= (bottom - 1) / tile_size; row++)
        for (int64_t col = left / tile_size; col <= (right - 1) / tile_size; col++)
            d->scroll_keep[size_t(row * d->columns + col)] = 1;
}

// Whether a command paints one colour over every pixel of the region, so that pixels moved
// within the region are still right under it.
bool uniform_over(const Frame& frame, const Command& c, const Damage_Region& region) {
    // Opacity does not matter: a command that stayed in place laid the same colour over each pixel
    // of the region before the move too. A rotated rectangle is refused because the edge tests
    // below hold only for upright ones.
    if (c.kind != Command_Kind::Solid_Rect || c.rotation != 0) return false;
    const double s = frame.scale;
    Rect_D r{double(c.x), double(c.y), double(c.width), double(c.height)};
    Rect_D clip{double(c.clip_x), double(c.clip_y), double(c.clip_width), double(c.clip_height)};
    if (!whole_scale(frame.scale)) {
        r = snap_rect(r.x, r.y, r.w, r.h, c.offset_x, c.offset_y, s);
        clip = snap_rect(clip.x, clip.y, clip.w, clip.h, c.offset_x, c.offset_y, s);
    }
    // The region's right and bottom are exclusive, so an edge that exactly meets them still covers
    // the last pixel.
    auto covers = [&](const Rect_D& q) {
        return (q.x + c.offset_x) * s <= double(region.left) && (q.y + c.offset_y) * s <= double(region.top) &&
               (q.x + q.w + c.offset_x) * s >= double(region.right) &&
               (q.y + q.h + c.offset_y) * s >= double(region.bottom);
    };
    return covers(r) && (!c.has_clip || covers(clip));
}

bool colour_opaque(uint32_t c) { return (c >> 24) == 0xff; }

// The scroll move: checks the declaration, moves the pixels and sets the keep marks of the
// tiles whose moved pixels are not this frame's. Returns false when the move is rejected.
bool scroll_apply(Context* ctx, Frame* frame, Damage_Region* dest_out) {
    Damage* d = &ctx->damage;
    const Scroll_Move& sm = frame->scroll;
    // Commands are hashed in logical pixels but the pixels move in device pixels, so the move must
    // be a whole number of both. At scale 1.5 a dy of -30 is -20 logical and passes; a dy of -20
    // rounds to -13, which is -19.5 device pixels, and is rejected. The negated comparisons reject
    // NaN as well.
    const float s = frame->scale;
    const float dxl = std::round(float(sm.dx) / s), dyl = std::round(float(sm.dy) / s);
    if (!(std::fabs(dxl * s - float(sm.dx)) <= 0.01f) || !(std::fabs(dyl * s - float(sm.dy)) <= 0.01f)) return false;
    // Exactly one axis may move: the two tests are equal when both distances are zero or both are
    // not.
    if ((sm.dx != 0) == (sm.dy != 0) || !frame->surface || !frame->surface->pixels) return false;
    const Damage_Region& rg = sm.region;
    // scroll_move_pixels does no clipping of its own, so a region that leaves the surface must be
    // refused here.
    if (rg.left < 0 || rg.top < 0 || rg.right > frame->surface->w || rg.bottom > frame->surface->h ||
        rg.top >= rg.bottom || rg.left >= rg.right)
        return false;
    // The part of the region that receives moved pixels. With rows 100 to 500 and dy = -30 it is
    // rows 100 to 470; rows 470 to 500 are newly exposed and get nothing from the move.
    const Damage_Region dest{std::max(rg.left, rg.left + sm.dx), std::max(rg.top, rg.top + sm.dy),
                             std::min(rg.right, rg.right + sm.dx), std::min(rg.bottom, rg.bottom + sm.dy)};
    // Empty when the move is at least as long as the region, which leaves no pixel to reuse.
    if (region_empty(dest)) return false;

    // Every rejection comes before this line, since from here on the surface has changed and a
    // return of false would leave the caller with shifted pixels.
    scroll_move_pixels(frame->surface, rg, sm.dx, sm.dy);

    std::fill(d->scroll_keep.begin(), d->scroll_keep.end(), 0);
    const auto& commands = frame->prepared.commands;
    d->scroll_translated.assign(commands.size(), 0);
    // Growing a set and emptying it are separate steps: a table that is already large enough keeps
    // its old entries until scroll_set_clear. The current set gets up to two hashes a command,
    // hence the doubled size.
    scroll_set_ensure(&d->scroll_previous_set, d->previous_command_content_hashes.size());
    scroll_set_ensure(&d->scroll_current_set, commands.size() * 2);
    scroll_set_clear(&d->scroll_previous_set);
    scroll_set_clear(&d->scroll_current_set);

    // The loops index both arrays with one counter, so the shorter one sets the limit.
    const size_t previous_count =
        std::min(d->previous_command_content_hashes.size(), d->previous_command_bounds.size());
    for (size_t i = 0; i < previous_count; i++)
        if (overlaps(d->previous_command_bounds[i], rg))
            scroll_set_insert(&d->scroll_previous_set, d->previous_command_content_hashes[i]);

    // The move in logical pixels, for hashing; the shifts of bounds below use the device distances
    // sm.dx and sm.dy.
    const int64_t dxi = int64_t(dxl), dyi = int64_t(dyl);
    for (size_t k = 0; k < commands.size(); k++) {
        if (!overlaps(d->command_bounds[k], rg)) continue;
        const Command& c = commands[k];
        // The hash the command would have had at its place before the move. With a logical dy of
        // -20, a rectangle now at y = 80 is hashed at 80 + 20 = 100, where it stood last frame.
        // The clip is left out, because a scroll view's clip stays put while its content moves
        // under it.
        d->scroll_translated[k] = command_hash(c, command_points(frame->prepared, c), dxi, dyi, true);
        // Both hashes go in, so that an old command counts as still present whether it stayed in
        // place or moved with the content.
        scroll_set_insert(&d->scroll_current_set, d->command_content_hashes[k]);
        scroll_set_insert(&d->scroll_current_set, d->scroll_translated[k]);
    }

    // A command that moved with the content is right in the moved pixels. One that stayed
    // where it was (a scroll thumb, a track, a fixed header) was shifted along with them: it
    // is drawn again where it is and where its shifted copy landed, unless it paints one
    // colour over the whole region. New content is drawn where it is.
    for (size_t k = 0; k < commands.size(); k++) {
        const Damage_Region& b = d->command_bounds[k];
        if (!overlaps(b, rg)) continue;
        // The test for moved content comes first, so a command that matches in both ways, moved
        // and unmoved, is taken as moved and marks nothing.
        if (scroll_set_contains(d->scroll_previous_set, d->scroll_translated[k])) continue;
        if (scroll_set_contains(d->scroll_previous_set, d->command_content_hashes[k])) {
            if (uniform_over(*frame, commands[k], rg)) continue;
            mark_tiles(d, shifted(b, sm.dx, sm.dy));
        }
        mark_tiles(d, b);
    }
    // A command that is gone left pixels where it was and, shifted, where they moved to.
    for (size_t i = 0; i < previous_count; i++) {
        const Damage_Region& b = d->previous_command_bounds[i];
        if (!overlaps(b, rg)) continue;
        if (scroll_set_contains(d->scroll_current_set, d->previous_command_content_hashes[i])) continue;
        mark_tiles(d, b);
        mark_tiles(d, shifted(b, sm.dx, sm.dy));
    }
    // The count is capped at the array's length; a count of zero or less marks nothing.
    for (int64_t i = 0; i < std::min<int64_t>(sm.dirty_count, Scroll_Move::max_dirty); i++)
        mark_tiles(d, sm.dirty[i]);
    *dest_out = dest;
    return true;
}

// A tile's pixels, cut at the grid's right and bottom edges.
Damage_Region tile_rect(const Damage* d, int64_t tile) {
    // Tiles are numbered row by row from the top left. In a grid 100 pixels wide, a tile in column
    // 1 spans 64 to 100 instead of 64 to 128.
    const int64_t col = tile % d->columns, row = tile / d->columns;
    return {col * tile_size, row * tile_size, std::min(d->width, col * tile_size + tile_size),
            std::min(d->height, row * tile_size + tile_size)};
}

// Tests the cut tile, so a tile at the grid's edge counts as inside when r reaches the frame's
// edge.
bool tile_inside(const Damage* d, int64_t tile, const Damage_Region& r) {
    const Damage_Region t = tile_rect(d, tile);
    return t.left >= r.left && t.right <= r.right && t.top >= r.top && t.bottom <= r.bottom;
}

}  // namespace

// Makes the grid fit the frame. Returns false when the frame is empty or needs more than
// max_tiles. had_grid tells of the state before the call, which damage_plan uses to tell a first
// frame from a lost cache.
bool damage_ensure(Damage* d, int64_t width, int64_t height, float scale, bool* had_grid) {
    *had_grid = d->columns * d->rows > 0;
    // Rounded up, so that a partial tile at the edge gets its own entry: 100 pixels need (100 +
    // 63) / 64 = 2 columns.
    const int64_t columns = (width + tile_size - 1) / tile_size, rows = (height + tile_size - 1) / tile_size;
    if (width < 1 || height < 1 || columns * rows > max_tiles) {
        // The old grid stays allocated but its hashes no longer count: the next frame that does
        // fit is redrawn whole, even at the old size.
        d->valid = false;
        return false;
    }
    // Same geometry: the hashes of the last frame remain comparable, and valid is left as it was.
    if (width == d->width && height == d->height && scale == d->scale && columns * rows == d->columns * d->rows &&
        *had_grid)
        return true;
    const size_t tiles = size_t(columns * rows);
    // One entry a tile in each array. dirty is sized for the worst case because damage_plan writes
    // it by index and keeps the real length in dirty_count.
    d->current.assign(tiles, 0);
    d->previous.assign(tiles, 0);
    d->dirty.assign(tiles, 0);
    d->scroll_keep.assign(tiles, 0);
    d->columns = columns;
    d->rows = rows;
    d->width = width;
    d->height = height;
    d->scale = scale;
    // The zeroed hashes describe no drawn frame, so the next plan must treat each tile as dirty.
    d->valid = false;
    d->dirty_count = 0;
    return true;
}

// Builds a box in logical pixels, then applies offset, rotation, clip and scale in that order. The
// box may be too large but must not be too small, or stale pixels would remain. An empty result
// means nothing is drawn; the whole frame stands for a box that could not be determined. The
// result is not cut to the frame.
Damage_Region command_device_reach(Context* ctx, const Frame& frame, const Command& c,
                                   std::span<const Point> points) {
    Box b{};
    auto rect = [&](double grow) {
        b = {double(c.x) - grow, double(c.y) - grow, double(c.x + c.width) + grow, double(c.y + c.height) + grow};
    };
    // Stays true for kinds whose empty box means that nothing is drawn. Lines and paths clear it,
    // so an inverted box of theirs becomes the whole frame instead of being dropped.
    bool may_be_empty = true;
    switch (c.kind) {
        case Command_Kind::Solid_Rect:
        case Command_Kind::Rounded_Rect:
        case Command_Kind::Linear_Gradient:
        case Command_Kind::Radial_Gradient:
        case Command_Kind::Image:
        case Command_Kind::Dashed_Rule:
            rect(0);
            break;
        case Command_Kind::Line: {
            // Half the width lies on each side of the line, plus one logical pixel: a width of 3
            // gives 2.5.
            const double g = double(c.line_width) * 0.5 + 1;
            b = {std::min(c.line_start.x, c.line_end.x) - g, std::min(c.line_start.y, c.line_end.y) - g,
                 std::max(c.line_start.x, c.line_end.x) + g, std::max(c.line_start.y, c.line_end.y) + g};
            may_be_empty = false;
            break;
        }
        case Command_Kind::Glyph_Run: {
            // Tall glyphs (a fallback font's, accents over capitals) reach above the em box.
            const double g = std::max(double(c.font_size), 1.0);
            double up = 0, down = 0;
            glyph_reach(ctx, c, &up, &down);
            // y is the baseline, so the box goes up by the font size or the glyph reach and down
            // by the height or the reach. With font size 16, height 18, up 20 and down 5 it runs
            // from y - 21 to y + 34.
            b = {double(c.x) - g, double(c.y) - std::max(g, up + 1), double(c.x + c.width) + g,
                 double(c.y) + std::max(double(c.height), down) + g};
            break;
        }
        case Command_Kind::Rounded_Outline:
            rect(std::max(double(c.line_width), 1.0) * 0.5 + 1);
            // The growth above would give a zero-sized outline a visible box; collapsing it lets
            // the empty test below drop it.
            if (c.width <= 0 || c.height <= 0) b.x1 = b.x0;  // not drawn
            break;
        case Command_Kind::Path_Fill:
        case Command_Kind::Path_Stroke: {
            // command_points also returns nothing for a slice that runs past the point list, so an
            // empty span is not taken to mean that nothing is drawn.
            if (points.empty()) return {0, 0, frame.width, frame.height};
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            // fmin and fmax ignore a NaN operand, so one bad coordinate does not spoil the box. If
            // all are NaN the box stays inverted and the check after the switch returns the whole
            // frame.
            for (const Point& p : points) {
                x0 = std::fmin(x0, p.x);
                y0 = std::fmin(y0, p.y);
                x1 = std::fmax(x1, p.x);
                y1 = std::fmax(y1, p.y);
            }
            const double g = c.kind == Command_Kind::Path_Fill ? 1.0 : double(c.line_width) * 0.5 + 1;
            b = {x0 - g, y0 - g, x1 + g, y1 + g};
            may_be_empty = false;
            break;
        }
        case Command_Kind::Shadow: {
            // The drop goes one way, but the rectangle is grown by blur plus drop on all four
            // sides, which covers either sign. The second layer counts only when its colour is not
            // fully transparent, and the larger reach wins.
            int64_t reach = shadow_extent(c.line_width, frame.scale) + std::abs(c.y2);
            if ((c.secondary_color >> 24) != 0)
                reach = std::max(reach, shadow_extent(c.font_size, frame.scale) + std::abs(c.x2));
            rect(double(reach));
            break;
        }
    }
    if (may_be_empty && (b.x1 <= b.x0 || b.y1 <= b.y0)) return {};
    if (!(b.x0 <= b.x1) || !(b.y0 <= b.y1)) return {0, 0, frame.width, frame.height};  // NaN: everything

    // The offset must come before the rotation, as the pivot is relative to it.
    b.x0 += c.offset_x;
    b.x1 += c.offset_x;
    b.y0 += c.offset_y;
    b.y1 += c.offset_y;
    if (c.rotation != 0) {
        const double px = double(c.offset_x) + c.pivot.x, py = double(c.offset_y) + c.pivot.y;
        const double cs = std::cos(c.rotation), sn = std::sin(c.rotation);
        const double xs[4] = {b.x0, b.x1, b.x1, b.x0}, ys[4] = {b.y0, b.y0, b.y1, b.y1};
        Box r{INFINITY, INFINITY, -INFINITY, -INFINITY};
        // The upright box around the four turned corners. A box of 100 by 20 at the origin, turned
        // a quarter about the origin, becomes x from -20 to 0 and y from 0 to 100.
        for (int i = 0; i < 4; i++) {
            const double x = px + cs * (xs[i] - px) - sn * (ys[i] - py);
            const double y = py + sn * (xs[i] - px) + cs * (ys[i] - py);
            r = {std::fmin(r.x0, x), std::fmin(r.y0, y), std::fmax(r.x1, x), std::fmax(r.y1, y)};
        }
        b = r;
    }
    // Applied after the rotation because the clip is only moved by the offset, not turned with the
    // shape.
    if (c.has_clip) {
        const double cx = double(c.clip_x) + c.offset_x, cy = double(c.clip_y) + c.offset_y;
        b.x0 = std::max(b.x0, cx);
        b.y0 = std::max(b.y0, cy);
        b.x1 = std::min(b.x1, cx + double(c.clip_width));
        b.y1 = std::min(b.y1, cy + double(c.clip_height));
    }
    // A NaN offset passes the earlier check, which runs before the offset is added, and is caught
    // here.
    if (std::isnan(b.x0) || std::isnan(b.y0) || std::isnan(b.x1) || std::isnan(b.y1))
        return {0, 0, frame.width, frame.height};
    const double s = frame.scale;
    // Rounded outwards, with one more device pixel on each side. At scale 1.5, logical 10 to 21 is
    // 15 to 31.5 and becomes 14 to 33.
    const Damage_Region r{device_int(std::floor(b.x0 * s)) - 1, device_int(std::floor(b.y0 * s)) - 1,
                          device_int(std::ceil(b.x1 * s)) + 1, device_int(std::ceil(b.y1 * s)) + 1};
    if (region_empty(r)) return {};
    return r;
}

// The reach cut to the frame. damage_plan indexes tiles from this box without further checks, so
// it must lie inside the grid or be empty.
Damage_Region command_device_bounds(Context* ctx, const Frame& frame, const Command& c,
                                    std::span<const Point> points) {
    const Damage_Region r = intersect(command_device_reach(ctx, frame, c, points), {0, 0, frame.width, frame.height});
    if (region_empty(r)) return {};
    return r;
}

// The first command is an opaque base when it replaces every device pixel whole: partly
// covered edge columns or rows (a fractional scale) do not count, and neither does a copy
// with alpha below 1, which mixes in the old pixels.
bool opaque_base(const Frame& frame, const Command& c) {
    if (c.rotation != 0 || c.alpha < 1) return false;
    // A copy replaces the old pixels whatever the colour's own alpha, so only Src_Over needs
    // opaque colours.
    const bool copy = c.comp_op == Comp_Op::Src_Copy;
    if (!copy && c.comp_op != Comp_Op::Src_Over) return false;
    switch (c.kind) {
        case Command_Kind::Solid_Rect:
            if (!copy && !colour_opaque(c.primary_color)) return false;
            break;
        case Command_Kind::Rounded_Rect:
            // Rounded corners would leave old pixels showing.
            if (c.radius != 0 || (!copy && !colour_opaque(c.primary_color))) return false;
            break;
        case Command_Kind::Linear_Gradient:
        case Command_Kind::Radial_Gradient:
            // Colours between the two ends are blended from them, so both must be opaque.
            if (c.radius != 0 || (!copy && !(colour_opaque(c.primary_color) && colour_opaque(c.secondary_color))))
                return false;
            break;
        default:
            return false;
    }
    const double s = frame.scale;
    const bool snapped = !whole_scale(frame.scale);
    auto covers = [&](double x, double y, double w, double h, bool snap) {
        Rect_D r{x, y, w, h};
        if (snap) r = snap_rect(x, y, w, h, c.offset_x, c.offset_y, s);
        return (r.x + c.offset_x) * s <= 0 && (r.y + c.offset_y) * s <= 0 &&
               (r.x + r.w + c.offset_x) * s >= double(frame.width) &&
               (r.y + r.h + c.offset_y) * s >= double(frame.height);
    };
    if (c.has_clip && !covers(double(c.clip_x), double(c.clip_y), double(c.clip_width), double(c.clip_height), snapped))
        return false;
    // Only a Solid_Rect is tested with snapped edges; the other kinds must cover the frame
    // unsnapped. The clip is snapped for every kind.
    const bool snap_shape = snapped && c.kind == Command_Kind::Solid_Rect;
    return covers(double(c.x), double(c.y), double(c.width), double(c.height), snap_shape);
}

// Records a run of dirty tiles in one row, columns first up to but not including last. If an open
// run has exactly the same columns, its top is carried on and the region grows downwards; any
// other run, even an overlapping one, starts a region of its own.
void damage_open_run(Damage* d, int64_t row, int64_t first, int64_t last) {
    for (const Damage_Open& o : d->open) {
        if (o.first == first && o.last == last) {
            d->next_open.push_back({first, last, o.top, row});
            return;
        }
    }
    d->next_open.push_back({first, last, row, row});
}

// The right edge is cut to the frame here; the caller has already cut the bottom.
void damage_emit_region(Damage* d, const Damage_Open& run, int64_t bottom) {
    d->regions.push_back({run.first * tile_size, run.top * tile_size, std::min(d->width, run.last * tile_size),
                          bottom});
}

// Emits the open runs that the finished row did not continue, then makes that row's runs the open
// ones. It must follow the last damage_open_run of the row, or a run still to come would look
// ended.
void damage_finish_row(Damage* d, int64_t) {
    for (const Damage_Open& o : d->open) {
        bool continues = false;
        for (const Damage_Open& n : d->next_open) continues = continues || (n.first == o.first && n.last == o.last);
        if (!continues) damage_emit_region(d, o, std::min(d->height, (o.last_row + 1) * tile_size));
    }
    std::swap(d->open, d->next_open);
    d->next_open.clear();
}

// Turns the dirty tiles into rectangles. They must be in ascending order, as damage_plan writes
// them, so that a row's tiles come together from left to right. With 10 columns and tiles 2, 3,
// 12, 13 and 15, the runs 2 to 4 of rows 0 and 1 merge into one region, x 128 to 256 and y 0 to
// 128, and tile 15 gives a second one.
void damage_build_regions(Damage* d) {
    d->regions.clear();
    d->open.clear();
    d->next_open.clear();
    // Without a tile there is no run, and the calls after the loop would record one for row -1.
    if (d->dirty_count == 0) return;
    int64_t row = -1, first = 0, last = 0;
    for (int64_t i = 0; i < d->dirty_count; i++) {
        const int64_t tile = d->dirty[size_t(i)];
        const int64_t r = tile / d->columns, col = tile % d->columns;
        if (r != row) {
            if (row >= 0) {
                damage_open_run(d, row, first, last);
                damage_finish_row(d, row);
            }
            row = r;
            first = col;
            last = col + 1;
        } else if (col == last) {
            last++;
        } else {
            damage_open_run(d, row, first, last);
            first = col;
            last = col + 1;
        }
    }
    // A run is recorded only when a later tile breaks it, so the last one is still pending here.
    damage_open_run(d, row, first, last);
    damage_finish_row(d, row);
    for (const Damage_Open& o : d->open) damage_emit_region(d, o, std::min(d->height, (o.last_row + 1) * tile_size));
    d->open.clear();
}

// The length is a power of two, which the probe masks need, and above 4n, which keeps at least
// three quarters of the slots empty and the probes short: n = 100 gives 512. A table never
// shrinks, and one that is large enough is not cleared.
void scroll_set_ensure(Hash_Set* set, size_t n) {
    size_t length = 64;
    while (length <= 4 * n) length *= 2;
    if (set->slots.size() < length) set->slots.assign(length, 0);
}

void scroll_set_clear(Hash_Set* set) { std::fill(set->slots.begin(), set->slots.end(), 0); }

// Linear probing from the hash's low bits, wrapping at the end. A duplicate is found and not
// stored twice; with no slots, or no free one, the hash is dropped.
void scroll_set_insert(Hash_Set* set, uint64_t hash) {
    const size_t n = set->slots.size();
    if (n == 0) return;
    const uint64_t value = hash | top_bit;
    size_t at = size_t(hash & ~top_bit) & (n - 1);
    for (size_t probe = 0; probe < n; probe++, at = (at + 1) & (n - 1)) {
        if (set->slots[at] == 0) {
            set->slots[at] = value;
            return;
        }
        if (set->slots[at] == value) return;
    }
}

bool scroll_set_contains(const Hash_Set& set, uint64_t hash) {
    const size_t n = set.slots.size();
    if (n == 0) return false;
    const uint64_t value = hash | top_bit;
    size_t at = size_t(hash & ~top_bit) & (n - 1);
    for (size_t probe = 0; probe < n; probe++, at = (at + 1) & (n - 1)) {
        // An empty slot ends the search: entries are never removed one at a time, so the hash
        // would have been stored here or earlier.
        if (set.slots[at] == 0) return false;
        if (set.slots[at] == value) return true;
    }
    return false;
}

// Moves the region's pixels within itself, leaving the exposed strip as it was. The region must
// lie inside the surface, and when dy is not 0, dx is ignored. Rows are w pixels apart, at 4 bytes
// a pixel.
void scroll_move_pixels(Surface* surface, const Damage_Region& rg, int64_t dx, int64_t dy) {
    uint32_t* px = surface->pixels;
    const int64_t w = surface->w;
    if (dy != 0) {
        const int64_t top = std::max(rg.top, rg.top + dy), bottom = std::min(rg.bottom, rg.bottom + dy);
        const size_t count = size_t(rg.right - rg.left);
        if (dy > 0) {
            // Moving down, the lowest row goes first. With dy = 3, row 10 reads row 7; going from
            // the top, row 7 could already have been overwritten from row 4.
            for (int64_t y = bottom - 1; y >= top; y--)
                std::memmove(px + y * w + rg.left, px + (y - dy) * w + rg.left, count * 4);
        } else {
            // Moving up, each row reads from one further down, so the top row goes first for the
            // same reason.
            for (int64_t y = top; y < bottom; y++)
                std::memmove(px + y * w + rg.left, px + (y - dy) * w + rg.left, count * 4);
        }
    } else {
        const int64_t left = std::max(rg.left, rg.left + dx), right = std::min(rg.right, rg.right + dx);
        const size_t count = size_t(right - left);
        // Source and destination overlap within a row, which memmove allows and memcpy does not.
        for (int64_t y = rg.top; y < rg.bottom; y++)
            std::memmove(px + y * w + left, px + y * w + left - dx, count * 4);
    }
}

// Call once for each frame, after the command hashes are computed: the plan stores this frame as
// the previous one, so a second call would compare the frame with itself. Regions are left filled
// only for Partial. The pixels may already have been moved on return, as scroll_moved tells.
Plan_Decision damage_plan(Context* ctx, Frame* frame, Full_Raster_Reason* reason, bool* scroll_moved) {
    Damage* d = &ctx->damage;
    Stats& st = ctx->last_stats;
    *scroll_moved = false;
    // Tile grid.
    bool had_grid = false;
    if (!damage_ensure(d, frame->width, frame->height, frame->scale, &had_grid)) {
        frame->scroll.active = false;
        *reason = Full_Raster_Reason::Invalid_Cache;
        d->regions.clear();
        d->command_bounds.clear();  // not planned: the raster draws every command
        return Plan_Decision::Full;
    }
    // Read before the flag is set again below; it tells whether the stored hashes describe the
    // last frame.
    const bool valid = d->valid;
    const Full_Raster_Reason invalid_reason = had_grid ? Full_Raster_Reason::Invalid_Cache : Full_Raster_Reason::First_Frame;

    // Tile hashes.
    uint64_t seed = base::fnv1a_value(frame->width);
    seed = base::fnv1a_value(frame->height, seed);
    seed = base::fnv1a_value(frame->scale, seed);
    // The tile number goes into the starting value, so equal content in different tiles gives
    // different hashes.
    for (size_t i = 0; i < d->current.size(); i++) d->current[i] = (seed ^ uint64_t(i)) * base::fnv_prime;
    const auto& commands = frame->prepared.commands;
    d->command_bounds.clear();
    d->command_hashes.assign(ctx->command_hashes.begin(), ctx->command_hashes.end());
    for (size_t k = 0; k < commands.size(); k++) {
        const Command& c = commands[k];
        const Damage_Region b = command_device_bounds(ctx, *frame, c, command_points(frame->prepared, c));
        d->command_bounds.push_back(b);
        if (region_empty(b)) continue;
        const uint64_t h = d->command_hashes[k];
        for (int64_t row = b.top / tile_size; row <= (b.bottom - 1) / tile_size; row++) {
            uint64_t* tile = d->current.data() + row * d->columns;
            // The fold depends on order, so two overlapping commands that swap places change the
            // tile even though their own hashes are the same.
            for (int64_t col = b.left / tile_size; col <= (b.right - 1) / tile_size; col++)
                tile[col] = (h ^ tile[col]) * base::fnv_prime;
        }
    }

    // Scroll move.
    Damage_Region dest{};
    // Without a valid last frame the surface holds nothing worth moving.
    if (frame->scroll.active && valid) *scroll_moved = scroll_apply(ctx, frame, &dest);
    frame->scroll.active = *scroll_moved;

    // Changed commands.
    d->changed_bounds = {};
    d->changed_kind = Command_Kind::Solid_Rect;
    int64_t changed = 0;
    int64_t largest = -1;
    bool any_bounds = false;
    for (size_t k = 0; k < commands.size(); k++) {
        // Compared by position in the list: one command inserted at the front can make all later
        // ones count as changed. These figures go to the statistics; the dirty tiles do not depend
        // on them.
        if (k < d->previous_command_hashes.size() && d->previous_command_hashes[k] == d->command_hashes[k]) continue;
        changed++;
        const Damage_Region& b = d->command_bounds[k];
        if (region_empty(b)) continue;
        if (!any_bounds) {
            d->changed_bounds = b;
            any_bounds = true;
        } else {
            d->changed_bounds = {std::min(d->changed_bounds.left, b.left), std::min(d->changed_bounds.top, b.top),
                                 std::max(d->changed_bounds.right, b.right), std::max(d->changed_bounds.bottom, b.bottom)};
        }
        const int64_t area = (b.right - b.left) * (b.bottom - b.top);
        // On equal areas the earlier command keeps the kind.
        if (area > largest) {
            largest = area;
            d->changed_kind = commands[k].kind;
        }
    }
    // Commands missing at the end of the list count as changed: 12 before and 10 now adds 2.
    d->changed_commands = changed + std::max<int64_t>(int64_t(d->previous_command_hashes.size()) - int64_t(commands.size()), 0);

    // This frame becomes the previous one.
    std::swap(d->command_hashes, d->previous_command_hashes);
    // Both swaps must come after scroll_apply and the count above, which still read last frame's
    // hashes.
    std::swap(d->command_content_hashes, d->previous_command_content_hashes);

    // Reason.
    if (!valid)
        *reason = invalid_reason;
    else if (commands.empty() || !opaque_base(*frame, commands[0]))
        *reason = Full_Raster_Reason::No_Opaque_Base;
    else
        *reason = Full_Raster_Reason::None;

    // Dirty tiles. After a move, a tile wholly inside the moved area is right unless it
    // is marked; a marked tile the move wrote into is redrawn even when its hash is the same.
    const int64_t tiles = int64_t(d->current.size());
    d->dirty_count = 0;
    for (int64_t t = 0; t < tiles; t++) {
        bool dirty = !valid || d->current[size_t(t)] != d->previous[size_t(t)];
        if (*scroll_moved && valid) {
            const bool keep = d->scroll_keep[size_t(t)] != 0;
            // Only a tile wholly inside the moved area is spared; one that straddles its edge has
            // pixels the move did not supply.
            if (dirty && !keep && tile_inside(d, t, dest)) dirty = false;
            if (!dirty && keep && overlaps(tile_rect(d, t), dest)) dirty = true;
        }
        if (dirty) d->dirty[size_t(d->dirty_count++)] = t;
    }
    std::swap(d->current, d->previous);
    // From here the stored hashes stand for this frame, which holds only if the caller carries out
    // the decision returned below.
    d->valid = true;

    st.tile_count = uint64_t(tiles);
    st.dirty_tiles = uint64_t(d->dirty_count);
    st.changed_commands = uint64_t(d->changed_commands);
    st.changed_bounds = d->changed_bounds;
    st.changed_kind = d->changed_kind;

    // Decision.
    d->regions.clear();
    // Nothing changed, so a missing opaque base does not matter either. An invalid cache cannot
    // end here, since it makes each tile dirty.
    if (d->dirty_count == 0) {
        *reason = Full_Raster_Reason::None;
        return Plan_Decision::Skip;
    }
    if (*reason != Full_Raster_Reason::None) return Plan_Decision::Full;
    // Multiplied out to stay in integers: of 200 tiles, 180 dirty ones give 18000 >= 18000 and a
    // full raster, while 179 go on to the region tests.
    if (d->dirty_count * 100 >= tiles * full_raster_dirty_percent) {
        *reason = Full_Raster_Reason::Too_Many_Tiles;
        return Plan_Decision::Full;
    }
    damage_build_regions(d);
    const int64_t regions = int64_t(d->regions.size());
    if (regions >= full_raster_regions) {
        *reason = Full_Raster_Reason::Too_Many_Regions;
        d->regions.clear();
        return Plan_Decision::Full;
    }
    // Both conditions must hold: 9 regions with 140 of 200 tiles dirty is full, 8 regions with the
    // same tiles is partial.
    if (regions >= many_regions && d->dirty_count * 100 >= tiles * many_regions_dirty_percent) {
        *reason = Full_Raster_Reason::Too_Many_Tiles;
        d->regions.clear();
        return Plan_Decision::Full;
    }
    return Plan_Decision::Partial;
}

}  // namespace renderer
