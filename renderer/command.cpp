// renderer/command.cpp: appending commands to a frame with the frame state stamped on them,
// and command hashing - the byte walk that damage tracking compares between frames.
#include <cstring>

#include "base/fnv.h"
#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

// FNV-1a over little-endian field bytes, each field at its own width.
struct Hasher {
    uint64_t h = base::fnv_basis;
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; i++) {
            h ^= p[i];
            h *= base::fnv_prime;
        }
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void i64(int64_t v) { bytes(&v, 8); }
    void u32(uint32_t v) { bytes(&v, 4); }
    void u64(uint64_t v) { bytes(&v, 8); }
    void f32(float v) { bytes(&v, 4); }
    void zeros(size_t n) {
        for (size_t i = 0; i < n; i++) h *= base::fnv_prime;  // xor with 0 changes nothing
    }
};

bool is_path(Command_Kind kind) {
    return kind == Command_Kind::Path_Fill || kind == Command_Kind::Path_Stroke;
}

}  // namespace

std::span<const Point> command_points(const Prepared& prepared, const Command& c) {
    uint64_t end = uint64_t(c.points_offset) + uint64_t(c.points_count);
    if (c.points_count == 0 || end > prepared.path_points.size()) return {};
    return {prepared.path_points.data() + c.points_offset, c.points_count};
}

uint64_t command_hash(const Command& c, std::span<const Point> points, int64_t dx, int64_t dy,
                      bool content) {
    const bool path = is_path(c.kind);
    const bool moves_x2 = c.kind == Command_Kind::Linear_Gradient;
    Hasher hs;
    hs.u8(uint8_t(c.kind));
    hs.u8(uint8_t(c.comp_op));
    hs.u8(c.closed ? 1 : 0);

    hs.i64(path ? c.x : c.x - dx);
    hs.i64(path ? c.y : c.y - dy);
    hs.i64(moves_x2 ? c.x2 - dx : c.x2);
    hs.i64(moves_x2 ? c.y2 - dy : c.y2);
    hs.i64(c.width);
    hs.i64(c.height);
    hs.i64(c.radius);

    if (c.kind == Command_Kind::Line && (dx != 0 || dy != 0)) {
        hs.f32(c.line_start.x - float(dx));
        hs.f32(c.line_start.y - float(dy));
        hs.f32(c.line_end.x - float(dx));
        hs.f32(c.line_end.y - float(dy));
    } else {
        hs.f32(c.line_start.x);
        hs.f32(c.line_start.y);
        hs.f32(c.line_end.x);
        hs.f32(c.line_end.y);
    }

    hs.f32(c.line_width);
    hs.f32(c.alpha);
    hs.f32(c.offset_x);
    hs.f32(c.offset_y);
    hs.f32(c.rotation);
    hs.f32(c.pivot.x);
    hs.f32(c.pivot.y);

    if (content) {
        hs.zeros(33);
    } else {
        hs.u8(c.has_clip ? 1 : 0);
        hs.i64(c.clip_x);
        hs.i64(c.clip_y);
        hs.i64(c.clip_width);
        hs.i64(c.clip_height);
    }

    hs.u32(c.primary_color);
    hs.u32(c.secondary_color);
    hs.u64(c.font_asset_id);
    hs.f32(c.font_size);

    hs.bytes(c.text.data(), c.text.size());

    uint64_t pixels = reinterpret_cast<uintptr_t>(c.image_pixels);
    hs.u64(pixels);
    hs.i64(c.image_width);
    hs.i64(c.image_height);
    hs.i64(c.image_pitch);
    hs.u64(c.image_generation);
    hs.u8(c.image_smooth ? 1 : 0);

    if (path && (dx != 0 || dy != 0)) {
        for (const Point& p : points) {
            hs.f32(p.x - float(dx));
            hs.f32(p.y - float(dy));
        }
    } else if (!points.empty()) {
        hs.bytes(points.data(), points.size() * sizeof(Point));
    }
    return hs.h;
}

uint64_t frame_hash(std::span<const uint64_t> command_hashes, float scale) {
    uint64_t h = (base::fnv_basis ^ uint64_t(command_hashes.size())) * base::fnv_prime;
    for (uint64_t c : command_hashes) h = (h ^ c) * base::fnv_prime;
    h *= base::fnv_prime;
    uint32_t bits;
    std::memcpy(&bits, &scale, 4);
    return h ^ bits;
}

void prepared_append(Frame* frame, const Command& command) {
    if (!frame) return;
    Command c = command;
    c.alpha = frame->alpha > 0 ? frame->alpha : 1.0f;
    c.offset_x = frame->offset_x;
    c.offset_y = frame->offset_y;
    c.rotation = frame->rotation;
    c.pivot = frame->pivot;
    c.has_clip = true;
    c.clip_x = frame->clip_x;
    c.clip_y = frame->clip_y;
    c.clip_width = frame->clip_w;
    c.clip_height = frame->clip_h;
    auto& list = frame->prepared.commands;
    if (list.size() == list.capacity()) list.reserve(list.capacity() < 8 ? 8 : list.capacity() * 2);
    list.push_back(c);
}

}  // namespace renderer
