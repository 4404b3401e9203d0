// markdown/work_array.cpp: the reservations behind the parser's working arrays and the
// document's: anonymous mappings that pages fill as they are first written, widened in place
// or moved by mremap. Those of 2 MiB or more lie on 2 MiB boundaries, so that once advised as
// huge pages the kernel can fill them 2 MiB at a time where it has them to give.
#include "markdown/work_array.h"

#include <sys/mman.h>
#include <unistd.h>

namespace markdown {

namespace {

// The first reservation of an array; a page-multiple, so that later ones are too.
constexpr size_t first_reservation = size_t(64) << 10;
constexpr size_t huge_page = work_huge_page;

[[noreturn]] void out_of_memory(size_t bytes) {
    std::fprintf(stderr, "markdown: cannot reserve %zu bytes of working memory\n", bytes);
    std::abort();
}

size_t page_size() {
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

size_t round_up(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

size_t round_to_pages(size_t bytes) { return round_up(bytes, page_size()); }

void* map(size_t bytes) {
    return mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
}

// A mapping of `bytes` (a multiple of huge_page) that starts on a huge page boundary: one
// huge page more is mapped and the ends beyond the boundaries are unmapped again.
void* map_aligned(size_t bytes) {
    char* p = static_cast<char*>(map(bytes + huge_page));
    if (p == MAP_FAILED) return MAP_FAILED;
    char* start = reinterpret_cast<char*>(round_up(reinterpret_cast<uintptr_t>(p), huge_page));
    if (start > p) munmap(p, size_t(start - p));
    munmap(start + bytes, size_t(p + huge_page - start));
    return start;
}

}  // namespace

void* work_reserve(void* old, size_t old_bytes, size_t bytes, size_t* reserved) {
    size_t want = round_to_pages(bytes < first_reservation ? first_reservation : bytes);
    const bool huge = want >= huge_page;
    if (huge) want = round_up(want, huge_page);
    void* p;
    if (!old) {
        p = huge ? map_aligned(want) : map(want);
    } else if (!huge) {
        p = mremap(old, old_bytes, want, MREMAP_MAYMOVE);
    } else {
        // Widened in place where the addresses after it are free; otherwise its pages move to
        // an aligned reservation, whose huge pages then stay whole.
        p = mremap(old, old_bytes, want, 0);
        if (p == MAP_FAILED) {
            void* to = map_aligned(want);
            if (to != MAP_FAILED) {
                p = mremap(old, old_bytes, want, MREMAP_MAYMOVE | MREMAP_FIXED, to);
                if (p == MAP_FAILED) munmap(to, want);
            }
        }
    }
    if (p == MAP_FAILED) out_of_memory(want);
    *reserved = want;
    return p;
}

void work_advise_huge(void* data, size_t bytes) { madvise(data, bytes, MADV_HUGEPAGE); }

void work_release(void* data, size_t bytes) {
    if (data) munmap(data, bytes);
}

void work_discard(void* data, size_t from, size_t to) {
    size_t start = round_to_pages(from);
    if (!data || start >= to) return;
    madvise(static_cast<char*>(data) + start, round_to_pages(to) - start, MADV_DONTNEED);
}

}  // namespace markdown
