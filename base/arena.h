// base/arena.h: growing virtual-memory arenas for per-frame data, and the thread's
// temporary arena that the frame driver resets at the start of every frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <string_view>
#include <utility>

namespace base {

class Arena {
public:
    // Reserves `reserve` bytes of address space and commits `commit_step` bytes at a time.
    explicit Arena(size_t reserve = size_t(64) << 20, size_t commit_step = size_t(1) << 20);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Zero-filled memory; nullptr when the reservation is exhausted.
    void* alloc(size_t size, size_t align = alignof(std::max_align_t));

    // Constructs a T in the arena; T must be trivially destructible (nothing is destroyed).
    template <typename T, typename... Args>
    T* make(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
        void* p = alloc(sizeof(T), alignof(T));
        return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
    }
    template <typename T>
    T* make_array(size_t count) {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
        void* p = alloc(sizeof(T) * count, alignof(T));
        if (!p) return nullptr;
        T* items = static_cast<T*>(p);
        for (size_t i = 0; i < count; i++) new (items + i) T();
        return items;
    }
    // A copy of the text, NUL-terminated, valid until the next reset.
    std::string_view copy(std::string_view text);

    // Zero-fills the used bytes and starts again from the beginning; memory stays committed.
    void reset();

    size_t used() const { return used_; }
    size_t committed() const { return committed_; }
    size_t reserved() const { return reserved_; }

private:
    uint8_t* base_ = nullptr;
    size_t reserved_ = 0;
    size_t committed_ = 0;
    size_t used_ = 0;
    size_t step_ = 0;
};

// The calling thread's temporary arena (256 MiB reserved), reset by its owner once a frame.
Arena& temp_arena();

// A standard allocator over an arena, for containers that live one frame.
template <typename T>
struct Arena_Allocator {
    using value_type = T;
    Arena* arena;
    explicit Arena_Allocator(Arena* a) : arena(a) {}
    template <typename U>
    Arena_Allocator(const Arena_Allocator<U>& other) : arena(other.arena) {}
    T* allocate(size_t n) {
        void* p = arena->alloc(n * sizeof(T), alignof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T*, size_t) {}
    template <typename U>
    bool operator==(const Arena_Allocator<U>& other) const { return arena == other.arena; }
};

}  // namespace base
