// renderer/surface.h: the 32-bit premultiplied pixel buffer the renderer draws into and the
// platform layer shows, and its BMP snapshot writer.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace renderer {

// Pixels are 0xAARRGGBB premultiplied in native (little-endian) order: in memory each pixel
// is blue, green, red, alpha. Rows run top to bottom with no padding.
struct Surface {
    uint32_t* pixels = nullptr;  // start of storage; null when it could not be allocated
    int64_t w = 0, h = 0;        // 1..32768 device pixels
    int64_t pitch = 0;           // w * 4
    uint64_t generation = 0;     // unique to this surface in the process
    uint32_t* storage = nullptr;  // owned, w * h pixels; null for a wrapped surface
};

constexpr int64_t surface_max_side = 32768;

// A zeroed (transparent black) surface with a new generation, or null when a side is outside
// 1..32768. When the pixels cannot be allocated the surface comes back without pixels.
Surface* surface_create(int64_t w, int64_t h);
// A surface over pixels that stay the caller's (w * h words, rows w * 4 bytes apart, such as
// memory shared with the display server), as they are, with a new generation; surface_destroy
// frees only the record. Null when a side is outside 1..32768 or there are no pixels.
Surface* surface_wrap(uint32_t* pixels, int64_t w, int64_t h);
// Frees the storage and the record; null is ignored.
void surface_destroy(Surface* surface);
// Makes the pages of a surface that is about to be drawn whole, in one call: the calloc'd
// pixels are otherwise made one page fault every 4 KB by the first fill (26 ms of a 1280x760
// window's first frame on a loaded virtual machine). Where the kernel lacks the call the
// pages come with the faults as before; the pixels stay zero either way.
void surface_populate(Surface* surface);

// Writes an uncompressed top-down 32-bit BMP (54-byte header, pixels as stored). The file is
// written whole through a temporary beside it (0644), so a failed write leaves no partial
// file. Errors: EFBIG when the size fields would overflow 32 bits, EINVAL for a surface
// without pixels, otherwise the file system's (Not_Exist for a missing folder).
base::Error surface_save_bmp(const Surface* surface, std::string_view path);

}  // namespace renderer
