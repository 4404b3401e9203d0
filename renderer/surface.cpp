// renderer/surface.cpp: pixel surfaces with process-unique generations, and the BMP writer.
#include "renderer/surface.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/pages.h"

namespace renderer {

namespace {

// Counts up from 0 and is read as the old value plus 1, so the first surface gets 1 and 0 stays
// the mark of a record that neither surface_create nor surface_wrap filled. Relaxed is enough:
// only uniqueness matters.
std::atomic<uint64_t> surface_generation{0};

// 14 bytes of file header and 40 of info header, which is also where the pixels begin.
constexpr int64_t bmp_header_size = 54;

void put_u16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
// Lowest byte first on any host, and byte by byte since the header's fields at 2 and 10 are not
// aligned to four: 0x11223344 is stored as 44 33 22 11.
void put_u32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; i++) at[i] = uint8_t(v >> (8 * i));
}

base::Error write_all(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than asked, so the loop goes on from what was taken.
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

// Every pixel as its bytes blue, green, red, alpha: the little-endian bytes of 0xAARRGGBB.
base::Error write_pixels(int fd, const Surface& s) {
    const size_t bytes = size_t(s.w) * size_t(s.h) * 4;
    if constexpr (std::endian::native == std::endian::little) {
        return write_all(fd, reinterpret_cast<const uint8_t*>(s.pixels), bytes);
    } else {
        std::string row(size_t(s.w) * 4, '\0');
        for (int64_t y = 0; y < s.h; y++) {
            for (int64_t x = 0; x < s.w; x++) put_u32(reinterpret_cast<uint8_t*>(&row[x * 4]), s.pixels[y * s.w + x]);
            if (base::Error e = write_all(fd, reinterpret_cast<const uint8_t*>(row.data()), row.size())) return e;
        }
        return 0;
    }
}

}  // namespace

Surface* surface_create(int64_t w, int64_t h) {
    if (w < 1 || h < 1 || w > surface_max_side || h > surface_max_side) return nullptr;
    auto* s = new Surface;
    s->w = w;
    s->h = h;
    s->pitch = w * 4;
    // calloc: a large surface is zero pages until drawn into.
    s->storage = static_cast<uint32_t*>(std::calloc(size_t(w) * size_t(h), sizeof(uint32_t)));
    // When calloc fails both pointers are null and the record is still returned, so a caller must
    // check pixels as well as the surface.
    s->pixels = s->storage;
    s->generation = surface_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    return s;
}

Surface* surface_wrap(uint32_t* pixels, int64_t w, int64_t h) {
    if (!pixels || w < 1 || h < 1 || w > surface_max_side || h > surface_max_side) return nullptr;
    auto* s = new Surface;
    s->w = w;
    s->h = h;
    s->pitch = w * 4;
    // Storage stays null, which is how surface_populate and surface_destroy know to leave the
    // caller's memory alone.
    s->pixels = pixels;
    s->generation = surface_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    return s;
}

void surface_populate(Surface* surface) {
    if (surface && surface->storage)
        base::pages_populate(surface->storage, size_t(surface->w) * size_t(surface->h) * 4);
}

void surface_destroy(Surface* surface) {
    if (!surface) return;
    std::free(surface->storage);
    delete surface;
}

base::Error surface_save_bmp(const Surface* surface, std::string_view path) {
    if (!surface || !surface->pixels || surface->w < 1 || surface->h < 1) return EINVAL;
    const uint64_t image_size = uint64_t(surface->w) * uint64_t(surface->h) * 4;
    const uint64_t file_size = bmp_header_size + image_size;
    // A square of the largest side needs 32768 * 32768 * 4 = 4294967296 bytes, one more than
    // UINT32_MAX before the header is counted.
    if (file_size > UINT32_MAX) return EFBIG;

    uint8_t header[bmp_header_size] = {};
    header[0] = 'B';
    header[1] = 'M';
    put_u32(header + 2, uint32_t(file_size));
    put_u32(header + 10, bmp_header_size);
    put_u32(header + 14, 40);
    put_u32(header + 18, uint32_t(int32_t(surface->w)));
    put_u32(header + 22, uint32_t(-int32_t(surface->h)));  // negative: rows top to bottom
    put_u16(header + 26, 1);
    put_u16(header + 28, 32);
    put_u32(header + 34, uint32_t(image_size));

    // Written beside the target and renamed over it, so that a failed write never leaves a
    // partial snapshot (nor destroys the previous one).
    std::string final_path(path);
    std::string temp_path = final_path + ".tmp";
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    base::Error e = write_all(fd, header, sizeof header);
    if (!e) e = write_pixels(fd, *surface);
    // Closing may report a write error that came late; an earlier error is kept, being the first
    // cause.
    if (::close(fd) != 0 && !e) e = errno;
    if (!e && ::rename(temp_path.c_str(), final_path.c_str()) != 0) e = errno;
    // The error is already in e, so whatever unlink does to errno cannot replace it.
    if (e) ::unlink(temp_path.c_str());
    return e;
}

}  // namespace renderer
