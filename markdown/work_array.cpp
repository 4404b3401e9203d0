// markdown/work_array.cpp: the reservations behind the parser's working arrays and the
// document's: anonymous mappings that pages fill as they are first written, widened in place
// or moved by mremap, in ordinary pages.
#include "markdown/work_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older systems refuse it, and pages fill as written
#endif

namespace markdown {

namespace {

// The first reservation of an array; a page-multiple, so that later ones are too.
constexpr size_t first_reservation = size_t(64) << 10;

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

}  // namespace

void* work_reserve(void* old, size_t old_bytes, size_t bytes, size_t* reserved) {
    size_t want = round_to_pages(bytes < first_reservation ? first_reservation : bytes);
    void* p = old ? mremap(old, old_bytes, want, MREMAP_MAYMOVE) : map(want);
    if (p == MAP_FAILED) out_of_memory(want);
    // Where the system gives huge pages unasked, these stay ordinary ones (see work_array.h).
    madvise(p, want, MADV_NOHUGEPAGE);
    *reserved = want;
    return p;
}

void work_release(void* data, size_t bytes) {
    if (data) munmap(data, bytes);
}

size_t work_populate(void* data, size_t from, size_t to, size_t reserved) {
    const size_t start = from / page_size() * page_size();
    const size_t end = std::min(round_to_pages(to), reserved);
    // One call fills the whole stretch; where the system cannot, the writes fill it a page at
    // a time as before.
    if (start < end) madvise(static_cast<char*>(data) + start, end - start, MADV_POPULATE_WRITE);
    return end;
}

void work_discard(void* data, size_t from, size_t to) {
    size_t start = round_to_pages(from);
    if (!data || start >= to) return;
    madvise(static_cast<char*>(data) + start, round_to_pages(to) - start, MADV_DONTNEED);
}

}  // namespace markdown
