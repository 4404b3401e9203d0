// base/pages.cpp: making the pages of a fresh, large allocation in one call, large buffers mapped
// in huge pages, and the heap in huge pages.
#include "base/pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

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

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void heap_huge_pages(size_t reserve) {
    if (reserve == 0 || reserve > size_t(INT_MAX) / 2) return;
    constexpr int large_block = 32 << 20;  // the most glibc takes from the heap rather than mapping
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, large_block);
    mallopt(M_TRIM_THRESHOLD, int(2 * reserve));
    // One block larger than what is free at the heap's top makes it grow by the block and the
    // pad at once; the pad stays as the heap's free top once the block is freed.
    mallopt(M_TOP_PAD, int(reserve));
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    void* grow = std::malloc(mallinfo2().keepcost + (size_t(1) << 20));
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (before + page - 1) & ~(page - 1);
    if (grow && after > first) madvise(reinterpret_cast<void*>(first), after - first, MADV_HUGEPAGE);
    std::free(grow);
    // Growth past the reserve in large steps too, each a few huge pages' worth.
    mallopt(M_TOP_PAD, 8 << 20);
}
#else
void heap_huge_pages(size_t) {}
#endif

}  // namespace base
