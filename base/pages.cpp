// base/pages.cpp: making the pages of a fresh, large allocation in one call, large buffers
// mapped in huge pages, and a thread's heap grown ahead.
#include "base/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace base {

void pages_populate(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!data || bytes == 0) return;
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + page - 1) & ~(page - 1), last = (begin + bytes) & ~(page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void* pages_map(size_t bytes, size_t* mapped) {
    constexpr size_t huge = size_t(2) << 20;
    *mapped = 0;
    if (bytes == 0 || bytes > (size_t(1) << 40)) return nullptr;
    const size_t size = (bytes + huge - 1) / huge * huge;
    // Mapped with room to spare, then trimmed to the aligned part.
    void* raw = mmap(nullptr, size + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw), aligned = (start + huge - 1) & ~(huge - 1);
    if (aligned > start) munmap(raw, aligned - start);
    if (const uintptr_t end = start + size + huge; end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* data = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(data, size, MADV_HUGEPAGE);
#endif
    *mapped = size;
    return data;
}

void pages_unmap(void* data, size_t mapped) {
    if (data && mapped > 0) munmap(data, mapped);
}

void heap_grow_ahead(size_t bytes) {
    // Below glibc's smallest threshold for a block of its own mapping (128 KiB), so that the
    // blocks come from the heap; freed together they merge back into its free top.
    constexpr size_t step = 120 << 10;
    std::vector<void*> blocks;
    blocks.reserve(bytes / step + 1);
    for (size_t made = 0; made < bytes; made += step) {
        void* block = std::malloc(step);
        if (!block) break;
        static_cast<volatile char*>(block)[0] = 0;  // used, so that the pair is not optimised away
        blocks.push_back(block);
    }
    // Freed in the order they were made: each then joins the free blocks before it, and only the
    // last joins the free top, so the heap gives its room back to the kernel once. Freed from
    // the top down, every block joined the top and was given back on its own, one madvise each,
    // whose flush of the memory map interrupts every other thread of the process.
    for (void* block : blocks) std::free(block);
}

}  // namespace base
