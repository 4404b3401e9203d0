// base/arena.cpp: reserve-then-commit arenas over mmap.
#include "base/arena.h"

#include <sys/mman.h>

#include <cstring>
#include <type_traits>

namespace base {

// Hands out memory by moving one offset through a reserved address range. alloc() makes further
// pages accessible only when a request ends beyond committed_, and reset() clears the used bytes
// and starts over without giving pages back. used_ <= committed_ <= reserved_ holds throughout,
// and after a failed reservation base_ stays null and alloc() returns nullptr.
Arena::Arena(size_t reserve, size_t commit_step) : step_(commit_step) {
    void* p = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
        base_ = static_cast<uint8_t*>(p);
        reserved_ = reserve;
    }
}

Arena::~Arena() {
    if (base_) munmap(base_, reserved_);
}

void* Arena::alloc(size_t size, size_t align) {
    if (!base_) return nullptr;
    // The alignment must be a power of two: 13 used bytes with an alignment of 8 give 20 & ~7 =
    // 16.
    size_t start = (used_ + align - 1) & ~(align - 1);
    // Compared by subtraction, because start + size could overflow for a huge size.
    if (start > reserved_ || size > reserved_ - start) return nullptr;
    size_t end = start + size;
    if (end > committed_) {
        size_t want = ((end + step_ - 1) / step_) * step_;
        if (want > reserved_) want = reserved_;
        if (mprotect(base_ + committed_, want - committed_, PROT_READ | PROT_WRITE) != 0)
            return nullptr;
        committed_ = want;
    }
    used_ = end;
    return base_ + start;  // committed pages start zeroed and reset() zeroes what was used
}

std::string_view Arena::copy(std::string_view text) {
    char* p = static_cast<char*>(alloc(text.size() + 1, 1));
    if (!p) return {};
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
}

void Arena::reset() {
    if (base_ && used_) std::memset(base_, 0, used_);
    used_ = 0;
}

Arena& temp_arena() {
    thread_local Arena arena(size_t(256) << 20, size_t(1) << 20);
    return arena;
}

}  // namespace base
