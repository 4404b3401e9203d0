// renderer/command.cpp: appending commands to a frame with the frame state stamped on them,
// and command hashing - the word walk that damage tracking compares between frames.
#include <cstring>

#include "base/fnv.h"
#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

// The command's fields as 64-bit words, folded two at a time by a 128-bit multiply whose
// halves are xored (the mix of wyhash): a few instructions a word where a byte walk costs
// a multiply a byte, and every input bit reaches every output bit. Two commands hash alike
// when their fields (after the translation) are alike bit for bit.
constexpr uint64_t hash_seed = 0xa0761d6478bd642full;
constexpr uint64_t hash_keys[2] = {0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull};

inline uint64_t mix(uint64_t a, uint64_t b) {
    const unsigned __int128 m = (unsigned __int128)a * b;
    return uint64_t(m) ^ uint64_t(m >> 64);
}

struct Hasher {
    uint64_t h = hash_seed;
    uint64_t held = 0;
    bool holding = false;
    void word(uint64_t w) {
        if (!holding) {
            held = w;
            holding = true;
            return;
        }
        h = mix(held ^ hash_keys[0] ^ h, w ^ hash_keys[1]);
        holding = false;
    }
    void i64(int64_t v) { word(uint64_t(v)); }
    void pair(uint32_t low, uint32_t high) { word(uint64_t(low) | uint64_t(high) << 32); }
    // Bytes whose count is hashed apart, so that the zeros padding the last word are not
    // confused with bytes.
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        if (n > 0) {
            uint64_t w = 0;
            std::memcpy(&w, p, n);
            word(w);
        }
    }
    uint64_t finish() const {
        const uint64_t last = holding ? mix(held ^ hash_keys[0] ^ h, hash_keys[1]) : h;
        return mix(last ^ hash_keys[1], hash_seed);
    }
};

uint32_t bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

bool is_path(Command_Kind kind) {
    return kind == Command_Kind::Path_Fill || kind == Command_Kind::Path_Stroke;
}

// Everything of the command but its clip, positions translated by (dx, dy).
Hasher hash_unclipped(const Command& c, std::span<const Point> points, int64_t dx, int64_t dy) {
    const bool path = is_path(c.kind);
    const bool moves_x2 = c.kind == Command_Kind::Linear_Gradient;
    const bool moves_line = c.kind == Command_Kind::Line && (dx != 0 || dy != 0);
    Hasher hs;
    hs.word(uint64_t(c.kind) | uint64_t(c.comp_op) << 8 | uint64_t(c.closed) << 16 |
            uint64_t(c.image_smooth) << 24 | uint64_t(c.primary_color) << 32);
    hs.pair(c.secondary_color, bits(c.font_size));
    hs.i64(path ? c.x : c.x - dx);
    hs.i64(path ? c.y : c.y - dy);
    hs.i64(moves_x2 ? c.x2 - dx : c.x2);
    hs.i64(moves_x2 ? c.y2 - dy : c.y2);
    hs.i64(c.width);
    hs.i64(c.height);
    hs.i64(c.radius);
    if (moves_line) {
        hs.pair(bits(c.line_start.x - float(dx)), bits(c.line_start.y - float(dy)));
        hs.pair(bits(c.line_end.x - float(dx)), bits(c.line_end.y - float(dy)));
    } else {
        hs.pair(bits(c.line_start.x), bits(c.line_start.y));
        hs.pair(bits(c.line_end.x), bits(c.line_end.y));
    }
    hs.pair(bits(c.line_width), bits(c.alpha));
    hs.pair(bits(c.offset_x), bits(c.offset_y));
    hs.pair(bits(c.rotation), bits(c.pivot.x));
    hs.pair(bits(c.pivot.y), 0);
    hs.word(c.font_asset_id);
    hs.word(uint64_t(reinterpret_cast<uintptr_t>(c.image_pixels)));
    hs.i64(c.image_width);
    hs.i64(c.image_height);
    hs.i64(c.image_pitch);
    hs.word(c.image_generation);
    hs.word(uint64_t(c.text.size()));
    hs.word(uint64_t(points.size()));
    hs.bytes(c.text.data(), c.text.size());
    if (path && (dx != 0 || dy != 0)) {
        for (const Point& p : points) hs.pair(bits(p.x - float(dx)), bits(p.y - float(dy)));
    } else if (!points.empty()) {
        hs.bytes(points.data(), points.size() * sizeof(Point));
    }
    return hs;
}

void hash_clip(Hasher* hs, const Command& c) {
    hs->word(c.has_clip ? 1 : 0);
    hs->i64(c.clip_x);
    hs->i64(c.clip_y);
    hs->i64(c.clip_width);
    hs->i64(c.clip_height);
}

}  // namespace

std::span<const Point> command_points(const Prepared& prepared, const Command& c) {
    uint64_t end = uint64_t(c.points_offset) + uint64_t(c.points_count);
    if (c.points_count == 0 || end > prepared.path_points.size()) return {};
    return {prepared.path_points.data() + c.points_offset, c.points_count};
}

uint64_t command_hash(const Command& c, std::span<const Point> points, int64_t dx, int64_t dy,
                      bool content) {
    Hasher hs = hash_unclipped(c, points, dx, dy);
    if (!content) hash_clip(&hs, c);
    return hs.finish();
}

void command_hash_both(const Command& c, std::span<const Point> points, uint64_t* full, uint64_t* content) {
    Hasher hs = hash_unclipped(c, points, 0, 0);
    *content = hs.finish();
    hash_clip(&hs, c);
    *full = hs.finish();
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
