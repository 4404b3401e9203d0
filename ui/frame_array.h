// ui/frame_array.h: a growable array in the frame element arena, for lists that widgets
// collect while they are built (a group's options, a label's lines). It lives one frame
// like the elements that hold it; growing copies the items into a larger block and leaves
// the old one to the arena's reset.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "ui/element.h"

namespace ui {

template <typename T>
struct Frame_Array {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    T* items = nullptr;
    int64_t count = 0, capacity = 0;

    std::span<T> span() const { return {items, size_t(count)}; }
    T& operator[](int64_t i) const { return items[i]; }
};

// Makes room for at least `capacity` items.
template <typename T>
void frame_array_reserve(Context* ctx, Frame_Array<T>* a, int64_t capacity) {
    if (capacity <= a->capacity) return;
    auto* items = static_cast<T*>(element_alloc(ctx, sizeof(T) * size_t(capacity), alignof(T), "frame array"));
    if (a->count > 0) std::memcpy(static_cast<void*>(items), a->items, sizeof(T) * size_t(a->count));
    a->items = items;
    a->capacity = capacity;
}

template <typename T>
void frame_array_push(Context* ctx, Frame_Array<T>* a, const T& value) {
    if (a->count == a->capacity) frame_array_reserve(ctx, a, a->capacity < 4 ? 4 : a->capacity * 2);
    a->items[a->count++] = value;
}

}  // namespace ui
